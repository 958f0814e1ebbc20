// Engine speed, clutch, rev limiter and the effective inputs.
//
// The engine is one number, engineRPM (rev/min), chasing a target that mixes the driven wheels'
// speed through the clutch, the throttle and an idle term. clutchInput is 0 engaged … 1 open.
// The effective inputs (_gasInput …) are what the wheels use: with the automatic gearbox the
// pedals swap roles whenever the car is not in a forward gear, and an empty tank stops the engine
// wherever one of them is read.
#include <cmath>

#include "core/math.h"
#include "platform/engine.h"
#include "platform/physics/physics.h"
#include "vehicle/car_controller.h"
#include "vehicle/vtx_settings.h"
#include "vehicle/wheel_collider.h"

namespace ts {

namespace {

// Rolling speed (km/h, positive forward) of a wheel component; a missing one counts as still.
float wheelSpeed(const Ref<VTX_WheelCollider>& wheel) {
    const VTX_WheelCollider* w = wheel.get();
    return w ? w->wheelRPMToSpeed : 0.0f;
}

// a / b that gives 0 rather than NaN for 0 / 0 (a car with zero gear speeds at rest).
float ratio(float a, float b) {
    if (b == 0.0f && a == 0.0f) return 0.0f;
    return a / b;
}

}  // namespace

// ---------------------------------------------------------------- effective inputs

namespace {

void stopIfTankEmpty(VehicleController& car) {
    if (car.fuelTank <= 0.0f && car.engineRunning) {
        car.fuelInput = 0.0f;
        car.engineRunning = false;
    }
}

}  // namespace

float VehicleController::_gasInput() {
    stopIfTankEmpty(*this);
    if (fuelTank <= 0.0f) return 0.0f;
    if (fuelInput <= 0.0f) return 0.0f;
    // A gear change and the rev limiter both hold the throttle shut.
    if (changingGear || cutGas) return 0.0f;
    const bool fullyAutomatic = automaticGear() && !semiAutomaticGear;
    if (fullyAutomatic && direction != 1) return clamp01(brakeInput);  // brake pedal drives
    return clamp01(gasInput);
}

float VehicleController::_brakeInput() {
    stopIfTankEmpty(*this);
    if (automaticGear() && !semiAutomaticGear) {
        if (cutGas) return 0.0f;
        return direction == 1 ? clamp01(brakeInput) : clamp01(gasInput);  // gas pedal brakes
    }
    return clamp01(brakeInput);
}

float VehicleController::_boostInput() {
    stopIfTankEmpty(*this);
    return (useNOS && NoS > 5.0f) ? boostInput : 1.0f;
}

float VehicleController::_fuelInput() {
    stopIfTankEmpty(*this);
    return fuelTank > 0.0f ? fuelInput : 0.0f;
}

// ---------------------------------------------------------------- engine

void VehicleController::Engine() {
    markStep(CarStep::Engine);
    glm::vec3 velocity{0.0f};
    if (RigidBody* body = rigid.get()) velocity = body->velocity();
    const float forwardVelocity = object().inverseTransformDirection(velocity).z;
    Engine(std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z),
           forwardVelocity, engine().time().deltaTime());
}

