#include "platform/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ts::synth {

namespace {

constexpr double kTau = 2.0 * std::numbers::pi;
constexpr double kRate = kSampleRate;

double seconds(std::size_t i) {
    return static_cast<double>(i) / kRate;
}
// Rounds to the nearest sample, so 1.3 s gives 28665. Durations must not be negative, since the
// result is unsigned.
std::size_t samples(double secs) {
    return static_cast<std::size_t>(std::lround(secs * kRate));
}

std::vector<double> whiteNoise(std::size_t n, Rng& rng) {
    std::vector<double> x(n);
    for (double& v : x) v = rng.bipolar();
    return x;
}

// Fade-in over `attack` seconds and fade-out over `release` seconds (raised cosine),
// so a one-shot starts and ends on exact silence.
void fadeEnds(std::vector<double>& x, double attack, double release) {
    // At least one sample per ramp avoids dividing by zero, and even a zero-length fade still
    // silences the end sample.
    const std::size_t a = std::max<std::size_t>(1, samples(attack));
    const std::size_t r = std::max<std::size_t>(1, samples(release));
    const std::size_t n = x.size();
    // Gain is 0 at i = 0, 0.5 at i = a / 2, and would reach 1 at i = a, the first untouched
    // sample. In a signal shorter than both ramps they overlap and their gains multiply.
    for (std::size_t i = 0; i < std::min(a, n); ++i)
        x[i] *= 0.5 -
                0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / static_cast<double>(a));
    for (std::size_t k = 0; k < std::min(r, n); ++k) {
        const std::size_t i = n - 1 - k;  // k = 0 is the last sample: exactly 0
        x[i] *= 0.5 -
                0.5 * std::cos(std::numbers::pi * static_cast<double>(k) / static_cast<double>(r));
    }
}

// Adds only where both signals have samples: dst keeps its length and a longer src loses its tail.
void mixInto(std::vector<double>& dst, const std::vector<double>& src, double gain) {
    for (std::size_t i = 0; i < dst.size() && i < src.size(); ++i) dst[i] += gain * src[i];
}

// Periodic smooth random curve over a loop: `points` random values, cosine-interpolated,
// wrapping around. Values in [1 - depth, 1 + depth].
std::vector<double> wobble(std::size_t n, int points, double depth, Rng& rng) {
    std::vector<double> knots(static_cast<std::size_t>(points));
    for (double& k : knots) k = 1.0 + depth * rng.bipolar();
    std::vector<double> out(n);
    // Samples between knots. `points` must be positive; engineLoop calls this only when it is.
    const double span = static_cast<double>(n) / points;
    for (std::size_t i = 0; i < n; ++i) {
        const double pos = static_cast<double>(i) / span;
        // The last segment blends the last knot back into knot 0, which closes the loop. The
        // modulo also keeps the index valid should pos round up to `points`.
        const auto k0 = static_cast<std::size_t>(pos) % knots.size();
        const auto k1 = (k0 + 1) % knots.size();
        const double f = pos - std::floor(pos);
        // The weight is flat at both ends of a segment, so the curve has no corner at a knot.
        const double w = 0.5 - 0.5 * std::cos(std::numbers::pi * f);
        out[i] = knots[k0] * (1.0 - w) + knots[k1] * w;
    }
    return out;
}

// A layered engine loop: harmonics of the firing frequency, a firing-pulse rumble of
// filtered noise, and slow wobbles with whole cycles per loop.
struct EngineVoice {
    int period;      // samples per firing cycle
    double seconds;  // loop length; a whole number of periods
    double rolloff;  // harmonic amplitude ~ 1 / n^rolloff
    double maxHarmonicHz;
    int accent;           // harmonic given extra weight (the "growl")
    double rumble;        // level of the noise pulses
    double rumbleCutoff;  // Hz
    int wobblePoints;     // per-cycle unevenness (lumpy idle); 0 for none
    double wobbleDepth;
    std::uint64_t seed;
};

