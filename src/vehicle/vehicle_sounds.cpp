// The car's sounds: the layered engine loop, idle, wind and brake loops, and the players the
// boosters drive. Every player is made once at creation through VTX_CreateAudioSource and lives
// under the car's "All Audio Sources" object; the loops play from the start at volume 0 and are
// only faded, so a layer never clicks in or out.
//
// Units: engine speeds rpm, speeds km/h, volumes 0 … 1, pitch as a playback-rate factor,
// distances metres, filter cutoffs Hz.
#include <string_view>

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

// Off-throttle layers derived from the on-throttle clips are muffled at this cutoff, which is
// what makes a lifted throttle sound like engine braking rather than a quieter engine.
constexpr float kEngineOffLowPassHz = 3000.0f;
// The turbo whine is a thin high hiss: cut its body away.
constexpr float kTurboHighPassHz = 10000.0f;
constexpr int kTurboHighPassResonance = 10;
// The pitch target is spread over this rpm whatever the car's limit, so a low-revving engine
// also sounds lower.
constexpr float kPitchReferenceRPM = 7000.0f;
// Speed (km/h) at which the wind reaches its loudness cap.
constexpr float kWindFullSpeed = 300.0f;
// Front-left wheel speed (rpm) at which the brake squeal reaches full level; a stopped wheel
// under the brake is silent.
constexpr float kBrakeFullWheelRPM = 50.0f;

Ref<AudioPlayer> newLoop(SceneObject& car, std::string_view name, float minDistance,
                         float maxDistance, float volume, AudioClipPtr clip, bool playNow) {
    return VTX_CreateAudioSource::NewAudioSource(car, name, minDistance, maxDistance, volume,
                                                 std::move(clip), true, playNow, false);
}

void setLayer(const Ref<AudioPlayer>& layer, float volume, float pitch) {
    if (AudioPlayer* p = layer.get()) {
        p->volume = volume;
        p->pitch = pitch;
    }
}

// The physics wheel next to a wheel component (on the same object), if any.
const PhysicsWheel* physicsWheelOf(const Ref<VTX_WheelCollider>& wheel) {
    const VTX_WheelCollider* w = wheel.get();
    return w ? w->object().getComponent<PhysicsWheel>() : nullptr;
}

void startIfSilent(const Ref<AudioPlayer>& layer) {
    if (AudioPlayer* p = layer.get(); p && !p->isPlaying()) p->play();
}

}  // namespace

void VehicleController::SoundsInitialize() {
    SceneObject& car = object();

    // An off layer plays the band's own off-throttle clip, or the on-throttle clip muffled.
    auto offLayer = [&](std::string_view name, float maxDistance, const AudioClipPtr& onClip,
                        const AudioClipPtr& offClip) {
        Ref<AudioPlayer> layer = newLoop(car, name, 5.0f, maxDistance, 0.0f,
                                         autoCreateEngineOffSounds ? onClip : offClip, true);
        if (autoCreateEngineOffSounds)
            VTX_CreateAudioSource::NewLowPassFilter(*layer, kEngineOffLowPassHz);
        return layer;
    };

    switch (audioType) {
        case AudioType::OneSource:
            engineSoundHigh =
                newLoop(car, "Engine Sound High AudioSource", 5, 50, 0, engineClipHigh, true);
            engineSoundHighOff = offLayer("Engine Sound High Off AudioSource", 50, engineClipHigh,
                                          engineClipHighOff);
            break;
        case AudioType::TwoSource:
            engineSoundHigh =
                newLoop(car, "Engine Sound High AudioSource", 5, 50, 0, engineClipHigh, true);
            engineSoundLow =
                newLoop(car, "Engine Sound Low AudioSource", 5, 25, 0, engineClipLow, true);
            engineSoundHighOff = offLayer("Engine Sound High Off AudioSource", 50, engineClipHigh,
                                          engineClipHighOff);
            engineSoundLowOff =
                offLayer("Engine Sound Low Off AudioSource", 25, engineClipLow, engineClipLowOff);
            break;
        case AudioType::ThreeSource:
            engineSoundHigh =
                newLoop(car, "Engine Sound High AudioSource", 5, 50, 0, engineClipHigh, true);
            engineSoundMed =
                newLoop(car, "Engine Sound Medium AudioSource", 5, 50, 0, engineClipMed, true);
            engineSoundLow =
                newLoop(car, "Engine Sound Low AudioSource", 5, 25, 0, engineClipLow, true);
            engineSoundHighOff = offLayer("Engine Sound High Off AudioSource", 50, engineClipHigh,
                                          engineClipHighOff);
            engineSoundMedOff = offLayer("Engine Sound Medium Off AudioSource", 50, engineClipMed,
                                         engineClipMedOff);
            engineSoundLowOff =
                offLayer("Engine Sound Low Off AudioSource", 25, engineClipLow, engineClipLowOff);
            break;
        case AudioType::Off:
            break;
    }

    engineSoundIdle = newLoop(car, "Engine Sound Idle AudioSource", 5, 25, 0, engineClipIdle, true);
    // The reversing loop starts with reverse gear (the gearbox step), not at creation.
    reversingSound = newLoop(car, "Reverse Sound AudioSource", 1, 10, 0, reversingClip(), false);
    windSound = newLoop(car, "Wind Sound AudioSource", 1, 10, 0, windClip(), true);
    brakeSound = newLoop(car, "Brake Sound AudioSource", 1, 10, 0, brakeClip(), true);

    if (useNOS) NOSSound = newLoop(car, "NOS Sound AudioSource", 5, 10, 1, NOSClip(), false);
    if (useNOS || useTurbo) {
        // The blow-off clip is picked from the settings' list each time it fires.
        blowSound = &VTX_CreateAudioSource::NewAudioSource(car, "NOS Blow", 1, 10, 1, nullptr,
                                                           false, false, false);
    }
    if (useTurbo) {
        turboSound = newLoop(car, "Turbo Sound AudioSource", 0.1f, 0.5f, 0, turboClip(), true);
        VTX_CreateAudioSource::NewHighPassFilter(turboSound.get(), kTurboHighPassHz,
                                                 kTurboHighPassResonance);
    }
}

