/*
 * Drives the players' voices on one audio backend. Each frame end derives the listener's velocity
 * from its movement, sends the master gain, advances the backend and then updates the players;
 * starting a player sends its clip and settings at once. While mixUnread() is true, pushRate
 * replaces the full push and mixState has nothing to report. Players and system point at each
 * other, so both a player's detach and the system's destructor have to break the link.
 */
#include "platform/audio/audio_system.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "platform/audio/audio_player.h"

namespace ts {

namespace {

// Velocity from one frame's movement; a teleport (or no previous position) gives 0.
glm::vec3 frameVelocity(const glm::vec3& now, const glm::vec3& before, bool hadBefore, float dt) {
    // Moving 0.5 m in 0.02 s gives 25 m/s. A zero dt returns early, which also avoids the
    // division.
    if (!hadBefore || dt <= 0.0f) return glm::vec3(0.0f);
    const glm::vec3 v = (now - before) / dt;
    // length(v) is sqrt(dot(v, v)), rounded, and sqrt is monotonic: within the teleport speed's
    // square it cannot exceed the speed, so the root is only taken above it.
    const float squared = glm::dot(v, v);
    if (squared <= kTeleportSpeed * kTeleportSpeed) return v;
    return glm::length(v) > kTeleportSpeed ? glm::vec3(0.0f) : v;
}

}  // namespace

AudioSystem::AudioSystem(EngineContext& engine, std::unique_ptr<AudioBackend> backend)
    : engine_(engine), backend_(std::move(backend)) {
    if (!backend_) backend_ = std::make_unique<SilentBackend>();
    // Null for any other backend; push() uses it to choose between follow() and set().
    silent_ = dynamic_cast<SilentBackend*>(backend_.get());
    lastMaster_ = heardGain();
    backend_->setMasterGain(lastMaster_);
}

AudioSystem::~AudioSystem() {
    // Players may outlive the system. Clearing their pointers makes their later detach() skip it.
    for (AudioPlayer* p : players_) {
        backend_->destroyVoice(p->voice_);
        p->system_ = nullptr;
        p->voice_ = 0;
        p->pushedClip_.reset();
    }
}

SilentBackend* AudioSystem::silentBackend() {
    return silent_;
}

float AudioSystem::masterVolume() const {
    return std::clamp(engine_.settings().masterVolume, 0.0f, 1.0f);
}

float AudioSystem::heardGain() const {
    return paused_ ? 0.0f : masterVolume();
}

void AudioSystem::setMasterVolume(float volume) {
    engine_.settings().masterVolume = std::clamp(volume, 0.0f, 1.0f);
}

void AudioSystem::setListener(SceneObject* object) {
    // A new listener object must not inherit the old one's position, or the jump between them
    // would count as movement.
    if (listener_.get() != object) hasListenerPosition_ = false;
    listener_.reset(object);
}

void AudioSystem::listenerStarted(SceneObject& object) {
    // Removing the object before appending it keeps one entry per object, with the latest at the
    // back; entries whose object is gone are dropped too.
    std::erase_if(activeListeners_,
                  [&](const Ref<SceneObject>& o) { return !o || o.get() == &object; });
    activeListeners_.emplace_back(&object);
    setListener(&object);
}

void AudioSystem::listenerStopped(SceneObject& object) {
    std::erase_if(activeListeners_,
                  [&](const Ref<SceneObject>& o) { return !o || o.get() == &object; });
    // When some other object is the listener, leaving the list is enough.
    if (listener_.get() != &object) return;
    setListener(activeListeners_.empty() ? nullptr : activeListeners_.back().get());
}

VoiceId AudioSystem::attach(AudioPlayer& player) {
    const VoiceId voice = backend_->createVoice();
    if (voice) players_.push_back(&player);
    return voice;
}

void AudioSystem::detach(AudioPlayer& player) {
    auto it = std::find(players_.begin(), players_.end(), &player);
    if (it == players_.end()) return;
    backend_->destroyVoice(player.voice_);
    *it = players_.back();
    // The last entry has filled the gap, so removal does not keep the order of players_.
    players_.pop_back();
}

void AudioSystem::syncClip(AudioPlayer& p) {
    // Comparing pointers is enough to notice a change, and it spares the backend a setClip call
    // for the same clip each frame.
    if (p.clip == p.pushedClip_) return;
    p.pushedClip_ = p.clip;
    backend_->setClip(p.voice_, p.clip);
}

void AudioSystem::push(AudioPlayer& p, float dt) {
    // Written in place: the player keeps what was sent (mixState reads it, and the silent
    // backend refers to it rather than keeping a copy).
    VoiceParams& params = p.lastParams_;
    params.volume = p.volume;
    params.pitch = p.pitch;
    params.loop = p.loop;
    params.minDistance = p.minDistance;
    params.maxDistance = p.maxDistance;
    params.dopplerLevel = p.dopplerLevel;
    params.spatialBlend = p.spatialBlend;
    const glm::vec3 pos = p.object().position();
    params.position = pos;
    params.velocity = frameVelocity(pos, p.lastPosition_, p.hasLastPosition_, dt);
    // A push from startPlayer has dt = 0 and must leave the stored position alone, so that the
    // next frame end measures the whole frame's movement.
    if (dt > 0.0f) {
        p.lastPosition_ = pos;
        p.hasLastPosition_ = true;
    }
    const SceneObject& o = p.object();
    // The lookup is repeated only when the object's component version changes, which also renews
    // the raw filter pointers. Whether a filter is enabled is checked on each push.
    if (!p.filtersFound_ || p.filtersVersion_ != o.componentsVersion()) {
        p.lowPass_ = o.getComponent<LowPassFilter>();
        p.highPass_ = o.getComponent<HighPassFilter>();
        p.filtersVersion_ = o.componentsVersion();
        p.filtersFound_ = true;
    }
    constexpr VoiceParams kNoFilter;
    if (const LowPassFilter* lp = p.lowPass_; lp && lp->enabled()) {
        params.lowPass = true;
        params.lowPassCutoff = lp->cutoffFrequency;
        params.lowPassQ = lp->lowpassResonanceQ;
    } else {
        params.lowPass = false;
        params.lowPassCutoff = kNoFilter.lowPassCutoff;
        params.lowPassQ = kNoFilter.lowPassQ;
    }
    if (const HighPassFilter* hp = p.highPass_; hp && hp->enabled()) {
        params.highPass = true;
        params.highPassCutoff = hp->cutoffFrequency;
        params.highPassQ = hp->highpassResonanceQ;
    } else {
        params.highPass = false;
        params.highPassCutoff = kNoFilter.highPassCutoff;
        params.highPassQ = kNoFilter.highPassQ;
    }
    p.hasParams_ = true;
    if (silent_)
        silent_->follow(p.voice_, params, listenerState_);
    else
        backend_->set(p.voice_, params, listenerState_);
}

void AudioSystem::startPlayer(AudioPlayer& p) {
    // The master volume as it is now, not as the last frame end sent it: a sound started by the
    // press that muted (or unmuted) must already follow the switch.
    if (const float master = heardGain(); master != lastMaster_) {
        lastMaster_ = master;
        backend_->setMasterGain(master);
    }
    syncClip(p);
    if (mixUnread())
        pushRate(p);
    else
        push(p, 0.0f);  // the voice starts with this frame's settings, not last frame's
    // The flag is true while this frame's end has yet to run, meaning that an advance() for this
    // frame will still follow the start.
    backend_->play(p.voice_, engine_.time().frame != lastFrameEnded_);
}

void AudioSystem::frameEnd() {
    const float dt = engine_.time().frameDeltaTime;
    if (SceneObject* l = listener_.get()) {
        const glm::vec3 pos = l->position();
        listenerState_.velocity =
            frameVelocity(pos, listenerState_.position, hasListenerPosition_, dt);
        listenerState_.position = pos;
        listenerState_.rotation = l->rotation();
        hasListenerPosition_ = true;
    } else {
        // With no listener, the mix is computed from the origin, at rest and unrotated.
        listenerState_ = ListenerState{};
        hasListenerPosition_ = false;
    }
    lastMaster_ = heardGain();
    backend_->setMasterGain(lastMaster_);
    // Advancing before the pushes accounts for the elapsed time under the settings sent earlier.
    backend_->advance(dt);
    if (mixUnread()) {
        for (AudioPlayer* p : players_) {
            syncClip(*p);
            pushRate(*p);
        }
    } else {
        for (AudioPlayer* p : players_) {
            syncClip(*p);
            push(*p, dt);
        }
    }
    lastFrameEnded_ = engine_.time().frame;
}

// silent_ is used without a null check, so callers come here only when mixUnread() is true.
void AudioSystem::pushRate(const AudioPlayer& p) {
    silent_->setRate(p.voice_, std::max(p.pitch, 0.0f), p.loop);
}

std::optional<PlayerMix> AudioSystem::mixState(const AudioPlayer& player) const {
    if (player.system_ != this || !player.voice_ || mixUnread()) return std::nullopt;
    PlayerMix m;
    m.playing = backend_->playing(player.voice_);
    m.time = backend_->time(player.voice_);
    // The listener state is still the one the settings were sent with: both change only at
    // a frame end, which sends every player's settings again.
    if (player.hasParams_) m.mix = computeMix(player.lastParams_, listenerState_);
    // lastMaster_ is the gain last sent, 0 while paused: a mix gain of 0.5 under a master of 0.4
    // gives 0.2.
    m.effectiveGain = m.mix.gain * lastMaster_;
    m.pitch = m.mix.pitch;
    return m;
}

AudioSystem& addAudioSystem(EngineContext& engine, bool preferOpenAL) {
    auto backend = createBackend(preferOpenAL, [&engine](LogLevel level, std::string_view text) {
        engine.log().write(level, text);
    });
    return engine.addSystem<AudioSystem>(engine, std::move(backend));
}

}  // namespace ts
