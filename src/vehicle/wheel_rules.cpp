/*
 * Works out one wheel's drive torque, brake torque, stability pulse, torque after traction control
 * and friction preset from the arguments alone. Nothing is kept between calls, so the results
 * depend only on the slips and inputs the caller passes in. An empty result means the rule sets
 * nothing for this wheel, which differs from a torque of 0, a value in its own right.
 */
#include "vehicle/wheel_rules.h"

#include <algorithm>
#include <cmath>

#include "core/math.h"
#include "vehicle/vtx_settings.h"

namespace ts {

namespace wheelrules {

std::optional<float> driveShare(WheelType type, WheelSlot slot, float engineTorque,
                                float biasedWheelTorque) {
    switch (type) {
        case WheelType::FWD:
            if (isFront(slot)) return engineTorque;
            return std::nullopt;
        case WheelType::RWD:
            if (isRear(slot)) return engineTorque;
            return std::nullopt;
        case WheelType::AWD:
            return engineTorque;
        case WheelType::BIASED:
            // The percentage splits torque between the axles, not between the two wheels of an
            // axle: with 400 and a bias of 60, each front wheel gets 160 and each rear wheel 240.
            if (isFront(slot)) return engineTorque * (100.0f - biasedWheelTorque) / 100.0f;
            if (isRear(slot)) return engineTorque * biasedWheelTorque / 100.0f;
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<float> brakeCall(WheelSlot slot, float brakeTorque, float handbrakeInput,
                               float brake) {
    if (handbrakeInput > kHandbrakeTakeover) {
        if (isRear(slot)) return brakeTorque * handbrakeInput;
        return std::nullopt;  // keeps the brake torque it had
    }
    const float service = brakeTorque * clamp(brake, 0.0f, 1.0f);
    return isFront(slot) ? service : service * 0.5f;
}

std::optional<float> stabilityPulse(WheelSlot slot, float brakeTorque, float espStrength,
                                    bool underSteering, bool overSteering, float frontSlip,
                                    float rearSlip) {
    const float full = brakeTorque * espStrength;
    std::optional<float> out;
    // Both front wheels get a value here, the one on the other side 0 rather than nothing. With
    // full at 1000 and rearSlip at -0.2, front left gets 200 and front right 0.
    if (underSteering) {
        if (slot == WheelSlot::FrontLeft) out = full * std::max(-rearSlip, 0.0f);
        if (slot == WheelSlot::FrontRight) out = full * std::max(rearSlip, 0.0f);
    }
    if (overSteering) {
        if (slot == WheelSlot::RearLeft) out = full * std::max(-frontSlip, 0.0f);
        if (slot == WheelSlot::RearRight) out = full * std::max(frontSlip, 0.0f);
    }
    return out;
}

TractionResult tractionControl(float torque, float rpm, float forwardSlip, float startSlipValue,
                               float strength, float engineTorque) {
    if (std::abs(rpm) < kTractionControlMinRpm) return {torque, false};
    // Torque 400 with slip 0.5 and strength 1 loses 200, if engineTorque is at least that. A slip
    // between 0 and the threshold reaches the last return, whose upper bound of 0 leaves the
    // torque unchanged.
    if (forwardSlip > startSlipValue)
        return {torque - clamp(torque * forwardSlip * strength, 0.0f, engineTorque), true};
    // Gripping again: a negative slip hands back part of the torque (never more than the peak).
    return {torque + clamp(torque * forwardSlip * strength, -engineTorque, 0.0f), false};
}

std::optional<FrictionPreset> frictionPreset(BehaviorType type) {
    switch (type) {
        case BehaviorType::Simulator:
            return FrictionPreset{
                {0.2f, 1.0f, 0.8f, 0.75f}, {0.25f, 1.0f, 0.5f, 0.75f}, 0.0f, 1.0f};
        case BehaviorType::Racing:
            return FrictionPreset{
                {0.2f, 1.0f, 0.8f, 0.75f}, {0.3f, 1.0f, 0.25f, 0.75f}, 0.25f, 1.0f};
        case BehaviorType::SemiArcade:
        case BehaviorType::Fun:
            return FrictionPreset{{0.2f, 2.0f, 2.0f, 2.0f}, {0.25f, 2.0f, 2.0f, 2.0f}, 0.35f, 1.0f};
        case BehaviorType::Drift:
            return FrictionPreset{{0.3f, 1.0f, 0.8f, 1.0f}, {0.3f, 1.0f, 0.5f, 1.0f}, 0.1f, 1.0f};
        case BehaviorType::Custom:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace wheelrules

}  // namespace ts
