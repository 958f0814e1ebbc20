// Turbo pressure with its whine and blow-off, the NOS store with its loop and blow-off, fuel burn
// and engine heat, stepped one physics step at a time on a controller whose players play on the
// silent audio backend.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_player.h"
#include "platform/audio/audio_system.h"
#include "platform/engine.h"
#include "vehicle/audio_factory.h"
#include "vehicle/car_controller.h"
#include "vehicle/vtx_settings.h"

namespace ts {
namespace {

constexpr float kDt = 0.02f;

AudioClipPtr silence(std::string name, float seconds) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->samples.assign(static_cast<std::size_t>(seconds * clip->sampleRate), 0);
    return clip;
}

class BoostersTest : public ::testing::Test {
  protected:
    BoostersTest() {
        EngineContext::Config config;
        config.assetsRoot = std::filesystem::temp_directory_path();
        engine_ = std::make_unique<EngineContext>(config);
        engine_->log().setEchoToStderr(false);
        engine_->addSystem<AudioSystem>(*engine_, std::make_unique<SilentBackend>());

        auto settings = std::make_shared<VTX_Settings>();
        settings->behaviorType = BehaviorType::Custom;
        settings->overrideFixedTimeStep = true;
        settings->fixedTimeStep = kDt;
        settings->runEngineAtAwake = false;
        settings->NOSClip = silence("nos", 1.0f);
        settings->turboClip = silence("turbo", 1.0f);
        settings->blowoutClip = {silence("blow1", 0.5f), silence("blow2", 0.5f)};
        settings_ = settings;
        vtxSettingsStore(*engine_).set(settings);

        car_ = &engine_->createObject("Car");
        c_ = &car_->addComponent<VehicleController>();
    }

    // A blow-off player as the car's sound set-up makes it for a turbo car.
    AudioPlayer& makeBlowPlayer() {
        AudioPlayer& p = VTX_CreateAudioSource::NewAudioSource(*car_, "NOS Blow", 1.0f, 10.0f, 1.0f,
                                                               nullptr, false, false, false);
        c_->blowSound = p;
        return p;
    }
    bool blowClipFromSettings(const AudioPlayer& p) const {
        for (const AudioClipPtr& clip : settings_->blowoutClip)
            if (p.clip == clip) return true;
        return false;
    }

