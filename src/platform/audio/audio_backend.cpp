/*
 * Keeps the books for voices that make no sound, and chooses between this silent backend and
 * OpenAL. A voice id is its slot index plus one, and the methods taking an id go through a check
 * that ignores dead or unknown ids. Settings arrive by update, set, follow or setRate; set and
 * follow leave the full mix pending until state reads it, while advance needs just the pitch and
 * loop flag to move the clip position.
 */
#include <algorithm>
#include <cmath>

#include "platform/audio/audio_backend.h"

namespace ts {

VoiceId SilentBackend::createVoice() {
    VoiceId id;
    // Freed slots are reused first: with voices 1 and 2 alive, destroying 1 makes the next call
    // return 1 again, so a stale id can come to name a new voice. Growing the vector may move the
    // voices, so a pointer from state() must not be kept across this call.
    if (!free_.empty()) {
        id = free_.back();
        free_.pop_back();
    } else {
        voices_.emplace_back();
        id = static_cast<VoiceId>(voices_.size());
    }
    voices_[id - 1] = Voice{};
    voices_[id - 1].alive = true;
    return id;
}

SilentBackend::Voice* SilentBackend::find(VoiceId voice) {
    // Zero is tested first because voice - 1 would wrap around in the unsigned id.
    if (voice == 0 || voice > voices_.size() || !voices_[voice - 1].alive) return nullptr;
    return &voices_[voice - 1];
}
const SilentBackend::Voice* SilentBackend::find(VoiceId voice) const {
    if (voice == 0 || voice > voices_.size() || !voices_[voice - 1].alive) return nullptr;
    return &voices_[voice - 1];
}

void SilentBackend::destroyVoice(VoiceId voice) {
    if (Voice* v = find(voice)) {
        *v = Voice{};
        // Reached for a live voice only, so destroying an id twice in a row cannot put it on the
        // free list twice.
        free_.push_back(voice);
    }
}

void SilentBackend::setClip(VoiceId voice, AudioClipPtr clip) {
    if (Voice* v = find(voice)) {
        v->state.clip = std::move(clip);
        v->state.playing = false;
        v->time = 0.0;
        v->state.time = 0.0f;
    }
}

void SilentBackend::play(VoiceId voice, bool startsThisFrame) {
    if (Voice* v = find(voice)) {
        v->time = 0.0;
        v->state.time = 0.0f;
        v->state.playing = v->state.clip && v->state.clip->frames() > 0;
        v->fresh = v->state.playing && startsThisFrame;
        // set() and follow() skip the pitch of a stopped voice, so it is worked out here before
        // the first advance uses it.
        if (v->state.playing && v->mixPending)
            v->pitch = mixPitch(v->sentParams(), v->sentListener());
    }
}

void SilentBackend::stop(VoiceId voice) {
    if (Voice* v = find(voice)) {
        v->state.playing = false;
        v->fresh = false;
        v->time = 0.0;
        v->state.time = 0.0f;
    }
}

void SilentBackend::update(VoiceId voice, const VoiceMix& mix) {
    if (Voice* v = find(voice)) {
        v->state.mix = mix;
        // The mix given here is final; clearing the flag keeps state() from overwriting it with
        // one computed from older settings.
        v->mixPending = false;
        v->pitch = mix.pitch;
        v->loop = mix.loop;
    }
}

void SilentBackend::set(VoiceId voice, const VoiceParams& params, const ListenerState& listener) {
    if (Voice* v = find(voice)) {
        v->params = params;
        v->listener = listener;
        // sentParams() and sentListener() prefer the followed pointers, so the copies just stored
        // would be passed over if these stayed set.
        v->followedParams = nullptr;
        v->followedListener = nullptr;
        v->mixPending = true;
        v->loop = params.loop;
        // Only a playing voice's clip position needs its pitch before the next set(); play()
        // works a starting voice's out.
        if (v->state.playing) v->pitch = mixPitch(params, listener);
    }
}

void SilentBackend::follow(VoiceId voice, const VoiceParams& params,
                           const ListenerState& listener) {
    if (Voice* v = find(voice)) {
        v->followedParams = &params;
        v->followedListener = &listener;
        v->mixPending = true;
        v->loop = params.loop;
        if (v->state.playing) v->pitch = mixPitch(params, listener);
    }
}

void SilentBackend::setRate(VoiceId voice, float rate, bool loop) {
    if (Voice* v = find(voice)) {
        v->followedParams = nullptr;
        v->followedListener = nullptr;
        v->mixPending = false;
        v->pitch = rate;
        v->loop = loop;
    }
}

void SilentBackend::advance(float dt) {
    for (Voice& v : voices_) {
        if (!v.alive || !v.state.playing) continue;
        if (v.fresh) {
            v.fresh = false;
            continue;
        }
        const double length = v.state.clip->length();
        // Pitch scales the step: 0.5 s at pitch 2 moves the clip by 1 s.
        v.time += static_cast<double>(dt) * static_cast<double>(v.pitch);
        // The epsilon absorbs float frame times summing to just under the length.
        if (v.time >= length - 1e-6) {
            if (v.loop) {
                // The overshoot carries into the next round: a 2 s clip at 2.3 s continues at 0.3
                // s.
                v.time = std::fmod(v.time, length);
                // A time just under the length passes fmod unchanged, for example 1.9999995 of 2,
                // and is taken as the start.
                if (v.time >= length - 1e-6) v.time = 0.0;
            } else {
                v.state.playing = false;
                v.time = 0.0;
            }
        }
        v.state.time = static_cast<float>(v.time);
    }
}

bool SilentBackend::playing(VoiceId voice) const {
    const Voice* v = find(voice);
    return v && v->state.playing;
}

float SilentBackend::time(VoiceId voice) const {
    const Voice* v = find(voice);
    return v ? v->state.time : 0.0f;
}

const VoiceState* SilentBackend::state(VoiceId voice) const {
    if (voice == 0 || voice > voices_.size() || !voices_[voice - 1].alive) return nullptr;
    Voice& v = voices_[voice - 1];
    if (v.mixPending) {
        v.state.mix = computeMix(v.sentParams(), v.sentListener());
        v.mixPending = false;
        v.pitch = v.state.mix.pitch;
    }
    // Computed at each read, so a master change needs no pass over the voices: mix gain 0.5 with
    // master 0.5 gives 0.25.
    v.state.effectiveGain = v.state.mix.gain * master_;
    return &v.state;
}

std::size_t SilentBackend::liveVoices() const {
    std::size_t n = 0;
    for (const Voice& v : voices_) n += v.alive ? 1 : 0;
    return n;
}

std::unique_ptr<AudioBackend> createBackend(bool preferOpenAL, const AudioLogSink& sink,
                                            std::string_view device) {
    if (preferOpenAL) {
        // A failure to open is reported as the one fallback line below; a working backend
        // keeps the caller's sink for what it reports later.
        std::string reason;
        auto backend = openOpenALBackend(sink, device, &reason);
        if (backend) return backend;
        if (sink) sink(LogLevel::Info, "audio: " + reason + "; sound is off (silent backend)");
    }
    return std::make_unique<SilentBackend>();
}

}  // namespace ts