void VehicleController::EngineSounds() {
    markStep(CarStep::EngineSounds);
    const float r = engineRPM;
    const float m = maxEngineRPM;
    const float g = clamp01(_gasInput());
    const float V = maxEngineSoundVolume;
    const float half = m * 0.5f;

    // Cross-fade of the bands: low peaks at half the limit, medium holds above it, high comes in
    // only in the upper half.
    const float lowWeight =
        clamp01(r < half ? lerpClamped(0.0f, 1.0f, r / half) : lerpClamped(1.0f, 0.25f, r / m));
    const float medWeight =
        clamp01(r < half ? lerpClamped(-0.5f, 1.0f, r / half) : lerpClamped(1.0f, 0.5f, r / m));
    const float highWeight = clamp01(lerpClamped(-1.0f, 1.0f, r / m));

    // The pitch eases towards its target at a rate tied to the physics step (at 0.02 s it
    // follows at once). Without a high layer there is nothing to ease from: use the target.
    const float targetPitch =
        lerpClamped(minEngineSoundPitch, maxEngineSoundPitch, r / kPitchReferenceRPM);
    float pitch = targetPitch;
    if (AudioPlayer* high = engineSoundHigh.get())
        pitch = lerpClamped(high->pitch, targetPitch, engine().time().fixedDeltaTime * 50.0f);

    switch (audioType) {
        case AudioType::ThreeSource:
            setLayer(engineSoundHigh, highWeight * V * g, pitch);
            setLayer(engineSoundMed, medWeight * V * g, pitch);
            setLayer(engineSoundLow, lowWeight * V * g, pitch);
            setLayer(engineSoundHighOff, highWeight * V * (1.0f - g), pitch);
            setLayer(engineSoundMedOff, medWeight * V * (1.0f - g), pitch);
            setLayer(engineSoundLowOff, lowWeight * V * (1.0f - g), pitch);
            startIfSilent(engineSoundLow);
            startIfSilent(engineSoundMed);
            startIfSilent(engineSoundHigh);
            break;
        case AudioType::TwoSource:
            setLayer(engineSoundHigh, highWeight * V * g, pitch);
            setLayer(engineSoundLow, lowWeight * V * g, pitch);
            setLayer(engineSoundHighOff, highWeight * V * (1.0f - g), pitch);
            setLayer(engineSoundLowOff, lowWeight * V * (1.0f - g), pitch);
            startIfSilent(engineSoundLow);
            startIfSilent(engineSoundHigh);
            break;
        case AudioType::OneSource:
            // One band covers the whole range: only the throttle moves its level.
            setLayer(engineSoundHigh, g * V, pitch);
            setLayer(engineSoundHighOff, (1.0f - g) * V, pitch);
            startIfSilent(engineSoundHigh);
            break;
        case AudioType::Off:
            break;
    }

    // The idle loop fades out as the revs rise and is silent with the engine off.
    setLayer(engineSoundIdle, lerpClamped(engineRunning ? 1.0f : 0.0f, 0.0f, r / m), pitch);
}

void VehicleController::Sounds() {
    markStep(CarStep::Sounds);
    const VTX_Settings& settings = VTXSettings();

    if (AudioPlayer* wind = windSound.get()) {
        wind->volume = lerpClamped(0.0f, settings.maxWindSoundVolume, speed / kWindFullSpeed);
        // A fresh small wobble every frame keeps the loop from sounding like a loop.
        wind->pitch = engine().random().rangeFloat(0.9f, 1.0f);
    }

    if (AudioPlayer* brake = brakeSound.get()) {
        float volume = 0.0f;
        if (direction == 1) {
            const PhysicsWheel* fl = physicsWheelOf(FrontLeftWheelCollider);
            const PhysicsWheel* fr = physicsWheelOf(FrontRightWheelCollider);
            const float braking = (fl ? fl->brakeTorque() : 0.0f) + (fr ? fr->brakeTorque() : 0.0f);
            const float wheelRPM = fl ? fl->rpm() : 0.0f;
            volume = lerpClamped(0.0f, settings.maxBrakeSoundVolume,
                                 clamp01(braking / (brakeTorque * 2.0f)) *
                                     lerpClamped(0.0f, 1.0f, wheelRPM / kBrakeFullWheelRPM));
        }
        brake->volume = volume;
    }
}

}  // namespace ts
