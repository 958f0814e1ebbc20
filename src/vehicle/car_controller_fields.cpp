// The controller's field table: the members a car template may author, and the operations that
// buttons and scripts may call by name.
#include <array>

#include "platform/mesh/mesh_renderer.h"
#include "platform/widgets.h"
#include "vehicle/car_controller.h"
#include "vehicle/wheel_collider.h"

namespace ts {

std::span<const std::string_view> enumNames(SteeringWheelRotateAround) {
    static constexpr std::array<std::string_view, 3> names{"XAxis", "YAxis", "ZAxis"};
    return names;
}
std::span<const std::string_view> enumNames(WheelType) {
    static constexpr std::array<std::string_view, 4> names{"FWD", "RWD", "AWD", "BIASED"};
    return names;
}
std::span<const std::string_view> enumNames(AudioType) {
    static constexpr std::array<std::string_view, 4> names{"OneSource", "TwoSource", "ThreeSource",
                                                           "Off"};
    return names;
}
std::span<const std::string_view> enumNames(IndicatorsOn) {
    static constexpr std::array<std::string_view, 4> names{"Off", "Right", "Left", "All"};
    return names;
}

void VehicleController::describe(TypeBuilder<VehicleController>& t) {
    using C = VehicleController;
    // Read back by dump only; never authored (the set-up and the AI driver set it).
    t.field("externalController", &C::externalController)
        // Wheels.
        .field("FrontLeftWheelTransform", &C::FrontLeftWheelTransform)
        .field("FrontRightWheelTransform", &C::FrontRightWheelTransform)
        .field("RearLeftWheelTransform", &C::RearLeftWheelTransform)
        .field("RearRightWheelTransform", &C::RearRightWheelTransform)
        .field("FrontLeftWheelCollider", &C::FrontLeftWheelCollider)
        .field("FrontRightWheelCollider", &C::FrontRightWheelCollider)
        .field("RearLeftWheelCollider", &C::RearLeftWheelCollider)
        .field("RearRightWheelCollider", &C::RearRightWheelCollider)
        .field("ExtraRearWheelsTransform", &C::ExtraRearWheelsTransform)
        .field("ExtraRearWheelsCollider", &C::ExtraRearWheelsCollider)
        .field("applyEngineTorqueToExtraRearWheelColliders",
               &C::applyEngineTorqueToExtraRearWheelColliders)
        .field("SteeringWheel", &C::SteeringWheel)
        .field("steeringWheelRotateAround", &C::steeringWheelRotateAround)
        .field("steeringWheelAngleMultiplier", &C::steeringWheelAngleMultiplier)
        .field("_wheelTypeChoise", &C::_wheelTypeChoise)
        .field("biasedWheelTorque", &C::biasedWheelTorque)
        .field("COM", &C::COM)
        // Drivetrain and handling.
        .field("canControl", &C::canControl)
        .field("engineRunning", &C::engineRunning)
        .field("targetSpeedForGear", &C::targetSpeedForGear)
        .field("maxSpeedForGear", &C::maxSpeedForGear)
        .field("engineTorqueCurve", &C::engineTorqueCurve)
        .field("engineTorque", &C::engineTorque)
        .field("brakeTorque", &C::brakeTorque)
        .field("minEngineRPM", &C::minEngineRPM)
        .field("maxEngineRPM", &C::maxEngineRPM)
        .field("engineInertia", &C::engineInertia)
        .field("useRevLimiter", &C::useRevLimiter)
        .field("useExhaustFlame", &C::useExhaustFlame)
        .field("useClutchMarginAtFirstGear", &C::useClutchMarginAtFirstGear)
        .field("steerAngleSensitivityAdjuster", &C::steerAngleSensitivityAdjuster)
        .field("steerAngle", &C::steerAngle)
        .field("highspeedsteerAngle", &C::highspeedsteerAngle)
        .field("highspeedsteerAngleAtspeed", &C::highspeedsteerAngleAtspeed)
        .field("antiRollFrontHorizontal", &C::antiRollFrontHorizontal)
        .field("antiRollRearHorizontal", &C::antiRollRearHorizontal)
        .field("antiRollVertical", &C::antiRollVertical)
        .field("smalltorque", &C::smalltorque)
        .field("orgtorque", &C::orgtorque)
        .field("downForce", &C::downForce)
        .field("speed", &C::speed)
        .field("orgMaxSpeed", &C::orgMaxSpeed)
        .field("maxspeed", &C::maxspeed)
        .field("useFuelConsumption", &C::useFuelConsumption)
        .field("fuelTankCapacity", &C::fuelTankCapacity)
        .field("fuelTank", &C::fuelTank)
        .field("fuelConsumptionRate", &C::fuelConsumptionRate)
        .field("useEngineHeat", &C::useEngineHeat)
        .field("engineHeat", &C::engineHeat)
        .field("engineCoolingWaterThreshold", &C::engineCoolingWaterThreshold)
        .field("engineHeatRate", &C::engineHeatRate)
        .field("engineCoolRate", &C::engineCoolRate)
        .field("currentGear", &C::currentGear)
        .field("totalGears", &C::totalGears, FieldRange{1, 32})
        .field("gearShiftingDelay", &C::gearShiftingDelay)
        .field("gearShiftingThreshold", &C::gearShiftingThreshold)
        .field("clutchInertia", &C::clutchInertia)
        .field("changingGear", &C::changingGear)
        .field("NGear", &C::NGear)
        .field("direction", &C::direction)
        .field("launched", &C::launched)
        .field("autoGenerateGearCurves", &C::autoGenerateGearCurves)
        .field("autoGenerateTargetSpeedsForChangingGear",
               &C::autoGenerateTargetSpeedsForChangingGear)
        // Sounds.
        .field("audioType", &C::audioType)
        .field("autoCreateEngineOffSounds", &C::autoCreateEngineOffSounds)
        .field("engineStartClip", &C::engineStartClip)
        .field("engineClipHigh", &C::engineClipHigh)
        .field("engineClipMed", &C::engineClipMed)
        .field("engineClipLow", &C::engineClipLow)
        .field("engineClipIdle", &C::engineClipIdle)
        .field("engineClipHighOff", &C::engineClipHighOff)
        .field("engineClipMedOff", &C::engineClipMedOff)
        .field("engineClipLowOff", &C::engineClipLowOff)
        .field("minEngineSoundPitch", &C::minEngineSoundPitch)
        .field("maxEngineSoundPitch", &C::maxEngineSoundPitch)
        .field("minEngineSoundVolume", &C::minEngineSoundVolume)
        .field("maxEngineSoundVolume", &C::maxEngineSoundVolume)
        // Driver inputs (authored for tests and demos; the drivers overwrite them).
        .field("gasInput", &C::gasInput)
        .field("brakeInput", &C::brakeInput)
        .field("steerInput", &C::steerInput)
        .field("clutchInput", &C::clutchInput)
        .field("handbrakeInput", &C::handbrakeInput)
        .field("boostInput", &C::boostInput)
        .field("cutGas", &C::cutGas)
        .field("idleInput", &C::idleInput)
        .field("fuelInput", &C::fuelInput)
        .field("permanentGas", &C::permanentGas)
        .field("testboost", &C::testboost)
        // Chassis and lights.
        .field("chassis", &C::chassis)
        .field("chassisVerticalLean", &C::chassisVerticalLean)
        .field("chassisHorizontalLean", &C::chassisHorizontalLean)
        .field("lowBeamHeadLightsOn", &C::lowBeamHeadLightsOn)
        .field("highBeamHeadLightsOn", &C::highBeamHeadLightsOn)
        .field("indicatorsOn", &C::indicatorsOn)
        .field("indicatorTimer", &C::indicatorTimer)
        // Damage.
        .field("useDamage", &C::useDamage)
        .field("deformableMeshFilters", &C::deformableMeshFilters)
        .field("damageFilter", &C::damageFilter)
        .field("randomizeVertices", &C::randomizeVertices)
        .field("damageRadius", &C::damageRadius)
        .field("repairNow", &C::repairNow)
        .field("repaired", &C::repaired)
        .field("maximumDamage", &C::maximumDamage)
        .field("damageMultiplier", &C::damageMultiplier)
        .field("maximumContactSparkle", &C::maximumContactSparkle, FieldRange{0, 256})
        // Helpers and aids.
        .field("velocityDirection", &C::velocityDirection)
        .field("steeringDirection", &C::steeringDirection)
        .field("velocityAngle", &C::velocityAngle)
        .field("ABS", &C::ABS)
        .field("TCS", &C::TCS)
        .field("ESP", &C::ESP)
        .field("steeringHelper", &C::steeringHelper)
        .field("tractionHelper", &C::tractionHelper)
        .field("ABSThreshold", &C::ABSThreshold)
        .field("TCSThreshold", &C::TCSThreshold)
        .field("TCSStrength", &C::TCSStrength)
        .field("ESPThreshold", &C::ESPThreshold)
        .field("ESPStrength", &C::ESPStrength)
        .field("steerHelperLinearVelStrength", &C::steerHelperLinearVelStrength)
        .field("steerHelperAngularVelStrength", &C::steerHelperAngularVelStrength)
        .field("tractionHelperStrength", &C::tractionHelperStrength)
        .field("ABSAct", &C::ABSAct)
        .field("TCSAct", &C::TCSAct)
        .field("ESPAct", &C::ESPAct)
        .field("underSteering", &C::underSteering)
        .field("overSteering", &C::overSteering)
        .field("applyCounterSteering", &C::applyCounterSteering)
        .field("counterSteeringFactor", &C::counterSteeringFactor)
        .field("frontSlip", &C::frontSlip)
        .field("rearSlip", &C::rearSlip)
        // Boosters.
        .field("turboBoost", &C::turboBoost)
        .field("NoS", &C::NoS)
        .field("useNOS", &C::useNOS)
        .field("useTurbo", &C::useTurbo)
        // Operations for buttons, dashboards and scripts.
        .op("StartEngine", static_cast<void (C::*)()>(&C::StartEngine))
        .op("KillEngine", &C::KillEngine)
        .op("KillOrStartEngine", &C::KillOrStartEngine)
        .op("SetTorqueCurves", &C::SetTorqueCurves)
        .op("CreateWheelColliders", &C::CreateWheelColliders)
        .op("GearShiftUp", &C::GearShiftUp)
        .op("GearShiftDown", &C::GearShiftDown)
        .op("EngineSounds", &C::EngineSounds);
}

}  // namespace ts
