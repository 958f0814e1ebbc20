// Driver inputs: the keyboard path through the engine's input model, permanent gas and the
// effective steering.
#include <functional>

#include "drivetrain_fixture.h"

namespace ts::testing {
namespace {

// Runs the controller's input reading against the engine's input model. The helpers here advance
// input only, not engine frames, so sequences such as a gear change or an engine start wait until
// frames or finishGearChange is called.
class InputsTest : public DrivetrainTest {
  protected:
    Input& input() { return engine_->input(); }

    // One frame of input: the front-end's key events, the axis smoothing, the controller's
    // input reading, then the end of the frame forgets presses and releases.
    void frame(const std::function<void()>& events = {}) {
        // Key events have to come before the update and the reading, or the controller would see
        // them a frame late. Calling endFrame last lets a press count as new for one frame, while
        // the key itself stays down until it is released.
        if (events) events();
        input().update(kDt);
        car_->Inputs();
        input().endFrame();
    }
    void press(const char* key) {
        frame([&] { input().setKey(key, true); });
    }
    void release(const char* key) {
        frame([&] { input().setKey(key, false); });
    }
    void tap(const char* key) {
        // A tap takes two input frames. Toggles act on the press, so the release frame leaves them
        // as they are, while held controls drop back.
        press(key);
        release(key);
    }
};

TEST_F(InputsTest, VerticalAxisDrivesGasAndBrake) {
    struct Case {
        float axis, gas, brake, effectiveGas;
    };
    // gasInput keeps the signed axis, brakeInput is its negative half turned positive, and
    // _gasInput cuts the gas at zero. An axis of -0.25 therefore gives gas -0.25, brake 0.25 and
    // effective gas 0.
    for (const Case c : {Case{-1.0f, -1.0f, 1.0f, 0.0f}, Case{0.5f, 0.5f, 0.0f, 0.5f},
                         Case{-0.25f, -0.25f, 0.25f, 0.0f}, Case{0.0f, 0.0f, 0.0f, 0.0f}}) {
        // An override bypasses the smoothing, so the full value is there in the same frame.
        input().setAxisOverride("Vertical", c.axis);
        frame();
        EXPECT_FLOAT_EQ(car_->gasInput, c.gas) << c.axis;
        EXPECT_FLOAT_EQ(car_->brakeInput, c.brake) << c.axis;
        EXPECT_FLOAT_EQ(car_->_gasInput(), c.effectiveGas) << c.axis;
    }
}

TEST_F(InputsTest, AxesAreTheSmoothedNamedAxesOfTheSettings) {
    // Holding the up arrow: the axis climbs at its sensitivity (3 per second).
    input().setKey("up", true);
    frame();
    // One step of 0.02 s at 3 per second adds 0.06, and the second brings it to 0.12.
    EXPECT_NEAR(car_->gasInput, 3.0f * kDt, 1e-5f);
    frame();
    EXPECT_NEAR(car_->gasInput, 6.0f * kDt, 1e-5f);

    input().setAxisOverride("Horizontal", -0.4f);
    frame();
    EXPECT_FLOAT_EQ(car_->steerInput, -0.4f);

    // Axis names come from the settings.
    settings_->horizontalInput = "Wheel";
    // The name is looked up on each reading, so a changed setting takes effect in the next frame.
    input().setAxisOverride("Wheel", 0.7f);
    frame();
    EXPECT_FLOAT_EQ(car_->steerInput, 0.7f);
}

TEST_F(InputsTest, HandbrakeAndBoostWhileHeld) {
    press("space");
    EXPECT_EQ(car_->handbrakeInput, 1.0f);
    frame();  // still held
    EXPECT_EQ(car_->handbrakeInput, 1.0f);
    release("space");
    EXPECT_EQ(car_->handbrakeInput, 0.0f);

    press("f");
    // Boost is a factor, so its resting value is 1, not 0.
    EXPECT_EQ(car_->boostInput, 2.5f);
    release("f");
    EXPECT_EQ(car_->boostInput, 1.0f);
}

TEST_F(InputsTest, BindingsAreTheSettingsKeyNumbers) {
    settings_->handbrakeKB = keyCode("h");
    // The old key stays down through the rest of the test, which shows that it no longer has any
    // effect after rebinding.
    press("space");
    EXPECT_EQ(car_->handbrakeInput, 0.0f);
    press("h");
    EXPECT_EQ(car_->handbrakeInput, 1.0f);
}

TEST_F(InputsTest, Indicators) {
    struct Case {
        const char* name;
        std::vector<const char*> taps;
        IndicatorsOn result;
    };
    // A side key turns its own side off when that side is on and otherwise replaces the other
    // side. The hazard key overrides a single side, and a second press clears everything.
    const Case cases[] = {
        {"right", {"e"}, IndicatorsOn::Right},
        {"right twice", {"e", "e"}, IndicatorsOn::Off},
        {"right then left", {"e", "q"}, IndicatorsOn::Left},
        {"hazard while left", {"q", "z"}, IndicatorsOn::All},
        {"hazard twice", {"z", "z"}, IndicatorsOn::Off},
        {"left then right", {"q", "e"}, IndicatorsOn::Right},
    };
    for (const Case& c : cases) {
        car_->indicatorsOn = IndicatorsOn::Off;
        for (const char* key : c.taps) tap(key);
        EXPECT_EQ(car_->indicatorsOn, c.result) << c.name;
    }
}

TEST_F(InputsTest, LowBeamTogglesHighBeamFlashes) {
    tap("l");
    EXPECT_TRUE(car_->lowBeamHeadLightsOn);
    // An idle frame must not flip the light back, as the toggle needs a new press.
    frame();
    EXPECT_TRUE(car_->lowBeamHeadLightsOn);
    tap("l");
    EXPECT_FALSE(car_->lowBeamHeadLightsOn);

    press("k");
    EXPECT_TRUE(car_->highBeamHeadLightsOn);
    frame();
    frame();
    EXPECT_TRUE(car_->highBeamHeadLightsOn) << "on while held";
    release("k");
    EXPECT_FALSE(car_->highBeamHeadLightsOn);
}

TEST_F(InputsTest, NeutralWhileTheKeyIsHeldEvenWithTheAutomaticGearbox) {
    // The fixture selects the automatic gearbox, which blocks the shift keys but not this one.
    press("n");
    EXPECT_TRUE(car_->NGear);
    frame();
    EXPECT_TRUE(car_->NGear);
    release("n");
    EXPECT_FALSE(car_->NGear);
}

TEST_F(InputsTest, ShiftKeysOnlyWithTheManualGearbox) {
    // Shift speeds are set up first, because this fixture does not do it in its constructor.
    car_->SetTorqueCurves();
    tap("left shift");
    EXPECT_FALSE(car_->changingGear) << "automatic gearbox";

    settings_->useAutomaticGear = false;
    tap("left shift");
    // The tap ran no engine frames, so the change is still pending here, and finishGearChange is
    // what lets it land.
    EXPECT_TRUE(car_->changingGear);
    finishGearChange();
    EXPECT_EQ(car_->currentGear, 1);
    // Down from gear 1 lands in gear 0 and stays forward; reverse would take another press from
    // gear 0.
    tap("left ctrl");
    finishGearChange();
    EXPECT_EQ(car_->currentGear, 0);
    EXPECT_EQ(car_->direction, 1);
}

TEST_F(InputsTest, StartEngineKeyStopsAtOnceAndStartsAfterASecond) {
    ASSERT_TRUE(car_->engineRunning);
    tap("i");
    EXPECT_FALSE(car_->engineRunning);
    EXPECT_EQ(car_->fuelInput, 0.0f);

    // Starting is a sequence that waits, whereas stopping cut engine and fuel within the key's own
    // frame.
    tap("i");
    EXPECT_FALSE(car_->engineRunning);
    // 50 steps of 0.02 s make exactly one second; the extra frame keeps rounding from leaving the
    // start just short.
    frames(51);  // 1 s later
    EXPECT_TRUE(car_->engineRunning);
    EXPECT_EQ(car_->fuelInput, 1.0f);
}

TEST_F(InputsTest, PermanentGasWinsWithEveryControllerType) {
    car_->permanentGas = true;
    input().setAxisOverride("Vertical", -1.0f);
    for (ControllerType type :
         {ControllerType::Keyboard, ControllerType::Mobile, ControllerType::Custom}) {
        settings_->controllerType = type;
        // Cleared for each type, so the 1 has to be written again in that pass and cannot be left
        // over from the one before.
        car_->gasInput = 0.0f;
        frame();
        EXPECT_EQ(car_->gasInput, 1.0f) << static_cast<int>(type);
    }
}

TEST_F(InputsTest, MobileAndCustomReadNothing) {
    input().setAxisOverride("Vertical", 1.0f);
    input().setAxisOverride("Horizontal", 1.0f);
    for (ControllerType type : {ControllerType::Mobile, ControllerType::Custom}) {
        settings_->controllerType = type;
        // Distinct nonzero values reveal any write: a full axis would replace 0.3 with 1, and a
        // plain reset would leave 0.
        car_->gasInput = 0.3f;
        car_->brakeInput = 0.2f;
        car_->steerInput = -0.1f;
        car_->indicatorsOn = IndicatorsOn::Off;
        press("space");
        tap("e");
        press("n");
        EXPECT_EQ(car_->gasInput, 0.3f);
        EXPECT_EQ(car_->brakeInput, 0.2f);
        EXPECT_EQ(car_->steerInput, -0.1f);
        EXPECT_EQ(car_->handbrakeInput, 0.0f);
        EXPECT_EQ(car_->indicatorsOn, IndicatorsOn::Off);
        EXPECT_FALSE(car_->NGear);
        // Both held keys go back up so that the second controller type starts from the same key
        // state.
        release("space");
        release("n");
    }
}

TEST_F(InputsTest, EffectiveSteeringAddsTheCounterSteeringShare) {
    // The counter-steering share is drift angle times factor, 0.2 × 1.5 = 0.3, and it adds to the
    // driver's 0.1 to make 0.4. Both values are computed on call, so no input frame is needed.
    car_->steerInput = 0.1f;
    car_->driftAngle = 0.2f;
    car_->counterSteeringFactor = 1.5f;
    car_->applyCounterSteering = true;
    EXPECT_FLOAT_EQ(car_->_counterSteerInput(), 0.3f);
    EXPECT_FLOAT_EQ(car_->_steerInput(), 0.4f);
    // Switching it off zeroes the share itself, so the driver's steering passes through unchanged.
    car_->applyCounterSteering = false;
    EXPECT_EQ(car_->_counterSteerInput(), 0.0f);
    EXPECT_EQ(car_->_steerInput(), 0.1f);
}

}  // namespace
}  // namespace ts::testing