std::vector<double> engineLoop(const EngineVoice& v) {
    Rng rng(v.seed);
    // The loop is a rounded count of whole firing cycles, so its true length is periods * period
    // samples, which can differ slightly from v.seconds. Period 147 over 1 s gives exactly 150
    // cycles.
    const int periods = static_cast<int>(std::lround(v.seconds * kRate / v.period));
    const double f0 = kRate / v.period;
    std::vector<Harmonic> hs;
    // The limit is exclusive: at f0 = 150 Hz and a 6000 Hz limit, harmonics 1 to 39 are kept.
    // Limits must stay below kRate / 2 (11025 Hz), or the upper harmonics would fold back as false
    // tones.
    for (int n = 1; n * f0 < v.maxHarmonicHz; ++n) {
        double a = 1.0 / std::pow(n, v.rolloff);
        // The accented harmonic and its octave are raised, then even harmonics are lowered. With
        // accent 4, harmonics 4 and 8 both end up at 2.2 * 0.8 = 1.76 times their rolloff level.
        if (n == v.accent || n == 2 * v.accent) a *= 2.2;
        if (n % 2 == 0) a *= 0.8;
        // Each harmonic takes one draw for its phase, so changing f0 or maxHarmonicHz also changes
        // the noise drawn below.
        hs.push_back({n, a, kTau * rng.uniform()});
    }
    std::vector<double> x = additiveLoop(v.period, periods, hs);
    const std::size_t n = x.size();

    // Combustion pulses: noise gated once per firing cycle.
    std::vector<double> noise = whiteNoise(n, rng);
    // The noise is filtered around the whole loop rather than per cycle, so successive pulses
    // differ while the loop point stays seamless.
    filterLoop(noise, Biquad::lowPass(kRate, v.rumbleCutoff, 0.9));
    for (std::size_t i = 0; i < n; ++i) {
        const double phase = static_cast<double>(i % static_cast<std::size_t>(v.period)) / v.period;
        // The gate is 1 at the start of a cycle and 0 halfway. The sixth power narrows it: a
        // quarter cycle in, it is already down to 0.5^6, about 0.016.
        const double gate = std::pow(0.5 + 0.5 * std::cos(kTau * phase), 6.0);
        x[i] += v.rumble * gate * noise[i] * 4.0;
    }
    // Slow breathing (3 whole cycles per second) and, for the idle, uneven firings.
    const double loopSecs = static_cast<double>(n) / kRate;
    // Rounding to whole cycles makes the modulation meet itself at the loop point. A loop shorter
    // than a sixth of a second rounds to 0 and gets no breathing.
    const double breathCycles = std::round(3.0 * loopSecs);
    for (std::size_t i = 0; i < n; ++i)
        x[i] *= 1.0 + 0.06 * std::sin(kTau * breathCycles * static_cast<double>(i) /
                                      static_cast<double>(n));
    if (v.wobblePoints > 0) {
        const auto w = wobble(n, v.wobblePoints, v.wobbleDepth, rng);
        for (std::size_t i = 0; i < n; ++i) x[i] *= w[i];
    }
    return x;
}

// Sine with frequency modulation whose carrier and modulator both complete whole
// cycles over `n` samples (so the loop joins in value and slope).
std::vector<double> fmLoop(std::size_t n, double carrierCycles, double modCycles, double index,
                           double phase) {
    std::vector<double> x(n);
    const double len = static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / len;
        // Both cycle counts must be whole numbers. The pitch swings by index * modCycles cycles
        // per loop either way: for a 1 s loop with index 6 and modCycles 6, that is 36 Hz around
        // the carrier.
        x[i] = std::sin(kTau * carrierCycles * t + index * std::sin(kTau * modCycles * t) + phase);
    }
    return x;
}

