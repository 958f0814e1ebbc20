/*
 * Turns a step marker into its enumerator's spelling, so that a recorded order of steps can be
 * read as text. It pairs with the probe: steps() yields the markers in the order they ran, and
 * each can be passed here in turn. The results are string literals, so callers may keep the
 * pointers and must not free them.
 */
#include "vehicle/step_probe.h"

namespace ts {

const char* carStepName(CarStep step) {
    // A new enumerator needs its own case here, or it falls through to the final return.
    switch (step) {
        case CarStep::Inputs:
            return "Inputs";
        case CarStep::Sounds:
            return "Sounds";
        case CarStep::ResetCar:
            return "ResetCar";
        case CarStep::Damage:
            return "Damage";
        case CarStep::OtherVisuals:
            return "OtherVisuals";
        case CarStep::CashText:
            return "CashText";
        case CarStep::SpeedEffect:
            return "SpeedEffect";
        case CarStep::UpgradeButtons:
            return "UpgradeButtons";
        case CarStep::RestTest:
            return "RestTest";
        case CarStep::SetTorqueCurves:
            return "SetTorqueCurves";
        case CarStep::Engine:
            return "Engine";
        case CarStep::EngineSounds:
            return "EngineSounds";
        case CarStep::GearBox:
            return "GearBox";
        case CarStep::Clutch:
            return "Clutch";
        case CarStep::AntiRollBars:
            return "AntiRollBars";
        case CarStep::DriftVariables:
            return "DriftVariables";
        case CarStep::RevLimiter:
            return "RevLimiter";
        case CarStep::Turbo:
            return "Turbo";
        case CarStep::NOS:
            return "NOS";
        case CarStep::Fuel:
            return "Fuel";
        case CarStep::EngineHeat:
            return "EngineHeat";
        case CarStep::SteerHelper:
            return "SteerHelper";
        case CarStep::TractionHelper:
            return "TractionHelper";
        case CarStep::ESPCheck:
            return "ESPCheck";
        case CarStep::DriftTorque:
            return "DriftTorque";
        case CarStep::CenterOfMass:
            return "CenterOfMass";
    }
    // Reached only by a value with no case, such as a CarStep cast from 200; the result is never
    // null.
    return "?";
}

}  // namespace ts
