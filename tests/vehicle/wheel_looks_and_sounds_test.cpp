// VTX_WheelCollider on a running engine, what it shows and sounds: the skid strips a sliding
// wheel lays, the brake and skid sounds (a player per wheel or one for the car), and the wheel
// models, hung on pivots at their visual centre, cambered, or missing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/vecmath.h"
#include "vehicle/skidmarks.h"
#include "wheel_fixture.h"

namespace ts::testing {
namespace {

TEST_F(SlidingCar, SlidingWheelLaysOneJoinedStripAndStopsWhenItGrips) {
    VTX_WheelCollider& rl = wheel("RL");
    ASSERT_NE(rl.skidmarkRenderer(), nullptr);
    EXPECT_EQ(rl.skidmarkRenderer(), wheel("FL").skidmarkRenderer()) << "one renderer per scene";
    EXPECT_EQ(engine_->findComponents<VTX_Skidmarks>(true).size(), 1u);

    rl.onPhysicsStep();
    const std::int32_t first = rl.lastSkidmarkIndex();
    ASSERT_GE(first, 0);
    EXPECT_GT(rl.slipForward(), 0.5f);
    rl.onPhysicsStep();
    const std::int32_t second = rl.lastSkidmarkIndex();
    ASSERT_GE(second, 0);
    EXPECT_NE(second, first);
    EXPECT_EQ(rl.skidmarkRenderer()->marks()[static_cast<std::size_t>(second)].lastIndex, first);

    // The car comes to rest: no slip, the next mark starts a new strip.
    controller().setEnabled(false);
    for (const char* n : kWheels) physicsWheel(n).setBrakeTorque(0.0f);
    body().setVelocity(glm::vec3(0.0f));
    frames(3);
    controller().setEnabled(true);
    controller().isSleeping = false;
    rl.onPhysicsStep();
    EXPECT_LT(rl.slipForward() + rl.slipSideways(), 0.25f);
    EXPECT_EQ(rl.lastSkidmarkIndex(), -1);
}

TEST_F(SlidingCar, SkidSoundRisesWithTheSlipAndStopsWhenTheWheelGrips) {
    // Each wheel has its own player, made at its wheel.
    VTX_WheelCollider& rl = wheel("RL");
    AudioPlayer* player = rl.skidSound();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->object().name(), "Skid Sound AudioSource");
    EXPECT_NE(wheel("RR").skidSound(), player);
    EXPECT_TRUE(player->loop);
    EXPECT_EQ(player->volume, 0.0f);

    const AudioClipPtr skid = loadClip(engine_->resources(), "Audio/skid");
    ASSERT_NE(skid, nullptr);

    // The smoothed slip needs a few steps to pass the 0.25 threshold.
    int steps = 0;
    while (rl.totalSlip <= 0.25f && steps < 50) {
        rl.onPhysicsStep();
        ++steps;
    }
    ASSERT_GT(rl.totalSlip, 0.25f);
    rl.onPhysicsStep();
    EXPECT_EQ(player->clip, skid);  // asphalt's clip
    EXPECT_TRUE(player->isPlaying());
    EXPECT_NEAR(player->volume, rl.totalSlip, 1e-5f);
    EXPECT_NEAR(player->pitch, 1.0f - 0.2f * player->volume, 1e-5f);