// Filters run one after another, each around the whole loop, so the result stays seamless after
// every stage.
std::vector<double> noiseLoop(std::size_t n, Rng& rng, std::initializer_list<Biquad> filters) {
    std::vector<double> x = whiteNoise(n, rng);
    for (const Biquad& f : filters) filterLoop(x, f);
    return x;
}

// A decaying noise burst through a filter: clunks, impacts.
std::vector<double> burst(double secs, double decayPerSecond, Biquad filter, Rng& rng) {
    std::vector<double> x = whiteNoise(samples(secs), rng);
    // The decay is applied before the filter, so the filter also softens the abrupt onset and may
    // ring on a little after the noise has died away.
    for (std::size_t i = 0; i < x.size(); ++i) x[i] *= std::exp(-decayPerSecond * seconds(i));
    filterOnce(x, filter);
    return x;
}

// A decaying sine (thump, ring).
std::vector<double> ring(double secs, double hz, double decayPerSecond, double phase = 0.0) {
    // With phase 0 the sine starts from zero; any other phase starts with a step, which the
    // callers' fadeEnds smooths.
    std::vector<double> x(samples(secs));
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin(kTau * hz * seconds(i) + phase) * std::exp(-decayPerSecond * seconds(i));
    return x;
}

// --- the clips ---

std::vector<double> engineStart() {
    Rng rng(101);
    const std::size_t n = samples(1.3);
    std::vector<double> x(n, 0.0);
    // Starter motor, 0 … 0.65 s: a whirring whine with compression pulses.
    std::vector<double> crank = whiteNoise(n, rng);
    filterOnce(crank, Biquad::bandPass(kRate, 700.0, 1.2));
    // Phases are counted in cycles and accumulated because the frequencies change. Using frequency
    // * t instead would bend the pitch: (180 + 60t) * t rises at 120 Hz per second, twice the
    // intended rate.
    double starterPhase = 0.0, pulsePhase = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = seconds(i);
        if (t > 0.7) break;
        // Rises over 0.05 s, holds until 0.62 s and reaches 0 at 0.7 s, so the starter overlaps
        // the engine, which enters at 0.55 s.
        const double env = std::min(1.0, t / 0.05) * std::clamp((0.7 - t) / 0.08, 0.0, 1.0);
        // Compression pulses speed up from 9 to 15 per second.
        const double pulseHz = 9.0 + 6.0 * t / 0.7;
        pulsePhase += pulseHz / kRate;
        starterPhase += (180.0 + 60.0 * t) / kRate;
        const double pulse = std::pow(0.5 + 0.5 * std::cos(kTau * pulsePhase), 3.0);
        x[i] += env * (0.35 * std::sin(kTau * starterPhase) +
                       0.15 * std::sin(2.0 * kTau * starterPhase) + 0.5 * pulse * crank[i] * 3.0);
    }
    // The engine catches at 0.55 s, flares up and settles towards idle.
    double phase = 0.0;
    // Drawn after the crank noise from the same generator, so the length of that first draw also
    // decides these samples.
    std::vector<double> rumble = whiteNoise(n, rng);
    filterOnce(rumble, Biquad::lowPass(kRate, 400.0, 0.8));
    for (std::size_t i = 0; i < n; ++i) {
        const double t = seconds(i) - 0.55;
        if (t < 0.0) continue;
        // Starts near 53 Hz, peaks at 45 + 55 + 20 = 120 Hz when t = 0.25, and settles at 65 Hz
        // once the bell-shaped flare has died away.
        const double f0 = 45.0 + 55.0 * std::exp(-std::pow((t - 0.25) / 0.18, 2.0)) +
                          20.0 * std::min(1.0, t / 0.15);
        phase += f0 / kRate;
        double s = 0.0;
        // 24 harmonics of the 120 Hz peak reach 2880 Hz, far below kRate / 2. The 0.7 * h offset
        // keeps the harmonics from all starting in phase.
        for (int h = 1; h <= 24; ++h)
            s += std::sin(kTau * h * phase + 0.7 * h) / std::pow(h, 1.1) * (h == 4 ? 2.0 : 1.0);
        const double env = std::min(1.0, t / 0.04);
        const double gate = std::pow(0.5 + 0.5 * std::cos(kTau * phase), 6.0);
        x[i] += env * (0.55 * s + 0.6 * gate * rumble[i] * 4.0);
    }
    // The engine note is still at full level here; the 0.3 s release is what ends the clip.
    fadeEnds(x, 0.005, 0.3);
    return x;
}

