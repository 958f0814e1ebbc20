// Gearbox: gear-change sequences, manual shifts, automatic shifting and pedal-driven reverse.
//
// The gear state is (currentGear, direction): forward gear k is (k, 1), reverse (0, -1) and
// neutral (k, 0). Every change is a timed sequence that keeps the throttle shut (through
// _gasInput) and the clutch opening for gearShiftingDelay seconds, then lands its gear. Nothing
// cancels a running change; two may overlap and each lands its own gear.
#include <string>

#include "core/math.h"
#include "platform/audio/audio_player.h"
#include "platform/engine.h"
#include "platform/physics/physics.h"
#include "vehicle/audio_factory.h"
#include "vehicle/car_controller.h"
#include "vehicle/vtx_settings.h"
#include "vehicle/wheel_collider.h"

namespace ts {

namespace {

// Rotation (rpm, positive forward) of a wheel component's physics wheel.
float physicsWheelRPM(const VTX_WheelCollider& wheel) {
    const PhysicsWheel* physicsWheel = wheel.wheelCollider.get();
    return physicsWheel ? physicsWheel->rpm() : 0.0f;
}

}  // namespace

Sequence VehicleController::ChangeGear(int gear) {
    changingGear = true;

    const VTX_Settings& settings = VTXSettings();
    if (settings.useTelemetry) engine().log().info("Shifted to: " + std::to_string(gear));

    const std::span<const AudioClipPtr> clips = gearShiftingClips();
    if (!clips.empty()) {
        const int pick = engine().random().rangeInt(0, static_cast<int>(clips.size()));
        AudioPlayer& sound = VTX_CreateAudioSource::NewAudioSource(
            object(), "Gear Shifting AudioSource", 0.0f, 0.5f, settings.maxGearShiftingSoundVolume,
            clips[pick], false, true, true);
        gearShiftingSound = sound;
        if (!sound.isPlaying()) sound.play();
    }

    co_await wait(gearShiftingDelay);

    // Neutral held while the change lands leaves the car out of gear, the index still set.
    if (gear == -1) {
        currentGear = 0;
        direction = NGear ? 0 : -1;
    } else {
        currentGear = gear;
        direction = NGear ? 0 : 1;
    }
    changingGear = false;
}

void VehicleController::GearShiftUp() {
    if (currentGear < totalGears - 1 && !changingGear)
        start(ChangeGear(direction == -1 ? 0 : currentGear + 1));  // out of reverse into first
}

void VehicleController::GearShiftDown() {
    // From gear 0 this asks for reverse. It does not wait for a running change.
    start(ChangeGear(currentGear - 1));
}

void VehicleController::GearBox() {
    markStep(CarStep::GearBox);
    glm::vec3 velocity{0.0f};
    if (RigidBody* body = rigid.get()) velocity = body->velocity();
    const float forwardVelocity = object().inverseTransformDirection(velocity).z;
    float frontLeftRPM = 0.0f;
    if (VTX_WheelCollider* wheel = FrontLeftWheelCollider.get())
        frontLeftRPM = physicsWheelRPM(*wheel);
    GearBox(forwardVelocity, frontLeftRPM);
}

void VehicleController::GearBox(float forwardVelocity, float frontLeftWheelRPM) {
    const bool fullyAutomatic = automaticGear() && !semiAutomaticGear;

    // Reverse from the pedals: hold the brake at (nearly) rest to back up, let go of it to
    // drive forward again. An external controller (the AI driver) never does this.
    if (!externalController) {
        if (brakeInput > 0.9f && forwardVelocity < 1.0f && canGoReverseNow && fullyAutomatic &&
            !changingGear && direction != -1) {
            start(ChangeGear(-1));
        } else if (brakeInput < 0.1f && forwardVelocity > -1.0f && direction == -1 &&
                   !changingGear && fullyAutomatic) {
            start(ChangeGear(0));
        }
    }

    if (automaticGear()) {
        // Up-shifts need the front-left wheel turning forward, whatever wheels are driven.
        if (currentGear < totalGears - 1 && !changingGear &&
            static_cast<std::size_t>(currentGear) < targetSpeedForGear.size() &&
            speed >= 0.9f * targetSpeedForGear[currentGear] && frontLeftWheelRPM > 0.0f &&
            (!semiAutomaticGear || direction != -1)) {
            start(ChangeGear(currentGear + 1));
        }
        // An up-shift started just above has already set changingGear.
        if (currentGear > 0 && !changingGear &&
            static_cast<std::size_t>(currentGear - 1) < targetSpeedForGear.size() &&
            speed < 0.7f * targetSpeedForGear[currentGear - 1] && direction != -1) {
            start(ChangeGear(currentGear - 1));
        }
    }

    ReversingSound();
}

void VehicleController::ReversingSound() {
    AudioPlayer* sound = reversingSound.get();
    if (!sound) return;
    if (direction == -1) {
        if (!sound->isPlaying()) sound->play();
        // Louder and higher the faster the car backs up, full at the first up-shift speed.
        const float level = lerpClamped(0.0f, 1.0f, speed / firstGearShiftSpeed());
        sound->volume = level;
        sound->pitch = level;
    } else {
        if (sound->isPlaying()) sound->stop();
        sound->volume = 0.0f;
        sound->pitch = 0.0f;
    }
}

}  // namespace ts