    // Brought to rest and gripping: the slip decays below the threshold and the sound stops.
    controller().setEnabled(false);
    for (const char* n : kWheels) physicsWheel(n).setBrakeTorque(0.0f);
    body().setVelocity(glm::vec3(0.0f));
    frames(3);
    controller().setEnabled(true);
    controller().isSleeping = false;
    steps = 0;
    while (rl.totalSlip > 0.25f && steps < 200) {
        rl.onPhysicsStep();
        ++steps;
    }
    rl.onPhysicsStep();
    EXPECT_EQ(player->volume, 0.0f);
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(WheelFixture, SharedSkidSoundIsOnePlayerForTheWholeCar) {
    makeEngine(BehaviorType::Custom, nullptr, true);
    ground("Asphalt");
    SceneObject& c = car();
    startUp();
    SceneObject* shared = c.find("All Audio Sources/Skid Sound AudioSource");
    ASSERT_NE(shared, nullptr);
    for (const char* n : kWheels)
        EXPECT_EQ(wheel(n).skidSound(), shared->getComponent<AudioPlayer>()) << n;
    int players = 0;
    for (AudioPlayer* p : c.getComponentsInChildren<AudioPlayer>(true))
        if (p->object().name() == "Skid Sound AudioSource") ++players;
    EXPECT_EQ(players, 1);
}

// The brake loop's volume is the front wheels' share of the brake torque, faded in over the first
// 50 rpm of the front-left wheel so a car braking to a stop goes quiet as it stops.
TEST_F(WheelFixture, BrakeSoundFollowsTheBrakeShareAndFadesInOverTheFirst50Rpm) {
    auto settings = std::make_shared<VTX_Settings>(*vtxSettingsStore(*engine_).get(*engine_));
    settings->brakeClip = loadClip(engine_->resources(), "Audio/brake");
    settings->maxBrakeSoundVolume = 0.4f;
    vtxSettingsStore(*engine_).set(settings);
    struct Case {
        float speed;           // m/s the car rolls at
        float minRpm, maxRpm;  // where that puts the front-left wheel
        float brakeShare;      // of brakeTorque on each front wheel
    };
    // 0.9 m/s turns a 0.35 m wheel at about 25 rpm, 6 m/s at about 160.
    const Case cases[] = {
        {0.9f, 15.0f, 40.0f, 0.5f}, {6.0f, 120.0f, 200.0f, 0.5f}, {6.0f, 120.0f, 200.0f, 1.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        makeEngine(BehaviorType::Custom);
        vtxSettingsStore(*engine_).set(settings);
        ground("Asphalt");
        car();
        startUp();
        frames(20);  // settle on the springs
        driveInputs();
        VehicleController& ctl = controller();
        ctl.gasInput = 0.0f;
        body().setVelocity(glm::vec3(0.0f, 0.0f, c.speed));
        frames(10);  // the free wheels roll up to the ground speed
        const float rpm = physicsWheel("FL").rpm();
        ASSERT_GT(rpm, c.minRpm);
        ASSERT_LT(rpm, c.maxRpm);

        for (const char* n : {"FL", "FR"})
            physicsWheel(n).setBrakeTorque(c.brakeShare * ctl.brakeTorque);
        ctl.direction = 1;
        ctl.Sounds();
        ASSERT_NE(ctl.brakeSound.get(), nullptr);
        const float share = std::min(1.0f, c.brakeShare);  // both wheels over twice the torque
        EXPECT_NEAR(ctl.brakeSound->volume, 0.4f * share * std::min(1.0f, rpm / 50.0f), 1e-4f);
    }
}

TEST_F(WheelFixture, MissingWheelModelLogsOnceAndDisablesOnlyThatWheel) {
    ground("Asphalt");
    CarOptions o;
    o.frontLeftModel = false;
    SceneObject& c = car(o);
    startUp();
    frames(5);
    const std::string expected =
        "FL wheel of the " + c.name() + " is missing wheel model. This wheel is disabled";
    int found = 0;
    for (const LogLine& line : engine_->log().captured())
        if (line.level == LogLevel::Error && line.text == expected) ++found;
    EXPECT_EQ(found, 1);
    EXPECT_FALSE(wheel("FL").enabled());
    for (const char* n : {"FR", "RL", "RR", "XL", "XR"}) {
        EXPECT_TRUE(wheel(n).enabled()) << n;
        EXPECT_NE(wheel(n).wheelModel.get(), nullptr) << n;
    }
}

TEST_F(WheelFixture, ModelsHangOnPivotsAtTheirVisualCentreAndTakeCamber) {
    ground("Asphalt");
    CarOptions o;
    o.offCentreMesh = true;
    SceneObject& c = car(o);
    startUp();

    SceneObject* pivot = c.find("Pivot_RLModel");
    ASSERT_NE(pivot, nullptr);
    ASSERT_NE(c.find("Pivot_RLModel/RLModel"), nullptr) << "the model hangs under its pivot";
    EXPECT_EQ(wheel("RL").wheelModel.get(), pivot);
    // The mesh sits 0.1 m to the side of the model's origin; the pivot was put at the mesh's
    // centre, so wherever the pivot is moved and turned the mesh stays on its origin.
    const SceneObject* mesh = c.find("Pivot_RLModel/RLModel/Mesh");
    ASSERT_NE(mesh, nullptr);
    EXPECT_NEAR(glm::length(pivot->position() - mesh->position()), 0.0f, 1e-4f);
    EXPECT_GT(glm::length(c.find("Pivot_RLModel/RLModel")->position() - mesh->position()), 0.09f);

    for (const char* n : kWheels) wheel(n).camber = 3.0f;
    frames(2);  // the second frame places the models along the cambered wheel axes
    // Left wheels tilt by -camber about the forward axis, right wheels by +camber.
    const glm::quat left = angleAxis(-3.0f, kForward);
    const glm::quat right = angleAxis(3.0f, kForward);
    EXPECT_NEAR(std::abs(glm::dot(car_->find("FL")->localRotation(), left)), 1.0f, 1e-5f);
    EXPECT_NEAR(std::abs(glm::dot(car_->find("FR")->localRotation(), right)), 1.0f, 1e-5f);
    // The visible model follows its wheel: placed along the wheel's up within the travel.
    const glm::vec3 offset = pivot->position() - car_->find("RL")->position();
    EXPECT_LT(glm::length(glm::cross(offset, car_->find("RL")->up())), 1e-3f);
    EXPECT_LE(glm::length(offset), 0.2f + 1e-3f);
}

}  // namespace
}  // namespace ts::testing
