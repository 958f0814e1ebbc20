// WAV decoding and encoding, the clip cache and the clip field of templates.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "audio_fixture.h"

namespace ts::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Builds a header-only WAV by encoding a clip without samples and patching the fields a test wants
// wrong. The byte offsets hold only for the 44-byte layout encodeWav writes. Fields that are not
// patched keep the encoder's values, so the rows of badWavs differ from a good header just where
// their arguments say.
std::vector<std::uint8_t> header(std::uint16_t format, std::uint16_t channels, std::uint32_t rate,
                                 std::uint16_t bits, std::uint32_t dataBytes) {
    AudioClip c;
    c.channels = channels;
    c.sampleRate = static_cast<int>(rate);
    auto bytes = encodeWav(c);  // 44-byte header, no data
    bytes[20] = static_cast<std::uint8_t>(format);
    bytes[21] = static_cast<std::uint8_t>(format >> 8);
    // Only the low byte is patched, which is enough for the bit depths used here (4, 8, 16 and
    // 32).
    bytes[34] = static_cast<std::uint8_t>(bits);
    for (int i = 0; i < 4; ++i) bytes[40 + i] = static_cast<std::uint8_t>(dataBytes >> (8 * i));
    return bytes;
}

TEST(Wav, EncodedClipsDecodeToTheSameSamplesMonoAndStereo) {
    for (int channels : {1, 2}) {
        AudioClip c;
        c.sampleRate = 44100;
        c.channels = channels;
        // Both ends of the 16-bit range are in the list, and its 8 values divide evenly into 8
        // mono or 4 stereo frames.
        c.samples = {0, 1, -1, 32767, -32768, 1234, -4321, 77};
        const auto bytes = encodeWav(c);
        // The samples are interleaved, so 8 of them take 16 bytes whatever the channel count.
        ASSERT_EQ(bytes.size(), 44u + 16u);
        const WavResult r = decodeWav(bytes, "x.wav");
        ASSERT_TRUE(r.clip) << r.error;
        EXPECT_EQ(r.clip->samples, c.samples);
        EXPECT_EQ(r.clip->channels, channels);
        EXPECT_EQ(r.clip->sampleRate, 44100);
        EXPECT_EQ(r.clip->frames(), 8u / static_cast<unsigned>(channels));
        EXPECT_FLOAT_EQ(r.clip->length(), static_cast<float>(8 / channels) / 44100.0f);
    }
}

// A data chunk shorter than one frame (1 byte of a 2-byte mono frame, or 3 of a 4-byte stereo
// frame) is a clip without samples, not a read past the chunk or a copy into nothing.
TEST(Wav, ADataChunkShorterThanOneFrameGivesAnEmptyClip) {
    for (int channels : {1, 2}) {
        AudioClip c;
        c.sampleRate = 22050;
        c.channels = channels;
        c.samples = {5, -5};
        auto bytes = encodeWav(c);
        // One byte less than a frame of 2 * channels bytes: 1 for mono, 3 for stereo.
        const std::uint32_t len = static_cast<std::uint32_t>(2 * channels - 1);
        // The declared size has to shrink along with the bytes. If it kept the old value, the file
        // would be a truncated data chunk, which is an error and not an empty clip.
        for (int i = 0; i < 4; ++i) bytes[40 + i] = static_cast<std::uint8_t>(len >> (8 * i));
        bytes.resize(44 + len);
        const WavResult r = decodeWav(bytes, "short.wav");
        ASSERT_TRUE(r.clip) << r.error;
        EXPECT_TRUE(r.clip->samples.empty());
        EXPECT_EQ(r.clip->frames(), 0u);
    }
}

// The zero after "abc" is the pad byte, which the chunk size of 3 does not count; a reader that
// steps by 3 alone lands one byte before "fmt ". The RIFF size field stays 0, so the decoder must
// not depend on it either.
TEST(Wav, SkipsUnknownChunksAndReadsExtensiblePcm) {
    // RIFF, an odd-sized "LIST" chunk (padded), an extensible fmt chunk, then data.
    std::vector<std::uint8_t> b = {'R', 'I', 'F', 'F', 0,   0,   0,  0, 'W', 'A', 'V',
                                   'E', 'L', 'I', 'S', 'T', 3,   0,  0, 0,   'a', 'b',
                                   'c', 0,   'f', 'm', 't', ' ', 40, 0, 0,   0};
    const std::uint8_t fmt[40] = {0xFE, 0xFF, 2,    0, 0x44, 0xAC, 0,  0,    0x10, 0xB1,
                                  2,    0,    4,    0, 16,   0,    22, 0,    16,   0,
                                  3,    0,    0,    0, 1,    0,    0,  0,    0,    0,
                                  0x10, 0,    0x80, 0, 0,    0xAA, 0,  0x38, 0x9B, 0x71};
    b.insert(b.end(), fmt, fmt + 40);
    const std::uint8_t data[] = {'d', 'a', 't', 'a', 4, 0, 0, 0, 0x10, 0x00, 0xF0, 0xFF};
    b.insert(b.end(), data, data + sizeof data);
    const WavResult r = decodeWav(b, "ext.wav");
    ASSERT_TRUE(r.clip) << r.error;
    EXPECT_EQ(r.clip->channels, 2);
    EXPECT_EQ(r.clip->sampleRate, 44100);
    // One stereo frame, read as little-endian 16-bit values: 10 00 is 16 and F0 FF is -16.
    EXPECT_EQ(r.clip->samples, (std::vector<std::int16_t>{16, -16}));
}

