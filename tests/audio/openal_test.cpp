// The OpenAL Soft backend, heard through OpenAL's wave-file writer: what the player
// would hear is recorded to a WAV file and measured.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "audio_fixture.h"

namespace ts::testing {
namespace {

using namespace std::chrono_literals;

std::filesystem::path configFile() {
    return std::filesystem::temp_directory_path() /
           ("ts_openal_" + std::to_string(::getpid()) + ".conf");
}

// OpenAL reads its configuration once per process, at its first use, so every test of
// a process shares one configuration; the recording file is per process so that
// parallel test processes do not write into each other's file.
std::filesystem::path recordingFile() {
    const auto conf = configFile();
    const auto wav = std::filesystem::temp_directory_path() /
                     ("ts_openal_" + std::to_string(::getpid()) + ".wav");
    const char* current = std::getenv("ALSOFT_CONF");
    if (!current || conf.string() != current) {
        std::ofstream(conf) << "[general]\ndrivers = wave\nchannels = stereo\n"
                               "sample-type = int16\nfrequency = 44100\nhrtf = false\n"
                               "dither = false\noutput-limiter = false\n"
                               "[wave]\nfile = "
                            << wav.string() << "\n";
        ::setenv("ALSOFT_CONF", conf.c_str(), 1);
    }
    return wav;
}

struct Recording {
    int rate = 0;
    std::vector<float> left, right;
    // The stretch where something sounds, trimmed by `margin` seconds at both ends.
    std::vector<float> sounding(const std::vector<float>& ch, double margin = 0.06) const {
        std::size_t first = ch.size(), last = 0;
        for (std::size_t i = 0; i < ch.size(); ++i)
            if (std::abs(ch[i]) > 0.01f) {
                first = std::min(first, i);
                last = i;
            }
        const auto m = static_cast<std::size_t>(margin * rate);
        if (first == ch.size() || last < first + 3 * m) return {};
        return {ch.begin() + static_cast<std::ptrdiff_t>(first + m),
                ch.begin() + static_cast<std::ptrdiff_t>(last - m)};
    }
};

class OpenALTest : public ::testing::Test {
  protected:
    void SetUp() override {
        wav_ = recordingFile();
        backend_ = openOpenALBackend(sink());
        if (!backend_)
            GTEST_SKIP() << "OpenAL cannot open even its wave-writer device: " << lastError_;
    }
    void TearDown() override {
        backend_.reset();
        // OpenAL has read its configuration by now; neither file is needed again.
        std::error_code ec;
        std::filesystem::remove(wav_, ec);
        std::filesystem::remove(configFile(), ec);
    }

    AudioLogSink sink() {
        return [this](LogLevel, std::string_view text) { lastError_ = std::string(text); };
    }

    // Closes the device (which completes the file) and reads what was recorded.
    Recording finish() {
        backend_.reset();
        WavResult r = loadWav(wav_);
        EXPECT_TRUE(r.clip) << r.error;
        Recording rec;
        if (!r.clip) return rec;
        rec.rate = r.clip->sampleRate;
        const std::size_t n = r.clip->frames();
        rec.left.resize(n);
        rec.right.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            rec.left[i] = r.clip->sample(i, 0);
            rec.right[i] = r.clip->sample(i, r.clip->channels > 1 ? 1 : 0);
        }
        return rec;
    }

    VoiceId startTone(AudioClipPtr clip, VoiceMix mix) {
        const VoiceId v = backend_->createVoice();
        backend_->setClip(v, std::move(clip));
        mix.loop = true;
        backend_->update(v, mix);
        backend_->play(v, true);
        return v;
    }

