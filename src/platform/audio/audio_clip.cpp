/*
 * Parses 16-bit PCM WAV data into clips, writes clips back out as WAV, and connects clips to the
 * resource cache and to template fields. One header parser serves both ways of loading: decodeWav
 * gives it the whole file and copies the samples at once, while openWav gives it the first bytes
 * and returns a clip that remembers where its samples lie. Such a clip reads them on the first
 * pcm() call, and its copies share the result. Load failures travel as error text beside an empty
 * clip until loadClip reports them.
 */
#include "platform/audio/audio_clip.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

#include "platform/engine.h"
#include "platform/input_file.h"
#include "platform/resources.h"

namespace ts {

namespace {

// Combining bytes by value gives the same result on any host and needs no alignment of p: 0x22
// 0x56 gives 0x5622, which is 22050.
std::uint16_t u16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t u32(const std::uint8_t* p) {
    // Each byte is widened before its shift; a plain p[3] << 24 would be done in signed int and
    // could reach the sign bit.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
// Little-endian writers into a buffer sized up front.
std::uint8_t* put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v & 0xff);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    return p + 2;
}
std::uint8_t* put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xff);
    return p + 4;
}
// Copies four characters without the terminator, so tag must hold at least four.
std::uint8_t* putTag(std::uint8_t* p, const char* tag) {
    std::memcpy(p, tag, 4);
    return p + 4;
}

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// The clip stays empty, and that is what callers test for failure.
WavResult fail(std::string_view file, std::string what) {
    WavResult r;
    r.error = std::string(file) + ": " + std::move(what);
    return r;
}

}  // namespace

namespace {

// Where a WAV file's samples are, as its header tells.
struct WavLayout {
    // readWavHeader fills these just before it returns Done; after any other result they still
    // hold their defaults.
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::size_t dataOffset = 0;  // bytes into the file
    std::size_t frames = 0;
};

// NeedsMore carries no error text. It asks for more of the file, and openWav answers it by loading
// the whole file.
enum class HeaderRead { Done, Failed, NeedsMore };

// Reads the header from `head`, the first bytes of a file of `size` bytes. Every check is made
// against the whole file, so the messages are those of a full read; NeedsMore when a chunk the
// header needs lies beyond `head` (a long chunk before the format or data chunk).
HeaderRead readWavHeader(std::span<const std::uint8_t> head, std::size_t size,
                         std::string_view fileName, WavLayout& out, std::string& error) {
    auto failed = [&](std::string what) {
        error = std::string(fileName) + ": " + std::move(what);
        return HeaderRead::Failed;
    };
    // The bounds below come in pairs: first against size, because bytes the file lacks are an
    // error, then against have, because bytes not read yet are not.
    const std::size_t have = head.size();
    if (size < 12) return failed("truncated WAV file (" + std::to_string(size) + " bytes)");
    if (have < 12) return HeaderRead::NeedsMore;
    const std::uint8_t* b = head.data();
    if (std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0)
        return failed("not a RIFF/WAVE file");

    bool haveFormat = false;
    std::uint16_t format = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    std::size_t pos = 12;
    // Walks the chunks in file order, each a 4-byte tag and a 4-byte length before its body. Since
    // pos + 8 <= size holds inside the loop, body cannot exceed size and the size - body further
    // down cannot wrap. A 5-byte body at 44 puts the next chunk at 44 + 5 + 1 = 50.
    while (pos + 8 <= size) {
        if (pos + 8 > have) return HeaderRead::NeedsMore;
        const std::uint8_t* chunk = b + pos;
        const std::uint32_t len = u32(chunk + 4);
        const std::size_t body = pos + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (len < 16 || body + 16 > size) return failed("truncated WAV format chunk");
            if (body + 16 > have) return HeaderRead::NeedsMore;
            format = u16(b + body);
            channels = u16(b + body + 2);
            rate = u32(b + body + 4);
            bits = u16(b + body + 14);
            if (format == kFormatExtensible) {
                // The sub-format GUID starts with the plain format code.
                if (len < 40 || body + 40 > size)
                    return failed("truncated WAV extensible format chunk");
                if (body + 40 > have) return HeaderRead::NeedsMore;
                // Replaces the extensible code, so that the PCM check on the data chunk treats
                // both kinds of header alike.
                format = u16(b + body + 24);
            }
            // If several format chunks precede the data, the last one wins, as each overwrites the
            // values above.
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) return failed("WAV data chunk comes before the format chunk");
            if (format != kFormatPcm)
                return failed(format == kFormatFloat
                                  ? "unsupported WAV format: floating-point samples "
                                    "(16-bit PCM expected)"
                                  : "unsupported WAV format code " + std::to_string(format) +
                                        " (16-bit PCM expected)");
            if (bits != 16)
                return failed("unsupported WAV sample size: " + std::to_string(bits) +
                              " bits (16-bit PCM expected)");
            // This check also keeps the divisor of the frame count below from being zero.
            if (channels != 1 && channels != 2)
                return failed("unsupported WAV channel count " + std::to_string(channels) +
                              " (mono or stereo expected)");
            if (rate < 1000 || rate > 192000)
                return failed("implausible WAV sample rate " + std::to_string(rate));
            // The length is compared with the file's size, not with head: the samples themselves
            // need not have been read yet.
            if (len > size - body)
                return failed("truncated WAV data chunk: " + std::to_string(len) +
                              " bytes declared, " + std::to_string(size - body) + " present");
            out.channels = channels;
            out.rate = rate;
            out.dataOffset = body;
            // Counts whole frames: 10 bytes of stereo make 10 / 4 = 2 frames, and the 2 bytes left
            // over are dropped.
            out.frames = len / (2u * channels);
            return HeaderRead::Done;
        }
        // Chunks are padded to an even length.
        pos = body + len + (len & 1u);
    }
    return failed(haveFormat ? "WAV file has no data chunk (truncated?)"
                             : "WAV file has no format chunk (truncated?)");
}

