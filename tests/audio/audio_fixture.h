/*
 * Tests build on a fixture that makes a fresh engine and assets folder for each test and removes
 * both afterwards. A typical test generates a tone in memory or writes a file under the folder,
 * attaches a clip to a player, steps the engine by hand, then reads the player's mix or measures
 * samples. The two measuring functions stand alone and need no engine.
 */
#pragma once
// Shared pieces of the audio tests: tone clips, an engine with a silent audio system
// over a temporary assets folder, and signal measurements.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_player.h"
#include "platform/audio/audio_system.h"
#include "platform/engine.h"

namespace ts::testing {

// A sine tone, mono 16-bit, `amplitude` of full scale.
inline AudioClipPtr toneClip(double hz, double seconds, int rate = 22050, double amplitude = 0.5,
                             std::string name = "tone") {
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->sampleRate = rate;
    clip->channels = 1;
    // Rounded to the nearest sample. A tone loops without a jump only if hz * seconds is whole: 63
    // Hz for 1 s gives 63 cycles in 22050 samples.
    const auto n = static_cast<std::size_t>(std::lround(seconds * rate));
    clip->samples.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        clip->samples[i] = static_cast<std::int16_t>(
            std::lround(amplitude * 32767.0 *
                        std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate)));
    return clip;
}

inline double rms(std::span<const float> x) {
    double s = 0.0;
    for (float v : x) s += static_cast<double>(v) * v;
    return x.empty() ? 0.0 : std::sqrt(s / static_cast<double>(x.size()));
}

// Frequency from the rising zero crossings (linearly interpolated) of a tone.
inline double zeroCrossingHz(std::span<const float> x, int rate) {
    // Crossing times are never negative, so -1 can mean that none has been found yet.
    double first = -1.0, last = -1.0;
    int rises = 0;
    for (std::size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            // The fraction is how far the line between both samples has gone when it reaches zero:
            // -0.25 then 0.75 gives 0.25.
            const double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0.0) first = t;
            last = t;
            ++rises;
        }
    if (rises < 2) return 0.0;
    // N crossings bound N - 1 periods: rises at samples 10, 110 and 210 at rate 22050 give 2 /
    // (200 / 22050) = 220.5 Hz.
    return (rises - 1) / ((last - first) / rate);
}

class AudioEngineTest : public ::testing::Test {
  protected:
    AudioEngineTest() {
        std::string dir = (std::filesystem::temp_directory_path() / "ts_audio_XXXXXX").string();
        // mkdtemp overwrites the X's in place, so it needs the string's writable buffer.
        assets_ = ::mkdtemp(dir.data());
        EngineContext::Config config;
        config.assetsRoot = assets_;
        engine_ = std::make_unique<EngineContext>(config);
        engine_->log().setEchoToStderr(false);
        registerAudioTypes(engine_->types());
        auto backend = std::make_unique<SilentBackend>();
        // Taken before the move below, which leaves `backend` null.
        silent_ = backend.get();
        audio_ = &engine_->addSystem<AudioSystem>(*engine_, std::move(backend));
    }
    ~AudioEngineTest() override {
        // The engine goes first, so it is gone before its assets folder is deleted.
        engine_.reset();
        std::filesystem::remove_all(assets_);
    }

    void writeFile(const std::string& rel, std::span<const std::uint8_t> bytes) {
        const auto p = assets_ / rel;
        std::filesystem::create_directories(p.parent_path());
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before the test goes on.
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    // A shown object carrying a player with `clip`, not started.
    AudioPlayer& addPlayer(const std::string& name, AudioClipPtr clip, bool loop = false) {
        SceneObject& o = engine_->createObject(name);
        AudioPlayer& p = o.addComponent<AudioPlayer>();
        p.playOnEnable = false;
        p.clip = std::move(clip);
        p.loop = loop;
        return p;
    }

    void frames(int n, double dt = 0.02) {
        for (int i = 0; i < n; ++i) engine_->frame(dt);
    }
    PlayerMix mix(const AudioPlayer& p) {
        auto m = audio_->mixState(p);
        // ASSERT_TRUE can't be used in a function that returns a value, so a missing state records
        // a failure and yields a default mix.
        EXPECT_TRUE(m.has_value());
        return m.value_or(PlayerMix{});
    }

    std::filesystem::path assets_;
    std::unique_ptr<EngineContext> engine_;
    SilentBackend* silent_ = nullptr;
    AudioSystem* audio_ = nullptr;
};

}  // namespace ts::testing
