// The game's two music loops, made like its other clips (synth.h): a calm one for the menus
// and a driving one for runs. Each is four bars of notes laid on a loop whose length is a whole
// number of beats; a note's tail that runs past the loop's end is added at its start, so the
// loop joins without a click by construction, and every note begins and ends at exact silence.
#include <cmath>
#include <numbers>

#include "platform/audio/synth.h"

namespace ts::synth {

namespace {

constexpr double kTau = 2.0 * std::numbers::pi;
constexpr double kRate = kSampleRate;

double midiHz(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// A note's timbre: harmonic amplitudes (1st, 2nd, …), attack and decay (seconds).
struct Voice {
    std::vector<double> harmonics;
    double attack;
    double decay;   // exponential: the level falls to 1/e after this long
    double length;  // s from the start to the end of its fade-out
};

// Adds a note of `voice` at `start` seconds, `hz`, `level`, wrapping around the loop.
void addNote(std::vector<double>& loop, const Voice& voice, double start, double hz, double level) {
    const std::size_t n = loop.size();
    const auto first = static_cast<std::size_t>(std::lround(start * kRate));
    const auto count = static_cast<std::size_t>(std::lround(voice.length * kRate));
    const double release = 0.03;  // s of fade to silence at the end
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double env = std::exp(-t / voice.decay);
        if (t < voice.attack) env *= t / voice.attack;
        if (const double left = voice.length - t; left < release)
            env *= std::max(0.0, left / release);
        double v = 0.0;
        for (std::size_t h = 0; h < voice.harmonics.size(); ++h)
            v += voice.harmonics[h] * std::sin(kTau * hz * static_cast<double>(h + 1) * t);
        loop[(first + i) % n] += level * env * v;
    }
}

// A drum hit: a pitch sweep (kick) or filtered noise (snare, hat), wrapped as a note is.
void addKick(std::vector<double>& loop, double start, double level) {
    const std::size_t n = loop.size();
    const auto first = static_cast<std::size_t>(std::lround(start * kRate));
    const auto count = static_cast<std::size_t>(0.35 * kRate);
    double phase = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double hz = 45.0 + 90.0 * std::exp(-t / 0.04);
        phase += kTau * hz / kRate;
        const double fade = std::min(1.0, (0.35 - t) / 0.03);
        loop[(first + i) % n] +=
            level * std::exp(-t / 0.12) * std::max(0.0, fade) * std::sin(phase);
    }
}

void addNoise(std::vector<double>& loop, double start, double level, double decay, Biquad filter,
              Rng& rng) {
    const std::size_t n = loop.size();
    const auto first = static_cast<std::size_t>(std::lround(start * kRate));
    const auto count = static_cast<std::size_t>(std::lround(decay * 5.0 * kRate));
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double fade = std::min(1.0, (decay * 5.0 - t) / 0.02);
        loop[(first + i) % n] +=
            level * std::exp(-t / decay) * std::max(0.0, fade) * filter.process(rng.bipolar());
    }
}

// Chords of the four bars, as MIDI notes (root, third, fifth).
struct Chord {
    int root, third, fifth;
};

}  // namespace

std::vector<double> musicMenu() {
    // 100 beats a minute, four bars of four: 9.6 s. I – vi – IV – V in C, a soft pad, a
    // plucked arpeggio in eighths and a bass note on the bar.
    constexpr double beat = 0.6;
    std::vector<double> x(static_cast<std::size_t>(std::lround(16 * beat * kRate)), 0.0);
    const Chord bars[4] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    const Voice pad{{1.0, 0.3, 0.12}, 0.5, 3.0, 4 * beat};
    const Voice pluck{{1.0, 0.5, 0.25, 0.12}, 0.004, 0.35, 1.2};
    const Voice bass{{1.0, 0.4, 0.1}, 0.02, 1.0, 4 * beat};
    for (int b = 0; b < 4; ++b) {
        const Chord& c = bars[b];
        const double t0 = b * 4 * beat;
        for (int note : {c.root, c.third, c.fifth}) addNote(x, pad, t0, midiHz(note), 0.12);
        addNote(x, bass, t0, midiHz(c.root - 24), 0.35);
        const int arp[8] = {c.root + 12, c.third + 12, c.fifth + 12, c.third + 12,
                            c.root + 24, c.fifth + 12, c.third + 12, c.fifth + 12};
        for (int k = 0; k < 8; ++k) addNote(x, pluck, t0 + k * beat / 2, midiHz(arp[k]), 0.16);
    }
    return x;
}

std::vector<double> musicRun() {
    // 128 beats a minute, four bars of four: 7.5 s. A minor drive: a kick on every beat, a
    // snare on two and four, hats on the off-beats, a pulsing bass in eighths and a short riff.
    constexpr double beat = 60.0 / 128.0;
    std::vector<double> x(static_cast<std::size_t>(std::lround(16 * beat * kRate)), 0.0);
    Rng rng(0x5eed5);
    const Chord bars[4] = {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}};
    const Voice bass{{1.0, 0.7, 0.45, 0.3, 0.2}, 0.005, 0.18, beat / 2 * 0.95};
    const Voice lead{{1.0, 0.0, 0.35, 0.0, 0.2}, 0.01, 0.25, beat * 0.9};
    const Voice stab{{1.0, 0.5, 0.3}, 0.01, 0.3, beat * 1.5};
    // The loop starts a little before the first beat, in the last bar's bass note rather than on
    // a kick's sharp onset.
    constexpr double start = 0.1;
    for (int b = 0; b < 4; ++b) {
        const Chord& c = bars[b];
        const double t0 = start + b * 4 * beat;
        for (int k = 0; k < 4; ++k) {
            const double t = t0 + k * beat;
            addKick(x, t, 0.9);
            if (k % 2 == 1) addNoise(x, t, 0.35, 0.06, Biquad::bandPass(kRate, 1800.0, 0.8), rng);
            addNoise(x, t + beat / 2, 0.12, 0.02, Biquad::highPass(kRate, 7000.0), rng);
        }
        for (int k = 0; k < 8; ++k)
            addNote(x, bass, t0 + k * beat / 2, midiHz(c.root - 24 + (k % 4 == 3 ? 12 : 0)), 0.3);
        for (int note : {c.root, c.third, c.fifth}) addNote(x, stab, t0, midiHz(note), 0.08);
        // The riff: the chord's notes climbing over the bar's second half.
        const int riff[4] = {c.root + 12, c.third + 12, c.fifth + 12, c.root + 24};
        for (int k = 0; k < 4; ++k)
            addNote(x, lead, t0 + 2 * beat + k * beat / 2, midiHz(riff[k]), 0.12);
    }
    return x;
}

}  // namespace ts::synth
