// Per-car tuning: the four keys per car name, what a load applies to which wheel, the travel
// floor, the spring target position, what happens without a car, and the panel's steppers.
#include "menus/tuning.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "flow/levels.h"
#include "menus/register_menu_types.h"
#include "platform/store/key_value_store.h"
#include "platform/widgets.h"
#include "vehicle/spine_fixture.h"
#include "vehicle/wheel_collider.h"

namespace ts {
namespace {

using nlohmann::json;

// One wheel's place on the car and its starting values, from which makeTunedCar builds both the
// visible model and the collider.
struct WheelSetup {
    const char* name;
    float x, z;
    float camber;
    float distance;
};

class TuningTest : public spine_test::SpineTest {
  protected:
    TuningTest() { registerMenuTypes(engine_->types(), levelTable(*engine_)); }

    // A car tagged "Player" whose wheels all start with different cambers and travels, so a
    // load shows which value went where. `extras` rear wheels follow the four.
    VehicleController& makeTunedCar(const std::string& name, int extras = 0,
                                    const std::string& tag = "Player") {
        useSettings();
        // All four cambers and all four travels differ, so a value found on the wrong wheel can be
        // traced to the wheel it came from.
        std::vector<WheelSetup> setups = {{"FL", -0.8f, 1.3f, -1.0f, 0.31f},
                                          {"FR", 0.8f, 1.3f, -2.0f, 0.32f},
                                          {"RL", -0.8f, -1.3f, -3.0f, 0.33f},
                                          {"RR", 0.8f, -1.3f, -4.0f, 0.34f}};
        // Four names are available, so extras may be at most 4.
        const char* extraNames[] = {"RL2", "RR2", "RL3", "RR3"};
        // Odd and even indices alternate sides. With extras = 2, RL2 stands at x -0.8, z -2.4 with
        // camber -5 and travel 0.35, and RR2 at x 0.8, z -3.4 with camber -6 and travel 0.36.
        for (int i = 0; i < extras; ++i)
            setups.push_back(
                {extraNames[i], i % 2 ? 0.8f : -0.8f, -2.4f - i, -5.0f - i, 0.35f + 0.01f * i});
        json wheels = json::array(), models = json::array(), extraModels = json::array(),
             extraWheels = json::array();
        for (std::size_t i = 0; i < setups.size(); ++i) {
            const WheelSetup& s = setups[i];
            // The model and the collider get the same name under different parents, which lets the
            // controller address them as Models/FL and Wheels/FL.
            models.push_back({{"name", s.name}, {"position", {s.x, -0.15f, s.z}}});
            // The two tuned values live in different components of one object: travel in
            // PhysicsWheel, camber in VTX_WheelCollider. The camber and travel helpers below read
            // them from there.
            wheels.push_back({{"name", s.name},
                              {"position", {s.x, 0.0f, s.z}},
                              {"components",
                               {{{"type", "PhysicsWheel"},
                                 {"radius", 0.34},
                                 {"suspensionDistance", s.distance},
                                 {"spring", 45000},
                                 {"damper", 4000},
                                 {"targetPosition", 0.2}},
                                {{"type", "VTX_WheelCollider"}, {"camber", s.camber}}}}});
            // Index 4 is the first extra wheel. The controller has a named field for each of the
            // first four and takes the rest as lists, which stay empty when extras is 0.
            if (i >= 4) {
                extraModels.push_back(std::string("Models/") + s.name);
                extraWheels.push_back(std::string("Wheels/") + s.name);
            }
        }
        // The references are paths below the car's root, so they must match the names given to the
        // children in the tree that follows.
        json controller = {{"type", "VTX_CarControllerV3"},
                           {"FrontLeftWheelTransform", "Models/FL"},
                           {"FrontRightWheelTransform", "Models/FR"},
                           {"RearLeftWheelTransform", "Models/RL"},
                           {"RearRightWheelTransform", "Models/RR"},
                           {"FrontLeftWheelCollider", "Wheels/FL"},
                           {"FrontRightWheelCollider", "Wheels/FR"},
                           {"RearLeftWheelCollider", "Wheels/RL"},
                           {"RearRightWheelCollider", "Wheels/RR"},
                           {"ExtraRearWheelsTransform", extraModels},
                           {"ExtraRearWheelsCollider", extraWheels},
                           {"COM", "COM"},
                           {"chassis", "Body"}};
        // With gravity off the car does not fall from its start height of 5 while a test runs
        // frames, so no ground has to be built.
        json tree = {{"name", name},
                     {"tag", tag},
                     {"components",
                      {{{"type", "RigidBody"}, {"mass", 1400}, {"useGravity", false}}, controller}},
                     {"children",
                      {{{"name", "Body"}},
                       {{"name", "COM"}},
                       {{"name", "Models"}, {"children", models}},
                       {{"name", "Wheels"}, {"children", wheels}}}}};
        SceneObject* root =
            engine_->instantiateTree(tree, glm::vec3(0.0f, 5.0f, 0.0f), glm::quat(1, 0, 0, 0));
        EXPECT_NE(root, nullptr);
        // The engine keeps the car; the returned reference is good only until a test destroys the
        // car's object.
        return *root->getComponent<VehicleController>();
    }

