// Creation set-up, handling presets, the frame routine's input gate and launch timer, the rest
// test, engine start and stop.
#include <cmath>

#include "spine_fixture.h"
#include "vehicle/chassis_lean.h"
#include "vehicle/wheel_collider.h"

namespace ts::spine_test {
namespace {

TEST_F(SpineTest, CreationSetUpWiresTheCarBeforeItsFirstFrame) {
    settings_.overrideFixedTimeStep = true;
    settings_.fixedTimeStep = 0.01f;
    settings_.maxAngularVelocity = 3.5f;
    VehicleController& car = makeCar({{"steerAngle", 33.0f}});
    SceneObject& root = car.object();

    // Global on purpose: the settings set the physics rate of the whole game.
    EXPECT_FLOAT_EQ(engine_->time().fixedDeltaTime, 0.01f);
    ASSERT_TRUE(car.rigid);
    EXPECT_EQ(car.rigid.get(), root.getComponent<RigidBody>());
    EXPECT_FLOAT_EQ(car.rigid->maxAngularVelocity, 3.5f);

    // Every wheel component, in hierarchy order, each given its own model.
    ASSERT_EQ(car.allWheelColliders.size(), 4u);
    EXPECT_EQ(car.allWheelColliders[0], car.FrontLeftWheelCollider);
    EXPECT_EQ(car.allWheelColliders[3], car.RearRightWheelCollider);
    EXPECT_EQ(car.FrontLeftWheelCollider->wheelModel, root.find("Models/FL"));
    EXPECT_EQ(car.RearRightWheelCollider->wheelModel, root.find("Models/RR"));

    EXPECT_FLOAT_EQ(car.orgSteerAngle, 33.0f);
    SceneObject* sparks = root.find("All Contact Particles");
    ASSERT_NE(sparks, nullptr);
    EXPECT_EQ(car.allContactParticles.get(), sparks);
    EXPECT_EQ(sparks->localPosition(), glm::vec3(0.0f));  // local placement, not world (y 5)

    // Tables built from the authored numbers; the chassis got its lean component.
    EXPECT_EQ(car.maxSpeedForGear.size(), 6u);
    EXPECT_EQ(car.targetSpeedForGear.size(), 5u);
    EXPECT_EQ(car.engineTorqueCurve.size(), 6u);
    EXPECT_NE(car.chassis->getComponent<VTX_ChassisLean>(), nullptr);
    // No settings flag and no external controller: the engine stays off.
    EXPECT_FALSE(car.engineRunning);
    EXPECT_EQ(car.fuelInput, 0.0f);
}

TEST_F(SpineTest, EngineRunsFromCreationWithRunEngineAtAwakeOrAnExternalController) {
    struct Case {
        bool runAtAwake, external, running;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}};
    for (const Case& c : cases) {
        settings_.runEngineAtAwake = c.runAtAwake;
        VehicleController& car = makeCar({{"externalController", c.external}});
        EXPECT_EQ(car.engineRunning, c.running) << c.runAtAwake << c.external;
        EXPECT_EQ(car.fuelInput, c.running ? 1.0f : 0.0f);
        // No start sound: that belongs to the delayed start only.
        EXPECT_EQ(car.object().find("All Audio Sources/Engine Start AudioSource"), nullptr);
    }
}

// The handling presets, on a car authored with values each rule changes; without the game layer,
// whose engine torque would replace the preset's (upgrades_test holds that).
TEST_F(SpineTest, BehaviourTypeOverridesFollowTheirTable) {
    struct Expect {
        BehaviorType type;
        bool aids;  // ABS, TCS, ESP after the preset
        float linear, angular, traction, highAngle, highAt, torque, antiRoll, shiftDelay;
    };
    // Authored: aids on, helpers 0.1, highspeedsteerAngle 15 at 100 km/h... see below.
    const Expect table[] = {
        {BehaviorType::Simulator, true, 0.1f, 0.1f, 0.1f, 15.0f, 150.0f, 800.0f, 1000.0f, 0.35f},
        {BehaviorType::Racing, true, 0.25f, 0.25f, 0.25f, 15.0f, 150.0f, 800.0f, 10000.0f, 0.35f},
        {BehaviorType::SemiArcade, false, 0.5f, 1.0f, 0.25f, 15.0f, 150.0f, 800.0f, 10000.0f, 0.1f},
        {BehaviorType::Drift, false, 0.0f, 0.05f, 0.05f, 40.0f, 150.0f, 2000.0f, 1000.0f, 0.15f},
        {BehaviorType::Fun, false, 0.5f, 1.0f, 0.1f, 30.0f, 150.0f, 800.0f, 20000.0f, 0.1f},
        {BehaviorType::Custom, true, 0.1f, 0.1f, 0.1f, 15.0f, 150.0f, 800.0f, 200.0f, 0.35f},
    };
    for (const Expect& e : table) {
        settings_.behaviorType = e.type;
        VehicleController& car = makeCar({{"useGameLayer", false},
                                          {"steeringHelper", false},
                                          {"tractionHelper", false},
                                          {"highspeedsteerAngleAtspeed", 150.0f},
                                          {"maxspeed", 220.0f},
                                          {"engineTorque", 800.0f},
                                          {"antiRollFrontHorizontal", 200.0f},
                                          {"antiRollRearHorizontal", 200.0f}});
        const auto name = enumNames(e.type)[static_cast<int>(e.type)];
        EXPECT_EQ(car.ABS, e.aids) << name;
        EXPECT_EQ(car.TCS, e.aids) << name;
        EXPECT_EQ(car.ESP, e.aids) << name;
        const bool helpers = e.type != BehaviorType::Simulator && e.type != BehaviorType::Custom;
        EXPECT_EQ(car.steeringHelper, helpers) << name;
        EXPECT_EQ(car.tractionHelper, helpers) << name;
        EXPECT_FLOAT_EQ(car.steerHelperLinearVelStrength, e.linear) << name;
        EXPECT_FLOAT_EQ(car.steerHelperAngularVelStrength, e.angular) << name;
        EXPECT_FLOAT_EQ(car.tractionHelperStrength, e.traction) << name;
        EXPECT_FLOAT_EQ(car.highspeedsteerAngle, e.highAngle) << name;
        EXPECT_FLOAT_EQ(car.highspeedsteerAngleAtspeed, e.highAt) << name;
        EXPECT_FLOAT_EQ(car.engineTorque, e.torque) << name;
        EXPECT_FLOAT_EQ(car.antiRollFrontHorizontal, e.antiRoll) << name;
        EXPECT_FLOAT_EQ(car.antiRollRearHorizontal, e.antiRoll) << name;
        EXPECT_FLOAT_EQ(car.gearShiftingDelay, e.shiftDelay) << name;
        EXPECT_FLOAT_EQ(car.rigid->angularDrag, e.type == BehaviorType::Drift ? 0.5f : 0.05f)
            << name;
    }
}

// The lock speed is clamped to [100, maxspeed] with the lower bound winning when maxspeed < 100.
TEST_F(SpineTest, DriftAndFunClampTheHighSpeedLockSpeedLowBoundFirst) {
    struct Case {
        float at, maxspeed, expected;
    } cases[] = {{60.0f, 220.0f, 100.0f},
                 {60.0f, 80.0f, 100.0f},
                 {300.0f, 220.0f, 220.0f},
                 {150.0f, 220.0f, 150.0f},
                 {90.0f, 80.0f, 100.0f}};
    for (BehaviorType type : {BehaviorType::Drift, BehaviorType::Fun}) {
        settings_.behaviorType = type;
        for (const Case& c : cases) {
            VehicleController& car =
                makeCar({{"highspeedsteerAngleAtspeed", c.at}, {"maxspeed", c.maxspeed}});
            EXPECT_FLOAT_EQ(car.highspeedsteerAngleAtspeed, c.expected)
                << static_cast<int>(type) << " at " << c.at << " max " << c.maxspeed;
        }
    }
}

TEST_F(SpineTest, InputGateByControlAndExternalController) {
    struct Case {
        bool canControl, external;
        float gas, brake, handbrake, boost;
    } cases[] = {
        // Under control with an external controller: the fed values stay as they are.
        {true, true, 0.7f, 0.2f, 0.0f, 2.5f},
        // External controller without control: only the boost is reset.
        {false, true, 0.7f, 0.2f, 0.0f, 1.0f},
        // Neither: the car is held at rest.
        {false, false, 0.0f, 0.0f, 1.0f, 2.5f},
    };
    for (const Case& c : cases) {
        VehicleController& car = makeCar();
        frames(1);
        car.canControl = c.canControl;
        car.externalController = c.external;
        car.gasInput = 0.7f;
        car.brakeInput = 0.2f;
        car.handbrakeInput = 0.0f;
        car.boostInput = 2.5f;
        frames(1);
        EXPECT_FLOAT_EQ(car.gasInput, c.gas) << c.canControl << c.external;
        EXPECT_FLOAT_EQ(car.brakeInput, c.brake) << c.canControl << c.external;
        EXPECT_FLOAT_EQ(car.handbrakeInput, c.handbrake) << c.canControl << c.external;
        EXPECT_FLOAT_EQ(car.boostInput, c.boost) << c.canControl << c.external;
        engine_->destroy(car.object());
        frames(1);
    }
}

TEST_F(SpineTest, WithoutControlTheGearboxAndClutchDoNotRun) {
    VehicleController& car = makeCar({{"externalController", true}});
    frames(1);
    car.canControl = false;
    car.clutchInput = 0.4f;
    car.handbrakeInput = 1.0f;  // the clutch step would open the clutch at once
    frames(3);
    EXPECT_FLOAT_EQ(car.clutchInput, 0.4f);
    car.canControl = true;
    frames(1);
    EXPECT_FLOAT_EQ(car.clutchInput, 1.0f);
}

TEST_F(SpineTest, LaunchTimerGrowsWithGasAndFallsWithinASecond) {
    VehicleController& car = makeCar({{"externalController", true}});  // engine running
    frames(1);
    car.launched = 0.0f;
    car.gasInput = 1.0f;
    frames(12);  // 0.24 s
    frames(1);   // 0.26 s: one frame over the quarter second
    EXPECT_NEAR(car.launched, 0.26f, 1e-4f);
    car.gasInput = 0.0f;
    frames(13);
    EXPECT_NEAR(car.launched, 0.0f, 1e-6f);
    EXPECT_EQ(car.launched, 0.0f);  // clamped, not negative
}

TEST_F(SpineTest, IndicatorTimerAdvancesWithFrameTime) {
    VehicleController& car = makeCar();
    const float before = car.indicatorTimer;
    frames(5);
    EXPECT_NEAR(car.indicatorTimer - before, 5 * kDt, 1e-5f);
}

// Rest test: every bound is strict, so a value of exactly 0.01 keeps the car awake.
TEST_F(SpineTest, RestTestNeedsEveryValueBelowItsBound) {
    struct Case {
        glm::vec3 velocity, angular;
        float steer;
        bool asleep;
    } cases[] = {
        {glm::vec3(0.0f), glm::vec3(0.0f), 0.0f, true},
        {glm::vec3(0.0f, 0.0f, 0.011f), glm::vec3(0.0f), 0.0f, false},
        {glm::vec3(0.0f), glm::vec3(0.0f), 0.01f, false},
        {glm::vec3(0.0f), glm::vec3(0.0f, 0.02f, 0.0f), 0.0f, false},
        {glm::vec3(0.0f, 0.0f, 0.005f), glm::vec3(0.0f), 0.005f, true},
    };
    for (const Case& c : cases) {
        VehicleController& car = makeCar({{"applyCounterSteering", false}});
        car.rigid->setKinematic(false);
        engine_->system<PhysicsSystem>()->resolve();
        car.rigid->setVelocity(c.velocity);
        car.rigid->setAngularVelocity(c.angular);
        car.steerInput = c.steer;
        car.externalController = true;  // keep the keyboard path from overwriting the steer
        engine_->frame(kDt);
        EXPECT_EQ(car.isSleeping, c.asleep) << c.velocity.z << " " << c.angular.y << " " << c.steer;
        engine_->destroy(car.object());
        frames(1);
    }
}

TEST_F(SpineTest, CentreOfMassFollowsItsMarkerInTheCarFrame) {
    VehicleController& car = makeCar();
    frames(1);
    EXPECT_NEAR(glm::length(car.rigid->centerOfMass() - glm::vec3(0.0f, 0.1f, 0.2f)), 0.0f, 1e-4f);
    car.COM->setLocalPosition(glm::vec3(0.0f, -0.2f, 0.3f));
    frames(1);
    EXPECT_NEAR(glm::length(car.rigid->centerOfMass() - glm::vec3(0.0f, -0.2f, 0.3f)), 0.0f, 1e-4f);
}

TEST_F(SpineTest, DelayedStartTurnsTheEngineOnAfterOneSecondAndCannotBeCancelled) {
    VehicleController& car = makeCar({{"engineStartClip", "Audio/engine_start"}});
    frames(1);
    car.StartEngine();
    EXPECT_FALSE(car.engineRunning);
    SceneObject* sound = car.object().find("All Audio Sources/Engine Start AudioSource");
    ASSERT_NE(sound, nullptr);
    ASSERT_TRUE(car.engineStartSound);
    EXPECT_EQ(car.engineStartSound->clip, car.engineStartClip);
    EXPECT_FLOAT_EQ(car.engineStartSound->minDistance, 5.0f);
    EXPECT_FLOAT_EQ(car.engineStartSound->maxDistance, 10.0f);
    EXPECT_FALSE(car.engineStartSound->loop);

    frames(25);  // 0.5 s: still starting; a stop now is undone when the second ends
    EXPECT_FALSE(car.engineRunning);
    car.KillEngine();
    frames(24);  // 0.98 s
    EXPECT_FALSE(car.engineRunning);
    frames(2);
    EXPECT_TRUE(car.engineRunning);
    EXPECT_EQ(car.fuelInput, 1.0f);
}

TEST_F(SpineTest, EngineSwitchesActAtOnceOrAfterTheDelay) {
    VehicleController& car = makeCar();
    car.StartEngine(true);
    EXPECT_TRUE(car.engineRunning);
    EXPECT_EQ(car.fuelInput, 1.0f);
    car.KillOrStartEngine();  // running: off at once
    EXPECT_FALSE(car.engineRunning);
    EXPECT_EQ(car.fuelInput, 0.0f);
    car.KillOrStartEngine();  // off: delayed start
    EXPECT_FALSE(car.engineRunning);
    frames(51);
    EXPECT_TRUE(car.engineRunning);
    car.SetEngine(false);
    EXPECT_FALSE(car.engineRunning);
    car.SetEngine(true);
    frames(51);
    EXPECT_TRUE(car.engineRunning);
}

TEST_F(SpineTest, PreviewHoldsTheCarWithFullThrottle) {
    VehicleController& car = makeCar();
    car.PreviewSmokeParticle(true);
    EXPECT_TRUE(car.canControl);
    EXPECT_TRUE(car.permanentGas);
    EXPECT_TRUE(car.rigid->isKinematic);
    car.PreviewSmokeParticle(false);
    EXPECT_FALSE(car.canControl);
    EXPECT_FALSE(car.permanentGas);
    EXPECT_FALSE(car.rigid->isKinematic);
}

TEST_F(SpineTest, EnablingResetsTheGearButKeepsTheDirection) {
    VehicleController& car = makeCar();
    frames(1);
    car.setEnabled(false);
    car.currentGear = 3;
    car.changingGear = true;
    car.direction = -1;
    car.setEnabled(true);
    EXPECT_EQ(car.currentGear, 0);
    EXPECT_FALSE(car.changingGear);
    EXPECT_EQ(car.direction, -1);
}

}  // namespace
}  // namespace ts::spine_test
