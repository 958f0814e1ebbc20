#pragma once
// The audio system: owns the backend, keeps the registered players, follows the
// listener and pushes every player's mix to the backend once per frame (frameEnd).
//
// Per frame, in order: the master volume (engine settings) becomes the listener
// gain; the backend advances by the frame time (the silent backend moves each
// playing clip on by dt × pitch and stops non-looping clips at their end); then
// each player's clip, gain, pitch, direction, Doppler shift and filters are sent.
// Velocities for the Doppler shift come from the per-frame movement of the player
// and listener objects; a jump faster than kTeleportSpeed counts as a teleport
// (velocity 0).
#include <memory>
#include <optional>
#include <vector>

#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_mix.h"
#include "platform/engine.h"
#include "platform/ref.h"

namespace ts {

class AudioPlayer;

inline constexpr float kTeleportSpeed = 200.0f;  // m/s

// What one player sounds like as of the last frame end.
struct PlayerMix {
    bool playing = false;
    float time = 0.0f;           // seconds into the clip
    float effectiveGain = 0.0f;  // volume × attenuation × master volume
    float pitch = 1.0f;          // pitch × Doppler shift
    VoiceMix mix;                // details (gain without the master volume, filters)
};

class AudioSystem : public EngineSystem {
  public:
    AudioSystem(EngineContext& engine, std::unique_ptr<AudioBackend> backend);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    AudioBackend& backend() { return *backend_; }
    // The silent backend when that is the one in use, else nullptr.
    SilentBackend* silentBackend();

    // The master volume is the engine setting; these read and write it (0 … 1).
    float masterVolume() const;
    void setMasterVolume(float volume);

    // The object whose placement is the listener (the player camera). With none,
    // the listener stands at the world origin looking along +z.
    void setListener(SceneObject* object);
    SceneObject* listener() const { return listener_.get(); }
    // AudioListener components: the one that became active last is the listener; when it
    // stops, the latest of those still active takes over (a level's finish-view camera, made
    // after the player camera and hidden in its first frame, hands the ears back to it instead
    // of leaving them at the world origin for the whole run).
    void listenerStarted(SceneObject& object);
    void listenerStopped(SceneObject& object);
    const ListenerState& listenerState() const { return listenerState_; }

    // While paused (game time stopped: the pause, the quit confirm over a run) nothing is
    // heard: the listener gain is 0 and the voices stay where they are; the master volume
    // setting is kept.
    void setPaused(bool paused) { paused_ = paused; }
    bool paused() const { return paused_; }

    void frameEnd() override;

    // nullopt when the player is not registered (no voice) or the mix is unread (below).
    std::optional<PlayerMix> mixState(const AudioPlayer& player) const;

    // With the silent backend, a run whose mix nobody reads (a headless or soundless game, a
    // tool): each frame the voices get only the rate their clips advance at (the players'
    // pitch, without Doppler), so a sound still ends and is started again as the game expects,
    // and nothing of the mix is worked out. mixState then has no mix to give. No effect on a
    // real backend.
    void setMixUnread(bool unread) { mixUnread_ = unread; }
    bool mixUnread() const { return silent_ && mixUnread_; }
    std::size_t playerCount() const { return players_.size(); }

  private:
    friend class AudioPlayer;
    VoiceId attach(AudioPlayer& player);
    void detach(AudioPlayer& player);
    void syncClip(AudioPlayer& player);
    void push(AudioPlayer& player, float dt);
    void startPlayer(AudioPlayer& player);
    float heardGain() const;                   // the master volume, 0 while paused
    void pushRate(const AudioPlayer& player);  // the unread mix's one setting

    EngineContext& engine_;
    std::unique_ptr<AudioBackend> backend_;
    SilentBackend* silent_ = nullptr;  // backend_ when it is the silent one
    std::vector<AudioPlayer*> players_;
    float lastMaster_ = 1.0f;  // master volume sent at the last frame end
    bool paused_ = false;
    Ref<SceneObject> listener_;
    std::vector<Ref<SceneObject>> activeListeners_;  // AudioListener objects, oldest first
    ListenerState listenerState_;
    bool hasListenerPosition_ = false;
    bool mixUnread_ = false;
    std::int64_t lastFrameEnded_ = 0;  // engine frame whose frameEnd ran last
};

// Installs an AudioSystem on `engine` with createBackend(preferOpenAL), reporting to
// the engine log.
AudioSystem& addAudioSystem(EngineContext& engine, bool preferOpenAL);

}  // namespace ts
