#include "platform/audio/audio_clip.h"

#include <bit>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/engine.h"
#include "platform/resources.h"

namespace ts {

namespace {

std::uint16_t u16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t u32(const std::uint8_t* p) {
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
std::uint8_t* putTag(std::uint8_t* p, const char* tag) {
    std::memcpy(p, tag, 4);
    return p + 4;
}

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

WavResult fail(std::string_view file, std::string what) {
    WavResult r;
    r.error = std::string(file) + ": " + std::move(what);
    return r;
}

}  // namespace

WavResult decodeWav(std::span<const std::uint8_t> bytes, std::string_view fileName) {
    const std::size_t size = bytes.size();
    if (size < 12) return fail(fileName, "truncated WAV file (" + std::to_string(size) + " bytes)");
    const std::uint8_t* b = bytes.data();
    if (std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0)
        return fail(fileName, "not a RIFF/WAVE file");

    bool haveFormat = false;
    std::uint16_t format = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    std::size_t pos = 12;
    while (pos + 8 <= size) {
        const std::uint8_t* chunk = b + pos;
        const std::uint32_t len = u32(chunk + 4);
        const std::size_t body = pos + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (len < 16 || body + 16 > size) return fail(fileName, "truncated WAV format chunk");
            format = u16(b + body);
            channels = u16(b + body + 2);
            rate = u32(b + body + 4);
            bits = u16(b + body + 14);
            if (format == kFormatExtensible) {
                // The sub-format GUID starts with the plain format code.
                if (len < 40 || body + 40 > size)
                    return fail(fileName, "truncated WAV extensible format chunk");
                format = u16(b + body + 24);
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) return fail(fileName, "WAV data chunk comes before the format chunk");
            if (format != kFormatPcm)
                return fail(fileName, format == kFormatFloat
                                          ? "unsupported WAV format: floating-point samples "
                                            "(16-bit PCM expected)"
                                          : "unsupported WAV format code " +
                                                std::to_string(format) + " (16-bit PCM expected)");
            if (bits != 16)
                return fail(fileName, "unsupported WAV sample size: " + std::to_string(bits) +
                                          " bits (16-bit PCM expected)");
            if (channels != 1 && channels != 2)
                return fail(fileName, "unsupported WAV channel count " + std::to_string(channels) +
                                          " (mono or stereo expected)");
            if (rate < 1000 || rate > 192000)
                return fail(fileName, "implausible WAV sample rate " + std::to_string(rate));
            if (len > size - body)
                return fail(fileName, "truncated WAV data chunk: " + std::to_string(len) +
                                          " bytes declared, " + std::to_string(size - body) +
                                          " present");
            const std::size_t frameBytes = 2u * channels;
            const std::size_t frames = len / frameBytes;
            AudioClip clip;
            clip.name = std::string(fileName);
            clip.sampleRate = static_cast<int>(rate);
            clip.channels = channels;
            clip.samples.resize(frames * channels);
            if constexpr (std::endian::native == std::endian::little) {
                // A data chunk shorter than one frame leaves no samples, and memcpy may not be
                // handed the empty vector's null pointer even for no bytes.
                if (!clip.samples.empty())
                    std::memcpy(clip.samples.data(), b + body, clip.samples.size() * 2);
            } else {
                for (std::size_t i = 0; i < clip.samples.size(); ++i)
                    clip.samples[i] = static_cast<std::int16_t>(u16(b + body + 2 * i));
            }
            WavResult r;
            r.clip = std::move(clip);
            return r;
        }
        // Chunks are padded to an even length.
        pos = body + len + (len & 1u);
    }
    return fail(fileName, haveFormat ? "WAV file has no data chunk (truncated?)"
                                     : "WAV file has no format chunk (truncated?)");
}

WavResult loadWav(const std::filesystem::path& file) {
    // One read of the whole file: start-up loads every clip the cars name.
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return fail(file.string(), "cannot open");
    const std::streamoff size = in.tellg();
    if (size < 0) return fail(file.string(), "cannot read");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
        return fail(file.string(), "cannot read");
    return decodeWav(bytes, file.string());
}

std::vector<std::uint8_t> encodeWav(const AudioClip& clip) {
    const auto channels = static_cast<std::uint16_t>(clip.channels);
    const auto rate = static_cast<std::uint32_t>(clip.sampleRate);
    const auto dataBytes = static_cast<std::uint32_t>(clip.samples.size() * 2);
    std::vector<std::uint8_t> out(44 + std::size_t{dataBytes});
    std::uint8_t* p = out.data();
    p = putTag(p, "RIFF");
    p = put32(p, 36 + dataBytes);
    p = putTag(p, "WAVE");
    p = putTag(p, "fmt ");
    p = put32(p, 16);
    p = put16(p, kFormatPcm);
    p = put16(p, channels);
    p = put32(p, rate);
    p = put32(p, rate * channels * 2u);
    p = put16(p, static_cast<std::uint16_t>(channels * 2u));
    p = put16(p, 16);
    p = putTag(p, "data");
    p = put32(p, dataBytes);
    for (std::int16_t s : clip.samples) p = put16(p, static_cast<std::uint16_t>(s));
    return out;
}

bool writeWav(const std::filesystem::path& file, const AudioClip& clip, std::string& error) {
    const auto bytes = encodeWav(clip);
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
        WavResult r = loadWav(file);
        if (!r.clip) {
            resources.reportError(r.error + " (resource \"" + std::string(path) + "\")");
            return std::optional<AudioClip>{};
        }
        r.clip->name = std::string(path);
        return std::move(r.clip);
    });
}

bool FieldCodec<AudioClipPtr>::read(const Json& j, AudioClipPtr& v, FieldContext& ctx,
                                    std::string& err) {
    if (j.is_null()) return v.reset(), true;
    if (!j.is_string())
        return err = "expected an audio clip path or null, got " + jsonTypeName(j), false;
    const auto path = j.get<std::string>();
    v = loadClip(ctx.engine.resources(), path);
    if (!v) return err = "audio clip \"" + path + "\" could not be loaded", false;
    return true;
}

}  // namespace ts
