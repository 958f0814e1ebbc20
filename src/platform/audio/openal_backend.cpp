// The OpenAL Soft backend. OpenAL types stay in this file.
//
// Mapping of the game's mix onto OpenAL:
// - Distance attenuation and Doppler are computed by computeMix (audio_mix.h) and sent
//   as AL_GAIN and AL_PITCH: the distance model is AL_NONE and the Doppler factor 0,
//   so the per-player Doppler level and the game's attenuation law hold exactly and
//   match the silent backend's mix state.
// - Every source is listener-relative: a positional source sits at its unit
//   direction from the listener (converted to OpenAL's right-handed axes, forward
//   -z); a 2D source (spatial blend 0) sits on the listener and is not panned. For a
//   partial blend the source gets AL_SOURCE_RADIUS (1 - b) / b at unit distance,
//   which widens it from a point (b = 1) towards all around (b -> 0).
// - The master volume is the listener's AL_GAIN.
// - Filters go through EFX as the source's direct filter: a low-pass sets
//   AL_LOWPASS_GAINHF, a high-pass AL_HIGHPASS_GAINLF, both together a band-pass; the
//   gains come from the cutoff frequencies (lowPassGainHF / highPassGainLF). The
//   resonance Q has no EFX counterpart and is not used.
// - Pitch 0 cannot be sent to OpenAL; pitches are kept at or above kMinPitch.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <algorithm>
#include <string>

#include "platform/audio/audio_backend.h"
#include "platform/front_libs/front_libs.h"

namespace ts {

namespace {

constexpr float kMinPitch = 1.0f / 256.0f;

struct Efx {
    LPALGENFILTERS genFilters = nullptr;
    LPALDELETEFILTERS deleteFilters = nullptr;
    LPALFILTERI filteri = nullptr;
    LPALFILTERF filterf = nullptr;
    bool ok() const { return genFilters && deleteFilters && filteri && filterf; }
};

class OpenALBackend final : public AudioBackend {
  public:
    OpenALBackend(ALCdevice* device, ALCcontext* context, AudioLogSink sink)
        : device_(device), context_(context), sink_(std::move(sink)) {
        current();
        alDistanceModel(AL_NONE);
        alDopplerFactor(0.0f);
        alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
        alListener3f(AL_VELOCITY, 0.0f, 0.0f, 0.0f);
        const ALfloat orientation[6] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
        alListenerfv(AL_ORIENTATION, orientation);
        alListenerf(AL_GAIN, 1.0f);
        if (alcIsExtensionPresent(device_, "ALC_EXT_EFX")) {
            efx_.genFilters = reinterpret_cast<LPALGENFILTERS>(alGetProcAddress("alGenFilters"));
            efx_.deleteFilters =
                reinterpret_cast<LPALDELETEFILTERS>(alGetProcAddress("alDeleteFilters"));
            efx_.filteri = reinterpret_cast<LPALFILTERI>(alGetProcAddress("alFilteri"));
            efx_.filterf = reinterpret_cast<LPALFILTERF>(alGetProcAddress("alFilterf"));
        }
        if (!efx_.ok() && sink_)
            sink_(LogLevel::Warning, "audio: OpenAL has no EFX extension; filters are not heard");
        radius_ = alIsExtensionPresent("AL_EXT_SOURCE_RADIUS") == AL_TRUE;
    }