// One malformed file with the label for the test trace and a fragment its error must contain. The
// fragment is matched as a substring, so the rest of the message may change freely.
struct BadWav {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* reason;
};

// The table serves both the in-memory decoder test and the test that compares opening with a full
// read, so a row added here is checked on both paths.
std::vector<BadWav> badWavs() {
    AudioClip good;
    good.samples.assign(100, 5);
    auto truncated = encodeWav(good);
    // The header still declares 200 data bytes for the 100 samples, but only 150 are left.
    truncated.resize(truncated.size() - 50);
    auto noRiff = encodeWav(good);
    noRiff[0] = 'X';
    auto headerOnly = encodeWav(good);
    // The format chunk's body covers bytes 20 to 35, so a cut at 30 falls inside it.
    headerOnly.resize(30);
    auto noData = encodeWav(good);
    // 12 bytes of RIFF header, 8 of chunk header and 16 of format body make 36.
    noData.resize(36);  // RIFF header and format chunk only

    const std::vector<BadWav> cases = {
        {"empty", {}, "truncated"},
        {"truncated data", truncated, "truncated WAV data chunk"},
        {"header cut inside fmt", headerOnly, "truncated"},
        {"not RIFF", noRiff, "not a RIFF/WAVE"},
        {"8-bit", header(1, 1, 22050, 8, 0), "8 bits"},
        {"float", header(3, 1, 22050, 32, 0), "floating-point"},
        {"ADPCM", header(2, 1, 22050, 4, 0), "format code 2"},
        {"3 channels", header(1, 3, 22050, 16, 0), "channel count 3"},
        {"no data chunk", noData, "no data chunk"},
    };
    return cases;
}

TEST(Wav, MalformedFilesGiveAnErrorNamingTheFileAndTheFault) {
    for (const auto& c : badWavs()) {
        SCOPED_TRACE(c.what);
        const WavResult r = decodeWav(c.bytes, "Audio/broken.wav");
        EXPECT_FALSE(r.clip);
        // decodeWav sees only bytes, so the name passed in is a label; it must open the message
        // for a reader of the log to find the file.
        EXPECT_THAT(r.error, StartsWith("Audio/broken.wav: "));
        EXPECT_THAT(r.error, HasSubstr(c.reason));
    }
}

TEST(Wav, AMissingFileIsAnErrorNotACrash) {
    const WavResult r = loadWav("/nonexistent/dir/clip.wav");
    EXPECT_FALSE(r.clip);
    EXPECT_THAT(r.error, HasSubstr("/nonexistent/dir/clip.wav"));
}

using ClipCacheTest = AudioEngineTest;

TEST_F(ClipCacheTest, ClipsLoadOnceByResourcePathAndCarryThatPathAsName) {
    // 0.1 s at 22050 Hz gives the 2205 frames expected below.
    writeFile("Audio/beep.wav", encodeWav(*toneClip(440, 0.1)));
    AudioClipPtr a = loadClip(engine_->resources(), "Audio/beep");
    AudioClipPtr b = loadClip(engine_->resources(), "Audio/beep");
    // Must come before the comparison, because two failed loads would also compare equal.
    ASSERT_TRUE(a);
    // Compares the pointers and not the samples: the second load has to hand back the same clip
    // object.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->name, "Audio/beep");
    EXPECT_EQ(a->frames(), 2205u);
    EXPECT_EQ(engine_->log().count(LogLevel::Error), 0u);
}

