// The car's sound players: which ones a car gets, how the engine layers cross-fade with engine
// speed and throttle, and what the silent backend ends up playing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "core/math.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_player.h"
#include "platform/audio/audio_system.h"
#include "platform/engine.h"
#include "platform/mesh/mesh_renderer.h"
#include "platform/physics/physics.h"
#include "platform/widgets.h"
#include "vehicle/car_controller.h"
#include "vehicle/register_vehicle_types.h"
#include "vehicle/vtx_settings.h"
#include "vehicle_engine.h"

namespace ts {
namespace {

using nlohmann::json;

// An engine with a silent audio system and the game's clips, and cars made from a template
// tree so that the authored fields are in place before the creation set-up runs.
class CarSounds : public ::testing::Test {
  protected:
    CarSounds() : engine_(config()) {
        registerWidgetTypes(engine_.types());
        registerAudioTypes(engine_.types());
        registerMeshTypes(engine_.types());
        registerPhysicsTypes(engine_.types());
        vehicle_testing::registerVehicleAndCarTypes(engine_);
        audio_ = &addAudioSystem(engine_, false);
        settings_.runEngineAtAwake = true;
        settings_.overrideFixedTimeStep = true;
        settings_.fixedTimeStep = 0.02f;
        settings_.windClip = clip("Audio/wind");
        settings_.brakeClip = clip("Audio/brake");
        settings_.reversingClip = clip("Audio/reversing");
        settings_.NOSClip = clip("Audio/nos");
        settings_.turboClip = clip("Audio/turbo");
        settings_.maxWindSoundVolume = 0.1f;
    }

    static EngineContext::Config config() {
        EngineContext::Config c;
        c.assetsRoot = TS_SOURCE_DIR "/assets";
        return c;
    }

    AudioClipPtr clip(std::string_view path) { return loadClip(engine_.resources(), path); }