std::vector<double> gearShift(int variant) {
    Rng rng(200 + static_cast<std::uint64_t>(variant));
    std::vector<double> x;
    // Variant 1 is a single clunk; any other value takes the two-part branch.
    if (variant == 1) {
        x = burst(0.22, 28.0, Biquad::bandPass(kRate, 900.0, 1.4), rng);
        mixInto(x, ring(0.22, 95.0, 22.0), 0.5);
        mixInto(x, ring(0.22, 2300.0, 60.0, 0.3), 0.12);
    } else {
        // Clutch click, then the gear going in.
        x = burst(0.3, 60.0, Biquad::bandPass(kRate, 1700.0, 2.0), rng);
        auto second = burst(0.18, 30.0, Biquad::bandPass(kRate, 1100.0, 1.5), rng);
        mixInto(second, ring(0.18, 110.0, 25.0), 0.45);
        // The second part ends at 0.11 + 0.18 = 0.29 s, inside the 0.3 s clip. The bound in the
        // loop would cut it short if these times grew.
        const std::size_t at = samples(0.11);
        for (std::size_t i = 0; i < second.size() && at + i < x.size(); ++i) x[at + i] += second[i];
    }
    fadeEnds(x, 0.002, 0.04);
    return x;
}

std::vector<double> crash(int variant) {
    Rng rng(300 + static_cast<std::uint64_t>(variant));
    const double len = 0.7 + 0.2 * variant;  // 0.9, 1.1, 1.3 s
    // The cutoff sets how bright the noise is: variant 2 is the dullest and 3 the brightest. The
    // thump rises with the variant, through 75, 90 and 105 Hz.
    const double cutoff = variant == 1 ? 2500.0 : variant == 2 ? 1500.0 : 3800.0;
    std::vector<double> x = burst(len, 7.0, Biquad::lowPass(kRate, cutoff, 0.8), rng);
    // Body panel thump.
    mixInto(x, ring(len, 60.0 + 15.0 * variant, 12.0), 0.6);
    // Metallic partials, inharmonic, each with its own decay.
    for (int k = 0; k < 7; ++k) {
        // One draw per statement: the order of draws inside one call's arguments is up to
        // the compiler (g++ and clang differ), and the committed clips follow this order.
        const double hz = 350.0 + 2600.0 * rng.uniform();
        const double gain = 0.08 + 0.1 * rng.uniform();
        const double phase = kTau * rng.uniform();
        const double decay = 6.0 + 14.0 * rng.uniform();
        mixInto(x, ring(len, hz, decay, phase), gain);
    }
    // Debris: sparse short ticks in the tail.
    for (int k = 0; k < 14; ++k) {
        // Starts fall between 0.1 s and len - 0.15 s, so a 0.03 s tick fits before the end. This
        // draw must stay ahead of the tick's own noise draws to keep the clip the same.
        const std::size_t at = samples(0.1 + (len - 0.25) * rng.uniform());
        auto tick = burst(0.03, 150.0, Biquad::highPass(kRate, 2000.0), rng);
        // Later ticks are quieter: in the 0.9 s variant the gain falls from about 0.44 at 0.1 s to
        // about 0.08 at 0.75 s.
        const double g = 0.5 * (1.0 - static_cast<double>(at) / static_cast<double>(x.size()));
        for (std::size_t i = 0; i < tick.size() && at + i < x.size(); ++i) x[at + i] += g * tick[i];
    }
    fadeEnds(x, 0.002, 0.25);
    return x;
}