    // The name must be one of the wheels makeTunedCar built, and an extra wheel counts only if the
    // car was made with enough extras.
    static VTX_WheelCollider& wheel(VehicleController& car, const std::string& name) {
        return *car.object().find("Wheels/" + name)->getComponent<VTX_WheelCollider>();
    }
    static float camber(VehicleController& car, const std::string& name) {
        return wheel(car, name).camber;
    }
    // Travel is read from the underlying physics wheel, so it shows what the simulation runs on
    // and not merely a stored setting.
    static float travel(VehicleController& car, const std::string& name) {
        return wheel(car, name).wheelCollider->suspensionDistance;
    }
    KeyValueStore& store() { return engine_->store(); }
    // A running total since the engine was made, so tests compare it with an expected sum and not
    // with the last call's effect.
    std::size_t missing() { return engine_->log().countContaining("Vehicle is missing!"); }
};

TEST_F(TuningTest, AFreshLoadSpreadsTheLeftWheelsValuesOverTheirAxles) {
    VehicleController& car = makeTunedCar("Car1", 2);
    car.object().addComponent<LoadStats>();
    // With no keys stored, the load falls back on the values of the left wheels, FL and RL, and
    // writes them to the whole axle. FR goes from -2 to -1, RR from -4 to -3, and RL2 and RR2
    // leave -5 and -6 for -3.
    frames(1);  // the first-frame load
    EXPECT_FLOAT_EQ(camber(car, "FL"), -1.0f);
    EXPECT_FLOAT_EQ(camber(car, "FR"), -1.0f);
    EXPECT_FLOAT_EQ(travel(car, "FL"), 0.31f);
    EXPECT_FLOAT_EQ(travel(car, "FR"), 0.31f);
    for (const char* rear : {"RL", "RR", "RL2", "RR2"}) {
        EXPECT_FLOAT_EQ(camber(car, rear), -3.0f) << rear;
        EXPECT_FLOAT_EQ(travel(car, rear), 0.33f) << rear;
    }
    EXPECT_FALSE(store().has("Car1_FrontCamber")) << "a load writes nothing";
    EXPECT_EQ(missing(), 0u);
}

TEST_F(TuningTest, SavedValuesComeBackUnderTheCarsOwnName) {
    VehicleController& car3 = makeTunedCar("Car3");
    // Only FL and RL are changed below: a save takes one value for each axle, and it takes it from
    // the left wheel.
    auto& saver = car3.object().addComponent<SaveStats>();
    wheel(car3, "FL").camber = -6.5f;
    wheel(car3, "RL").camber = 2.25f;
    wheel(car3, "FL").wheelCollider->setSuspensionDistance(0.12f);
    wheel(car3, "RL").wheelCollider->setSuspensionDistance(0.44f);
    // Saves is given no car. It finds the object tagged "Player" and leaves its controller in
    // vehicle, which the next check reads.
    saver.Saves();
    EXPECT_EQ(saver.vehicle.get(), &car3);
    EXPECT_FLOAT_EQ(store().getFloat("Car3_FrontCamber", 0), -6.5f);
    EXPECT_FLOAT_EQ(store().getFloat("Car3_RearCamber", 0), 2.25f);
    EXPECT_FLOAT_EQ(store().getFloat("Car3_FrontSuspensionsDistance", 0), 0.12f);
    EXPECT_FLOAT_EQ(store().getFloat("Car3_RearSuspensionsDistance", 0), 0.44f);

    // Car 5 spawns in the next scene: it reads its own (absent) keys, not those of car 3.
    engine_->destroy(car3.object());
    // This frame lets the old car go before the next one is made, so that only one object tagged
    // "Player" is left to be found.
    frames(1);
    VehicleController& car5 = makeTunedCar("Car5");
    auto& loader = car5.object().addComponent<LoadStats>();
    frames(1);
    EXPECT_EQ(loader.vehicle.get(), &car5);
    // FR was built with -2, so -1 shows that the load did run and fell back on this car's own FL;
    // the -6.5 saved for car 3 would show if the keys were shared.
    EXPECT_FLOAT_EQ(camber(car5, "FR"), -1.0f);
    EXPECT_FLOAT_EQ(travel(car5, "RR"), 0.33f);
    EXPECT_FALSE(store().has("Car5_FrontCamber"));

    // And car 3 again gets what it saved, on every wheel of each axle.
    engine_->destroy(car5.object());
    frames(1);
    VehicleController& again = makeTunedCar("Car3");
    again.object().addComponent<LoadStats>();
    frames(1);
    // The right wheels are checked because they were neither set nor read by the save. FR is
    // rebuilt with -2, so -6.5 can only have come from the stored front value.
    EXPECT_FLOAT_EQ(camber(again, "FR"), -6.5f);
    EXPECT_FLOAT_EQ(camber(again, "RR"), 2.25f);
    EXPECT_FLOAT_EQ(travel(again, "FR"), 0.12f);
    EXPECT_FLOAT_EQ(travel(again, "RR"), 0.44f);
}

TEST_F(TuningTest, SaveTuningIgnoresItsArgumentAndKeepsOnlyTheCarObject) {
    VehicleController& player = makeTunedCar("Car2");
    VehicleController& other = makeTunedCar("Traffic", 0, "Untagged");
    auto& saver = other.object().addComponent<SaveStats>();
    // The saver sits on the untagged car and is handed that same car, yet the keys appear under
    // Car2, the tagged one. Unlike Saves, this call leaves vehicle empty and fills only
    // vehicleobj.
    saver.SaveTuning(&other);
    EXPECT_TRUE(store().has("Car2_FrontCamber"));
    EXPECT_FALSE(store().has("Traffic_FrontCamber"));
    EXPECT_EQ(saver.vehicleobj.get(), &player.object());
    EXPECT_FALSE(saver.vehicle);
}

// The same stored number is used for both axles, and applied is what all six wheels must then
// have.
struct StoredTravel {
    const char* what;
    float stored;
    float applied;
};

class TravelFloorTest : public TuningTest, public ::testing::WithParamInterface<StoredTravel> {};

TEST_P(TravelFloorTest, ATravelOfZeroOrLessOrNotANumberIsAppliedAsTheFloor) {
    const StoredTravel c = GetParam();
    // The keys are written before the car exists, since the load reads them on the car's first
    // frame.
    store().setFloat("Car4_FrontSuspensionsDistance", c.stored);
    store().setFloat("Car4_RearSuspensionsDistance", c.stored);
    VehicleController& car = makeTunedCar("Car4", 2);
    car.object().addComponent<LoadStats>();
    frames(1);
    for (const char* w : {"FL", "FR", "RL", "RR", "RL2", "RR2"})
        EXPECT_FLOAT_EQ(travel(car, w), c.applied) << c.what << " on " << w;
    frames(5);  // the car keeps running on the value
    EXPECT_TRUE(std::isfinite(car.object().position().y));
}

// The floor replaces unusable values and is not a lower clamp: 0.01 is smaller than 0.05 and is
// still applied as it is. Infinity is replaced as well, so a stored travel has to be finite as
// well as above zero.
INSTANTIATE_TEST_SUITE_P(
    StoredValues, TravelFloorTest,
    ::testing::Values(StoredTravel{"zero", 0.0f, 0.05f}, StoredTravel{"minus one", -1.0f, 0.05f},
                      StoredTravel{"NaN", std::numeric_limits<float>::quiet_NaN(), 0.05f},
                      StoredTravel{"infinity", std::numeric_limits<float>::infinity(), 0.05f},
                      StoredTravel{"just above zero", 0.01f, 0.01f}));

TEST_F(TuningTest, ABadStoredCamberIsRefusedAndAGoodOneTakenAsItComes) {
    store().setFloat("Car6_FrontCamber", std::numeric_limits<float>::quiet_NaN());
    store().setFloat("Car6_RearCamber", -40.0f);  // odd, but a camber: taken as it comes
    VehicleController& car = makeTunedCar("Car6");
    car.object().addComponent<LoadStats>();
    frames(1);
    EXPECT_FLOAT_EQ(camber(car, "FL"), -1.0f);
    // A refused value differs from a missing one. Without a key FR would have taken FL's -1; with
    // a NaN the front axle is left alone and FR keeps its own -2.
    EXPECT_FLOAT_EQ(camber(car, "FR"), -2.0f) << "a refused camber changes no wheel";
    EXPECT_FLOAT_EQ(camber(car, "RR"), -40.0f);
    // One message for the refused axle, not one for each of its wheels.
    EXPECT_EQ(engine_->log().countContaining("not a number"), 1u);
}

TEST_F(TuningTest, TargetPositionIsStoredInvertedAndClampedOnOneAxle) {
    VehicleController& car = makeTunedCar("Car7");
    struct Case {
        float given;
        float stored;
    };
    // The stored target is 1 minus the given value held to 0..1: 0.25 gives 0.75, -3 counts as 0
    // and gives 1, 7 counts as 1 and gives 0. A NaN ends like 0, at 1.
    for (const Case c : {Case{0.25f, 0.75f}, Case{-3.0f, 1.0f}, Case{7.0f, 0.0f},
                         Case{std::numeric_limits<float>::quiet_NaN(), 1.0f}}) {
        LoadStats::SetFrontSuspensionsTargetPos(*engine_, &car, c.given);
        for (const char* w : {"FL", "FR"}) {
            const SuspensionSpring s = wheel(car, w).wheelCollider->suspensionSpring();
            EXPECT_FLOAT_EQ(s.targetPosition, c.stored) << c.given << " on " << w;
            // The target shares a struct with spring and damper, so a setter has to carry these
            // two over; they must still be the 45000 and 4000 the wheel was built with.
            EXPECT_FLOAT_EQ(s.spring, 45000.0f);
            EXPECT_FLOAT_EQ(s.damper, 4000.0f);
        }
        // The rear axle has not been touched yet and still holds the 0.2 from makeTunedCar.
        EXPECT_FLOAT_EQ(wheel(car, "RL").wheelCollider->suspensionSpring().targetPosition, 0.2f);
    }
    LoadStats::SetRearSuspensionsTargetPos(*engine_, &car, 0.9f);
    // 1 - 0.9 in float does not land exactly on 0.1f, hence the explicit tolerance.
    EXPECT_NEAR(wheel(car, "RR").wheelCollider->suspensionSpring().targetPosition, 0.1f, 1e-6f);
    // The 1.0 comes from the NaN case, the last front call of the loop above.
    EXPECT_FLOAT_EQ(wheel(car, "FR").wheelCollider->suspensionSpring().targetPosition, 1.0f)
        << "the front axle keeps what its last call left";
}

TEST_F(TuningTest, EverySetterWakesTheCar) {
    VehicleController& car = makeTunedCar("Car8", 1);
    using Setter = void (*)(EngineContext&, VehicleController*, float);
    // The six setters share one signature, so one loop can drive them all; a new setter with that
    // signature only has to be listed here.
    const Setter setters[] = {&LoadStats::SetFrontCambers,
                              &LoadStats::SetRearCambers,
                              &LoadStats::SetFrontSuspensionsDistances,
                              &LoadStats::SetRearSuspensionsDistances,
                              &LoadStats::SetFrontSuspensionsTargetPos,
                              &LoadStats::SetRearSuspensionsTargetPos};
    for (Setter set : setters) {
        // The car is put to sleep again before every call, so no setter can pass on the wake-up
        // done by the one before it.
        car.isSleeping = true;
        set(*engine_, &car, 0.2f);
        EXPECT_FALSE(car.isSleeping);
    }
    // One extra was asked for, so RL2 is the only extra wheel here, and it must follow the rear
    // axle.
    LoadStats::SetRearSuspensionsDistances(*engine_, &car, 0.27f);
    EXPECT_FLOAT_EQ(travel(car, "RL2"), 0.27f) << "the extra rear wheel gets the rear travel";
    // The 0.2 was left by the front travel setter in the loop; the rear call just made must not
    // reach this wheel.
    EXPECT_FLOAT_EQ(travel(car, "FL"), 0.2f);
}

TEST_F(TuningTest, WithoutACarEveryOperationLogsOnceAndChangesNothing) {
    using Setter = void (*)(EngineContext&, VehicleController*, float);
    const Setter setters[] = {&LoadStats::SetFrontCambers,
                              &LoadStats::SetRearCambers,
                              &LoadStats::SetFrontSuspensionsDistances,
                              &LoadStats::SetRearSuspensionsDistances,
                              &LoadStats::SetFrontSuspensionsTargetPos,
                              &LoadStats::SetRearSuspensionsTargetPos};
    std::size_t expected = 0;
    for (Setter set : setters) {
        set(*engine_, nullptr, 0.3f);
        // The expected count goes up by one before it is compared, so a setter that logged twice
        // or not at all fails at its own turn and not in a sum at the end.
        EXPECT_EQ(missing(), ++expected);
    }
    EXPECT_FALSE(LoadStats::CheckVehicle(*engine_, nullptr));
    EXPECT_FALSE(SaveStats::CheckVehicle(*engine_, nullptr));
    LoadStats::LoadStatsTuning(*engine_, nullptr);
    // Two vehicle checks and one direct load, with one message each.
    expected += 3;
    EXPECT_EQ(missing(), expected);

    // A car that is not tagged "Player" is not found by the load or the save.
    VehicleController& traffic = makeTunedCar("Traffic", 0, "Untagged");
    auto& loader = traffic.object().addComponent<LoadStats>();
    auto& saver = traffic.object().addComponent<SaveStats>();
    // Runs the loader's own first-frame load, which finds no tagged car and logs the first of the
    // four messages counted below.
    frames(1);
    saver.Saves();
    saver.SaveTuning();
    loader.Loadtuning();
    // The four are the first-frame load, Saves, SaveTuning and Loadtuning. None of them falls back
    // on the car that the component itself sits on.
    EXPECT_EQ(missing(), expected + 4);
    EXPECT_FALSE(loader.vehicle);
    // The car's game layer keeps its own progress keys; no tuning key may appear.
    for (const StoreEntry& entry : store().entries())
        EXPECT_EQ(entry.key.rfind("Traffic_", 0), std::string::npos) << entry.key;
    // A load that had run would have given FR the -1 of FL.
    EXPECT_FLOAT_EQ(camber(traffic, "FR"), -2.0f);
}

// The search has two stages, first an object by its tag and then its controller. Here the first
// succeeds and the second fails, so vehicleobj is set while the save still reports a missing
// vehicle and writes no key.
TEST_F(TuningTest, APlayerObjectWithoutAControllerIsAMissingVehicle) {
    SceneObject& prop = engine_->createObject("Prop");
    prop.setTag("Player");
    auto& saver = prop.addComponent<SaveStats>();
    saver.Saves();
    EXPECT_EQ(saver.vehicleobj.get(), &prop);
    EXPECT_EQ(missing(), 1u);
    // The store can be checked for being wholly empty here, because there is no car whose game
    // layer would write progress keys.
    EXPECT_TRUE(store().entries().empty());
}

// --- the tuning panel's + and - buttons ---

class TuningStepTest : public TuningTest {
  protected:
    // A stepper as the panel has it: on its own object, with a text label of its own.
    TuningStep& makeStepper(TuningSetting setting, float step, float lo, float hi) {
        // The label is a child of the row and gets its TextWidget before the stepper is pointed at
        // it, since the stepper writes its text there.
        SceneObject& row = engine_->createObject("Row");
        SceneObject& label = engine_->createObject("Value", &row);
        label.addComponent<TextWidget>();
        auto& stepper = row.addComponent<TuningStep>();
        stepper.setting = setting;
        stepper.step = step;
        stepper.minimum = lo;
        stepper.maximum = hi;
        stepper.Label.reset(&label);
        return stepper;
    }
    // Reads the text as last written. A press refreshes it at once; a change made elsewhere shows
    // only after a frame.
    static std::string label(TuningStep& s) { return s.Label->getComponent<TextWidget>()->text; }
};

// The presses run in order on a freshly built car; value and text are what must stand after the
// last one, not after each.
struct StepCase {
    const char* what;
    TuningSetting setting;
    float step, lo, hi;
    std::vector<int> presses;  // +1 Increase, -1 Decrease
    float value;               // on every wheel of the axle afterwards
    const char* text;
};

class TuningStepTableTest : public TuningStepTest,
                            public ::testing::WithParamInterface<StepCase> {};

// The car starts with FL/FR cambers -1/-2, RL/RR -3/-4 (extra rear wheels -5, -6) and travels
// 0.31/0.32 front, 0.33/0.34 rear (0.35, 0.36): a step takes the axle's left wheel's value, so
// after a press both wheels of the axle agree and the other axle keeps its own.
TEST_P(TuningStepTableTest, APressStepsTheAxleWithinItsLimitsAndShowsTheValue) {
    const StepCase c = GetParam();
    VehicleController& car = makeTunedCar("Car2", 2);
    TuningStep& stepper = makeStepper(c.setting, c.step, c.lo, c.hi);
    frames(1);
    // All presses fall in one frame, so each must start from the value the previous one wrote to
    // the car and not from something refreshed once a frame.
    for (int press : c.presses) press > 0 ? stepper.Increase() : stepper.Decrease();
    // The four settings split into two independent choices, axle and kind of value, and the checks
    // below pick their wheels and readers from these two flags.
    const bool front = c.setting == TuningSetting::FrontCamber ||
                       c.setting == TuningSetting::FrontSuspensionsDistance;
    const bool isCamber =
        c.setting == TuningSetting::FrontCamber || c.setting == TuningSetting::RearCamber;
    // The extra rear wheels count as rear axle, so a step there must reach four wheels.
    const std::vector<const char*> axle = front
                                              ? std::vector<const char*>{"FL", "FR"}
                                              : std::vector<const char*>{"RL", "RR", "RL2", "RR2"};
    for (const char* w : axle)
        EXPECT_NEAR(isCamber ? camber(car, w) : travel(car, w), c.value, 1e-5f)
            << c.what << " on " << w;
    EXPECT_NEAR(stepper.current(), c.value, 1e-5f) << c.what;
    EXPECT_EQ(label(stepper), c.text) << c.what;
    // The other axle and the other kind of setting are left alone.
    EXPECT_FLOAT_EQ(isCamber ? travel(car, "FR") : camber(car, "FR"), isCamber ? 0.32f : -2.0f);
    // Looks at the same kind of value on the other axle's right wheel. That wheel differs from its
    // left neighbour, so a stray spread would show: a front camber step must leave RR at -4, where
    // a spread from RL would make it -3.
    EXPECT_FLOAT_EQ(front ? (isCamber ? camber(car, "RR") : travel(car, "RR"))
                          : (isCamber ? camber(car, "FR") : travel(car, "FR")),
                    front ? (isCamber ? -4.0f : 0.34f) : (isCamber ? -2.0f : 0.32f));
    EXPECT_EQ(missing(), 0u);
}

// A step is added, snapped to a multiple of the step size, then held to the limits. Front travel
// 0.31 + 0.05 is 0.36 and snaps to 0.35; going down it runs 0.25, 0.20, 0.15, 0.10, 0.05 and stays
// there for the other three presses, even with a minimum of 0. Rear travel 0.33 reaches 0.40 on
// the first press, and the other three change nothing. Rear camber needs four presses from -3 to
// -5 and five up to 2; the presses left over must have no effect.
INSTANTIATE_TEST_SUITE_P(
    Presses, TuningStepTableTest,
    ::testing::Values(
        StepCase{
            "front camber up", TuningSetting::FrontCamber, 0.5f, -5, 5, {1}, -0.5f, "-0.5 DEG"},
        StepCase{"front camber up to zero shows no sign",
                 TuningSetting::FrontCamber,
                 0.5f,
                 -5,
                 5,
                 {1, 1},
                 0.0f,
                 "0.0 DEG"},
        StepCase{"one up and one down",
                 TuningSetting::FrontCamber,
                 0.5f,
                 -5,
                 5,
                 {1, -1},
                 -1.0f,
                 "-1.0 DEG"},
        StepCase{"rear camber down to its minimum",
                 TuningSetting::RearCamber,
                 0.5f,
                 -5,
                 5,
                 {-1, -1, -1, -1, -1},
                 -5.0f,
                 "-5.0 DEG"},
        StepCase{"rear camber up to its maximum",
                 TuningSetting::RearCamber,
                 1.0f,
                 -5,
                 2,
                 {1, 1, 1, 1, 1, 1, 1},
                 2.0f,
                 "2.0 DEG"},
        StepCase{"an off-grid travel joins the step's grid",
                 TuningSetting::FrontSuspensionsDistance,
                 0.05f,
                 0.05f,
                 0.4f,
                 {1},
                 0.35f,
                 "0.35 M"},
        StepCase{"front travel down to the floor, below an authored minimum of 0",
                 TuningSetting::FrontSuspensionsDistance,
                 0.05f,
                 0.0f,
                 0.4f,
                 {-1, -1, -1, -1, -1, -1, -1, -1},
                 0.05f,
                 "0.05 M"},
        StepCase{"rear travel up to its maximum",
                 TuningSetting::RearSuspensionsDistance,
                 0.05f,
                 0.05f,
                 0.4f,
                 {1, 1, 1, 1},
                 0.4f,
                 "0.40 M"}),
    [](const ::testing::TestParamInfo<StepCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "front camber
        // up" becomes front_camber_up. Names must also be unique, so two cases may not differ in
        // punctuation alone.
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// The label shows the car's value whenever the panel is open, also after a change made
// elsewhere (the panel's Load), and "--" when there is no car.
TEST_F(TuningStepTest, TheLabelFollowsTheCarAndShowsDashesWithoutOne) {
    // The stepper is made before there is any car, so it has to find one later by itself.
    TuningStep& stepper = makeStepper(TuningSetting::RearSuspensionsDistance, 0.02f, 0.05f, 0.4f);
    frames(1);
    EXPECT_EQ(label(stepper), "--");
    stepper.Increase();
    // The count of 1 also shows that the frame before the press logged nothing: refreshing the
    // label without a car is silent, and only a press reports it.
    EXPECT_EQ(missing(), 1u) << "a press without a car";
    EXPECT_EQ(label(stepper), "--");

    VehicleController& car = makeTunedCar("Car4");
    frames(1);
    EXPECT_EQ(label(stepper), "0.33 M");
    store().setFloat("Car4_RearSuspensionsDistance", 0.21f);
    // The static load is called directly with the car, so the stepper is not told of the change
    // and has to pick it up on the next frame.
    LoadStats::LoadStatsTuning(*engine_, &car);
    frames(1);
    EXPECT_EQ(label(stepper), "0.21 M");
    car.isSleeping = true;
    stepper.Decrease();
    EXPECT_FALSE(car.isSleeping) << "the step goes through the setter, which wakes the car";
    // 0.21 - 0.02 is 0.19, which lies between 0.18 and 0.20 and goes to 0.20. The grid is counted
    // from zero: counted from the minimum of 0.05 it would contain 0.19 and the label would show
    // that. No frame runs here, so the press itself writes the label.
    EXPECT_EQ(label(stepper), "0.20 M");

    engine_->destroy(car.object());
    frames(2);  // gone at the end of the first frame, so the second shows it
    EXPECT_EQ(label(stepper), "--") << "the car is gone";
}

// What the panel does on a press: step, then save. The value is the car's own: another car
// keeps its settings, and the stepped car gets its value back when it spawns again.
TEST_F(TuningStepTest, ASteppedAndSavedValueComesBackForThatCarOnly) {
    VehicleController& car3 = makeTunedCar("Car3", 2);
    TuningStep& camberStep = makeStepper(TuningSetting::RearCamber, 0.5f, -5, 5);
    TuningStep& travelStep =
        makeStepper(TuningSetting::FrontSuspensionsDistance, 0.05f, 0.05f, 0.4f);
    // The saver is on an object of its own, away from the car, and reaches the car through its
    // tag.
    auto& saver = engine_->createObject("Menus").addComponent<SaveStats>();
    frames(1);
    // The rear axle steps from RL's -3 to -2.5.
    camberStep.Increase();
    saver.Saves();
    travelStep.Decrease();
    // A save writes both axles and both kinds of value, so this second one stores the camber again
    // along with the new travel and must leave -2.5 in place.
    saver.Saves();
    EXPECT_FLOAT_EQ(store().getFloat("Car3_RearCamber", 0), -2.5f);
    EXPECT_NEAR(store().getFloat("Car3_FrontSuspensionsDistance", 0), 0.25f, 1e-6f)
        << "0.31 - 0.05 onto the 0.05 grid";

    engine_->destroy(car3.object());
    // Car 3 has to be gone before car 5 appears, as the saver, the loader and the steppers all
    // look for the one current car.
    frames(1);
    VehicleController& car5 = makeTunedCar("Car5", 2);
    car5.object().addComponent<LoadStats>();
    // Two frames are enough whichever runs first within a frame, the car's load or the label's
    // refresh: the load is done on the first, so the second shows its result.
    frames(2);
    // RR2 was built with -6, and -3 is car 5's own RL value, spread by its load.
    EXPECT_FLOAT_EQ(camber(car5, "RR2"), -3.0f) << "car 5 keeps its own rear camber";
    EXPECT_EQ(label(camberStep), "-3.0 DEG");
    // Neither the load nor the steppers following the car write a key; only a save does.
    EXPECT_FALSE(store().has("Car5_RearCamber"));

    engine_->destroy(car5.object());
    frames(1);
    // The car is rebuilt with its starting values, rear camber -3 and front travel 0.31, so the
    // -2.5 and 0.25 below can only come from the store.
    VehicleController& again = makeTunedCar("Car3", 2);
    again.object().addComponent<LoadStats>();
    frames(2);
    for (const char* w : {"RL", "RR", "RL2", "RR2"}) EXPECT_FLOAT_EQ(camber(again, w), -2.5f) << w;
    for (const char* w : {"FL", "FR"}) EXPECT_NEAR(travel(again, w), 0.25f, 1e-6f) << w;
    // These steppers were made while the first car existed and now show the third, so they keep no
    // hold on the car they started with.
    EXPECT_EQ(label(camberStep), "-2.5 DEG");
    EXPECT_EQ(label(travelStep), "0.25 M");
}

}  // namespace
}  // namespace ts