    std::unique_ptr<EngineContext> engine_;
    std::shared_ptr<const VTX_Settings> settings_;
    SceneObject* car_ = nullptr;
    VehicleController* c_ = nullptr;
};

TEST_F(BoostersTest, TurboPressureClosesAFifthOfItsGapEachStep) {
    c_->useTurbo = true;
    // At the rev limit the engine-speed term alone asks for the full 30 (the throttle term would
    // add another 30, clamped away).
    c_->engineRPM = c_->maxEngineRPM;
    float expected = 0.0f;
    for (int step = 1; step <= 12; ++step) {
        c_->Turbo();
        expected += (30.0f - expected) * 0.2f;  // Δt × 10 of the way
        ASSERT_NEAR(c_->turboBoost, expected, 1e-3f) << "step " << step;
    }
    EXPECT_NEAR(c_->turboBoost, 30.0f * (1.0f - std::pow(0.8f, 12.0f)), 1e-3f);

    // Lifting off: the pressure falls back by the same smoothing.
    c_->engineRPM = 0.0f;
    const float before = c_->turboBoost;
    c_->Turbo();
    EXPECT_NEAR(c_->turboBoost, before * 0.8f, 1e-3f);
}

TEST_F(BoostersTest, TurboTargetUsesTheTenthPowersOfThrottleAndEngineSpeed) {
    c_->useTurbo = true;
    c_->engineRunning = true;
    c_->fuelInput = 1.0f;
    c_->gasInput = 0.5f;
    c_->engineRPM = c_->maxEngineRPM * 0.5f;
    ASSERT_FLOAT_EQ(c_->_gasInput(), 0.5f);
    c_->Turbo();
    // target = 0.5^10 × 30 + 0.5^10 × 30 ≈ 0.0586; one step covers a fifth of it.
    const float target = 2.0f * std::pow(0.5f, 10.0f) * 30.0f;
    EXPECT_NEAR(target, 0.0586f, 1e-4f);
    EXPECT_NEAR(c_->turboBoost, target * 0.2f, 1e-6f);
}

TEST_F(BoostersTest, TurboWhineIsMadeOnceAndFollowsThePressure) {
    c_->useTurbo = true;
    c_->engineRPM = c_->maxEngineRPM;
    c_->Turbo();
    ASSERT_TRUE(c_->turboSound);
    AudioPlayer& whine = *c_->turboSound;
    EXPECT_EQ(whine.object().name(), "Turbo Sound AudioSource");
    EXPECT_EQ(whine.clip, settings_->turboClip);
    EXPECT_TRUE(whine.loop);
    EXPECT_TRUE(whine.isPlaying());
    EXPECT_FLOAT_EQ(whine.minDistance, 0.1f);
    EXPECT_FLOAT_EQ(whine.maxDistance, 0.5f);
    const HighPassFilter* hp = whine.object().getComponent<HighPassFilter>();
    ASSERT_NE(hp, nullptr);
    EXPECT_FLOAT_EQ(hp->cutoffFrequency, 10000.0f);
    EXPECT_FLOAT_EQ(hp->highpassResonanceQ, 10.0f);
    // Volume: from 0, a tenth (Δt × 5) of the way to pressure / 30 = 6 / 30.
    EXPECT_NEAR(whine.volume, 0.1f * (6.0f / 30.0f), 1e-5f);
    // Pitch: the player's 1 is first clamped into [2, 3], then a tenth of the way to 0.4.
    EXPECT_NEAR(whine.pitch, 2.0f + (0.4f - 2.0f) * 0.1f, 1e-5f);

    for (int i = 0; i < 300; ++i) c_->Turbo();
    EXPECT_EQ(c_->turboSound.get(), &whine) << "made once";
    EXPECT_NEAR(c_->turboBoost, 30.0f, 1e-3f);
    EXPECT_NEAR(whine.volume, 1.0f, 1e-3f);
    // Full pressure asks for pitch 2; the clamp keeps it from ever going above.
    EXPECT_NEAR(whine.pitch, 2.0f, 1e-4f);

    // A turbo-less car makes no whine and builds no pressure.
    VehicleController& plain = engine_->createObject("Plain").addComponent<VehicleController>();
    plain.engineRPM = plain.maxEngineRPM;
    plain.Turbo();
    EXPECT_FALSE(plain.turboSound);
    EXPECT_EQ(plain.turboBoost, 0.0f);
}

TEST_F(BoostersTest, TurboBlowsOffWhenThePressureDropsBelowTheWhine) {
    c_->useTurbo = true;
    AudioPlayer& blow = makeBlowPlayer();
    c_->engineRPM = c_->maxEngineRPM;
    c_->Turbo();
    AudioPlayer& whine = *c_->turboSound;

    // Building up: the whine lags below the pressure, so no blow-off however high it gets.
    for (int i = 0; i < 40; ++i) c_->Turbo();
    EXPECT_GT(c_->turboBoost, 25.0f);
    EXPECT_FALSE(blow.isPlaying());

    // Full pressure and a whine at full volume; then the revs ease off a little: the pressure
    // (still above 25) dips below the whine's 30 × volume and the valve blows.
    c_->turboBoost = 30.0f;
    whine.volume = 1.0f;
    c_->engineRPM = c_->maxEngineRPM * std::pow(28.0f / 30.0f, 0.1f);  // target 28
    c_->Turbo();
    EXPECT_NEAR(c_->turboBoost, 29.6f, 1e-3f);
    ASSERT_TRUE(blow.isPlaying());
    EXPECT_TRUE(blowClipFromSettings(blow));

    // While it plays it is not given another clip and restarted.
    const AudioClipPtr marker = silence("marker", 0.5f);
    blow.clip = marker;
    c_->turboBoost = 30.0f;
    whine.volume = 1.0f;
    c_->Turbo();
    EXPECT_EQ(blow.clip, marker);

    // Below 25 there is no blow-off whatever the whine does.
    blow.stop();
    c_->turboBoost = 24.0f;
    whine.volume = 1.0f;
    c_->engineRPM = 0.0f;
    c_->Turbo();
    EXPECT_FALSE(blow.isPlaying());
}

TEST_F(BoostersTest, NosDrainsWhileBoostingThenRefillsAfterThreeSeconds) {
    c_->useNOS = true;
    c_->boostInput = 2.0f;
    c_->NOS();
    ASSERT_TRUE(c_->NOSSound);
    ASSERT_TRUE(c_->blowSound);
    AudioPlayer& loop = *c_->NOSSound;
    AudioPlayer& blow = *c_->blowSound;
    EXPECT_EQ(loop.object().name(), "NOS Sound AudioSource");
    EXPECT_EQ(blow.object().name(), "NOS Blow");
    EXPECT_EQ(loop.clip, settings_->NOSClip);
    EXPECT_TRUE(loop.loop);
    EXPECT_FALSE(blow.loop);
    EXPECT_NEAR(c_->NoS, 99.5f, 1e-4f) << "25 per second × 0.02 s";
    EXPECT_EQ(c_->NoSRegenerateTime, 0.0f);
    EXPECT_TRUE(loop.isPlaying());

    // Held: 0.5 per step until the store is at or below 5, then nothing more.
    int steps = 1;
    while (c_->NoS > 5.0f && steps < 1000) {
        const float before = c_->NoS;
        c_->NOS();
        ASSERT_NEAR(before - c_->NoS, 0.5f, 1e-4f);
        ++steps;
    }
    EXPECT_EQ(steps, 190);
    const float empty = c_->NoS;
    c_->NOS();
    EXPECT_EQ(c_->NoS, empty);
    EXPECT_GT(c_->NoSRegenerateTime, 0.0f) << "held but empty counts as not boosting";

    // Released: the loop stops and one blow-off plays.
    blow.stop();
    c_->NoS = 50.0f;
    c_->NoSRegenerateTime = 0.0f;
    c_->boostInput = 1.5f;  // exactly 1.5 is released
    loop.play();
    c_->NOS();
    EXPECT_FALSE(loop.isPlaying());
    EXPECT_TRUE(blow.isPlaying());
    EXPECT_TRUE(blowClipFromSettings(blow));
    EXPECT_EQ(c_->NoS, 50.0f);

    // No refill for the first 3 s, then 25 / 1.5 × 0.02 ≈ 0.333 per step.
    int waited = 1;
    while (c_->NoS == 50.0f && waited < 1000) {
        c_->NOS();
        ++waited;
    }
    EXPECT_NEAR(waited * kDt, 3.0f, 2.0f * kDt);
    const float before = c_->NoS;
    c_->NOS();
    EXPECT_NEAR(c_->NoS - before, 25.0f / 1.5f * kDt, 1e-4f);

    // Refilling stops once the store reaches 100 (the last step may pass it a little).
    for (int i = 0; i < 400; ++i) c_->NOS();
    EXPECT_GE(c_->NoS, 100.0f);
    EXPECT_LT(c_->NoS, 100.0f + 25.0f / 1.5f * kDt + 1e-4f);
}

TEST_F(BoostersTest, FreshStoreWaitsForItsRegenerateClock) {
    // A new car starts at 1 s since last use: only two more seconds before it refills.
    c_->useNOS = true;
    c_->NoS = 60.0f;
    ASSERT_EQ(c_->NoSRegenerateTime, 1.0f);
    int steps = 0;
    while (c_->NoS == 60.0f && steps < 1000) {
        c_->NOS();
        ++steps;
    }
    EXPECT_NEAR(steps * kDt, 2.0f, 2.0f * kDt);
    EXPECT_FALSE(c_->blowSound->isPlaying()) << "no loop was playing, so no blow-off";
}

TEST_F(BoostersTest, FuelBurnsWithEngineSpeed) {
    c_->useFuelConsumption = true;
    c_->engineRPM = 7000.0f;
    c_->fuelConsumptionRate = 0.1f;
    c_->fuelTank = 30.0f;
    c_->Fuel();
    EXPECT_NEAR(c_->fuelTank, 30.0f - 0.0014f, 1e-5f);

    // The last drop empties the tank and no further.
    c_->fuelTank = 0.001f;
    c_->Fuel();
    EXPECT_EQ(c_->fuelTank, 0.0f);

    // Without fuel consumption the tank is left alone.
    c_->useFuelConsumption = false;
    c_->fuelTank = 30.0f;
    c_->Fuel();
    EXPECT_EQ(c_->fuelTank, 30.0f);
}

TEST_F(BoostersTest, EngineHeatRisesCoolsAndStaysInItsBounds) {
    struct Case {
        const char* what;
        float heat, rpm, heatRate, expected;
    };
    const float slow = 1.0f / 10.0f * kDt;  // always-on cooling per step (engineCoolRate 1)
    const Case cases[] = {
        {"at the threshold only the slow cooling acts", 60.0f, 0.0f, 1.0f, 60.0f - slow},
        {"above it the water cools too", 61.0f, 0.0f, 1.0f, 61.0f - kDt - slow},
        {"7000 rpm heats by 0.7 per second", 40.0f, 7000.0f, 1.0f, 40.0f + 0.7f * kDt - slow},
        {"never below 15", 15.0f, 0.0f, 1.0f, 15.0f},
        {"never above 120", 119.0f, 7000.0f, 1000.0f, 120.0f},
    };
    c_->useEngineHeat = true;
    for (const Case& k : cases) {
        c_->engineHeat = k.heat;
        c_->engineRPM = k.rpm;
        c_->engineHeatRate = k.heatRate;
        c_->EngineHeat();
        EXPECT_NEAR(c_->engineHeat, k.expected, 1e-4f) << k.what;
    }
}

}  // namespace
}  // namespace ts