std::vector<double> wind() {
    Rng rng(400);
    const std::size_t n = samples(2.0);
    // Separate statements fix the draw order: `low` takes the first n values and `howl` the next
    // n.
    auto low = noiseLoop(n, rng, {Biquad::lowPass(kRate, 500.0, 0.7)});
    auto howl = noiseLoop(n, rng, {Biquad::bandPass(kRate, 1100.0, 3.0)});
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(n);  // 0 … 1 over the loop
        // Modulators count cycles per loop, not per second, because t spans the whole 2 s. Their
        // factors of t (1, 3 and 2) must stay whole numbers or the level would jump at the loop
        // point.
        const double gust = 1.0 + 0.25 * std::sin(kTau * t) + 0.12 * std::sin(kTau * 3.0 * t + 1.0);
        x[i] = gust * (low[i] * 3.0 + howl[i] * 1.5 * (1.0 + 0.3 * std::sin(kTau * 2.0 * t)));
    }
    return x;
}

std::vector<double> brake() {
    Rng rng(500);
    const std::size_t n = samples(1.0);
    // Squeal: 2450 Hz (9 samples a cycle) with a 6 Hz vibrato; a weaker partial above.
    auto squeal = fmLoop(n, 2450.0, 6.0, 6.0, 0.0);
    // Twice the carrier with twice the index doubles the swing too (72 Hz against 36 Hz), so this
    // partial stays an exact octave above the squeal apart from its phase.
    auto upper = fmLoop(n, 4900.0, 6.0, 12.0, 1.0);
    auto grind = noiseLoop(n, rng, {Biquad::bandPass(kRate, 1800.0, 1.0)});
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(n);
        const double trem = 0.8 + 0.2 * std::sin(kTau * 4.0 * t);
        x[i] = trem * (0.6 * squeal[i] + 0.15 * upper[i]) + 1.2 * grind[i];
    }
    return x;
}

std::vector<double> skid() {
    Rng rng(600);
    const std::size_t n = samples(1.0);
    // Tyre screech: a wavering tone near 735 Hz (30 samples a cycle) and its partials.
    auto a = fmLoop(n, 735.0, 5.0, 18.0, 0.0);
    // The three tones waver at different rates (5, 7 and 3 cycles per loop), so they drift against
    // each other instead of moving as one chord.
    auto b = fmLoop(n, 1470.0, 7.0, 30.0, 0.5);
    auto c = fmLoop(n, 2205.0, 3.0, 40.0, 1.3);
    auto hiss = noiseLoop(n, rng, {Biquad::bandPass(kRate, 2200.0, 0.8)});
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(n);
        const double flutter = 0.75 + 0.25 * std::sin(kTau * 11.0 * t);
        x[i] = flutter * (0.6 * a[i] + 0.35 * b[i] + 0.2 * c[i]) + 1.5 * hiss[i];
    }
    return x;
}

std::vector<double> reversing() {
    const std::size_t n = samples(1.0);
    std::vector<double> x(n, 0.0);
    // Beep at 22050 / 22 Hz, on for the first half of the loop with soft edges.
    const std::size_t on = n / 2, edge = samples(0.01);
    for (std::size_t i = 0; i < on; ++i) {
        double env = 1.0;
        if (i < edge) env = 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / edge);
        // on - 1 - i counts down to 0 at the last beep sample, mirroring the fade-in. It cannot
        // wrap below zero because i < on.
        if (on - 1 - i < edge)
            env = 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(on - 1 - i) / edge);
        const double ph = kTau * static_cast<double>(i) / 22.0;
        x[i] = env * (std::sin(ph) + 0.2 * std::sin(3.0 * ph));
    }
    return x;
}