    ~OpenALBackend() override {
        current();
        for (Voice& v : voices_)
            if (v.alive) releaseVoice(v);
        for (Buffer& b : buffers_)
            if (b.buffer) alDeleteBuffers(1, &b.buffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }

    std::string_view name() const override { return "openal"; }

    VoiceId createVoice() override {
        current();
        Voice v;
        alGenSources(1, &v.source);
        if (alGetError() != AL_NO_ERROR) {
            if (sink_) sink_(LogLevel::Error, "audio: OpenAL cannot create another source");
            return 0;
        }
        v.alive = true;
        alSourcei(v.source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(v.source, AL_ROLLOFF_FACTOR, 0.0f);
        for (std::size_t i = 0; i < voices_.size(); ++i)
            if (!voices_[i].alive) {
                voices_[i] = v;
                return static_cast<VoiceId>(i + 1);
            }
        voices_.push_back(v);
        return static_cast<VoiceId>(voices_.size());
    }

    void destroyVoice(VoiceId id) override {
        if (Voice* v = find(id)) {
            current();
            releaseVoice(*v);
            *v = Voice{};
        }
    }

    void setClip(VoiceId id, AudioClipPtr clip) override {
        Voice* v = find(id);
        if (!v) return;
        current();
        alSourceStop(v->source);
        alSourcei(v->source, AL_BUFFER, 0);
        releaseBuffer(v->buffer);
        v->buffer = -1;
        if (clip && clip->frames() > 0) {
            v->buffer = acquireBuffer(std::move(clip));
            if (v->buffer >= 0)
                alSourcei(v->source, AL_BUFFER,
                          static_cast<ALint>(buffers_[static_cast<std::size_t>(v->buffer)].buffer));
        }
    }

    void play(VoiceId id, bool) override {
        Voice* v = find(id);
        if (!v || v->buffer < 0) return;
        current();
        alSourcePlay(v->source);
    }

    void stop(VoiceId id) override {
        if (Voice* v = find(id)) {
            current();
            alSourceStop(v->source);
            alSourceRewind(v->source);
        }
    }

    void update(VoiceId id, const VoiceMix& mix) override {
        Voice* v = find(id);
        if (!v) return;
        current();
        const ALuint s = v->source;
        alSourcef(s, AL_GAIN, mix.gain);
        alSourcef(s, AL_PITCH, std::max(mix.pitch, kMinPitch));
        alSourcei(s, AL_LOOPING, mix.loop ? AL_TRUE : AL_FALSE);
        if (mix.spatialBlend <= 0.0f || mix.distance <= 1e-4f) {
            alSource3f(s, AL_POSITION, 0.0f, 0.0f, 0.0f);
            if (radius_) alSourcef(s, AL_SOURCE_RADIUS, 0.0f);
        } else {
            // Game axes: x right, y up, z forward; OpenAL: forward is -z.
            alSource3f(s, AL_POSITION, mix.direction.x, mix.direction.y, -mix.direction.z);
            if (radius_)
                alSourcef(s, AL_SOURCE_RADIUS,
                          mix.spatialBlend >= 1.0f
                              ? 0.0f
                              : std::min((1.0f - mix.spatialBlend) / mix.spatialBlend, 1000.0f));
        }
        updateFilter(*v, mix);
    }

    void setMasterGain(float gain) override {
        current();
        alListenerf(AL_GAIN, std::clamp(gain, 0.0f, 1.0f));
    }

    void advance(float) override {}

    bool playing(VoiceId id) const override {
        const Voice* v = find(id);
        if (!v) return false;
        current();
        ALint state = AL_STOPPED;
        alGetSourcei(v->source, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }

    float time(VoiceId id) const override {
        const Voice* v = find(id);
        if (!v) return 0.0f;
        current();
        ALfloat t = 0.0f;
        alGetSourcef(v->source, AL_SEC_OFFSET, &t);
        return t;
    }

  private:
    struct Voice {
        bool alive = false;
        ALuint source = 0;
        int buffer = -1;  // index into buffers_
        ALuint filter = 0;
        ALint filterType = AL_FILTER_NULL;
        float gainHF = 1.0f, gainLF = 1.0f;
    };
    struct Buffer {
        AudioClipPtr clip;
        ALuint buffer = 0;
        int users = 0;
    };

    void current() const {
        if (alcGetCurrentContext() != context_) alcMakeContextCurrent(context_);
    }

    Voice* find(VoiceId id) {
        return (id == 0 || id > voices_.size() || !voices_[id - 1].alive) ? nullptr
                                                                          : &voices_[id - 1];
    }
    const Voice* find(VoiceId id) const {
        return (id == 0 || id > voices_.size() || !voices_[id - 1].alive) ? nullptr
                                                                          : &voices_[id - 1];
    }

    int acquireBuffer(AudioClipPtr clip) {
        for (std::size_t i = 0; i < buffers_.size(); ++i)
            if (buffers_[i].clip == clip) {
                ++buffers_[i].users;
                return static_cast<int>(i);
            }
        // A clip loaded from a file reads its samples here, on its first play.
        const std::span<const std::int16_t> pcm = clip->pcm();
        if (const std::string error = clip->pcmError(); !error.empty() && sink_)
            sink_(LogLevel::Error, "audio: " + error + " (clip \"" + clip->name + "\")");
        Buffer b;
        alGenBuffers(1, &b.buffer);
        alBufferData(b.buffer, clip->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16,
                     pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(std::int16_t)),
                     clip->sampleRate);
        if (alGetError() != AL_NO_ERROR) {
            if (sink_)
                sink_(LogLevel::Error,
                      "audio: OpenAL refused the data of clip \"" + clip->name + "\"");
            alDeleteBuffers(1, &b.buffer);
            return -1;
        }
        b.clip = std::move(clip);
        b.users = 1;
        for (std::size_t i = 0; i < buffers_.size(); ++i)
            if (!buffers_[i].clip) {
                buffers_[i] = std::move(b);
                return static_cast<int>(i);
            }
        buffers_.push_back(std::move(b));
        return static_cast<int>(buffers_.size() - 1);
    }

    void releaseBuffer(int index) {
        if (index < 0) return;
        Buffer& b = buffers_[static_cast<std::size_t>(index)];
        if (--b.users > 0) return;
        alDeleteBuffers(1, &b.buffer);
        b = Buffer{};
    }

    void releaseVoice(Voice& v) {
        alSourceStop(v.source);
        alSourcei(v.source, AL_BUFFER, 0);
        alDeleteSources(1, &v.source);
        if (v.filter && efx_.ok()) efx_.deleteFilters(1, &v.filter);
        releaseBuffer(v.buffer);
    }

    void updateFilter(Voice& v, const VoiceMix& mix) {
        if (!efx_.ok()) return;
        const ALint type = mix.lowPass && mix.highPass ? AL_FILTER_BANDPASS
                           : mix.lowPass               ? AL_FILTER_LOWPASS
                           : mix.highPass              ? AL_FILTER_HIGHPASS
                                                       : AL_FILTER_NULL;
        if (type == v.filterType && mix.lowPassGainHF == v.gainHF && mix.highPassGainLF == v.gainLF)
            return;
        v.filterType = type;
        v.gainHF = mix.lowPassGainHF;
        v.gainLF = mix.highPassGainLF;
        if (type == AL_FILTER_NULL) {
            alSourcei(v.source, AL_DIRECT_FILTER, AL_FILTER_NULL);
            return;
        }
        if (!v.filter) efx_.genFilters(1, &v.filter);
        efx_.filteri(v.filter, AL_FILTER_TYPE, type);
        if (type == AL_FILTER_LOWPASS) {
            efx_.filterf(v.filter, AL_LOWPASS_GAIN, 1.0f);
            efx_.filterf(v.filter, AL_LOWPASS_GAINHF, v.gainHF);
        } else if (type == AL_FILTER_HIGHPASS) {
            efx_.filterf(v.filter, AL_HIGHPASS_GAIN, 1.0f);
            efx_.filterf(v.filter, AL_HIGHPASS_GAINLF, v.gainLF);
        } else {
            efx_.filterf(v.filter, AL_BANDPASS_GAIN, 1.0f);
            efx_.filterf(v.filter, AL_BANDPASS_GAINLF, v.gainLF);
            efx_.filterf(v.filter, AL_BANDPASS_GAINHF, v.gainHF);
        }
        // The source copies the filter's values when it is attached.
        alSourcei(v.source, AL_DIRECT_FILTER, static_cast<ALint>(v.filter));
        if (alGetError() != AL_NO_ERROR && sink_)
            sink_(LogLevel::Warning, "audio: OpenAL rejected a filter setting");
    }

    ALCdevice* device_;
    ALCcontext* context_;
    AudioLogSink sink_;
    Efx efx_;
    bool radius_ = false;
    std::vector<Voice> voices_;
    std::vector<Buffer> buffers_;
};

}  // namespace

std::unique_ptr<AudioBackend> openOpenALBackend(const AudioLogSink& sink, std::string_view device,
                                                std::string* failure) {
    auto fail = [&](const std::string& text) {
        if (failure)
            *failure = text;
        else if (sink)
            sink(LogLevel::Error, text);
    };
    // OpenAL Soft is opened here, the first time sound is wanted (front_libs.h); without it
    // the game plays silent, as without a device.
    std::string why;
    if (!frontlibs::available(frontlibs::Library::OpenAl, &why)) {
        fail("OpenAL Soft could not be loaded (" + why + ")");
        return nullptr;
    }
    const std::string name(device);
    ALCdevice* dev = alcOpenDevice(name.empty() ? nullptr : name.c_str());
    if (!dev) {
        fail(name.empty() ? std::string("no OpenAL output device could be opened")
                          : "the OpenAL output device \"" + name + "\" could not be opened");
        return nullptr;
    }
    ALCcontext* ctx = alcCreateContext(dev, nullptr);
    if (!ctx || !alcMakeContextCurrent(ctx)) {
        if (ctx) alcDestroyContext(ctx);
        alcCloseDevice(dev);
        fail("an OpenAL context could not be created");
        return nullptr;
    }
    return std::make_unique<OpenALBackend>(dev, ctx, sink);
}

}  // namespace ts