// Opening a file reads only its header; it must refuse what a full read refuses, with the same
// words, and give the very samples a full read gives.
TEST_F(ClipCacheTest, OpeningAFileChecksItAsAFullReadDoes) {
    for (const auto& c : badWavs()) {
        SCOPED_TRACE(c.what);
        // Each row overwrites the same file, so both readers get the same path and their messages
        // can be compared whole, prefix included.
        writeFile("Audio/broken.wav", c.bytes);
        const auto file = assets_ / "Audio/broken.wav";
        const WavResult opened = openWav(file);
        EXPECT_FALSE(opened.clip);
        EXPECT_EQ(opened.error, loadWav(file).error);
    }
}

TEST_F(ClipCacheTest, ClipsFromFilesHaveTheSamplesAFullReadGives) {
    AudioClip stereo;
    stereo.sampleRate = 44100;
    stereo.channels = 2;
    // 3000 interleaved samples are 1500 stereo frames. From i = 1021 the value passes 32767 and
    // the cast wraps it (32777 becomes -32759), so the data covers both signs and large jumps.
    for (int i = 0; i < 3000; ++i)
        stereo.samples.push_back(static_cast<std::int16_t>(i * 37 - 5000));
    const auto plain = encodeWav(stereo);
    // The same file with an unknown chunk before the format chunk: a short one, and one longer
    // than the header's first read.
    auto withChunk = [&](std::uint32_t length) {
        // The first 12 bytes end after "WAVE", the earliest place a chunk can stand. The RIFF size
        // is copied unchanged and so does not count the inserted chunk.
        std::vector<std::uint8_t> b(plain.begin(), plain.begin() + 12);
        // Two bytes of the length are filled in, which limits it to 65535; 3001 becomes B9 0B.
        const std::uint8_t tag[8] = {'L',
                                     'I',
                                     'S',
                                     'T',
                                     static_cast<std::uint8_t>(length),
                                     static_cast<std::uint8_t>(length >> 8),
                                     0,
                                     0};
        b.insert(b.end(), tag, tag + 8);
        // An odd length gets one pad byte: 3 writes 4 bytes and 3001 writes 3002. The tag keeps
        // the unpadded length.
        b.insert(b.end(), length + (length & 1u), 'x');
        b.insert(b.end(), plain.begin() + 12, plain.end());
        return b;
    };
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> files = {
        {"plain", plain},
        {"short chunk first", withChunk(3)},
        {"long chunk first", withChunk(3001)}};
    for (const auto& [what, bytes] : files) {
        SCOPED_TRACE(what);
        // A separate name for each variant keeps the clip cache from answering with the one loaded
        // before.
        const std::string name = std::string("Audio/") + what;
        writeFile(name + ".wav", bytes);
        AudioClipPtr clip = loadClip(engine_->resources(), name);
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->channels, 2);
        EXPECT_EQ(clip->sampleRate, 44100);
        EXPECT_EQ(clip->frames(), 1500u);
        EXPECT_FLOAT_EQ(clip->length(), 1500.0f / 44100.0f);
        EXPECT_TRUE(std::ranges::equal(clip->pcm(), stereo.samples));
        // Asked after pcm(), so that it reports on a read that has taken place.
        EXPECT_EQ(clip->pcmError(), "");
        // Frame 1, channel 1 of a stereo clip is interleaved index 1 * 2 + 1 = 3, where the stored
        // value is 3 * 37 - 5000 = -4889.
        EXPECT_FLOAT_EQ(clip->sample(1, 1), static_cast<float>(stereo.samples[3]) / 32768.0f);
        // A copy shares what was read; encoding writes the file's own bytes back.
        const AudioClip copy = *clip;
        EXPECT_TRUE(std::ranges::equal(copy.pcm(), stereo.samples));
        // The expected bytes are the plain file's for all three variants: an unknown chunk is
        // skipped on reading and does not come back on encoding.
        EXPECT_EQ(encodeWav(copy), plain);
    }
    EXPECT_EQ(engine_->log().count(LogLevel::Error), 0u);
}

// The samples are read when first used: a file gone by then gives silence of the clip's length
// and a reason naming the file, not a crash or a clip that changes length under its players.
TEST_F(ClipCacheTest, AClipFileGoneBeforeItsSamplesAreReadGivesSilenceAndSaysWhy) {
    writeFile("Audio/gone.wav", encodeWav(*toneClip(440, 0.1)));
    AudioClipPtr clip = loadClip(engine_->resources(), "Audio/gone");
    ASSERT_TRUE(clip);
    // Has to happen between loadClip and the first pcm() call. Earlier, the load itself would
    // fail; later, the samples would already be in memory.
    std::filesystem::remove(assets_ / "Audio/gone.wav");
    EXPECT_EQ(clip->frames(), 2205u);
    // Stops the test on a wrong size, since all_of is also true for an empty range.
    ASSERT_EQ(clip->pcm().size(), 2205u);
    EXPECT_TRUE(std::ranges::all_of(clip->pcm(), [](std::int16_t s) { return s == 0; }));
    EXPECT_THAT(clip->pcmError(), HasSubstr("gone.wav"));
}