// Little-endian 16-bit samples to native ones, in place.
void toNative(std::span<std::int16_t> samples) {
    // On a little-endian host this leaves an empty function. Elsewhere u16 rebuilds each sample
    // from its two bytes in file order.
    if constexpr (std::endian::native != std::endian::little) {
        for (std::int16_t& s : samples) {
            std::uint8_t p[2];
            std::memcpy(p, &s, 2);
            s = static_cast<std::int16_t>(u16(p));
        }
    }
}

}  // namespace

WavResult decodeWav(std::span<const std::uint8_t> bytes, std::string_view fileName) {
    WavLayout layout;
    WavResult r;
    // The whole file is at hand, so the header never needs more than `bytes`.
    if (readWavHeader(bytes, bytes.size(), fileName, layout, r.error) != HeaderRead::Done) return r;
    AudioClip clip;
    clip.name = std::string(fileName);
    clip.sampleRate = static_cast<int>(layout.rate);
    clip.channels = layout.channels;
    // Frames × channels × 2 is at most the chunk length already checked against the file, so the
    // copy below stays inside bytes.
    clip.samples.resize(layout.frames * layout.channels);
    // A data chunk shorter than one frame leaves no samples, and memcpy may not be handed the
    // empty vector's null pointer even for no bytes.
    if (!clip.samples.empty())
        std::memcpy(clip.samples.data(), bytes.data() + layout.dataOffset, clip.samples.size() * 2);
    toNative(clip.samples);
    r.clip = std::move(clip);
    return r;
}

WavResult loadWav(const std::filesystem::path& file) {
    // One read of the whole file.
    std::string why;
    std::optional<InputFile> in = InputFile::open(file, why);
    if (!in) return fail(file.string(), "cannot open: " + why);
    // This buffer is temporary; decodeWav copies the samples into the clip before it goes away.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in->size()));
    if (!in->readAt(0, {reinterpret_cast<char*>(bytes.data()), bytes.size()}))
        return fail(file.string(), "cannot read");
    return decodeWav(bytes, file.string());
}

WavResult openWav(const std::filesystem::path& file) {
    // Start-up opens every clip the cars name: read a header's worth, not the samples.
    constexpr std::size_t kHeadBytes = 512;
    const std::string fileName = file.string();
    std::string why;
    std::optional<InputFile> in = InputFile::open(file, why);
    if (!in) return fail(fileName, "cannot open: " + why);
    const std::uint64_t size = in->size();
    std::uint8_t head[kHeadBytes];
    // A file shorter than the buffer is read to its end: 300 bytes give want = 300, head then
    // covers the file, and NeedsMore cannot occur.
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kHeadBytes, size));
    if (!in->readAt(0, {reinterpret_cast<char*>(head), want})) return fail(fileName, "cannot read");
    WavLayout layout;
    WavResult r;
    // Passing the file's full size along with the short head lets a data chunk that runs past the
    // end of the file be reported now, not at the first pcm() call.
    switch (readWavHeader(std::span(head, want), static_cast<std::size_t>(size), fileName, layout,
                          r.error)) {
        case HeaderRead::Failed:
            return r;
        case HeaderRead::NeedsMore:
            // The clip from this path holds its samples in memory, so pcm() returns them directly
            // with no late read.
            return loadWav(file);  // a long chunk before the samples
        case HeaderRead::Done:
            break;
    }
    r.clip = AudioClip::fromFile(fileName, static_cast<int>(layout.rate), layout.channels,
                                 layout.frames, file, layout.dataOffset);
    return r;
}

// State of a late read, held through a shared_ptr so that copies of a clip use one once_flag and
// one buffer. fromFile sets file, offset and count; read() writes pcm and error, which may be
// looked at only after call_once has returned.
struct AudioClip::Deferred {
    std::filesystem::path file;
    std::uint64_t offset = 0;
    std::size_t count = 0;  // samples (frames × channels)
    std::once_flag once;
    std::vector<std::int16_t> pcm;
    std::string error;

