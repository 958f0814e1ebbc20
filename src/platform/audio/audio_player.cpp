/*
 * Connects audio components to the engine's AudioSystem. A player obtains a voice when created, or
 * on a later play() if there was no system then, and passes playback calls to the backend through
 * that voice. With no system or no voice, stop() does nothing and the queries return false or 0.
 */
#include "platform/audio/audio_player.h"

#include "platform/audio/audio_system.h"
#include "platform/engine.h"
#include "platform/type_registry.h"

namespace ts {

AudioPlayer::~AudioPlayer() {
    detach();
}

bool AudioPlayer::attach() {
    // Once a system is found, later calls just report whether it gave a voice; a refused one is
    // not requested again until detach(). With no system, each call looks again.
    if (system_) return voice_ != 0;
    system_ = engine().system<AudioSystem>();
    if (!system_) return false;
    voice_ = system_->attach(*this);
    return voice_ != 0;
}

void AudioPlayer::detach() {
    // The system destroys the voice by reading voice_, so this must precede the reset. Clearing
    // system_ makes a second detach(), from the destructor after onDestroy(), harmless.
    if (system_) system_->detach(*this);
    system_ = nullptr;
    voice_ = 0;
    pushedClip_.reset();
}

void AudioPlayer::play() {
    // attach() is tested last, so a destroyed or inactive player does not take a voice here.
    if (destroyed() || !isActive() || !attach()) return;
    system_->startPlayer(*this);
}

void AudioPlayer::stop() {
    if (system_ && voice_) system_->backend().stop(voice_);
}

bool AudioPlayer::isPlaying() const {
    return system_ && voice_ && system_->backend().playing(voice_);
}

float AudioPlayer::time() const {
    return system_ && voice_ ? system_->backend().time(voice_) : 0.0f;
}

void AudioPlayer::onCreate() {
    attach();
}

void AudioPlayer::onEnable() {
    if (playOnEnable) play();
}

void AudioPlayer::onDisable() {
    stop();
}

void AudioPlayer::onDestroy() {
    detach();
}

void AudioPlayer::describe(TypeBuilder<AudioPlayer>& t) {
    t.field("clip", &AudioPlayer::clip)
        .field("volume", &AudioPlayer::volume)
        .field("pitch", &AudioPlayer::pitch)
        .field("loop", &AudioPlayer::loop)
        .field("minDistance", &AudioPlayer::minDistance)
        .field("maxDistance", &AudioPlayer::maxDistance)
        .field("dopplerLevel", &AudioPlayer::dopplerLevel)
        .field("spatialBlend", &AudioPlayer::spatialBlend)
        .field("playOnEnable", &AudioPlayer::playOnEnable)
        .op("Play", &AudioPlayer::Play)
        .op("Stop", &AudioPlayer::Stop);
}

void LowPassFilter::describe(TypeBuilder<LowPassFilter>& t) {
    t.field("cutoffFrequency", &LowPassFilter::cutoffFrequency)
        .field("lowpassResonanceQ", &LowPassFilter::lowpassResonanceQ);
}

void HighPassFilter::describe(TypeBuilder<HighPassFilter>& t) {
    t.field("cutoffFrequency", &HighPassFilter::cutoffFrequency)
        .field("highpassResonanceQ", &HighPassFilter::highpassResonanceQ);
}

void AudioListener::onEnable() {
    if (auto* audio = engine().system<AudioSystem>()) audio->listenerStarted(object());
}

void AudioListener::onDisable() {
    if (auto* audio = engine().system<AudioSystem>()) audio->listenerStopped(object());
}

void registerAudioTypes(TypeRegistry& registry) {
    registry.add<AudioPlayer>("AudioPlayer");
    registry.add<LowPassFilter>("LowPassFilter");
    registry.add<HighPassFilter>("HighPassFilter");
    registry.add<AudioListener>("AudioListener");
}

}  // namespace ts
