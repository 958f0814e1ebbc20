// The committed game clips: present, loadable, short, seamless where they loop, and
// exactly what the synthesiser makes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "audio_fixture.h"
#include "platform/audio/synth.h"

namespace ts::testing {
namespace {

const std::filesystem::path kAssets = std::filesystem::path(TS_SOURCE_DIR) / "assets";

// How the loop point compares with its neighbourhood: the step and the change of
// slope across the join, each divided by the largest of its kind among the `k`
// samples on either side. Above ~1.5 the join stands out: a click.
struct JoinScore {
    double step = 0.0, bend = 0.0;
};
JoinScore loopJoin(const AudioClip& c, std::size_t k = 32) {
    const std::size_t n = c.frames();
    std::vector<double> e;  // k+2 samples before the join, k+2 after
    const std::span<const std::int16_t> pcm = c.pcm();
    for (std::size_t i = n - k - 2; i < n; ++i) e.push_back(pcm[i]);
    for (std::size_t i = 0; i < k + 2; ++i) e.push_back(pcm[i]);
    const std::size_t j = k + 1;  // the join lies between e[j] and e[j + 1]
    double maxStep = 1.0, maxBend = 1.0;
    for (std::size_t i = 0; i + 1 < e.size(); ++i)
        if (i != j) maxStep = std::max(maxStep, std::abs(e[i + 1] - e[i]));
    for (std::size_t i = 1; i + 1 < e.size(); ++i)
        if (i != j && i != j + 1)
            maxBend = std::max(maxBend, std::abs(e[i + 1] - 2 * e[i] + e[i - 1]));
    const double step = std::abs(e[j + 1] - e[j]);
    const double bend = std::max(std::abs(e[j + 1] - 2 * e[j] + e[j - 1]),
                                 std::abs(e[j + 2] - 2 * e[j + 1] + e[j]));
    return {step / maxStep, bend / maxBend};
}

TEST(LoopJoin, TheMeasureFlagsALoopThatIsNotAWholeNumberOfCycles) {
    const auto whole = toneClip(63.0, 1.0);  // 63 cycles in 22050 samples
    auto broken = std::make_shared<AudioClip>(*whole);
    broken->samples.resize(broken->samples.size() - 60);  // 60 samples short of a cycle
    EXPECT_LT(loopJoin(*whole).step, 1.5);
    EXPECT_LT(loopJoin(*whole).bend, 1.5);
    EXPECT_GT(std::max(loopJoin(*broken).step, loopJoin(*broken).bend), 1.5);
}

class GameClips : public ::testing::Test {
  protected:
    const std::vector<synth::GameClip>& generated() const { return generated_; }

  private:
    std::vector<synth::GameClip> generated_ = synth::gameClips();  // a fraction of a second
};

TEST_F(GameClips, EveryClipTheGameNamesIsGeneratedWithItsLoopFlag) {
    const std::vector<std::pair<std::string, bool>> wanted = {
        {"engine_high", true},   {"engine_med", true},    {"engine_low", true},
        {"engine_idle", true},   {"engine_start", false}, {"gear_shift_1", false},
        {"gear_shift_2", false}, {"crash_1", false},      {"crash_2", false},
        {"crash_3", false},      {"wind", true},          {"brake", true},
        {"skid", true},          {"reversing", true},     {"nos", true},
        {"turbo", true},         {"blowoff", false},      {"nitro_pickup", false},
        {"button_click", false}, {"music_menu", true},    {"music_run", true}};
    ASSERT_EQ(generated().size(), wanted.size());
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        EXPECT_EQ(generated()[i].name, wanted[i].first);
        EXPECT_EQ(generated()[i].loop, wanted[i].second) << wanted[i].first;
    }
}

TEST_F(GameClips, CommittedFilesAreExactlyWhatTheSynthesiserMakes) {
    std::uintmax_t total = 0;
    for (const auto& g : generated()) {
        SCOPED_TRACE(g.name);
        const auto file = kAssets / "Audio" / (g.name + ".wav");
        std::ifstream in(file, std::ios::binary);
        ASSERT_TRUE(in) << file << " is missing: run trapspeed-synth --out assets/Audio";
        const std::vector<std::uint8_t> committed((std::istreambuf_iterator<char>(in)),
                                                  std::istreambuf_iterator<char>());
        EXPECT_TRUE(committed == encodeWav(g.clip))
            << file << " differs from the generator's output: regenerate and commit";
        total += committed.size();
    }
    EXPECT_LT(total, 3u * 1024u * 1024u);
}

TEST_F(GameClips, CommittedClipsLoadAsShortMonoClipsThatLoopWithoutAClick) {
    EngineContext::Config config;
    config.assetsRoot = kAssets;
    EngineContext engine(config);
    engine.log().setEchoToStderr(false);
    for (const auto& g : generated()) {
        SCOPED_TRACE(g.name);
        AudioClipPtr clip = loadClip(engine.resources(), "Audio/" + g.name);
        ASSERT_TRUE(clip);
        // What the game plays is what the synthesiser made, sample for sample.
        EXPECT_TRUE(std::ranges::equal(clip->pcm(), g.clip.samples));
        EXPECT_EQ(clip->frames(), g.clip.frames());
        EXPECT_EQ(clip->channels, 1);
        EXPECT_TRUE(clip->sampleRate == 22050 || clip->sampleRate == 44100);
        if (g.loop) {
            // Sound loops are a second or two; the music's are four bars.
            const bool music = g.name.rfind("music_", 0) == 0;
            EXPECT_GE(clip->length(), music ? 6.0f : 0.5f);
            EXPECT_LE(clip->length(), music ? 12.0f : 2.0f);
            const JoinScore s = loopJoin(*clip);
            EXPECT_LT(s.step, 1.5);
            EXPECT_LT(s.bend, 1.5);
        } else {
            EXPECT_GT(clip->length(), 0.0f);
            EXPECT_LT(clip->length(), 1.5f);
            // One-shots start from and end in silence: no click at either end.
            EXPECT_EQ(clip->pcm().front(), 0);
            EXPECT_EQ(clip->pcm().back(), 0);
        }
        // Not silent, not clipped.
        int peak = 0;
        for (auto s : clip->pcm()) peak = std::max(peak, std::abs(static_cast<int>(s)));
        EXPECT_GT(peak, 8000);
        EXPECT_LT(peak, 32767);
    }
    EXPECT_EQ(engine.log().count(LogLevel::Error), 0u);
}

TEST_F(GameClips, EngineLayersSitAtDistinctBasePitches) {
    auto hz = [&](const std::string& name) {
        for (const auto& g : generated())
            if (g.name == name) {
                // Low-pass the layer hard so only its fundamental crosses zero.
                std::vector<double> x(g.clip.samples.begin(), g.clip.samples.end());
                for (int pass = 0; pass < 4; ++pass)
                    synth::filterOnce(x, synth::Biquad::lowPass(22050, 200.0));
                std::vector<float> f(x.begin() + 2000, x.end());
                return zeroCrossingHz(f, g.clip.sampleRate);
            }
        return 0.0;
    };
    const double idle = hz("engine_idle"), low = hz("engine_low"), med = hz("engine_med"),
                 high = hz("engine_high");
    EXPECT_NEAR(idle, 45.0, 3.0);
    EXPECT_NEAR(low, 63.0, 3.0);
    EXPECT_NEAR(med, 98.0, 4.0);
    EXPECT_NEAR(high, 150.0, 6.0);
}

}  // namespace
}  // namespace ts::testing