void VehicleController::Engine(float velocityMagnitude, float forwardVelocity, float dt) {
    speed = velocityMagnitude * 3.6f;

    // The steering lock narrows with speed.
    steerAngle =
        lerpClamped(orgSteerAngle, highspeedsteerAngle, speed / highspeedsteerAngleAtspeed);

    // Driven-wheel share: how far the driven wheels are through the current gear's range, as
    // much of it as the clutch passes on.
    const bool frontDriven = _wheelTypeChoise == WheelType::FWD;
    const float left = wheelSpeed(frontDriven ? FrontLeftWheelCollider : RearLeftWheelCollider);
    const float right = wheelSpeed(frontDriven ? FrontRightWheelCollider : RearRightWheelCollider);
    float share = 0.0f;
    if (currentGear >= 0 && static_cast<std::size_t>(currentGear) < maxSpeedForGear.size()) {
        const float w = ratio((left + right) * static_cast<float>(direction) * 0.5f,
                              maxSpeedForGear[currentGear]);
        share = clamp01((1.0f - clutchInput) * w);
        if (std::isnan(share)) share = 0.0f;  // a gear without range and a fully open clutch
    }

    // With the clutch open the throttle revs the engine freely; the idle term holds idle speed.
    const float target = clamp01(share + _gasInput() * clutchInput + idleInput);

    const float rpmCeiling = maxEngineRPM * 1.1f;
    rawEngineRPM = approach(rawEngineRPM, rpmCeiling * target, engineInertia * 100.0f);
    rawEngineRPM = clamp(rawEngineRPM, 0.0f, rpmCeiling);

    float fuelFactor = 0.0f;
    if (fuelTank > 0.0f) {
        fuelFactor = fuelInput;
    } else {
        stopIfTankEmpty(*this);
    }
    rawEngineRPM *= fuelFactor;

    // The engine follows its target faster the higher the target.
    engineRPM = lerpClamped(engineRPM, rawEngineRPM,
                            lerpClamped(dt * 5.0f, dt * 50.0f, rawEngineRPM / maxEngineRPM));

    // Whether the automatic gearbox may engage reverse from the brake pedal.
    if (autoReverse()) {
        canGoReverseNow = true;
    } else {
        const float brake = _brakeInput();
        if (brake < 0.5f && speed < 5.0f)
            canGoReverseNow = false;
        else if (brake > 0.0f && forwardVelocity > 1.0f)
            canGoReverseNow = false;
    }
}

// ---------------------------------------------------------------- clutch

void VehicleController::Clutch() {
    markStep(CarStep::Clutch);
    Clutch(engine().time().deltaTime());
}

void VehicleController::Clutch(float dt) {
    // Full idle throttle with a stalled engine, none from idle speed upwards.
    idleInput = engineRunning ? lerpClamped(1.0f, 0.0f, engineRPM / minEngineRPM) : 0.0f;

    if (currentGear != 0) {
        clutchInput = lerpClamped(clutchInput, changingGear ? 1.0f : 0.0f, dt * 5.0f);
    } else if (useClutchMarginAtFirstGear && launched < 0.25f) {
        // Launch margin: the clutch slips more the slower the car (1 / speed is infinite at
        // rest, and the final clamp makes that a fully open clutch).
        clutchInput = lerpClamped(clutchInput, 1.0f / speed, dt * 5.0f);
    } else {
        // Pulling away in first gear: with gas the clutch closes to clutchInertia at rest and
        // fully as the rear wheels reach the first up-shift speed; without gas it opens. The
        // rear wheels are used whatever the drive type.
        const float r =
            ratio((wheelSpeed(RearLeftWheelCollider) + wheelSpeed(RearRightWheelCollider)) * 0.5f,
                  firstGearShiftSpeed());
        const float engaged = lerpClamped(clutchInertia, 0.0f, r);
        clutchInput =
            lerpClamped(clutchInput, lerpClamped(1.0f, engaged, std::fabs(_gasInput())), dt * 5.0f);
    }

    if (cutGas || handbrakeInput >= 0.1f) clutchInput = 1.0f;
    if (NGear) clutchInput = 1.0f;
    clutchInput = clamp01(clutchInput);
}

// ---------------------------------------------------------------- rev limiter

void VehicleController::RevLimiter() {
    markStep(CarStep::RevLimiter);
    // Cut at the limit, release below 95 % of it; in between the cut keeps its state.
    if (useRevLimiter && engineRPM >= maxEngineRPM)
        cutGas = true;
    else if (engineRPM < 0.95f * maxEngineRPM)
        cutGas = false;
}

}  // namespace ts