TEST_F(ClipCacheTest, BadPathsAndBadFilesLogOneErrorEachAndGiveNoClip) {
    // 60 bytes are more than a whole 44-byte header, so it is the content that gets this file
    // refused and not its length.
    std::vector<std::uint8_t> junk(60, 'j');
    writeFile("Audio/junk.wav", junk);
    for (const char* path :
         {"../outside", "/etc/passwd", "Audio/../../x", "Audio/missing", "Audio/junk"}) {
        SCOPED_TRACE(path);
        // Empties the captured log, so the count below belongs to this path alone.
        engine_->log().takeCaptured();
        EXPECT_FALSE(loadClip(engine_->resources(), path));
        EXPECT_FALSE(loadClip(engine_->resources(), path));  // cached failure: no second line
        EXPECT_EQ(engine_->log().count(LogLevel::Error), 1u);
    }
    engine_->log().takeCaptured();
    loadClip(engine_->resources(), "Audio/junk2");
    // The request had no extension, yet the message must name the file that was looked for.
    EXPECT_EQ(engine_->log().countContaining("junk2.wav"), 1u);
}

TEST_F(ClipCacheTest, TemplatesAuthorPlayersAndFiltersByName) {
    writeFile("Audio/beep.wav", encodeWav(*toneClip(440, 0.5)));
    const auto tree = nlohmann::json::parse(R"({
      "name": "Horn",
      "components": [
        {"type": "AudioPlayer", "clip": "Audio/beep", "volume": 0.5, "pitch": 1.5, "loop": true,
         "minDistance": 2, "maxDistance": 20, "dopplerLevel": 0.5, "spatialBlend": 1,
         "playOnEnable": true},
        {"type": "LowPassFilter", "cutoffFrequency": 3000, "lowpassResonanceQ": 2},
        {"type": "HighPassFilter", "cutoffFrequency": 200, "highpassResonanceQ": 10}
      ]})");
    SceneObject* o = engine_->instantiateTree(tree, glm::vec3(0), glm::quat(1, 0, 0, 0));
    // The last log line is added to the failure text; the check for an empty log is needed because
    // back() on an empty container is undefined.
    ASSERT_TRUE(o) << (engine_->log().captured().empty() ? ""
                                                         : engine_->log().captured().back().text);
    auto* p = o->getComponent<AudioPlayer>();
    ASSERT_TRUE(p);
    // The path in the template goes through the same cache, so the player holds the very object
    // loadClip returns.
    EXPECT_EQ(p->clip, loadClip(engine_->resources(), "Audio/beep"));
    EXPECT_FLOAT_EQ(p->volume, 0.5f);
    EXPECT_FLOAT_EQ(p->pitch, 1.5f);
    EXPECT_TRUE(p->loop);
    EXPECT_FLOAT_EQ(p->minDistance, 2.0f);
    EXPECT_FLOAT_EQ(p->maxDistance, 20.0f);
    EXPECT_FLOAT_EQ(p->dopplerLevel, 0.5f);
    EXPECT_FLOAT_EQ(p->spatialBlend, 1.0f);
    // Authored "play when enabled": playing from creation.
    EXPECT_TRUE(p->isPlaying());
    EXPECT_FLOAT_EQ(o->getComponent<LowPassFilter>()->cutoffFrequency, 3000.0f);
    EXPECT_FLOAT_EQ(o->getComponent<LowPassFilter>()->lowpassResonanceQ, 2.0f);
    EXPECT_FLOAT_EQ(o->getComponent<HighPassFilter>()->highpassResonanceQ, 10.0f);

    const TypeInfo* info = engine_->types().find("AudioPlayer");
    ASSERT_TRUE(info);
    // The field works in both directions: read from a path above, it is written back as that path
    // and not as sample data.
    EXPECT_EQ(info->field("clip")->write(*p), nlohmann::json("Audio/beep"));
}

TEST_F(ClipCacheTest, AMissingClipInATemplateNamesTheClip) {
    const auto tree = nlohmann::json::parse(
        R"({"name": "Horn", "components": [{"type": "AudioPlayer", "clip": "Audio/nothing"}]})");
    engine_->instantiateTree(tree, glm::vec3(0), glm::quat(1, 0, 0, 0));
    // At least one line, not exactly one; the test leaves open how many messages name the clip and
    // whether the object is still created.
    EXPECT_GE(engine_->log().countContaining("Audio/nothing"), 1u);
}

}  // namespace
}  // namespace ts::testing
