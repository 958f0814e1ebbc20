// The measured runs behind the garage's cards: played at once in scripts, on a thread of their own
// in the windowed game (the frame goes on while a run plays, and the answer comes between
// frames), each question played once, kept in the data folder under the stamp of the build and
// assets and used again only under that stamp, and forgotten when a live reload changes the
// assets.
#include "app/measured_runs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/data_folder.h"
#include "platform/engine.h"
#include "platform/store/key_value_store.h"

namespace ts::app {
namespace {

namespace fs = std::filesystem;

RunQuestion question(int car, int engineLevel = 0) {
    RunQuestion q;
    q.car = car;
    q.level = "Level1";
    q.engine = engineLevel;
    return q;
}

class MeasuredRunsTest : public ::testing::Test {
  protected:
    MeasuredRunsTest() {
        std::string d = (fs::temp_directory_path() / "ts_measured_XXXXXX").string();
        dir_ = ::mkdtemp(d.data());
        EngineContext::Config config;
        config.assetsRoot = fs::path(TS_SOURCE_DIR) / "assets";
        engine_ = std::make_unique<EngineContext>(std::move(config));
        engine_->log().setEchoToStderr(false);
        engine_->setStore(store_);
    }
    ~MeasuredRunsTest() override {
        engine_.reset();
        fs::remove_all(dir_);
    }

    // A run that takes a little while and says which car, engine level and thread it played.
    MeasuredRuns::Play play() {
        return [this](const balance::RunSpec& plan) {
            ++plays_;
            playedOn_ = std::this_thread::get_id();
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            RunAnswer a;
            a.finished = true;
            a.finishKmh =
                200.0f + static_cast<float>(plan.car) + 0.5f * static_cast<float>(plan.engine);
            a.zeroTo100Seconds = 4.25f;
            a.runSeconds = 21.0f;
            return a;
        };
    }
    MeasuredRuns& measured(MeasuredRuns::Mode mode, const std::string& stamp = "stamp A") {
        return engine_->addSystem<MeasuredRuns>(*engine_, mode, play(), [stamp] { return stamp; });
    }
    // Between frames until `q` is answered (at most a few seconds).
    std::optional<RunAnswer> wait(MeasuredRuns& m, const RunQuestion& q) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            m.betweenFrames();
            if (auto a = m.answer(q)) return a;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return std::nullopt;
    }

    fs::path dir_;
    MemoryStore store_;
    std::unique_ptr<EngineContext> engine_;
    std::atomic<int> plays_{0};
    std::thread::id playedOn_;
};

TEST_F(MeasuredRunsTest, AtOnceAQuestionIsPlayedInsideTheCallThatAsksItAndOnce) {
    MeasuredRuns& m = measured(MeasuredRuns::Mode::Immediate);
    const std::optional<RunAnswer> a = m.answer(question(3, 2));
    ASSERT_TRUE(a);
    EXPECT_FLOAT_EQ(a->finishKmh, 204.0f);
    EXPECT_EQ(playedOn_, std::this_thread::get_id());
    EXPECT_TRUE(m.answer(question(3, 2)));
    EXPECT_EQ(plays_, 1) << "asked twice, played twice";
    m.prefetch(question(4));
    EXPECT_EQ(plays_, 1) << "at once, nothing is measured ahead";
    EXPECT_FLOAT_EQ(m.answer(question(3, 3))->finishKmh, 204.5f) << "another upgrade state";
    EXPECT_EQ(plays_, 2);
    // A scene that is no level of the ladder is answered with why, and plays nothing.
    RunQuestion q = question(3);
    q.level = "TestTrack";
    const std::optional<RunAnswer> none = m.answer(q);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->error.empty());
    EXPECT_EQ(plays_, 2);
}

