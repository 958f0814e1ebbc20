#pragma once
// The car's sounds: the engine layers (on and off throttle), start, gear change, crash,
// reversing, wind, brake, NOS, turbo and blow-off. The players are made at creation as children
// of the car and live as long as it; the clips are authored.
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/audio/audio_clip.h"
#include "platform/ref.h"

namespace ts {

class AudioPlayer;

// How many engine sound layers the car uses.
enum class AudioType : std::int32_t { OneSource = 0, TwoSource = 1, ThreeSource = 2, Off = 3 };
std::span<const std::string_view> enumNames(AudioType);

struct EngineSoundSettings {
    AudioType audioType = AudioType::OneSource;  // how many engine layers play
    bool autoCreateEngineOffSounds = true;       // derive the off-throttle layers from the on ones
    AudioClipPtr engineStartClip;                // played by the delayed engine start
    AudioClipPtr engineClipHigh;                 // engine layers, highest to idle
    AudioClipPtr engineClipMed;
    AudioClipPtr engineClipLow;
    AudioClipPtr engineClipIdle;
    AudioClipPtr engineClipHighOff;  // off-throttle layers
    AudioClipPtr engineClipMedOff;
    AudioClipPtr engineClipLowOff;
    float minEngineSoundPitch = 0.75f;  // pitch at idle … at the rev limit
    float maxEngineSoundPitch = 1.75f;
    float minEngineSoundVolume = 0.05f;  // 0 … 1
    float maxEngineSoundVolume = 0.85f;
};

struct EngineSoundState {
    Ref<AudioPlayer> engineStartSound;  // one player per clip above, made at creation
    Ref<AudioPlayer> engineSoundHigh;
    Ref<AudioPlayer> engineSoundMed;
    Ref<AudioPlayer> engineSoundLow;
    Ref<AudioPlayer> engineSoundIdle;
    Ref<AudioPlayer> gearShiftingSound;  // the latest gear-change sound
    Ref<AudioPlayer> engineSoundHighOff;
    Ref<AudioPlayer> engineSoundMedOff;
    Ref<AudioPlayer> engineSoundLowOff;
    Ref<AudioPlayer> crashSound;
    Ref<AudioPlayer> reversingSound;
    Ref<AudioPlayer> windSound;
    Ref<AudioPlayer> brakeSound;
    Ref<AudioPlayer> NOSSound;
    Ref<AudioPlayer> turboSound;
    Ref<AudioPlayer> blowSound;
};

}  // namespace ts
