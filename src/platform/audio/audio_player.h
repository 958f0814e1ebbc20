#pragma once
// Audio components on scene objects.
//
//   AudioPlayer     plays one clip at the object's position (2D or 3D);
//   LowPassFilter   on the same object: cuts that player's highs;
//   HighPassFilter  on the same object: cuts that player's lows;
//   AudioListener   on the player camera: the ears (the audio system's listener).
//
// Players hand their voice to the engine's AudioSystem; without one installed they
// never play (isPlaying stays false) but keep their settings.
#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_clip.h"
#include "platform/component.h"
#include "platform/fields.h"

namespace ts {

class AudioSystem;
class TypeRegistry;
struct LowPassFilter;
struct HighPassFilter;

class AudioPlayer : public Component {
  public:
    // Settings, read by the audio system at the end of every frame.
    AudioClipPtr clip;
    float volume = 1.0f;  // 0 … 1
    float pitch = 1.0f;   // playback-rate factor (2: an octave up, twice as fast)
    bool loop = false;
    float minDistance = 1.0f;    // metres: full level up to here
    float maxDistance = 500.0f;  // metres: no further attenuation beyond
    float dopplerLevel = 1.0f;   // 0: no Doppler shift
    float spatialBlend = 0.0f;   // 0: 2D (not positional) … 1: fully 3D
    bool playOnEnable = true;    // start whenever the component becomes active

    AudioPlayer() = default;
    ~AudioPlayer() override;

    // Starts the clip from its beginning (restarts when playing). Does nothing while
    // the component is inactive or has no clip.
    void play();
    void stop();
    bool isPlaying() const;
    // Position in the clip, seconds.
    float time() const;
    float clipLength() const { return clip ? clip->length() : 0.0f; }

    VoiceId voice() const { return voice_; }

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    // Named "Play" and "Stop" for buttons and animation events.
    void Play() { play(); }
    void Stop() { stop(); }
    static void describe(TypeBuilder<AudioPlayer>& t);

  private:
    friend class AudioSystem;
    bool attach();  // registers with the audio system; false when there is none
    void detach();

    AudioSystem* system_ = nullptr;
    VoiceId voice_ = 0;
    AudioClipPtr pushedClip_;  // the clip the backend holds
    VoiceParams lastParams_;   // sent at the last frame end (or start)
    bool hasParams_ = false;
    glm::vec3 lastPosition_{0.0f};  // world, at the last frame end
    bool hasLastPosition_ = false;
    // The filters on this player's object, looked up again only when its components change.
    const LowPassFilter* lowPass_ = nullptr;
    const HighPassFilter* highPass_ = nullptr;
    std::uint32_t filtersVersion_ = 0;
    bool filtersFound_ = false;
};

struct LowPassFilter : Component {
    float cutoffFrequency = 5000.0f;  // Hz
    float lowpassResonanceQ = 1.0f;
    static void describe(TypeBuilder<LowPassFilter>& t);
};

struct HighPassFilter : Component {
    float cutoffFrequency = 5000.0f;  // Hz
    float highpassResonanceQ = 1.0f;
    static void describe(TypeBuilder<HighPassFilter>& t);
};

// Marks its object as the listener while active; of several, the one that became active last
// (when it stops, the latest of the others still active takes over).
class AudioListener : public Component {
  public:
    void onEnable() override;
    void onDisable() override;
};

// "AudioPlayer", "LowPassFilter", "HighPassFilter", "AudioListener".
void registerAudioTypes(TypeRegistry& registry);

}  // namespace ts