TEST_F(MeasuredRunsTest, OffTheFrameTheRunPlaysOnItsOwnThreadAndIsAnsweredBetweenFrames) {
    MeasuredRuns& m = measured(MeasuredRuns::Mode::Background);
    EXPECT_FALSE(m.answer(question(5)));
    EXPECT_FALSE(m.answer(question(6)));
    EXPECT_FALSE(m.answer(question(5))) << "asked again while it plays";
    EXPECT_EQ(m.waiting(), 2);
    const std::optional<RunAnswer> a = wait(m, question(5));
    ASSERT_TRUE(a);
    EXPECT_FLOAT_EQ(a->finishKmh, 205.0f);
    EXPECT_NE(playedOn_, std::this_thread::get_id()) << "played on the game's thread";
    ASSERT_TRUE(wait(m, question(6)));
    EXPECT_EQ(m.waiting(), 0);
    EXPECT_EQ(plays_, 2) << "a question asked twice was played twice";
    // Measured ahead: the answer is there when the question comes.
    m.prefetch(question(8));
    for (int i = 0; i < 5000 && m.waiting() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        m.betweenFrames();
    }
    EXPECT_TRUE(m.answer(question(8)));
    EXPECT_EQ(plays_, 3);
    // Stopped (as the game does before it exits), questions are played at once again.
    m.stop();
    EXPECT_TRUE(m.answer(question(7)));
}

TEST_F(MeasuredRunsTest, AnswersAreKeptInTheDataFolderUnderTheirStampAndForgottenOnAReload) {
    engine_->addSystem<DataFolder>(dir_ / "data");
    {
        MeasuredRuns& m = measured(MeasuredRuns::Mode::Background);
        ASSERT_TRUE(wait(m, question(2)));
        m.betweenFrames();
        EXPECT_TRUE(fs::is_regular_file(dir_ / "data" / MeasuredRuns::kFile)) << "not kept";
    }
    // The next run's garage: answered from the file at once, nothing played.
    {
        std::string stamp = "stamp A";
        MeasuredRuns fresh(*engine_, MeasuredRuns::Mode::Background, play(),
                           [&stamp] { return stamp; });
        const std::optional<RunAnswer> a = fresh.answer(question(2));
        ASSERT_TRUE(a) << "not read back";
        EXPECT_FLOAT_EQ(a->finishKmh, 202.0f);
        EXPECT_FLOAT_EQ(a->zeroTo100Seconds, 4.25f);
        EXPECT_EQ(plays_, 1);
        // A live reload that changed the assets: what was measured before is not used.
        stamp = "stamp A, edited";
        fresh.resourcesReloaded(*engine_, {});
        EXPECT_FALSE(fresh.answer(question(2)));
        ASSERT_TRUE(wait(fresh, question(2)));
        EXPECT_EQ(plays_, 2);
    }
    // Another build or other assets: what the file keeps is not theirs.
    MeasuredRuns other(*engine_, MeasuredRuns::Mode::Immediate, play(),
                       [] { return std::string("stamp B"); });
    ASSERT_TRUE(other.answer(question(2)));
    EXPECT_EQ(plays_, 3);
}

// The kept file reads back what was written, and a damaged one is not taken in part.
TEST(MeasuredRunsFile, AFileReadsBackWholeOrNotAtAll) {
    RunAnswer a;
    a.finished = true;
    a.finishKmh = 209.37f;
    a.zeroTo100Seconds = std::nanf("");
    a.runSeconds = 21.02f;
    RunAnswer b = a;
    b.finished = false;
    b.zeroTo100Seconds = 7.5f;
    const MeasuredRuns::Kept kept{{question(1).key(), a}, {question(4, 3).key(), b}};
    const std::string text = MeasuredRuns::writeFile("s", kept);
    MeasuredRuns::Kept back;
    ASSERT_TRUE(MeasuredRuns::readFile(text, "s", back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].first, question(4, 3).key());
    EXPECT_FLOAT_EQ(back[0].second.finishKmh, 209.37f);
    EXPECT_TRUE(std::isnan(back[0].second.zeroTo100Seconds));
    EXPECT_FALSE(back[1].second.finished);
    for (const std::string& bad :
         {text.substr(1), text + "1 fast 3 4 car 2\n", text + "2 1 2 3 car 2\n", text + "1 1 2 3\n",
          std::string(text).replace(text.find("stamp s"), 7, "stamp t")}) {
        MeasuredRuns::Kept none;
        EXPECT_FALSE(MeasuredRuns::readFile(bad, "s", none)) << bad;
        EXPECT_TRUE(none.empty());
    }
}

}  // namespace
}  // namespace ts::app
