#include "vehicle/audio_factory.h"

#include "platform/audio/audio_player.h"
#include "platform/engine.h"
#include "platform/scene_object.h"

namespace ts {

AudioPlayer& VTX_CreateAudioSource::NewAudioSource(SceneObject& go, std::string_view audioName,
                                                   float minDistance, float maxDistance,
                                                   float volume, AudioClipPtr audioClip, bool loop,
                                                   bool playNow, bool destroyAfterFinished) {
    EngineContext& engine = go.engine();
    SceneObject* container = go.find(kContainerName);
    if (!container) container = &engine.createObject(std::string(kContainerName), &go);
    SceneObject& audioObject = engine.createObject(std::string(audioName), container);
    audioObject.setPositionAndRotation(go.position(), go.rotation());

    // The player is configured before it first becomes active: adding it to a shown object
    // enables it at once, and with playOnEnable still at its default it would start the clip
    // with the wrong settings. So build it on a hidden object, then show the object.
    audioObject.setShown(false);
    AudioPlayer& player = audioObject.addComponent<AudioPlayer>();
    player.minDistance = minDistance;
    player.maxDistance = maxDistance;
    player.volume = volume;
    player.clip = audioClip;
    player.loop = loop;
    player.dopplerLevel = 0.5f;
    player.spatialBlend = (minDistance == 0.0f && maxDistance == 0.0f) ? 0.0f : 1.0f;
    player.playOnEnable = playNow;
    audioObject.setShown(true);
    if (playNow && !player.isPlaying()) player.play();

    if (destroyAfterFinished) {
        if (audioClip)
            engine.destroyAfter(audioObject, audioClip->length());
        else
            engine.destroy(audioObject);
    }
    return player;
}

void VTX_CreateAudioSource::NewLowPassFilter(AudioPlayer& source, float freq) {
    auto& filter = source.object().addComponent<LowPassFilter>();
    filter.cutoffFrequency = freq;
}

void VTX_CreateAudioSource::NewHighPassFilter(AudioPlayer* source, float freq, int level) {
    if (!source) return;
    auto& filter = source->object().addComponent<HighPassFilter>();
    filter.cutoffFrequency = freq;
    filter.highpassResonanceQ = static_cast<float>(level);
}

}  // namespace ts