    // A car whose controller carries `fields` on top of the engine clips.
    VehicleController& makeCar(const json& fields) {
        vtxSettingsStore(engine_).set(std::make_shared<VTX_Settings>(settings_));
        json controller = {
            {"type", "VTX_CarControllerV3"},         {"engineClipHigh", "Audio/engine_high"},
            {"engineClipMed", "Audio/engine_med"},   {"engineClipLow", "Audio/engine_low"},
            {"engineClipIdle", "Audio/engine_idle"}, {"useDamage", false}};
        controller.update(fields);
        const json tree = {{"name", "Car"}, {"components", json::array({controller})}};
        SceneObject* car =
            engine_.instantiateTree(tree, glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        EXPECT_NE(car, nullptr);
        auto* c = car->getComponent<VehicleController>();
        EXPECT_NE(c, nullptr);
        // The layer tests drive the sound routines themselves: keep the engine and gearbox
        // steps from moving the rpm underneath them.
        c->setEnabled(false);
        return *c;
    }

    static AudioPlayer* player(VehicleController& car, std::string_view name) {
        SceneObject* o = car.object().find("All Audio Sources/" + std::string(name));
        return o ? o->getComponent<AudioPlayer>() : nullptr;
    }

    EngineContext engine_;
    AudioSystem* audio_ = nullptr;
    VTX_Settings settings_;
};

constexpr const char* kHigh = "Engine Sound High AudioSource";
constexpr const char* kMed = "Engine Sound Medium AudioSource";
constexpr const char* kLow = "Engine Sound Low AudioSource";
constexpr const char* kHighOff = "Engine Sound High Off AudioSource";
constexpr const char* kMedOff = "Engine Sound Medium Off AudioSource";
constexpr const char* kLowOff = "Engine Sound Low Off AudioSource";
constexpr const char* kIdle = "Engine Sound Idle AudioSource";

TEST_F(CarSounds, EachAudioTypeGetsItsLayersWithTheirDistancesAndClips) {
    struct Case {
        const char* type;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };
    const Case cases[] = {
        {"OneSource", {kHigh, kHighOff}, {kMed, kLow, kMedOff, kLowOff}},
        {"TwoSource", {kHigh, kLow, kHighOff, kLowOff}, {kMed, kMedOff}},
        {"ThreeSource", {kHigh, kMed, kLow, kHighOff, kMedOff, kLowOff}, {}},
        {"Off", {}, {kHigh, kMed, kLow, kHighOff, kMedOff, kLowOff}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        VehicleController& car = makeCar({{"audioType", c.type}});
        for (const char* name : c.present) {
            SCOPED_TRACE(name);
            AudioPlayer* p = player(car, name);
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(p->loop);
            EXPECT_EQ(p->volume, 0.0f);
            EXPECT_EQ(p->minDistance, 5.0f);
            // The low band carries less far than the others.
            const bool low = std::string(name).find("Low") != std::string::npos;
            EXPECT_EQ(p->maxDistance, low ? 25.0f : 50.0f);
            EXPECT_TRUE(p->isPlaying());
        }
        for (const char* name : c.absent) EXPECT_EQ(player(car, name), nullptr) << name;
        // The idle loop exists whatever the type.
        ASSERT_NE(player(car, kIdle), nullptr);
        EXPECT_EQ(player(car, kIdle)->clip, car.engineClipIdle);
    }
}

TEST_F(CarSounds, OffLayersReuseTheOnClipsBehindA3kHzLowPassOnlyWhenDerived) {
    // Distinct off clips, so a wrong pick shows.
    const json offClips = {{"engineClipHighOff", "Audio/crash_1"},
                           {"engineClipMedOff", "Audio/crash_2"},
                           {"engineClipLowOff", "Audio/crash_3"},
                           {"audioType", "ThreeSource"}};
    {
        json f = offClips;
        f["autoCreateEngineOffSounds"] = true;
        VehicleController& car = makeCar(f);
        const std::pair<const char*, AudioClipPtr> layers[] = {{kHighOff, car.engineClipHigh},
                                                               {kMedOff, car.engineClipMed},
                                                               {kLowOff, car.engineClipLow}};
        for (auto& [name, onClip] : layers) {
            SCOPED_TRACE(name);
            AudioPlayer* p = player(car, name);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->clip, onClip);
            auto* filter = p->object().getComponent<LowPassFilter>();
            ASSERT_NE(filter, nullptr);
            EXPECT_EQ(filter->cutoffFrequency, 3000.0f);
        }
        // The on-throttle layers are never filtered.
        EXPECT_EQ(player(car, kHigh)->object().getComponent<LowPassFilter>(), nullptr);
    }
    {
        json f = offClips;
        f["autoCreateEngineOffSounds"] = false;
        VehicleController& car = makeCar(f);
        const std::pair<const char*, AudioClipPtr> layers[] = {{kHighOff, car.engineClipHighOff},
                                                               {kMedOff, car.engineClipMedOff},
                                                               {kLowOff, car.engineClipLowOff}};
        for (auto& [name, offClip] : layers) {
            SCOPED_TRACE(name);
            AudioPlayer* p = player(car, name);
            ASSERT_NE(p, nullptr);
            ASSERT_NE(offClip, nullptr);
            EXPECT_EQ(p->clip, offClip);
            EXPECT_EQ(p->object().getComponent<LowPassFilter>(), nullptr);
        }
    }
}

TEST_F(CarSounds, BoosterPlayersExistOnlyForTheBoostersTheCarHas) {
    {
        VehicleController& car = makeCar({{"useNOS", false}, {"useTurbo", false}});
        EXPECT_EQ(player(car, "NOS Sound AudioSource"), nullptr);
        EXPECT_EQ(player(car, "NOS Blow"), nullptr);
        EXPECT_EQ(player(car, "Turbo Sound AudioSource"), nullptr);
    }
    {
        VehicleController& car = makeCar({{"useNOS", false}, {"useTurbo", true}});
        EXPECT_EQ(player(car, "NOS Sound AudioSource"), nullptr);
        AudioPlayer* blow = player(car, "NOS Blow");
        ASSERT_NE(blow, nullptr);
        EXPECT_EQ(blow->clip, nullptr);  // picked when it fires
        EXPECT_FALSE(blow->loop);
        AudioPlayer* turbo = player(car, "Turbo Sound AudioSource");
        ASSERT_NE(turbo, nullptr);
        EXPECT_EQ(turbo->minDistance, 0.1f);
        EXPECT_EQ(turbo->maxDistance, 0.5f);
        auto* hp = turbo->object().getComponent<HighPassFilter>();
        ASSERT_NE(hp, nullptr);
        EXPECT_EQ(hp->cutoffFrequency, 10000.0f);
        EXPECT_EQ(hp->highpassResonanceQ, 10.0f);
    }
    {
        VehicleController& car = makeCar({{"useNOS", true}, {"useTurbo", false}});
        AudioPlayer* nos = player(car, "NOS Sound AudioSource");
        ASSERT_NE(nos, nullptr);
        EXPECT_EQ(nos->volume, 1.0f);
        EXPECT_FALSE(nos->isPlaying());  // the boost starts it
        EXPECT_NE(player(car, "NOS Blow"), nullptr);
        EXPECT_EQ(player(car, "Turbo Sound AudioSource"), nullptr);
    }
}

TEST_F(CarSounds, ThreeLayersAtHalfTheLimitFollowTheUpperFormulasAndTheThrottleSplitsOnFromOff) {
    VehicleController& car = makeCar({{"audioType", "ThreeSource"}, {"maxEngineRPM", 7000.0}});
    const float V = car.maxEngineSoundVolume;

    struct Case {
        float rpm, gas;
        float high, med, low;  // layer weights
    };
    const Case cases[] = {
        // At m/2 exactly: low 0.625, medium 0.75, high 0.
        {3500.0f, 1.0f, 0.0f, 0.75f, 0.625f},
        {3500.0f, 0.0f, 0.0f, 0.75f, 0.625f},
        {3500.0f, 0.4f, 0.0f, 0.75f, 0.625f},
        // Just below it both lower bands are almost fully open.
        {3499.0f, 1.0f, 0.0f, 1.0f - 1.5f / 3500.0f, 1.0f - 1.0f / 3500.0f},
        // Medium comes in from m/6; high only in the upper half.
        {7000.0f / 6.0f, 1.0f, 0.0f, 0.0f, 1.0f / 3.0f},
        {7000.0f, 1.0f, 1.0f, 0.5f, 0.25f},
        {5250.0f, 0.5f, 0.5f, 0.625f, 0.4375f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rpm " << c.rpm << " gas " << c.gas);
        car.engineRPM = c.rpm;
        car.gasInput = c.gas;
        car.EngineSounds();
        EXPECT_NEAR(player(car, kHigh)->volume, c.high * V * c.gas, 1e-4f);
        EXPECT_NEAR(player(car, kMed)->volume, c.med * V * c.gas, 1e-4f);
        EXPECT_NEAR(player(car, kLow)->volume, c.low * V * c.gas, 1e-4f);
        EXPECT_NEAR(player(car, kHighOff)->volume, c.high * V * (1 - c.gas), 1e-4f);
        EXPECT_NEAR(player(car, kMedOff)->volume, c.med * V * (1 - c.gas), 1e-4f);
        EXPECT_NEAR(player(car, kLowOff)->volume, c.low * V * (1 - c.gas), 1e-4f);
    }
}

TEST_F(CarSounds, OneSourceIgnoresTheRpmAndTwoSourceDropsTheMediumBand) {
    {
        VehicleController& car = makeCar({{"audioType", "OneSource"}});
        for (float rpm : {1000.0f, 6000.0f}) {
            car.engineRPM = rpm;
            car.gasInput = 1.0f;
            car.EngineSounds();
            EXPECT_FLOAT_EQ(player(car, kHigh)->volume, 0.85f);
            EXPECT_FLOAT_EQ(player(car, kHighOff)->volume, 0.0f);
        }
        car.gasInput = 0.25f;
        car.EngineSounds();
        EXPECT_FLOAT_EQ(player(car, kHigh)->volume, 0.25f * 0.85f);
        EXPECT_FLOAT_EQ(player(car, kHighOff)->volume, 0.75f * 0.85f);
    }
    {
        VehicleController& car = makeCar({{"audioType", "TwoSource"}});
        car.engineRPM = 3500.0f;
        car.gasInput = 1.0f;
        car.EngineSounds();
        EXPECT_NEAR(player(car, kLow)->volume, 0.625f * 0.85f, 1e-5f);
        EXPECT_NEAR(player(car, kHigh)->volume, 0.0f, 1e-6f);
        EXPECT_NEAR(player(car, kLowOff)->volume, 0.0f, 1e-6f);
    }
}

TEST_F(CarSounds, PitchSpansAFixed7000RpmAndEasesAtFiftyTimesTheStep) {
    // A 5000 rpm engine at 3500 rpm: the pitch target is 0.75 + 3500/7000 = 1.25 (not 1.45).
    VehicleController& car = makeCar({{"audioType", "TwoSource"}, {"maxEngineRPM", 5000.0}});
    car.engineRPM = 3500.0f;
    car.gasInput = 1.0f;
    car.EngineSounds();
    for (const char* name : {kHigh, kLow, kHighOff, kLowOff, kIdle})
        EXPECT_FLOAT_EQ(player(car, name)->pitch, 1.25f) << name;

    // At a 0.01 s physics step the pitch closes only half the gap per step.
    settings_.fixedTimeStep = 0.01f;
    VehicleController& slow = makeCar({{"audioType", "OneSource"}});
    ASSERT_FLOAT_EQ(engine_.time().fixedDeltaTime, 0.01f);
    player(slow, kHigh)->pitch = 0.75f;
    slow.engineRPM = 7000.0f;  // target 1.75
    slow.EngineSounds();
    EXPECT_FLOAT_EQ(player(slow, kHigh)->pitch, 1.25f);
    slow.EngineSounds();
    EXPECT_FLOAT_EQ(player(slow, kHigh)->pitch, 1.5f);
}

TEST_F(CarSounds, IdleFadesWithRpmAndIsSilentWithTheEngineOff) {
    VehicleController& car = makeCar({{"audioType", "Off"}});
    ASSERT_TRUE(car.engineRunning);
    car.engineRPM = 7000.0f / 4.0f;
    car.EngineSounds();
    EXPECT_FLOAT_EQ(player(car, kIdle)->volume, 0.75f);
    // With no high layer the pitch takes its target directly.
    EXPECT_FLOAT_EQ(player(car, kIdle)->pitch, 0.75f + 0.25f);
    car.engineRPM = 7000.0f;
    car.EngineSounds();
    EXPECT_FLOAT_EQ(player(car, kIdle)->volume, 0.0f);
    car.engineRunning = false;
    car.engineRPM = 0.0f;
    car.EngineSounds();
    EXPECT_FLOAT_EQ(player(car, kIdle)->volume, 0.0f);
}

TEST_F(CarSounds, WindReachesHalfItsCapAt150AndAllOfItFrom300WithAFreshWobble) {
    VehicleController& car = makeCar(json::object());
    AudioPlayer* wind = player(car, "Wind Sound AudioSource");
    ASSERT_NE(wind, nullptr);
    EXPECT_EQ(wind->clip, settings_.windClip);
    struct Case {
        float speed, volume;
    };
    for (const Case& c :
         {Case{0.0f, 0.0f}, Case{150.0f, 0.05f}, Case{300.0f, 0.1f}, Case{420.0f, 0.1f}}) {
        car.speed = c.speed;
        car.Sounds();
        EXPECT_FLOAT_EQ(wind->volume, c.volume) << c.speed;
    }
    float lo = 2.0f, hi = 0.0f;
    for (int i = 0; i < 200; ++i) {
        car.Sounds();
        lo = std::min(lo, wind->pitch);
        hi = std::max(hi, wind->pitch);
    }
    EXPECT_GE(lo, 0.9f);
    EXPECT_LE(hi, 1.0f);
    EXPECT_GT(hi - lo, 0.05f);  // drawn anew, not fixed
}

TEST_F(CarSounds, BrakeIsSilentWithoutBrakingOrInReverse) {
    VehicleController& car = makeCar(json::object());
    AudioPlayer* brake = player(car, "Brake Sound AudioSource");
    ASSERT_NE(brake, nullptr);
    brake->volume = 0.5f;
    car.direction = 1;
    car.Sounds();  // no wheels: no brake torque
    EXPECT_EQ(brake->volume, 0.0f);
    brake->volume = 0.5f;
    car.direction = -1;
    car.Sounds();
    EXPECT_EQ(brake->volume, 0.0f);
    // The reversing loop waits for reverse gear.
    EXPECT_FALSE(player(car, "Reverse Sound AudioSource")->isPlaying());
}

// What the backend plays, frame by frame: the layer gains follow the rpm up and the throttle
// lift moves the sound from the on to the off layers.
TEST_F(CarSounds, SilentMixFollowsRpmAndThrottle) {
    VehicleController& car = makeCar({{"audioType", "ThreeSource"}});
    const float V = car.maxEngineSoundVolume;
    auto gain = [&](const char* name) {
        auto mix = audio_->mixState(*player(car, name));
        EXPECT_TRUE(mix.has_value()) << name;
        return mix ? mix->effectiveGain : -1.0f;
    };
    auto pitch = [&](const char* name) {
        auto mix = audio_->mixState(*player(car, name));
        return mix ? mix->pitch : -1.0f;
    };

    float lastHigh = -1.0f, lastPitch = 0.0f;
    car.gasInput = 1.0f;
    for (float rpm = 3800.0f; rpm <= 7000.0f; rpm += 400.0f) {
        car.engineRPM = rpm;
        car.EngineSounds();
        engine_.frame(0.02);
        const float high = gain(kHigh);
        EXPECT_NEAR(high, (2.0f * rpm / 7000.0f - 1.0f) * V, 1e-4f) << rpm;
        EXPECT_GT(high, lastHigh) << rpm;
        EXPECT_GT(pitch(kHigh), lastPitch) << rpm;
        EXPECT_NEAR(gain(kHighOff), 0.0f, 1e-6f);
        lastHigh = high;
        lastPitch = pitch(kHigh);
    }
    EXPECT_NEAR(pitch(kHigh), 1.75f, 1e-4f);

    // Lift the throttle at 7000 rpm: the same weights move to the muffled off layers.
    car.gasInput = 0.0f;
    car.EngineSounds();
    engine_.frame(0.02);
    EXPECT_NEAR(gain(kHigh), 0.0f, 1e-6f);
    EXPECT_NEAR(gain(kHighOff), V, 1e-4f);
    EXPECT_NEAR(gain(kLowOff), 0.25f * V, 1e-4f);
    auto offMix = audio_->mixState(*player(car, kHighOff));
    ASSERT_TRUE(offMix);
    EXPECT_TRUE(offMix->mix.lowPass);
    EXPECT_LT(offMix->mix.lowPassGainHF, 1.0f);
    EXPECT_TRUE(offMix->playing);
}

}  // namespace
}  // namespace ts

namespace ts {
namespace {

// The test car on the test track under full throttle: every frame the silent backend plays the
// high layer at its rpm weight and the pitch the rpm asks for, through the gear changes.
TEST(CarSoundsOnTrack, EngineLayersFollowTheRpmThroughTheGears) {
    auto owned = vehicle_testing::makeVehicleEngine();
    EngineContext& engine = *owned;
    AudioSystem& audio = *engine.system<AudioSystem>();
    ASSERT_TRUE(engine.loadSceneNow("TestTrack"));
    SceneObject* made =
        engine.instantiate("Cars/TestCar", {0.0f, 0.6f, 0.0f}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(made, nullptr);
    auto& car = *made->getComponent<VehicleController>();
    car.externalController = true;
    ASSERT_EQ(car.audioType, AudioType::ThreeSource);
    AudioPlayer& high =
        *made->find("All Audio Sources/Engine Sound High AudioSource")->getComponent<AudioPlayer>();
    const float V = car.maxEngineSoundVolume;

    float lowestRpm = 1e9f, highestRpm = 0.0f;
    float peakRpm = 0.0f;
    bool fellAfterPeak = false;      // a gear change: the revs fall well below an earlier peak
    for (int i = 0; i < 400; ++i) {  // 8 s: first to third gear
        car.gasInput = 1.0f;
        // The throttle as the sound step reads it: the gearbox and rev limiter that run after
        // it in the step may cut it for the next one.
        const float g = clamp01(car._gasInput());
        engine.frame(0.02);
        const float r = car.engineRPM;
        const float weight = clamp01(-1.0f + 2.0f * r / car.maxEngineRPM);
        ASSERT_NEAR(high.volume, weight * V * g, 1e-4f) << "frame " << i;
        ASSERT_NEAR(high.pitch,
                    lerpClamped(car.minEngineSoundPitch, car.maxEngineSoundPitch, r / 7000.0f),
                    1e-4f)
            << "frame " << i;
        auto mix = audio.mixState(high);
        ASSERT_TRUE(mix && mix->playing);
        if (i > 100) {
            lowestRpm = std::min(lowestRpm, r);
            highestRpm = std::max(highestRpm, r);
        }
        peakRpm = std::max(peakRpm, r);
        fellAfterPeak = fellAfterPeak || r < peakRpm - 1000.0f;
    }
    // The run went up and down through the rev range, not sat at one speed.
    EXPECT_GT(highestRpm - lowestRpm, 1000.0f);
    EXPECT_TRUE(fellAfterPeak);
}

}  // namespace
}  // namespace ts
