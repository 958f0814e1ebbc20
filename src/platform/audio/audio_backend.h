#pragma once
// Audio backends: where voices actually play. The audio system drives one backend
// through this interface; no OpenAL type appears here.
//
// - SilentBackend plays nothing but keeps every voice's playing state and clip
//   position exactly (advanced by the frame time × pitch), so one-shots end on time
//   and headless runs and tests can read the mix. It mixes nothing it is not asked
//   for: each frame it works out only a playing voice's pitch (Doppler included),
//   and the rest of a voice's mix when state() reads it.
// - The OpenAL Soft backend (openOpenALBackend) plays through the default device.
//   OpenAL mixes on its own thread; the clip position is read back from it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_mix.h"
#include "platform/log.h"

namespace ts {

using VoiceId = std::uint32_t;  // 0: none
using AudioLogSink = std::function<void(LogLevel, std::string_view)>;

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    virtual std::string_view name() const = 0;

    virtual VoiceId createVoice() = 0;
    virtual void destroyVoice(VoiceId voice) = 0;
    // Changing the clip stops the voice.
    virtual void setClip(VoiceId voice, AudioClipPtr clip) = 0;
    // Starts from the beginning (restarts a playing voice). A voice without a clip
    // does not play. `startsThisFrame`: the voice starts at the current frame's time,
    // so the advance that ends this frame must not move it (a voice started between
    // frames counts the whole next frame).
    virtual void play(VoiceId voice, bool startsThisFrame) = 0;
    virtual void stop(VoiceId voice) = 0;
    virtual void update(VoiceId voice, const VoiceMix& mix) = 0;
    // A voice's player settings and placement for this frame, heard by `listener`. The
    // default works the mix out (computeMix) and passes it to update().
    virtual void set(VoiceId voice, const VoiceParams& params, const ListenerState& listener) {
        update(voice, computeMix(params, listener));
    }
    // The listener gain: the game's master volume, 0 … 1.
    virtual void setMasterGain(float gain) = 0;
    // Once per frame with the frame's seconds, before the voices are updated.
    virtual void advance(float dt) = 0;

    virtual bool playing(VoiceId voice) const = 0;
    // Position in the clip, seconds.
    virtual float time(VoiceId voice) const = 0;
};

// One voice as the silent backend holds it: what the player would hear.
struct VoiceState {
    bool playing = false;
    float time = 0.0f;           // seconds into the clip
    float effectiveGain = 0.0f;  // mix gain × master volume
    VoiceMix mix;
    AudioClipPtr clip;
};

class SilentBackend final : public AudioBackend {
  public:
    std::string_view name() const override { return "silent"; }
    VoiceId createVoice() override;
    void destroyVoice(VoiceId voice) override;
    void setClip(VoiceId voice, AudioClipPtr clip) override;
    void play(VoiceId voice, bool startsThisFrame) override;
    void stop(VoiceId voice) override;
    void update(VoiceId voice, const VoiceMix& mix) override;
    // Keeps the settings; the mix is worked out when state() reads it.
    void set(VoiceId voice, const VoiceParams& params, const ListenerState& listener) override;
    // As set(), but keeps only references: the owner (the audio system) keeps `params` and
    // `listener` as sent until its next follow() or set() for the voice or the voice's end, so
    // a frame copies nothing per voice.
    void follow(VoiceId voice, const VoiceParams& params, const ListenerState& listener);
    // Only the rate a clip advances at and whether it loops: for a mix nobody reads.
    void setRate(VoiceId voice, float rate, bool loop);
    void setMasterGain(float gain) override { master_ = gain; }
    void advance(float dt) override;
    bool playing(VoiceId voice) const override;
    float time(VoiceId voice) const override;

    float masterGain() const { return master_; }
    // nullptr for an unknown voice. The mix is the one of the voice's latest update() or
    // set(); the effective gain uses the current master gain.
    const VoiceState* state(VoiceId voice) const;
    std::size_t liveVoices() const;

  private:
    struct Voice {
        bool alive = false;
        bool fresh = false;  // started this frame: the coming advance does not move it
        double time = 0.0;   // seconds into the clip
        float pitch = 1.0f;  // playback rate the clip position advances by (Doppler included)
        bool loop = false;
        // set() keeps the settings and listener (follow() points at the sender's); state()
        // works the mix out from them.
        bool mixPending = false;
        VoiceParams params;
        ListenerState listener;
        const VoiceParams* followedParams = nullptr;
        const ListenerState* followedListener = nullptr;
        const VoiceParams& sentParams() const { return followedParams ? *followedParams : params; }
        const ListenerState& sentListener() const {
            return followedListener ? *followedListener : listener;
        }
        VoiceState state;  // playing, time and clip always current; the mix as said above
    };
    Voice* find(VoiceId voice);
    const Voice* find(VoiceId voice) const;

    // state() is const but fills a voice's mix in when it was left for later.
    mutable std::vector<Voice> voices_;  // voice id - 1
    std::vector<VoiceId> free_;
    float master_ = 1.0f;
};

// The OpenAL Soft backend on `device` (empty: the default device), or nullptr with
// the reason passed to `sink` as an error when the device cannot be opened.
// Errors while opening go to `failure` when given (else to `sink`); the backend keeps a
// copy of `sink` for what it reports later, so whatever the sink refers to must outlive
// the backend.
std::unique_ptr<AudioBackend> openOpenALBackend(const AudioLogSink& sink,
                                                std::string_view device = {},
                                                std::string* failure = nullptr);

// OpenAL when wanted and a device opens; otherwise the silent backend, with one
// info line to `sink` when OpenAL was wanted but is not available.
std::unique_ptr<AudioBackend> createBackend(bool preferOpenAL, const AudioLogSink& sink,
                                            std::string_view device = {});

}  // namespace ts
