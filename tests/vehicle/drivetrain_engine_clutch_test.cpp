// Effective inputs, engine speed, clutch and rev limiter.
#include <cmath>
#include <string>

#include "drivetrain_fixture.h"

namespace ts::testing {
namespace {

// Runs the controller's pedal, engine, clutch and rev limiter routines one at a time on a car
// whose engine hooks are off, so a test decides which routines run and in what order. State stays
// on the car between calls: Engine turns wheel speed, clutch, throttle and idle input into engine
// speed, Clutch reads engine speed and sets the clutch and idle input, and RevLimiter sets the cut
// that shuts the throttle. The constructor builds the gear tables those steps rely on, so a test
// that changes the gear count, maxspeed or threshold calls SetTorqueCurves again.
class EngineClutchTest : public DrivetrainTest {
  protected:
    EngineClutchTest() { car_->SetTorqueCurves(); }

    // One engine step with the car moving forward at `kmh`.
    void engineStep(float kmh = 0.0f) { car_->Engine(kmh / 3.6f, kmh / 3.6f, kDt); }
};

// ---------------------------------------------------------------- effective inputs

struct PedalCase {
    const char* name;
    bool automatic;
    bool semiAutomatic;
    // 1 is forward, 0 neutral and -1 reverse. With the automatic box and no semi-automatic mode,
    // both 0 and -1 swap the pedals.
    int direction;
    bool changingGear;
    bool cutGas;
    // Raw values may lie outside 0 to 1: a gas of -1 reads as 0, and 1.6 reads as 1.
    float gas, brake;  // raw pedals
    float effectiveGas, effectiveBrake;
};

// The order of swap and cut shows in the combined rows. In automatic reverse during a gear change,
// gas 0.7 and brake 0.9 give an effective gas of 0 and a brake of 0.7: the pedals swap, and only
// the throttle side is shut.
TEST_F(EngineClutchTest, EffectivePedals) {
    const PedalCase cases[] = {
        {"automatic forward", true, false, 1, false, false, 0.7f, 0.2f, 0.7f, 0.2f},
        {"automatic reverse swaps the pedals", true, false, -1, false, false, 0.7f, 0.2f, 0.2f,
         0.7f},
        {"automatic neutral swaps like reverse", true, false, 0, false, false, 0.7f, 0.2f, 0.2f,
         0.7f},
        {"keyboard braking axis", true, false, 1, false, false, -1.0f, 1.0f, 0.0f, 1.0f},
        {"pedals clamp to 1", true, false, 1, false, false, 1.6f, 1.3f, 1.0f, 1.0f},
        {"gear change shuts the throttle", true, false, 1, true, false, 0.7f, 0.2f, 0.0f, 0.2f},
        {"gear change in reverse", true, false, -1, true, false, 0.7f, 0.9f, 0.0f, 0.7f},
        {"rev limiter releases both pedals", true, false, 1, false, true, 0.7f, 0.2f, 0.0f, 0.0f},
        {"manual reverse keeps the pedals", false, false, -1, false, false, 0.7f, 0.2f, 0.7f, 0.2f},
        {"manual rev limiter keeps the brake", false, false, 1, false, true, 0.7f, 0.2f, 0.0f,
         0.2f},
        {"manual gear change", false, false, 1, true, false, 0.7f, 0.2f, 0.0f, 0.2f},
        {"semi-automatic keeps the pedals", true, true, -1, false, false, 0.7f, 0.2f, 0.7f, 0.2f},
        {"semi-automatic rev limiter keeps the brake", true, true, 1, false, true, 0.7f, 0.2f, 0.0f,
         0.2f},
    };
    for (const PedalCase& c : cases) {
        // settings_ is the same object the car holds, so this write reaches it directly. Every row
        // sets all seven inputs, which keeps a cut or a gear change from leaking into the next
        // row.
        settings_->useAutomaticGear = c.automatic;
        car_->semiAutomaticGear = c.semiAutomatic;
        car_->direction = c.direction;
        car_->changingGear = c.changingGear;
        car_->cutGas = c.cutGas;
        car_->gasInput = c.gas;
        car_->brakeInput = c.brake;
        EXPECT_FLOAT_EQ(car_->_gasInput(), c.effectiveGas) << c.name;
        EXPECT_FLOAT_EQ(car_->_brakeInput(), c.effectiveBrake) << c.name;
    }
}

TEST_F(EngineClutchTest, NoFuelInputMeansNoThrottleButTheBrakesStillWork) {
    // The tank is left alone here; only the fuel input is zero. That separates a shut throttle
    // from a stopped engine.
    car_->fuelInput = 0.0f;
    car_->gasInput = 1.0f;
    car_->brakeInput = 0.5f;
    EXPECT_EQ(car_->_gasInput(), 0.0f);
    EXPECT_EQ(car_->_brakeInput(), 0.5f);
    EXPECT_TRUE(car_->engineRunning) << "only an empty tank stops the engine";
}

TEST_F(EngineClutchTest, AnyEffectiveInputReadStopsTheEngineWhenTheTankIsEmpty) {
    struct Reader {
        const char* name;
        // Lambdas without captures convert to plain function pointers, so the four getters share
        // one table.
        float (*read)(VehicleController&);
        float expected;
    };
    const Reader readers[] = {
        {"_gasInput", [](VehicleController& c) { return c._gasInput(); }, 0.0f},
        {"_brakeInput", [](VehicleController& c) { return c._brakeInput(); }, 0.5f},
        {"_boostInput", [](VehicleController& c) { return c._boostInput(); }, 1.0f},
        {"_fuelInput", [](VehicleController& c) { return c._fuelInput(); }, 0.0f}};
    for (const Reader& r : readers) {
        // A read with an empty tank clears both engineRunning and fuelInput, so they are restored
        // before each getter; otherwise the later rows would pass on the first getter's effect.
        car_->engineRunning = true;
        car_->fuelInput = 1.0f;
        car_->fuelTank = 0.0f;
        car_->gasInput = 1.0f;
        car_->brakeInput = 0.5f;
        // The getter has side effects, so it has to run before the two checks below. The brake
        // still returns its 0.5 and the boost its neutral 1.
        EXPECT_EQ(r.read(*car_), r.expected) << r.name;
        EXPECT_FALSE(car_->engineRunning) << r.name;
        EXPECT_EQ(car_->fuelInput, 0.0f) << r.name;
    }
    // The engine step stops it too, even without reading an input first.
    car_->engineRunning = true;
    // fuelTank is still 0 from the last row of the loop, and that is what makes the engine step
    // stop the engine.
    car_->fuelInput = 1.0f;
    car_->rawEngineRPM = 3000.0f;
    car_->gasInput = 0.0f;
    engineStep();
    EXPECT_FALSE(car_->engineRunning);
    // The drop from 3000 to 0 happens in one step, so stopping is not held to the gradual change
    // that a running engine shows.
    EXPECT_EQ(car_->rawEngineRPM, 0.0f);
}

TEST_F(EngineClutchTest, BoostNeedsNosAndMoreThanFiveUnitsOfIt) {
    struct Case {
        bool useNOS;
        float nos;
        float expected;
    };
    car_->boostInput = 2.5f;
    // The limit is strict: exactly 5 units still give the neutral factor 1, while 5.5 let the raw
    // 2.5 through.
    for (const Case c : {Case{false, 100.0f, 1.0f}, Case{true, 5.0f, 1.0f}, Case{true, 5.5f, 2.5f},
                         Case{true, 100.0f, 2.5f}}) {
        car_->useNOS = c.useNOS;
        car_->NoS = c.nos;
        EXPECT_EQ(car_->_boostInput(), c.expected) << c.useNOS << " " << c.nos;
    }
}

TEST_F(EngineClutchTest, WritingAnEffectiveInputStoresTheRawOne) {
    car_->set_gasInput(0.4f);
    car_->set_brakeInput(0.3f);
    car_->set_boostInput(2.0f);
    car_->set_fuelInput(0.0f);
    // The raw fields are compared because the effective getters may swap, clamp or cut what was
    // stored. The boost of 2 also shows that the setter does not limit it to 1.
    EXPECT_EQ(car_->gasInput, 0.4f);
    EXPECT_EQ(car_->brakeInput, 0.3f);
    EXPECT_EQ(car_->boostInput, 2.0f);
    EXPECT_EQ(car_->fuelInput, 0.0f);
}

// ---------------------------------------------------------------- engine step

TEST_F(EngineClutchTest, SpeedAndSpeedSensitiveSteeringLock) {
    car_->orgSteerAngle = 40.0f;  // highspeedsteerAngle 15 at 100 km/h
    struct Case {
        float kmh, lock;
    };
    // The lock falls in a straight line and then holds: at 50 km/h it is 40 - (40 - 15) × 0.5 =
    // 27.5, and at 180 km/h it stays at 15.
    for (const Case c : {Case{0, 40}, Case{50, 27.5f}, Case{100, 15}, Case{180, 15}}) {
        engineStep(c.kmh);
        EXPECT_NEAR(car_->speed, c.kmh, 1e-3f);
        EXPECT_NEAR(car_->steerAngle, c.lock, 1e-3f) << c.kmh;
    }
    // Speed is the magnitude: sideways or backwards motion counts the same.
    car_->Engine(10.0f, -10.0f, kDt);
    EXPECT_NEAR(car_->speed, 36.0f, 1e-4f);
}

TEST_F(EngineClutchTest, DrivenWheelsFeedTheEngineThroughTheClutch) {
    // A large inertia lets the target be reached in one step, so the raw speed shows the share.
    car_->engineInertia = 1000.0f;
    // With the clutch closed and neither idle nor gas input, the wheels are the only thing left
    // that can turn the engine.
    car_->clutchInput = 0.0f;
    car_->idleInput = 0.0f;
    car_->gasInput = 0.0f;
    setFrontWheels(30.0f);
    setRearWheels(10.0f);
    const float ceiling = 7000.0f * 1.1f;
    const float gear0 = 220.0f * 1.1f / 6.0f;  // first gear's top speed
    struct Case {
        WheelType type;
        float wheelKmh;
    };
    // Front and rear speeds differ so that the result tells which axle was read. For AWD and
    // BIASED the expected 10 rules out an average, which would be 20.
    for (const Case c : {Case{WheelType::FWD, 30.0f}, Case{WheelType::RWD, 10.0f},
                         Case{WheelType::AWD, 10.0f}, Case{WheelType::BIASED, 10.0f}}) {
        car_->_wheelTypeChoise = c.type;
        car_->rawEngineRPM = 0.0f;
        engineStep();
        // The share is wheel speed over the gear's top speed of 40.33 km/h. 10 km/h gives 7700 ×
        // 10 / 40.33, about 1909 rpm, and 30 km/h about 5727. The car itself stands still here, so
        // its road speed plays no part.
        EXPECT_NEAR(car_->rawEngineRPM, ceiling * c.wheelKmh / gear0, 0.5f)
            << static_cast<int>(c.type);
    }

    // Half-open clutch passes half the share; in neutral the wheels feed nothing.
    car_->_wheelTypeChoise = WheelType::RWD;
    car_->clutchInput = 0.5f;
    car_->rawEngineRPM = 0.0f;
    engineStep();
    EXPECT_NEAR(car_->rawEngineRPM, ceiling * 0.5f * 10.0f / gear0, 0.5f);
    car_->clutchInput = 0.0f;
    // The raw speed is not reset this time: the large inertia lets it fall from about 955 to 0 in
    // the one step.
    car_->direction = 0;
    engineStep();
    EXPECT_EQ(car_->rawEngineRPM, 0.0f);

    // Reversing: wheels turning backwards still spin the engine up.
    car_->direction = -1;
    setRearWheels(-10.0f);
    engineStep();
    EXPECT_NEAR(car_->rawEngineRPM, ceiling * 10.0f / gear0, 0.5f);

    // The gear's range scales the share: the same wheel speed in third gear revs a third.
    car_->direction = 1;
    setRearWheels(10.0f);
    // Third gear reaches 121 km/h, three times first gear's range, so 10 km/h now gives about 636
    // rpm.
    car_->currentGear = 2;
    engineStep();
    EXPECT_NEAR(car_->rawEngineRPM, ceiling * 10.0f / (3.0f * gear0), 0.5f);
}

TEST_F(EngineClutchTest, EngineSpeedIsLimitedByInertiaAndCeiling) {
    // Clutch open, full throttle: the target is the ceiling, approached 100 rpm per step.
    car_->clutchInput = 1.0f;
    car_->gasInput = 1.0f;
    engineStep();
    EXPECT_EQ(car_->rawEngineRPM, 100.0f);
    engineStep();
    EXPECT_EQ(car_->rawEngineRPM, 200.0f);
    float highest = 0.0f;
    // The climb of 7700 rpm at 100 per step takes 77 steps, so 200 leave ample room. RevLimiter is
    // not called, which is why the engine can pass 7000 and reach the ceiling.
    for (int i = 0; i < 200; ++i) {
        engineStep();
        highest = std::max(highest, car_->engineRPM);
    }
    EXPECT_EQ(car_->rawEngineRPM, 7700.0f);
    EXPECT_LE(highest, 7700.0f);
    EXPECT_NEAR(car_->engineRPM, 7700.0f, 1.0f) << "at the top the engine follows at once";
}

TEST_F(EngineClutchTest, EngineOffLosesTheFractionDtTimesFivePerStep) {
    // Off: the target is 0 and the smoothing factor is Δt × 5 of the current speed.
    car_->fuelInput = 0.0f;
    car_->engineRPM = 5000.0f;
    car_->rawEngineRPM = 5000.0f;
    car_->clutchInput = 1.0f;
    car_->gasInput = 1.0f;
    engineStep();
    // Two speeds part here: the raw one falls to its target at once, while engineRPM only loses
    // 0.02 × 5 = 0.1 of its value and lands on 4500.
    EXPECT_EQ(car_->rawEngineRPM, 0.0f);
    EXPECT_NEAR(car_->engineRPM, 5000.0f * (1.0f - kDt * 5.0f), 1e-2f);
}

TEST_F(EngineClutchTest, ReversePermission) {
    // With autoReverse off, the engine step can clear or keep the permission but does not grant
    // it, as the last row shows. With it on, further down, the permission is given even at 20 m/s
    // without braking.
    settings_->autoReverse = false;
    struct Case {
        const char* name;
        float brake, kmh, forward;  // raw brake pedal, speed, forward velocity m/s
        bool before, after;
    };
    const Case cases[] = {
        {"light brake at rest clears", 0.2f, 3.0f, 0.0f, true, false},
        {"braking while rolling forward clears", 0.8f, 20.0f, 5.5f, true, false},
        {"hard brake at rest keeps", 0.8f, 3.0f, 0.5f, true, true},
        {"hard brake rolling back keeps", 0.8f, 10.0f, -2.0f, true, true},
        {"nothing sets it", 0.8f, 3.0f, 0.5f, false, false},
    };
    for (const Case& c : cases) {
        car_->canGoReverseNow = c.before;
        car_->brakeInput = c.brake;
        // Speed and forward velocity are separate arguments, so a row can pair a positive speed
        // with a negative velocity to mean rolling back.
        car_->Engine(c.kmh / 3.6f, c.forward, kDt);
        EXPECT_EQ(car_->canGoReverseNow, c.after) << c.name;
    }
    settings_->autoReverse = true;
    car_->brakeInput = 0.0f;
    car_->Engine(20.0f, 20.0f, kDt);
    EXPECT_TRUE(car_->canGoReverseNow);
}

// ---------------------------------------------------------------- clutch

TEST_F(EngineClutchTest, IdleThrottle) {
    struct Case {
        bool running;
        float rpm, idle;
    };
    // Idle throttle fades as the engine nears 1000 rpm: 500 gives 1 - 500 / 1000 = 0.5. A stopped
    // engine gets none, even at 0 rpm.
    for (const Case c : {Case{true, 0, 1}, Case{true, 500, 0.5f}, Case{true, 1000, 0},
                         Case{true, 3000, 0}, Case{false, 0, 0}}) {
        car_->engineRunning = c.running;
        car_->engineRPM = c.rpm;
        car_->Clutch(kDt);
        EXPECT_FLOAT_EQ(car_->idleInput, c.idle) << c.running << " " << c.rpm;
    }
}

TEST_F(EngineClutchTest, ClutchCases) {
    struct Case {
        const char* name;
        int gear;
        bool changing;
        bool margin;  // useClutchMarginAtFirstGear
        // The launch margin applies below 0.25: the row with 0.24 still uses it, and the one with
        // 0.25 already follows the normal first-gear rule.
        float launched;
        float speed;  // km/h
        float rearKmh;
        float gas;  // raw gas pedal (forward gear)
        float handbrake;
        bool cutGas, neutral;
        // Two kinds of result appear. Rows containing t move a tenth of the way (0.02 × 5) towards
        // a target, while the forced openings, such as handbrake, rev limiter, neutral and launch
        // at rest, jump straight from 0 to 1.
        float before, after;
    };
    const float t = kDt * 5.0f;  // the clutch moves this fraction of the way per step
    const float shift = 220.0f * 0.85f / 6.0f;  // first up-shift speed
    // In the half-way row, full gas would aim at 0.25 × (1 - 0.5) = 0.125. Half gas lies midway
    // between that and fully open, (1 + 0.125) / 2 = 0.5625, so one step from 1 ends at 0.95625.
    const Case cases[] = {
        {"higher gear closes", 2, false, true, 0, 50, 50, 1, 0, false, false, 1, 1 - t},
        {"higher gear opens while changing", 2, true, true, 0, 50, 50, 0, 0, false, false, 0, t},
        {"launch margin at rest opens fully", 0, false, true, 0, 0, 0, 1, 0, false, false, 0, 1},
        {"launch margin at 4 km/h aims at 0.25", 0, false, true, 0.1f, 4, 4, 1, 0, false, false, 1,
         1 + (0.25f - 1) * t},
        {"launch margin at 10 km/h aims at 0.1", 0, false, true, 0.24f, 10, 10, 1, 0, false, false,
         0, 0.1f * t},
        {"launched: full gas at rest closes to the inertia", 0, false, true, 0.25f, 0, 0, 1, 0,
         false, false, 1, 1 + (0.25f - 1) * t},
        {"no margin: same from the start", 0, false, false, 0, 0, 0, 1, 0, false, false, 1,
         1 + (0.25f - 1) * t},
        {"no gas opens", 0, false, false, 0, 0, 0, 0, 0, false, false, 0, t},
        {"rear wheels at the up-shift speed close fully", 0, false, false, 1, shift, shift, 1, 0,
         false, false, 1, 1 - t},
        {"half gas, half-way", 0, false, false, 1, shift / 2, shift / 2, 0.5f, 0, false, false, 1,
         1 + (0.5625f - 1) * t},
        {"handbrake 0.1 opens", 2, false, true, 0, 50, 50, 1, 0.1f, false, false, 0, 1},
        {"handbrake 0.09 does not", 2, false, true, 0, 50, 50, 1, 0.09f, false, false, 0, 0},
        {"rev limiter opens", 2, false, true, 0, 50, 50, 1, 0, true, false, 0, 1},
        {"neutral opens", 2, false, true, 0, 50, 50, 1, 0, false, true, 0, 1},
    };
    for (const Case& c : cases) {
        car_->currentGear = c.gear;
        car_->changingGear = c.changing;
        car_->useClutchMarginAtFirstGear = c.margin;
        car_->launched = c.launched;
        // Engine normally writes speed. It is not called here, so the row sets it by hand for the
        // launch margin, whose targets match 1 / speed: 0.25 at 4 km/h and 0.1 at 10 km/h.
        car_->speed = c.speed;
        setRearWheels(c.rearKmh);
        car_->gasInput = c.gas;
        car_->handbrakeInput = c.handbrake;
        car_->cutGas = c.cutGas;
        car_->NGear = c.neutral;
        car_->clutchInput = c.before;
        car_->Clutch(kDt);
        EXPECT_NEAR(car_->clutchInput, c.after, 1e-5f) << c.name;
    }
}

TEST_F(EngineClutchTest, FirstGearClutchReadsTheRearWheelsWhateverTheDrive) {
    car_->_wheelTypeChoise = WheelType::FWD;
    car_->useClutchMarginAtFirstGear = false;
    car_->gasInput = 1.0f;
    setFrontWheels(31.1667f);  // front wheels at the up-shift speed, rear still
    setRearWheels(0.0f);
    // Starting on the expected target makes any movement visible: had the front wheels been read,
    // the target would be 0 and the clutch would drop to 0.225.
    car_->clutchInput = 0.25f;
    car_->Clutch(kDt);
    EXPECT_NEAR(car_->clutchInput, 0.25f, 1e-5f) << "held at the inertia floor";
}

TEST_F(EngineClutchTest, OneGearCarClutchCloses) {
    car_->totalGears = 1;
    // The tables still describe six gears until this call. With a single gear there is no up-shift
    // speed to look up.
    car_->SetTorqueCurves();
    car_->useClutchMarginAtFirstGear = false;
    car_->gasInput = 1.0f;
    car_->clutchInput = 1.0f;
    setRearWheels(0.0f);
    car_->Clutch(kDt);
    EXPECT_NEAR(car_->clutchInput, 1 + (0.25f - 1) * kDt * 5.0f, 1e-5f);
    // At maxspeed × threshold (187 km/h) it is fully closed.
    setRearWheels(187.0f);
    // Each step leaves 0.9 of the remaining distance, so about 90 steps are enough to get within
    // the tolerance.
    for (int i = 0; i < 400; ++i) car_->Clutch(kDt);
    EXPECT_NEAR(car_->clutchInput, 0.0f, 1e-4f);
}

TEST_F(EngineClutchTest, ClutchAndEngineOfACarWithZeroGearSpeedsStayNumbers) {
    car_->gearShiftingThreshold = 0.0f;  // every up-shift speed is 0
    car_->SetTorqueCurves();
    car_->useClutchMarginAtFirstGear = false;
    car_->gasInput = 1.0f;
    setRearWheels(0.0f);
    car_->Clutch(kDt);
    // A wheel speed of 0 over a shift speed of 0 would be 0 / 0, and a NaN stored in the clutch
    // would persist through later smoothing steps.
    EXPECT_FALSE(std::isnan(car_->clutchInput));

    // No top speed at all: every gear's range is 0. With the clutch open the rolling wheels pass
    // nothing to the engine (no throttle, no idle term: it stays still).
    car_->maxspeed = 0.0f;
    car_->SetTorqueCurves();
    setRearWheels(5.0f);
    car_->clutchInput = 1.0f;
    car_->gasInput = 0.0f;
    car_->idleInput = 0.0f;
    car_->rawEngineRPM = 0.0f;
    // 5 km/h over a zero range is infinite, and infinity times the open clutch's share of 0 is
    // NaN, so this combination needs its own guard.
    engineStep(5.0f);
    EXPECT_EQ(car_->rawEngineRPM, 0.0f);
    EXPECT_FALSE(std::isnan(car_->engineRPM));
}

// ---------------------------------------------------------------- rev limiter

TEST_F(EngineClutchTest, RevLimiterHysteresis) {
    struct Step {
        float rpm;
        bool cut;
    };
    // The order matters, as each result depends on the one before. The cut starts at 7000 and ends
    // below 0.95 × 7000 = 6650, so 6800 is still cut on the way down while 6900 is free after the
    // release.
    const Step climbAndFall[] = {{6000, false}, {6999, false}, {7000, true},
                                 {7300, true},  {6800, true},  {6651, true},
                                 {6649, false}, {6900, false}, {7000, true}};
    for (const Step s : climbAndFall) {
        car_->engineRPM = s.rpm;
        car_->RevLimiter();
        EXPECT_EQ(car_->cutGas, s.cut) << s.rpm;
    }
    // Switched off, the limiter only ever releases.
    car_->useRevLimiter = false;
    const Step off[] = {{8000, true}, {6800, true}, {6600, false}, {8000, false}};
    // The cut is set by hand because the disabled limiter will not start one. It holds at 8000 and
    // 6800, ends at 6600, and does not return at 8000.
    car_->cutGas = true;
    for (const Step s : off) {
        car_->engineRPM = s.rpm;
        car_->RevLimiter();
        EXPECT_EQ(car_->cutGas, s.cut) << "off " << s.rpm;
    }
}

TEST_F(EngineClutchTest, FreeRevvingInNeutralBouncesOffTheLimiter) {
    // Neutral held, full throttle: the engine climbs to the limit, the cut drops it below 95 %,
    // the throttle returns, and so on; it never passes 1.1 × the limit.
    car_->NGear = true;
    car_->currentGear = 1;
    car_->gasInput = 1.0f;
    int cuts = 0, releases = 0;
    bool wasCut = false;
    float highest = 0.0f, lowestAfterFirstCut = 1e9f;
    for (int i = 0; i < 1500; ++i) {
        engineStep();
        // Clutch follows the engine step so that it sees the new engine speed, and the limiter
        // comes last, so its cut takes effect on the throttle in the next pass.
        car_->Clutch(kDt);
        car_->RevLimiter();
        highest = std::max(highest, car_->engineRPM);
        // The minimum is gathered only after a cut, or the climb from standstill would count as
        // the lowest point. If no cut came, the 1e9 start value would fail the upper check below.
        if (cuts > 0) lowestAfterFirstCut = std::min(lowestAfterFirstCut, car_->engineRPM);
        // Only changes of the flag are counted, so a cut lasting many steps counts once.
        if (car_->cutGas && !wasCut) ++cuts;
        if (!car_->cutGas && wasCut) ++releases;
        wasCut = car_->cutGas;
    }
    EXPECT_GE(cuts, 3);
    EXPECT_GE(releases, 3);
    EXPECT_LE(highest, 7700.0f);
    EXPECT_GE(highest, 7000.0f);
    EXPECT_LT(lowestAfterFirstCut, 0.95f * 7000.0f);
    EXPECT_GT(lowestAfterFirstCut, 5000.0f) << "released soon after dropping below 95 %";
}

}  // namespace
}  // namespace ts::testing