    void read() {
        // Sized before the file is opened, so that a failure still leaves count samples of silence
        // and frame indices stay in range.
        pcm.assign(count, 0);
        const std::string fileName = file.string();
        std::string why;
        const std::optional<InputFile> in = InputFile::open(file, why);
        const bool ok = in && in->readAt(offset, {reinterpret_cast<char*>(pcm.data()),
                                                  count * sizeof(std::int16_t)});
        if (!ok) {
            // A failed read may have filled part of the buffer; clearing it keeps a fragment of
            // sound from being played.
            std::fill(pcm.begin(), pcm.end(), std::int16_t{0});
            error = fileName + ": cannot read the samples (the file changed after it was loaded?)";
            return;
        }
        toNative(pcm);
    }
};

AudioClip AudioClip::fromFile(std::string name, int sampleRate, int channels, std::size_t frames,
                              std::filesystem::path file, std::uint64_t offset) {
    AudioClip clip;
    clip.name = std::move(name);
    clip.sampleRate = sampleRate;
    clip.channels = channels;
    clip.deferred_ = std::make_shared<Deferred>();
    clip.deferred_->file = std::move(file);
    clip.deferred_->offset = offset;
    // A negative channel count would turn into a huge value when converted to size_t, so it counts
    // as 0.
    clip.deferred_->count = frames * static_cast<std::size_t>(std::max(channels, 0));
    clip.deferredFrames_ = frames;
    return clip;
}

// The span points into samples or into the shared buffer, so it must not outlive the clip or, for
// a late read, the last of its copies.
std::span<const std::int16_t> AudioClip::pcm() const {
    if (!deferred_) return samples;
    Deferred& d = *deferred_;
    // Threads that arrive during the first read wait here until it ends. A read that ended with an
    // error also counts as done and is not tried again.
    std::call_once(d.once, [&d] { d.read(); });
    return d.pcm;
}

std::string AudioClip::pcmError() const {
    if (!deferred_) return {};
    // Forces the read, because error is not decided before it.
    pcm();
    return deferred_->error;
}

std::vector<std::uint8_t> encodeWav(const AudioClip& clip) {
    const auto channels = static_cast<std::uint16_t>(clip.channels);
    const auto rate = static_cast<std::uint32_t>(clip.sampleRate);
    // For a clip opened by header this triggers the file read; if that fails, the encoded samples
    // are silence and pcmError() tells why.
    const std::span<const std::int16_t> pcm = clip.pcm();
    const auto dataBytes = static_cast<std::uint32_t>(pcm.size() * 2);
    std::vector<std::uint8_t> out(44 + std::size_t{dataBytes});
    std::uint8_t* p = out.data();
    p = putTag(p, "RIFF");
    // The RIFF size leaves out its own tag and size field: 44 - 8 = 36 header bytes plus the data.
    // Three mono samples make 6 data bytes, 42 here and a file of 50 bytes.
    p = put32(p, 36 + dataBytes);
    p = putTag(p, "WAVE");
    p = putTag(p, "fmt ");
    p = put32(p, 16);
    p = put16(p, kFormatPcm);
    p = put16(p, channels);
    p = put32(p, rate);
    // Bytes per second, followed by bytes per frame: stereo at 22050 gives 88200 and 4.
    p = put32(p, rate * channels * 2u);
    p = put16(p, static_cast<std::uint16_t>(channels * 2u));
    p = put16(p, 16);
    p = putTag(p, "data");
    p = put32(p, dataBytes);
    for (std::int16_t s : pcm) p = put16(p, static_cast<std::uint16_t>(s));
    return out;
}

bool writeWav(const std::filesystem::path& file, const AudioClip& clip, std::string& error) {
    const auto bytes = encodeWav(clip);
    // Without binary mode, Windows would expand each 0x0A byte in the samples to two bytes; trunc
    // replaces an existing file's contents.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (out)
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        error = file.string() + ": cannot write";
        return false;
    }
    return true;
}

AudioClipPtr loadClip(Resources& resources, std::string_view path) {
    return resources.cached<AudioClip>(path, ".wav", [&](const std::filesystem::path& file) {
        WavResult r = openWav(file);
        if (!r.clip) {
            resources.reportError(r.error + " (resource \"" + std::string(path) + "\")");
            return std::optional<AudioClip>{};
        }
        // openWav named the clip after the file on disk. The resource path must replace that,
        // since FieldCodec::write stores the name and read() looks the clip up by it again.
        r.clip->name = std::string(path);
        return std::move(r.clip);
    });
}

bool FieldCodec<AudioClipPtr>::read(const Json& j, AudioClipPtr& v, FieldContext& ctx,
                                    std::string& err) {
    // The comma expressions do their assignment first and then return the value on the right. Null
    // clears v and succeeds, while a value of the wrong type leaves v as it was.
    if (j.is_null()) return v.reset(), true;
    if (!j.is_string())
        return err = "expected an audio clip path or null, got " + jsonTypeName(j), false;
    const auto path = j.get<std::string>();
    // v is overwritten even on failure, so a clip that cannot be loaded leaves it null.
    v = loadClip(ctx.engine.resources(), path);
    if (!v) return err = "audio clip \"" + path + "\" could not be loaded", false;
    return true;
}

}  // namespace ts