std::vector<double> nos() {
    Rng rng(700);
    const std::size_t n = samples(1.0);
    auto hiss = noiseLoop(n, rng, {Biquad::highPass(kRate, 2500.0, 0.7)});
    auto jet = noiseLoop(n, rng, {Biquad::bandPass(kRate, 5500.0, 1.5)});
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(n);
        // Four whole cycles of level change per loop, shared by both noise bands so they swell
        // together.
        x[i] = (1.0 + 0.1 * std::sin(kTau * 4.0 * t)) * (hiss[i] + 0.8 * jet[i]);
    }
    return x;
}

std::vector<double> turbo() {
    Rng rng(800);
    const std::size_t n = samples(1.0);
    // Compressor whine: 3150 Hz (7 samples a cycle) and its octave, slowly wavering.
    auto whine = fmLoop(n, 3150.0, 3.0, 4.0, 0.0);
    // Index 8 against 4 keeps this exactly one octave above the whine throughout the waver.
    auto octave = fmLoop(n, 6300.0, 3.0, 8.0, 0.4);
    auto air = noiseLoop(n, rng, {Biquad::bandPass(kRate, 4000.0, 2.0)});
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = 0.7 * whine[i] + 0.25 * octave[i] + 0.8 * air[i];
    return x;
}

std::vector<double> blowoff() {
    Rng rng(900);
    const std::size_t n = samples(0.6);
    std::vector<double> x = whiteNoise(n, rng);
    // A band-pass whose centre falls from 4 kHz to 700 Hz: the "pssh" of the valve.
    Biquad f = Biquad::bandPass(kRate, 4000.0, 2.0);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = seconds(i);
        // Recomputing the coefficients every 32 samples (about 1.5 ms) saves work while the steps
        // stay small. retune keeps the filter's history; assigning a fresh Biquad would clear it
        // and cause a click at each step.
        if (i % 32 == 0) {
            f.retune(Biquad::bandPass(kRate, 700.0 + 3300.0 * std::exp(-t / 0.15), 2.0));
        }
        x[i] = f.process(x[i]) * std::exp(-t / 0.18);
    }
    fadeEnds(x, 0.003, 0.08);
    return x;
}

std::vector<double> nitroPickup() {
    Rng rng(1000);
    const std::size_t n = samples(0.8);
    std::vector<double> x(n, 0.0);
    double phase = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = seconds(i);
        // Equal times give equal pitch ratios: 400 Hz at the start, 800 Hz at 0.4 s and 1600 Hz at
        // 0.8 s. The phase is accumulated because the pitch keeps moving.
        const double hz = 400.0 * std::pow(4.0, t / 0.8);  // two octaves up
        phase += hz / kRate;
        x[i] = (std::sin(kTau * phase) + 0.4 * std::sin(2.0 * kTau * phase) +
                0.2 * std::sin(3.0 * kTau * phase)) *
               (0.4 + 0.6 * t / 0.8);
    }
    auto whoosh = whiteNoise(n, rng);
    filterOnce(whoosh, Biquad::bandPass(kRate, 3000.0, 0.9));
    for (std::size_t i = 0; i < n; ++i) {
        const double t = seconds(i) / 0.8;
        // A half sine over the clip: the whoosh is silent at the start, loudest at 0.4 s and gone
        // at the end.
        x[i] += 2.0 * whoosh[i] * std::sin(std::numbers::pi * t);
    }
    fadeEnds(x, 0.01, 0.15);
    return x;
}

std::vector<double> buttonClick() {
    Rng rng(1100);
    auto x = ring(0.06, 1800.0, 90.0);
    // The noise decays more than twice as fast as the tone (200 against 90 per second), so it
    // colours only the attack.
    mixInto(x, burst(0.06, 200.0, Biquad::highPass(kRate, 3000.0), rng), 0.6);
    fadeEnds(x, 0.001, 0.01);
    return x;
}

}  // namespace

