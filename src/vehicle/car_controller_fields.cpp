// The controller's field table: the members a car template may author, and the operations that
// buttons and scripts may call by name.
#include <array>

#include "platform/mesh/mesh_renderer.h"
#include "platform/widgets.h"
#include "vehicle/car_controller.h"
#include "vehicle/wheel_collider.h"

namespace ts {

// The parameter has no name because its value is never read: it only lets overload resolution
// choose a table by enum type. Whichever axis is passed, the same three names come back.
std::span<const std::string_view> enumNames(SteeringWheelRotateAround) {
    // The array must be static, since the returned span owns nothing and would refer to a dead
    // local otherwise. The spellings match the enumerators that OtherVisuals() switches on, where
    // XAxis turns the steering wheel model about kRight, YAxis about kUp and ZAxis about kForward.
    // With a steer angle of 10 and a steeringWheelAngleMultiplier of 3, the model turns 30 degrees
    // from its rest rotation about the chosen axis.
    static constexpr std::array<std::string_view, 3> names{"XAxis", "YAxis", "ZAxis"};
    // The array converts to a span that carries its length, so the caller receives the count, 3
    // here, together with the names and needs no constant of its own.
    return names;
}
// These are the names for the driven-wheel choice held in _wheelTypeChoise. An authored choice is
// only a starting value, because CarWheelView::setWheelType() writes the same member while the car
// runs.
std::span<const std::string_view> enumNames(WheelType) {
    // Nothing here ties a name to an enumerator except its position, so the order matters: a name
    // inserted before AWD would move AWD from index 2 to 3 and BIASED from 3 to 4. The size must
    // change with the list. A fifth name under size 4 does not compile, but size 5 with four names
    // does, and leaves an empty name at the end.
    static constexpr std::array<std::string_view, 4> names{"FWD", "RWD", "AWD", "BIASED"};
    // The views point at string literals, which live as long as the program, so a caller may keep
    // a name copied out of the span as well as the span itself.
    return names;
}
// Nothing is allocated or built per call: callers share one constant table, and the const element
// type keeps them from changing it for each other.
std::span<const std::string_view> enumNames(AudioType) {
    // Off comes last here, at index 3, while the IndicatorsOn table has it first, at index 0. An
    // index that means off in one table therefore means something else in the other.
    static constexpr std::array<std::string_view, 4> names{"OneSource", "TwoSource", "ThreeSource",
                                                           "Off"};
    return names;
}
// Like its siblings this overload sits in namespace ts, so an unqualified call with a ts enum can
// find it by argument-dependent lookup, even from a template that does not name it in advance.
std::span<const std::string_view> enumNames(IndicatorsOn) {
    // Right (1) comes before Left (2), the reverse of the left-first order in which describe()
    // lists the wheels, so an index must not be carried over from one to the other.
    static constexpr std::array<std::string_view, 4> names{"Off", "Right", "Left", "All"};
    return names;
}

// Static and built from pointers to members, so it describes the type without touching a car. The
// quoted names are independent of the C++ ones: a renamed member keeps its templates working while
// the string stays. A FieldRange bounds one field alone, so minEngineRPM 6000 and maxEngineRPM
// 5000 are both in range, and only the ordered() entry relates them. currentGear counts from 0,
// hence its 0 to 31 against 1 to 32 for totalGears: the top one of 32 gears is 31. StartEngine is
// overloaded, so the cast picks the form without arguments.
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
        .field("biasedWheelTorque", &C::biasedWheelTorque, FieldRange{0, 100})
        .field("COM", &C::COM)
        // Drivetrain and handling.
        .field("canControl", &C::canControl)
        .field("engineRunning", &C::engineRunning)
        .field("targetSpeedForGear", &C::targetSpeedForGear, FieldRange{0, 1000})
        .field("maxSpeedForGear", &C::maxSpeedForGear, FieldRange{0, 1000})
        .field("engineTorqueCurve", &C::engineTorqueCurve)
        .field("engineTorque", &C::engineTorque, FieldRange{1, 100000})
        .field("brakeTorque", &C::brakeTorque, FieldRange{0, 100000})
        .field("minEngineRPM", &C::minEngineRPM, FieldRange{100, 20000})
        .field("maxEngineRPM", &C::maxEngineRPM, FieldRange{500, 30000})
        .field("engineInertia", &C::engineInertia, FieldRange{0.01, 100})
        .field("useRevLimiter", &C::useRevLimiter)
        .field("useExhaustFlame", &C::useExhaustFlame)
        .field("useClutchMarginAtFirstGear", &C::useClutchMarginAtFirstGear)
        .field("steerAngleSensitivityAdjuster", &C::steerAngleSensitivityAdjuster)
        .field("steerAngle", &C::steerAngle, FieldRange{0, 90})
        .field("highspeedsteerAngle", &C::highspeedsteerAngle, FieldRange{0, 90})
        .field("highspeedsteerAngleAtspeed", &C::highspeedsteerAngleAtspeed, FieldRange{1, 1000})
        .field("antiRollFrontHorizontal", &C::antiRollFrontHorizontal, FieldRange{0, 1e6})
        .field("antiRollRearHorizontal", &C::antiRollRearHorizontal, FieldRange{0, 1e6})
        .field("antiRollVertical", &C::antiRollVertical, FieldRange{0, 1e6})
        .field("smalltorque", &C::smalltorque)
        .field("orgtorque", &C::orgtorque)
        .field("downForce", &C::downForce)
        .field("speed", &C::speed)
        .field("orgMaxSpeed", &C::orgMaxSpeed)
        .field("maxspeed", &C::maxspeed, FieldRange{10, 1000})
        .field("useFuelConsumption", &C::useFuelConsumption)
        .field("fuelTankCapacity", &C::fuelTankCapacity, FieldRange{0.1, 1000})
        .field("fuelTank", &C::fuelTank, FieldRange{0, 1000})
        .field("fuelConsumptionRate", &C::fuelConsumptionRate, FieldRange{0, 100})
        .field("useEngineHeat", &C::useEngineHeat)
        .field("engineHeat", &C::engineHeat, FieldRange{-50, 300})
        .field("engineCoolingWaterThreshold", &C::engineCoolingWaterThreshold, FieldRange{-50, 300})
        .field("engineHeatRate", &C::engineHeatRate, FieldRange{0, 100})
        .field("engineCoolRate", &C::engineCoolRate, FieldRange{0, 100})
        .field("currentGear", &C::currentGear, FieldRange{0, 31})
        .field("totalGears", &C::totalGears, FieldRange{1, 32})
        .field("gearShiftingDelay", &C::gearShiftingDelay, FieldRange{0, 5})
        .field("gearShiftingThreshold", &C::gearShiftingThreshold, FieldRange{0.1, 1})
        .field("clutchInertia", &C::clutchInertia, FieldRange{0, 1})
        .field("changingGear", &C::changingGear)
        .field("NGear", &C::NGear)
        .field("direction", &C::direction, FieldRange{-1, 1})
        .field("launched", &C::launched, FieldRange{0, 1})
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
        .field("minEngineSoundPitch", &C::minEngineSoundPitch, FieldRange{0.1, 10})
        .field("maxEngineSoundPitch", &C::maxEngineSoundPitch, FieldRange{0.1, 10})
        .field("minEngineSoundVolume", &C::minEngineSoundVolume, FieldRange{0, 1})
        .field("maxEngineSoundVolume", &C::maxEngineSoundVolume, FieldRange{0, 1})
        // Driver inputs (authored for tests and demos; the drivers overwrite them).
        .field("gasInput", &C::gasInput, FieldRange{-1, 1})
        .field("brakeInput", &C::brakeInput, FieldRange{0, 1})
        .field("steerInput", &C::steerInput, FieldRange{-1, 1})
        .field("clutchInput", &C::clutchInput, FieldRange{0, 1})
        .field("handbrakeInput", &C::handbrakeInput, FieldRange{0, 1})
        .field("boostInput", &C::boostInput, FieldRange{0, 10})
        .field("cutGas", &C::cutGas)
        .field("idleInput", &C::idleInput, FieldRange{0, 1})
        .field("fuelInput", &C::fuelInput, FieldRange{0, 1})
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
        .field("randomizeVertices", &C::randomizeVertices, FieldRange{0, 10})
        .field("damageRadius", &C::damageRadius, FieldRange{0, 100})
        .field("repairNow", &C::repairNow)
        .field("repaired", &C::repaired)
        .field("maximumDamage", &C::maximumDamage, FieldRange{0, 10})
        .field("damageMultiplier", &C::damageMultiplier, FieldRange{0, 100})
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
        .field("ABSThreshold", &C::ABSThreshold, FieldRange{0, 10})
        .field("TCSThreshold", &C::TCSThreshold, FieldRange{0, 10})
        .field("TCSStrength", &C::TCSStrength, FieldRange{0, 10})
        .field("ESPThreshold", &C::ESPThreshold, FieldRange{0, 10})
        .field("ESPStrength", &C::ESPStrength, FieldRange{0, 1})
        .field("steerHelperLinearVelStrength", &C::steerHelperLinearVelStrength, FieldRange{0, 1})
        .field("steerHelperAngularVelStrength", &C::steerHelperAngularVelStrength, FieldRange{0, 1})
        .field("tractionHelperStrength", &C::tractionHelperStrength, FieldRange{0, 1})
        .field("ABSAct", &C::ABSAct)
        .field("TCSAct", &C::TCSAct)
        .field("ESPAct", &C::ESPAct)
        .field("underSteering", &C::underSteering)
        .field("overSteering", &C::overSteering)
        .field("applyCounterSteering", &C::applyCounterSteering)
        .field("counterSteeringFactor", &C::counterSteeringFactor, FieldRange{0, 10})
        .field("frontSlip", &C::frontSlip)
        .field("rearSlip", &C::rearSlip)
        // Boosters.
        .field("turboBoost", &C::turboBoost, FieldRange{0, 30})
        .field("NoS", &C::NoS, FieldRange{0, 100})
        .field("useNOS", &C::useNOS)
        .field("useTurbo", &C::useTurbo)
        // Operations for buttons, dashboards and scripts.
        // Pairs that must keep their order.
        .ordered("minEngineRPM", &C::minEngineRPM, "maxEngineRPM", &C::maxEngineRPM)
        .ordered("minEngineSoundPitch", &C::minEngineSoundPitch, "maxEngineSoundPitch",
                 &C::maxEngineSoundPitch, true)
        .ordered("minEngineSoundVolume", &C::minEngineSoundVolume, "maxEngineSoundVolume",
                 &C::maxEngineSoundVolume, true)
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
