#pragma once
// Audio clips: PCM sound data loaded from WAV files in the assets.
//
// A clip is 16-bit PCM, mono or interleaved stereo, at its own sample rate. Clips
// are shared read-only (std::shared_ptr<const AudioClip>) between every player that
// uses them; the cache in Resources keeps one copy per resource path, so comparing
// two clip pointers tells whether two players hold the same sound.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fields.h"

namespace ts {

class Resources;

struct AudioClip {
    std::string name;                   // resource path ("Audio/engine_high") or a tool-given name
    int sampleRate = 22050;             // frames per second
    int channels = 1;                   // 1 mono, 2 stereo (interleaved)
    std::vector<std::int16_t> samples;  // frames × channels, for a clip made in memory

    // A clip loaded from a file keeps `samples` empty and reads its PCM on the first call of
    // pcm() (or sample()): a game with the sound off or silent never needs it. Its frame
    // count comes from the file's header, so length() and frames() cost no read.
    std::span<const std::int16_t> pcm() const;
    // Empty, or why the samples read late from the file could not be had (the file gone or
    // changed since it was loaded); pcm() is then silence of the clip's length.
    std::string pcmError() const;

    std::size_t frames() const {
        if (deferred_) return deferredFrames_;
        return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
    }
    // Length in seconds at pitch 1.
    float length() const {
        return sampleRate > 0 ? static_cast<float>(frames()) / static_cast<float>(sampleRate)
                              : 0.0f;
    }
    // One sample as a float in [-1, 1).
    float sample(std::size_t frame, int channel = 0) const {
        return static_cast<float>(pcm()[frame * static_cast<std::size_t>(channels) +
                                        static_cast<std::size_t>(channel)]) /
               32768.0f;
    }

    // The clip whose `frames` frames of 16-bit PCM start `offset` bytes into `file` (checked by
    // the caller), read when first asked for.
    static AudioClip fromFile(std::string name, int sampleRate, int channels, std::size_t frames,
                              std::filesystem::path file, std::uint64_t offset);

  private:
    struct Deferred;
    std::shared_ptr<Deferred> deferred_;  // shared by copies: the file is read once
    std::size_t deferredFrames_ = 0;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

// Result of decoding a WAV file: the clip, or an error line that starts with the
// file name ("engine.wav: truncated data chunk ...").
struct WavResult {
    std::optional<AudioClip> clip;
    std::string error;
};

// Accepts RIFF/WAVE with a PCM (or extensible PCM) format chunk, 16 bits, 1 or 2
// channels. Anything else, or a file cut short, gives an error naming `fileName`.
WavResult decodeWav(std::span<const std::uint8_t> bytes, std::string_view fileName);
WavResult loadWav(const std::filesystem::path& file);
// As loadWav, with the same checks and messages, but it reads only the file's header: the
// samples come from the file when first used (AudioClip::pcm).
WavResult openWav(const std::filesystem::path& file);

// The canonical 44-byte-header PCM file for `clip`.
std::vector<std::uint8_t> encodeWav(const AudioClip& clip);
// False (and `error` set) when the file cannot be written.
bool writeWav(const std::filesystem::path& file, const AudioClip& clip, std::string& error);

// The clip at resource path `path` ("Audio/engine_high" is assets/Audio/engine_high.wav),
// loaded once and cached by Resources. nullptr for a missing or malformed file or a
// path outside the assets folder; the error is logged once per path.
AudioClipPtr loadClip(Resources& resources, std::string_view path);

// Templates name clips by resource path; null for none.
template <>
struct FieldCodec<AudioClipPtr> {
    static bool read(const Json& j, AudioClipPtr& v, FieldContext& ctx, std::string& err);
    static Json write(const AudioClipPtr& v) { return v ? Json(v->name) : Json(nullptr); }
};

}  // namespace ts
