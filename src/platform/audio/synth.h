#pragma once
// A small procedural synthesiser for the game's sound clips.
//
// Loops are built to repeat without a click: tonal loops last a whole number of
// periods of their fundamental (the period itself a whole number of samples), every
// modulation completes whole cycles within the loop, and filtered noise is filtered
// around the loop (the filter runs over the loop several times, so its state at the
// loop end leads straight into the loop start). One-shots fade in from and out to
// silence. Everything is deterministic: the noise comes from a seeded generator of
// our own, so regenerating gives the same samples bit for bit.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace ts::synth {

inline constexpr int kSampleRate = 22050;  // Hz, every generated clip; mono 16-bit

// xorshift64*: small, fast, and the same sequence on every platform.
class Rng {
  public:
    explicit Rng(std::uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    std::uint64_t next();
    double uniform();  // [0, 1)
    double bipolar();  // [-1, 1)

  private:
    std::uint64_t state_;
};

// Second-order section (RBJ cookbook), direct form I.
class Biquad {
  public:
    static Biquad lowPass(double sampleRate, double cutoff, double q = 0.7071);
    static Biquad highPass(double sampleRate, double cutoff, double q = 0.7071);
    static Biquad bandPass(double sampleRate, double centre, double q);
    double process(double x);
    void reset() { x1_ = x2_ = y1_ = y2_ = 0.0; }
    // Takes the coefficients of `shape` and keeps the running state (sweeps).
    void retune(const Biquad& shape);

  private:
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Filters a loop in place so the result is seamless across the loop point.
void filterLoop(std::span<double> loop, Biquad filter, int passes = 3);
// Filters a one-shot in place from silence.
void filterOnce(std::span<double> signal, Biquad filter);

struct Harmonic {
    int number = 1;  // multiple of the fundamental
    double amplitude = 1.0;
    double phase = 0.0;  // radians
};
// Sum of harmonics of the fundamental sampleRate / periodSamples, `periods` periods long.
std::vector<double> additiveLoop(int periodSamples, int periods,
                                 std::span<const Harmonic> harmonics);

// Scales to `peak` (of full scale) and quantises to 16-bit mono.
AudioClip toClip(std::string name, std::span<const double> signal, double peak);

struct GameClip {
    std::string name;  // file name without ".wav" ("engine_high")
    bool loop = false;
    AudioClip clip;
};
// Every clip the game ships, in a fixed order.
std::vector<GameClip> gameClips();

// The music loops (synth_music.cpp): the menus' (9.6 s) and the run's (7.5 s).
std::vector<double> musicMenu();
std::vector<double> musicRun();

}  // namespace ts::synth
