// Boosters and consumables of the controller: turbo pressure with its whine and blow-off, the
// NOS store with its loop and blow-off, fuel burn and engine heat. Each runs once per physics
// step; Δt below is the fixed physics step in seconds.
//
// None of these changes the drive directly: the wheels read the effective boost input (which
// needs NoS above 5) and an empty tank stops the engine through the effective fuel input. The
// turbo pressure (0 … 30) and the engine heat (15 … 120 degrees) only feed sounds and gauges.
#include <cmath>

#include "core/math.h"
#include "platform/audio/audio_player.h"
#include "platform/engine.h"
#include "vehicle/audio_factory.h"
#include "vehicle/car_controller.h"

namespace ts {

namespace {

// Gives the blow-off player a clip picked at random from the list and plays it. With no clip
// authored there is nothing to play, so the blow-off is skipped.
void playBlowOff(EngineContext& engine, AudioPlayer* player, std::span<const AudioClipPtr> clips) {
    if (!player || clips.empty()) return;
    player->clip = clips[static_cast<std::size_t>(
        engine.random().rangeInt(0, static_cast<int>(clips.size())))];
    player->play();
}

}  // namespace

void VehicleController::Turbo() {
    markStep(CarStep::Turbo);
    if (!useTurbo) return;
    if (!turboSound) {
        AudioPlayer& whine = VTX_CreateAudioSource::NewAudioSource(
            object(), "Turbo Sound AudioSource", 0.1f, 0.5f, 0.0f, turboClip(), true, true, false);
        turboSound = whine;
        VTX_CreateAudioSource::NewHighPassFilter(&whine, 10000.0f, 10);
    }
    const float dt = engine().time().fixedDeltaTime;

    // Pressure builds only near full throttle or near the rev limit (the tenth powers).
    const float target = clamp(
        std::pow(_gasInput(), 10.0f) * 30.0f + std::pow(engineRPM / maxEngineRPM, 10.0f) * 30.0f,
        0.0f, 30.0f);
    turboBoost = lerpClamped(turboBoost, target, dt * 10.0f);

    AudioPlayer& whine = *turboSound;
    // The whine's volume lags the pressure, so a pressure below the whine's level means the
    // throttle was just lifted: that is when the valve blows off.
    if (turboBoost >= 25.0f && turboBoost < whine.volume * 30.0f && blowSound &&
        !blowSound->isPlaying())
        playBlowOff(engine(), blowSound.get(), blowClip());

    whine.volume = lerpClamped(whine.volume, turboBoost / 30.0f, dt * 5.0f);
    whine.pitch = lerpClamped(clamp(whine.pitch, 2.0f, 3.0f), turboBoost / 30.0f * 2.0f, dt * 5.0f);
}

void VehicleController::NOS() {
    markStep(CarStep::NOS);
    if (!useNOS) return;
    if (!NOSSound)
        NOSSound = VTX_CreateAudioSource::NewAudioSource(
            object(), "NOS Sound AudioSource", 5.0f, 10.0f, 1.0f, NOSClip(), true, false, false);
    if (!blowSound)
        blowSound = VTX_CreateAudioSource::NewAudioSource(object(), "NOS Blow", 1.0f, 10.0f, 1.0f,
                                                          nullptr, false, false, false);
    const float dt = engine().time().fixedDeltaTime;
    AudioPlayer& loop = *NOSSound;

    if (boostInput > 1.5f && NoS > 5.0f) {
        // Not clamped: the last step of use may take the store a little below 5.
        NoS -= NoSConsumption * dt;
        NoSRegenerateTime = 0.0f;
        if (!loop.isPlaying()) loop.play();
    } else {
        // Refill after 3 s without use, slower than it drains.
        if (NoS < 100.0f && NoSRegenerateTime > 3.0f) NoS += NoSConsumption / 1.5f * dt;
        NoSRegenerateTime += dt;
        if (loop.isPlaying()) {
            loop.stop();
            playBlowOff(engine(), blowSound.get(), blowClip());
        }
    }
}

void VehicleController::Fuel() {
    markStep(CarStep::Fuel);
    if (!useFuelConsumption) return;
    const float dt = engine().time().fixedDeltaTime;
    fuelTank += (engineRPM / -10000.0f) * fuelConsumptionRate * dt;
    fuelTank = clamp(fuelTank, 0.0f, fuelTankCapacity);
}

void VehicleController::EngineHeat() {
    markStep(CarStep::EngineHeat);
    if (!useEngineHeat) return;
    const float dt = engine().time().fixedDeltaTime;
    engineHeat += (engineRPM / 10000.0f) * engineHeatRate * dt;
    // The water cooling works only above its threshold; the slow loss to the air always.
    if (engineHeat > engineCoolingWaterThreshold) engineHeat -= engineCoolRate * dt;
    engineHeat += (engineCoolRate / -10.0f) * dt;
    engineHeat = clamp(engineHeat, 15.0f, 120.0f);
}

}  // namespace ts
