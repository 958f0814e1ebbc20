// The order of the controller's frame and physics-step routines. Later routines read what
// earlier ones wrote in the same step, so a reordering changes the car even where every routine
// is right on its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spine_fixture.h"
#include "vehicle/step_probe.h"
#include "vehicle/wheel_collider.h"

namespace ts::spine_test {
namespace {

using S = CarStep;

std::vector<std::string> names(std::span<const CarStep> steps) {
    std::vector<std::string> out;
    for (CarStep s : steps) out.emplace_back(carStepName(s));
    return out;
}

struct OrderCase {
    const char* what;
    BehaviorType behaviour;
    bool external, canControl, switchesOn, grounded;
    std::vector<CarStep> expected;  // one frame of one physics step: physics step, then frame
};

class StepOrder : public SpineTest {
  protected:
    // A static slab under the car, so the wheels touch it (the car floats without gravity).
    void slabUnderTheCar() {
        json slab = {{"name", "Slab"},
                     {"components",
                      {{{"type", "BoxCollider"}, {"size", {20, 1, 20}}, {"center", {0, 0, 0}}}}}};
        ASSERT_NE(
            engine_->instantiateTree(slab, glm::vec3(0.0f, 4.0f, 0.0f), glm::quat(1, 0, 0, 0)),
            nullptr);
    }
};

TEST_F(StepOrder, FrameAndPhysicsStepRunTheirRoutinesInTheFixedOrder) {
    const std::vector<CarStep> physicsAll = {S::RestTest,
                                             S::SetTorqueCurves,
                                             S::Engine,
                                             S::EngineSounds,
                                             S::GearBox,
                                             S::Clutch,
                                             S::AntiRollBars,
                                             S::DriftVariables,
                                             S::RevLimiter,
                                             S::Turbo,
                                             S::NOS,
                                             S::Fuel,
                                             S::EngineHeat,
                                             S::SteerHelper,
                                             S::TractionHelper,
                                             S::ESPCheck,
                                             S::DriftTorque,
                                             S::CenterOfMass};
    const std::vector<CarStep> frameAll = {S::Inputs,      S::Sounds,        S::ResetCar,
                                           S::Damage,      S::OtherVisuals,  S::CashText,
                                           S::SpeedEffect, S::UpgradeButtons};
    auto join = [](std::vector<CarStep> a, const std::vector<CarStep>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const OrderCase cases[] = {
        {"every switch on, drifting on the ground", BehaviorType::Drift, false, true, true, true,
         join(physicsAll, frameAll)},
        {"switches off, driven from outside",
         BehaviorType::Custom,
         true,
         true,
         false,
         false,
         {S::RestTest, S::SetTorqueCurves, S::Engine, S::EngineSounds, S::GearBox, S::Clutch,
          S::AntiRollBars, S::DriftVariables, S::RevLimiter, S::Turbo, S::NOS, S::CenterOfMass,
          S::Sounds, S::ResetCar, S::OtherVisuals, S::CashText, S::SpeedEffect, S::UpgradeButtons}},
        // Without control the gearbox, clutch and the driver's inputs are skipped.
        {"control taken away",
         BehaviorType::Custom,
         false,
         false,
         true,
         false,
         {S::RestTest,       S::SetTorqueCurves, S::Engine,
          S::EngineSounds,   S::AntiRollBars,    S::DriftVariables,
          S::RevLimiter,     S::Turbo,           S::NOS,
          S::Fuel,           S::EngineHeat,      S::SteerHelper,
          S::TractionHelper, S::ESPCheck,        S::CenterOfMass,
          S::Sounds,         S::ResetCar,        S::Damage,
          S::OtherVisuals,   S::CashText,        S::SpeedEffect,
          S::UpgradeButtons}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.what);
        engine_ = vehicle_testing::makeVehicleEngine();
        settings_.behaviorType = c.behaviour;
        if (c.grounded) slabUnderTheCar();
        VehicleController& car = makeCar();
        frames(3);  // creation, first frames, wheel start-up

        car.externalController = c.external;
        car.canControl = c.canControl;
        car.useDamage = c.switchesOn;
        car.useFuelConsumption = c.switchesOn;
        car.useEngineHeat = c.switchesOn;
        car.steeringHelper = c.switchesOn;
        car.tractionHelper = c.switchesOn;
        car.ESP = c.switchesOn;
        if (c.grounded) {
            ASSERT_TRUE(car.RearLeftWheelCollider->wheelCollider->isGrounded());
        }

        CarStepProbe probe;
        car.stepProbe = &probe;
        frames(1);
        car.stepProbe = nullptr;
        EXPECT_EQ(names(probe.steps()), names(c.expected));
    }
}

// The gearbox runs before the clutch: a gear change it starts opens the clutch in the same step.
TEST_F(StepOrder, AGearChangeOpensTheClutchInTheStepItStarts) {
    VehicleController& car = makeCar();
    frames(3);
    car.externalController = true;  // pedals stay as the test leaves them
    car.engineRunning = true;
    car.gasInput = car.brakeInput = car.handbrakeInput = 0.0f;
    car.currentGear = 2;  // at rest in third: the automatic gearbox shifts down at once
    car.clutchInput = 0.0f;
    ASSERT_FALSE(car.changingGear);

    frames(1);
    ASSERT_TRUE(car.changingGear);
    // One clutch step towards open: lerp(0, 1, dt × 5).
    EXPECT_NEAR(car.clutchInput, kDt * 5.0f, 1e-5f);
}

}  // namespace
}  // namespace ts::spine_test
