// Driver inputs: the keyboard path, permanent gas and the effective steering.
//
// Inputs() runs every frame while the car is under control and no external controller (the AI
// driver) feeds it. With the keyboard controller type it reads the engine's named axes and the
// key bindings of the shared settings; the on-screen controls and custom sources write the raw
// inputs themselves.
#include "core/math.h"
#include "platform/engine.h"
#include "vehicle/car_controller.h"
#include "vehicle/vtx_settings.h"

namespace ts {

namespace {

// `wanted`, unless the indicators already show it: then off.
IndicatorsOn toggled(IndicatorsOn current, IndicatorsOn wanted) {
    return current == wanted ? IndicatorsOn::Off : wanted;
}

}  // namespace

void VehicleController::Inputs() {
    markStep(CarStep::Inputs);
    const VTX_Settings& settings = VTXSettings();

    if (settings.controllerType == ControllerType::Keyboard) {
        const Input& input = engine().input();

        // One axis for both pedals: negative is braking (gasInput keeps the sign, the effective
        // gas clamps it away).
        const float vertical = input.axis(settings.verticalInput);
        gasInput = vertical;
        brakeInput = clamp01(-vertical);
        handbrakeInput = input.key(settings.handbrakeKB) ? 1.0f : 0.0f;
        steerInput = input.axis(settings.horizontalInput);
        boostInput = input.key(settings.boostKB) ? 2.5f : 1.0f;

        if (input.keyDown(settings.lowBeamHeadlightsKB)) lowBeamHeadLightsOn = !lowBeamHeadLightsOn;
        // The high beam flashes: on exactly while its key is held.
        if (input.keyDown(settings.highBeamHeadlightsKB))
            highBeamHeadLightsOn = true;
        else if (input.keyUp(settings.highBeamHeadlightsKB))
            highBeamHeadLightsOn = false;

        if (input.keyDown(settings.startEngineKB)) KillOrStartEngine();

        if (input.keyDown(settings.rightIndicatorKB))
            indicatorsOn = toggled(indicatorsOn, IndicatorsOn::Right);
        if (input.keyDown(settings.leftIndicatorKB))
            indicatorsOn = toggled(indicatorsOn, IndicatorsOn::Left);
        if (input.keyDown(settings.hazardIndicatorKB))
            indicatorsOn = toggled(indicatorsOn, IndicatorsOn::All);

        // Neutral is held, not toggled.
        if (input.keyDown(settings.NGear)) NGear = true;
        if (input.keyUp(settings.NGear)) NGear = false;

        if (!automaticGear()) {
            if (input.keyDown(settings.shiftGearUp)) GearShiftUp();
            if (input.keyDown(settings.shiftGearDown)) GearShiftDown();
        }
    }

    // Whatever the source: full throttle (the customisation preview revs the car in place).
    if (permanentGas) gasInput = 1.0f;
}

float VehicleController::_steerInput() const {
    return steerInput + _counterSteerInput();
}

float VehicleController::_counterSteerInput() const {
    // driftAngle is the rear's sideways slip; steering into it catches the slide.
    return applyCounterSteering ? driftAngle * counterSteeringFactor : 0.0f;
}

}  // namespace ts