// A zero state would stay zero for good, which is why the constructor replaces a zero seed. The
// multiplication scrambles only the returned value, not the stored state.
std::uint64_t Rng::next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
}

double Rng::uniform() {
    // Keeps the top 53 bits, as many as a double holds exactly, and scales by 2^-53. The largest
    // result is 1 - 2^-53, so 1.0 is never returned.
    return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
}
double Rng::bipolar() {
    return 2.0 * uniform() - 1.0;
}

void Biquad::retune(const Biquad& shape) {
    b0_ = shape.b0_;
    b1_ = shape.b1_;
    b2_ = shape.b2_;
    a1_ = shape.a1_;
    a2_ = shape.a2_;
}

// Needs q above 0 and a cutoff between 0 and sampleRate / 2. Dividing by a0 here spares process a
// division per sample. A constant input passes at gain 1.
Biquad Biquad::lowPass(double sampleRate, double cutoff, double q) {
    const double w = kTau * cutoff / sampleRate, cw = std::cos(w), alpha = std::sin(w) / (2 * q);
    Biquad f;
    const double a0 = 1 + alpha;
    f.b0_ = (1 - cw) / 2 / a0;
    f.b1_ = (1 - cw) / a0;
    f.b2_ = (1 - cw) / 2 / a0;
    f.a1_ = -2 * cw / a0;
    f.a2_ = (1 - alpha) / a0;
    return f;
}

// Same denominator as lowPass; the b coefficients sum to 0, so a constant input is removed.
Biquad Biquad::highPass(double sampleRate, double cutoff, double q) {
    const double w = kTau * cutoff / sampleRate, cw = std::cos(w), alpha = std::sin(w) / (2 * q);
    Biquad f;
    const double a0 = 1 + alpha;
    f.b0_ = (1 + cw) / 2 / a0;
    f.b1_ = -(1 + cw) / a0;
    f.b2_ = (1 + cw) / 2 / a0;
    f.a1_ = -2 * cw / a0;
    f.a2_ = (1 - alpha) / a0;
    return f;
}

// Gain is 1 at the centre and 0 at both 0 Hz and sampleRate / 2. A higher q narrows the band, so
// filtered noise comes out quieter and needs more gain in the mix.
Biquad Biquad::bandPass(double sampleRate, double centre, double q) {
    const double w = kTau * centre / sampleRate, cw = std::cos(w), alpha = std::sin(w) / (2 * q);
    Biquad f;
    const double a0 = 1 + alpha;
    f.b0_ = alpha / a0;
    f.b1_ = 0.0;
    f.b2_ = -alpha / a0;
    f.a1_ = -2 * cw / a0;
    f.a2_ = (1 - alpha) / a0;
    return f;
}

double Biquad::process(double x) {
    // Each call advances the filter by one sample, so samples must arrive in order. The older
    // history values are moved before the newer ones are overwritten.
    const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
}

void filterLoop(std::span<double> loop, Biquad filter, int passes) {
    if (loop.empty()) return;
    // Every pass must read the unfiltered samples, and the last pass overwrites `loop`, so the
    // input is copied first. With `passes` at 1 or less there is no warm-up, and the start is
    // filtered from silence.
    const std::vector<double> input(loop.begin(), loop.end());
    filter.reset();
    // Warm-up passes settle the state to the loop's own steady state...
    for (int p = 0; p < passes - 1; ++p)
        for (double v : input) filter.process(v);
    // ...so the last pass starts exactly where a previous repetition would have ended.
    for (std::size_t i = 0; i < loop.size(); ++i) loop[i] = filter.process(input[i]);
}

void filterOnce(std::span<double> signal, Biquad filter) {
    // `filter` is the function's own copy, so resetting it leaves the caller's filter untouched.
    filter.reset();
    for (double& v : signal) v = filter.process(v);
}