    std::filesystem::path wav_;
    std::unique_ptr<AudioBackend> backend_;
    std::string lastError_;
};

// A working backend from createBackend keeps reporting to the caller's sink: running out
// of sources is an error the game's log must see.
TEST_F(OpenALTest, ABackendMadeByTheFactoryReportsLaterErrorsToItsSink) {
    backend_.reset();  // one device at a time
    std::vector<std::string> lines;
    auto backend =
        createBackend(true, [&](LogLevel, std::string_view text) { lines.emplace_back(text); });
    ASSERT_EQ(backend->name(), openOpenALBackend(sink())->name()) << "got the silent backend";
    std::vector<VoiceId> voices;
    for (int i = 0; i < 2000 && lines.empty(); ++i) voices.push_back(backend->createVoice());
    ASSERT_FALSE(lines.empty()) << "OpenAL gave out 2000 sources";
    EXPECT_THAT(lines.back(), ::testing::HasSubstr("cannot create another source"));
    for (VoiceId v : voices) backend->destroyVoice(v);
}

TEST_F(OpenALTest, TheRecordingFollowsThePitchAndGainOfAPlayer) {
    struct Case {
        float pitch, volume;
    };
    std::vector<double> levels;
    for (const Case c : {Case{1.0f, 0.5f}, Case{2.0f, 0.25f}}) {
        SCOPED_TRACE(c.pitch);
        if (!backend_) backend_ = openOpenALBackend(sink());
        ASSERT_TRUE(backend_);
        // Through the whole engine path: a player on an object, the audio system's frames.
        EngineContext::Config config;
        config.assetsRoot = std::filesystem::temp_directory_path();
        auto engine = std::make_unique<EngineContext>(config);
        engine->log().setEchoToStderr(false);
        auto& audio = engine->addSystem<AudioSystem>(*engine, std::move(backend_));
        EXPECT_EQ(audio.backend().name(), "openal");
        AudioPlayer& p = engine->createObject("Tone").addComponent<AudioPlayer>();
        p.clip = toneClip(441.0, 1.0);  // 441 whole cycles: a clean loop
        p.loop = true;
        p.pitch = c.pitch;
        p.volume = c.volume;
        p.play();
        for (int i = 0; i < 20; ++i) {
            engine->frame(0.02);
            std::this_thread::sleep_for(20ms);
        }
        EXPECT_TRUE(p.isPlaying());
        EXPECT_GT(p.time(), 0.0f);
        engine.reset();  // the audio system and its device go with the engine
        Recording rec = finish();
        const auto x = rec.sounding(rec.left);
        ASSERT_GT(x.size(), static_cast<std::size_t>(rec.rate / 10)) << "nothing recorded";
        EXPECT_NEAR(zeroCrossingHz(x, rec.rate), 441.0 * c.pitch, 441.0 * c.pitch * 0.02);
        levels.push_back(rms(x));
    }
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_NEAR(levels[0] / levels[1], 2.0, 0.2);  // volume 0.5 against 0.25
}

// A clip opened from a file reads its samples only when OpenAL first takes it: what plays is the
// file's tone, and a file gone by then plays silence and is reported by name.
TEST_F(OpenALTest, AClipOpenedFromAFilePlaysTheFileOrSaysWhyNot) {
    const auto file = std::filesystem::temp_directory_path() /
                      ("ts_openal_clip_" + std::to_string(::getpid()) + ".wav");
    for (const bool removeFirst : {false, true}) {
        SCOPED_TRACE(removeFirst ? "file removed before the first play" : "file in place");
        if (!backend_) backend_ = openOpenALBackend(sink());
        ASSERT_TRUE(backend_);
        lastError_.clear();
        std::string error;
        ASSERT_TRUE(writeWav(file, *toneClip(441.0, 1.0), error)) << error;
        WavResult opened = openWav(file);
        ASSERT_TRUE(opened.clip) << opened.error;
        if (removeFirst) std::filesystem::remove(file);
        VoiceMix m;
        m.gain = 1.0f;
        startTone(std::make_shared<const AudioClip>(std::move(*opened.clip)), m);
        std::this_thread::sleep_for(300ms);
        Recording rec = finish();
        const auto x = rec.sounding(rec.left);
        if (removeFirst) {
            EXPECT_TRUE(x.empty()) << "a clip whose file is gone plays silence";
            EXPECT_THAT(lastError_, ::testing::HasSubstr(file.filename().string()));
        } else {
            ASSERT_GT(x.size(), static_cast<std::size_t>(rec.rate / 10)) << "nothing recorded";
            EXPECT_NEAR(zeroCrossingHz(x, rec.rate), 441.0, 441.0 * 0.02);
            EXPECT_EQ(lastError_, "");
        }
    }
    std::error_code ec;
    std::filesystem::remove(file, ec);
}

TEST_F(OpenALTest, MasterVolumeZeroRecordsSilence) {
    VoiceMix m;
    m.gain = 1.0f;
    startTone(toneClip(441.0, 1.0), m);
    backend_->setMasterGain(0.0f);
    std::this_thread::sleep_for(300ms);
    Recording rec = finish();
    ASSERT_GT(rec.left.size(), static_cast<std::size_t>(rec.rate / 10));
    float peak = 0.0f;
    for (std::size_t i = 0; i < rec.left.size(); ++i)
        peak = std::max({peak, std::abs(rec.left[i]), std::abs(rec.right[i])});
    EXPECT_LT(peak, 1e-3f);
}

TEST_F(OpenALTest, ALowPassFilterAudiblyCutsAHighTone) {
    std::vector<double> levels;
    for (bool filtered : {false, true}) {
        if (!backend_) backend_ = openOpenALBackend(sink());
        ASSERT_TRUE(backend_);
        VoiceParams params;
        params.volume = 0.8f;
        params.lowPass = filtered;
        params.lowPassCutoff = 1000.0f;
        startTone(toneClip(4410.0, 1.0, 44100), computeMix(params, {}));
        std::this_thread::sleep_for(300ms);
        Recording rec = finish();
        levels.push_back(rms(rec.sounding(rec.left, 0.03)));
    }
    ASSERT_GT(levels[0], 0.1);
    EXPECT_LT(levels[1], 0.5 * levels[0]);
}

TEST_F(OpenALTest, APositionalSourceOnTheRightIsLouderOnTheRight) {
    VoiceParams params;
    params.spatialBlend = 1.0f;
    params.position = {5, 0, 0};  // listener at the origin facing +z: +x is on the right
    startTone(toneClip(441.0, 1.0), computeMix(params, {}));
    std::this_thread::sleep_for(300ms);
    Recording rec = finish();
    const double left = rms(rec.sounding(rec.left, 0.03));
    const double right = rms(rec.sounding(rec.right, 0.03));
    EXPECT_GT(right, 2.0 * left);
}

TEST(AudioBackendFactory, WithoutADeviceTheSilentBackendIsUsedWithOneInfoLine) {
    recordingFile();
    std::vector<std::pair<LogLevel, std::string>> lines;
    auto backend = createBackend(
        true, [&](LogLevel l, std::string_view t) { lines.emplace_back(l, std::string(t)); },
        "no such output device");
    ASSERT_TRUE(backend);
    EXPECT_EQ(backend->name(), "silent");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, LogLevel::Info);
    EXPECT_THAT(lines[0].second, ::testing::HasSubstr("silent"));

    lines.clear();
    EXPECT_EQ(
        createBackend(
            false, [&](LogLevel l, std::string_view t) { lines.emplace_back(l, std::string(t)); })
            ->name(),
        "silent");
    EXPECT_TRUE(lines.empty());
    std::error_code ec;
    std::filesystem::remove(configFile(), ec);
}

}  // namespace
}  // namespace ts::testing
