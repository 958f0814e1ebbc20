#pragma once
// The wheel component's rules as pure functions: which wheels are driven and by how much, who
// brakes and how hard, the stability pulses, traction control and the friction presets. They
// need no scene, so tests check them directly.
//
// Units: torques N·m, engine and wheel speeds rpm, slips as the physics wheel measures them.
#include <cstdint>
#include <optional>

#include "platform/physics/physics.h"
#include "vehicle/parts/wheels.h"

namespace ts {

enum class BehaviorType : std::int32_t;

namespace wheelrules {

// Rule thresholds, shared by the rules below and the wheel component's step.
// Above this handbrake the rear wheels take the handbrake and the front ones keep their brake;
// below it the stability pulses may brake.
inline constexpr float kHandbrakeTakeover = 0.5f;
// Above this handbrake the rear wheels lose a share of their sideways grip (handbrake turns).
inline constexpr float kHandbrakeGripCutFrom = 0.75f;
inline constexpr float kHandbrakeRearSidewaysGrip = 0.75f;
// Anti-lock stays out of the way of any handbrake above this.
inline constexpr float kAbsHandbrakeLimit = 0.1f;
// Traction control leaves a wheel turning slower than this (rpm) alone.
inline constexpr float kTractionControlMinRpm = 100.0f;

// Which of the controller's wheel members a wheel component is; Other for any further wheel
// (extra rear wheels, or a wheel the controller does not name).
enum class WheelSlot { FrontLeft, FrontRight, RearLeft, RearRight, Other };

constexpr bool isFront(WheelSlot s) {
    return s == WheelSlot::FrontLeft || s == WheelSlot::FrontRight;
}
constexpr bool isRear(WheelSlot s) {
    return s == WheelSlot::RearLeft || s == WheelSlot::RearRight;
}

// The torque a wheel hands to its motor-torque call by the drive layout, or nothing when the
// layout does not drive it. biasedWheelTorque is the rear share in percent.
std::optional<float> driveShare(WheelType type, WheelSlot slot, float engineTorque,
                                float biasedWheelTorque);

// The ordinary brake call of a wheel: with the handbrake above 0.5 only the rear pair brakes
// (brakeTorque × handbrake) and every other wheel makes no call; otherwise the front pair gets
// brakeTorque × brake and every other wheel half of that. `brake` is the effective service brake.
std::optional<float> brakeCall(WheelSlot slot, float brakeTorque, float handbrakeInput,
                               float brake);

// Stability-control pulse for a wheel, replacing its ordinary brake call: understeer brakes the
// front wheel on the side rearSlip points away from, oversteer the rear wheel on the side
// frontSlip points away from. Nothing when the wheel gets no pulse.
std::optional<float> stabilityPulse(WheelSlot slot, float brakeTorque, float espStrength,
                                    bool underSteering, bool overSteering, float frontSlip,
                                    float rearSlip);

// Traction control: the torque after the release (or the give-back while the wheel grips), and
// whether it acted. Below 100 rpm the torque is left alone.
struct TractionResult {
    float torque = 0.0f;
    bool active = false;
};
TractionResult tractionControl(float torque, float rpm, float forwardSlip, float startSlipValue,
                               float strength, float engineTorque);

// Anti-lock: true when the wheel is released (brake 0) for this step.
constexpr bool absReleases(float forwardSlip, float brake01, float threshold) {
    return (forwardSlip < 0.0f ? -forwardSlip : forwardSlip) * brake01 >= threshold;
}

// Friction preset of a handling type: the four shape values of both curves (stiffness is kept)
// and the clamp range of the force application point. Nothing for Custom.
struct CurveShape {
    float extremumSlip, extremumValue, asymptoteSlip, asymptoteValue;
};
struct FrictionPreset {
    CurveShape forward;
    CurveShape sideways;
    float forceAppPointMin;
    float forceAppPointMax;
};
std::optional<FrictionPreset> frictionPreset(BehaviorType type);

}  // namespace wheelrules

}  // namespace ts
