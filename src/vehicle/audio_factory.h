#pragma once
// VTX_CreateAudioSource: every sound of a car is made here. A player goes on a named child of
// the owner's "All Audio Sources" container (created on first use), so all players of a car
// share one container and go with the car.
#include <string_view>

#include "platform/audio/audio_clip.h"

namespace ts {

class AudioPlayer;
class SceneObject;

struct VTX_CreateAudioSource {
    // A new object `audioName` under the owner's container, placed at the owner, with an audio
    // player set up as given: distances in metres (both 0: plain stereo, otherwise fully
    // positional), Doppler level 0.5. With destroyAfterFinished the object is removed after the
    // clip's length in seconds, at once when there is no clip.
    static AudioPlayer& NewAudioSource(SceneObject& go, std::string_view audioName,
                                       float minDistance, float maxDistance, float volume,
                                       AudioClipPtr audioClip, bool loop, bool playNow,
                                       bool destroyAfterFinished);
    // Adds a low-pass filter with cutoff `freq` (Hz) to the player's object.
    static void NewLowPassFilter(AudioPlayer& source, float freq);
    // Adds a high-pass filter with cutoff `freq` (Hz) and resonance Q = `level`; nothing for an
    // absent player.
    static void NewHighPassFilter(AudioPlayer* source, float freq, int level);

    static constexpr std::string_view kContainerName = "All Audio Sources";
};

}  // namespace ts