std::vector<double> additiveLoop(int periodSamples, int periods,
                                 std::span<const Harmonic> harmonics) {
    const std::size_t n =
        static_cast<std::size_t>(periodSamples) * static_cast<std::size_t>(periods);
    std::vector<double> x(n, 0.0);
    for (const Harmonic& h : harmonics) {
        // Phase from the sample index modulo the period: exact periodicity, no drift.
        for (std::size_t i = 0; i < n; ++i) {
            // Example: period 490, harmonic 3, sample 200 gives 600 % 490 = 110, so the angle is
            // 110/490 of a turn. Harmonic numbers must not be negative, because they are cast to
            // an unsigned type.
            const auto k =
                (i * static_cast<std::size_t>(h.number)) % static_cast<std::size_t>(periodSamples);
            x[i] += h.amplitude * std::sin(kTau * static_cast<double>(k) / periodSamples + h.phase);
        }
    }
    return x;
}

AudioClip toClip(std::string name, std::span<const double> signal, double peak) {
    double maxAbs = 0.0;
    for (double v : signal) maxAbs = std::max(maxAbs, std::abs(v));
    // The loudest sample lands on `peak`: with maxAbs 2.5 and peak 0.6 the scale is about 7864,
    // giving 19660. Silent or empty input gets scale 0 instead of a division by zero.
    const double scale = maxAbs > 0.0 ? peak * 32767.0 / maxAbs : 0.0;
    AudioClip clip;
    clip.name = std::move(name);
    clip.sampleRate = kSampleRate;
    clip.channels = 1;
    clip.samples.resize(signal.size());
    for (std::size_t i = 0; i < signal.size(); ++i)
        clip.samples[i] = static_cast<std::int16_t>(
            std::clamp<long>(std::lround(signal[i] * scale), -32768L, 32767L));
    return clip;
}

std::vector<GameClip> gameClips() {
    std::vector<GameClip> out;
    auto add = [&](std::string name, bool loop, const std::vector<double>& x, double peak) {
        out.push_back({name, loop, toClip(name, x, peak)});
    };
    // Engine layers: firing cycles of 350, 225 and 147 samples (63, 98, 150 Hz), idle 490 (45 Hz).
    // The high layer, which the engine's blend brings in with the revs, is the loudest and the
    // idle, which it fades out with them, the quietest: a run is heard louder than standing.
    add("engine_high", true, engineLoop({147, 1.0, 0.75, 6000.0, 4, 0.25, 2500.0, 0, 0.0, 11}),
        0.95);
    add("engine_med", true, engineLoop({225, 1.0, 0.95, 5000.0, 3, 0.3, 1500.0, 0, 0.0, 12}), 0.7);
    add("engine_low", true, engineLoop({350, 1.0, 1.15, 4000.0, 2, 0.35, 900.0, 0, 0.0, 13}), 0.7);
    add("engine_idle", true, engineLoop({490, 1.0, 1.1, 3000.0, 2, 0.4, 600.0, 45, 0.25, 14}),
        0.35);
    add("engine_start", false, engineStart(), 0.85);
    add("gear_shift_1", false, gearShift(1), 0.8);
    add("gear_shift_2", false, gearShift(2), 0.8);
    add("crash_1", false, crash(1), 0.9);
    add("crash_2", false, crash(2), 0.9);
    add("crash_3", false, crash(3), 0.9);
    add("wind", true, wind(), 0.6);
    add("brake", true, brake(), 0.6);
    add("skid", true, skid(), 0.6);
    add("reversing", true, reversing(), 0.6);
    add("nos", true, nos(), 0.6);
    add("turbo", true, turbo(), 0.5);
    add("blowoff", false, blowoff(), 0.8);
    add("nitro_pickup", false, nitroPickup(), 0.8);
    add("button_click", false, buttonClick(), 0.7);
    add("music_menu", true, musicMenu(), 0.8);
    add("music_run", true, musicRun(), 0.8);
    return out;
}

}  // namespace ts::synth
