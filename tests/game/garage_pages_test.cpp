// The garage's and the level selector's pages on the game's own level scenes: the unlock's result
// is one message at a time, up for a few seconds or until the page turns; and each level card
// shows its level's picture, line and the player's best there, dimmed and saying what opens it
// while the level is locked.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "app/measured_runs.h"
#include "core/format.h"
#include "game/ghost.h"
#include "game/run_records.h"
#include "game_fixture.h"
#include "menus/car_card.h"
#include "menus/level_card.h"
#include "menus/showroom.h"
#include "platform/data_folder.h"

namespace ts::game_testing {
namespace {

constexpr int kPageTurnFrames = 8;  // > the 0.1 s a showroom page waits, at 0.02 s a frame

class GaragePagesTest : public GameTest {
  protected:
    // The cards' and the tuning panel's runs measured as the game measures them, at once.
    GaragePagesTest() {
        measuring_.app.assetsDir = std::string(TS_SOURCE_DIR) + "/assets";
        measuring_.app.seed = 1;
        engine_->addSystem<app::MeasuredRuns>(*engine_, measuring_,
                                              app::MeasuredRuns::Mode::Immediate);
    }
    std::string text(const std::string& path) {
        return engine_->find(path)->getComponent<TextWidget>()->text;
    }
    app::balance::Settings measuring_;
    void press(const std::string& path) {
        SceneObject* o = engine_->find(path);
        ASSERT_NE(o, nullptr) << path << " is not shown";
        ASSERT_TRUE(o->getComponent<Button>()->click()) << path;
    }
    bool up(const std::string& path) {
        SceneObject* o = engine_->find(path);
        return o && o->activeInHierarchy();
    }
    bool unlocked() { return up("Canvas/Garage/Unlocked"); }
    bool notUnlocked() { return up("Canvas/Garage/Not Unlocked"); }
    // The unlock video of the shown page's car, answered `result`.
    void watch(int car, AdShowResult result) {
        press("Canvas/Garage/Locked" + std::to_string(car));
        ads_->answer(result);
        frames(1);
    }
};

TEST_F(GaragePagesTest, OneUnlockMessageShowsAtATimeForAFewSecondsOrUntilThePageTurns) {
    load("Level1");
    ads_->ready = true;
    press("Canvas/Pre-run/MenuBar/Garage");
    frames(1);
    press("Canvas/Garage/Next2");
    frames(kPageTurnFrames);

    // Skipped, then watched to the end: the second result replaces the first.
    watch(2, AdShowResult::Skipped);
    EXPECT_TRUE(notUnlocked());
    EXPECT_FALSE(unlocked());
    frames(25);
    watch(2, AdShowResult::Finished);
    EXPECT_TRUE(unlocked());
    EXPECT_FALSE(notUnlocked()) << "two messages on top of each other";
    // Up for a few seconds, then gone.
    seconds(2.0f);
    EXPECT_TRUE(unlocked());
    seconds(1.5f);
    EXPECT_FALSE(unlocked()) << "still up after 3.5 s";

    // The same kind of result twice: the second is up for its own full time.
    press("Canvas/Garage/Next3");
    frames(kPageTurnFrames);
    watch(3, AdShowResult::Skipped);
    seconds(2.0f);
    watch(3, AdShowResult::Skipped);
    seconds(2.0f);
    EXPECT_TRUE(notUnlocked()) << "ended with the first one's time";

    // A page turned takes it away, and so does the panel closed: opening the garage again shows
    // no old result.
    press("Canvas/Garage/Back2");
    frames(kPageTurnFrames);
    EXPECT_FALSE(notUnlocked()) << "still up on another car's page";
    press("Canvas/Garage/Next3");
    frames(kPageTurnFrames);
    watch(3, AdShowResult::Failed);
    EXPECT_TRUE(notUnlocked());
    press("Canvas/Garage/Close");
    frames(1);
    press("Canvas/Pre-run/MenuBar/Garage");
    frames(1);
    EXPECT_FALSE(notUnlocked()) << "came back with the panel";

    // Two results with no press between them (the panel's handler called straight): still one
    // message, the latest.
    auto* panel = engine_->findComponents<SelectCarPanel>().front();
    panel->resultunlock(4, AdShowResult::Skipped);
    frames(1);
    panel->resultunlock(4, AdShowResult::Finished);
    frames(1);
    EXPECT_TRUE(unlocked());
    EXPECT_FALSE(notUnlocked()) << "two messages on top of each other";
}

// The level cards fill themselves each time they show: the level's picture (of its own scene),
// its line, and the best finish of the level's records; a locked level's picture is
// dimmed and its card says what opens it.
TEST_F(GaragePagesTest, LevelCardsShowTheirLevelsPictureLineAndBestDimmedWhileLocked) {
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("ts_cards_" + std::to_string(::getpid()));
    std::filesystem::remove_all(data);
    DataFolder& folder = engine_->addSystem<DataFolder>(data);
    store().setInt("lockedlvl3", 1);
    load("Level1");
    // Two finished runs of Level1 in the records the finish panel keeps, the better one the
    // card's, and a best run's ghost that says otherwise (kept by an older run, or by hand): the
    // card goes by the records, as the finish panel's NEW BEST does.
    {
        RunRecordBook book(*engine_);
        ASSERT_TRUE(book.kept());
        book.finished("Level1", 215.4f, true);
        book.finished("Level1", 190.0f, false);
    }
    GhostTrack ghost;
    ghost.level = "Level1";
    ghost.car = 4;
    ghost.finishSpeed = 250.0f;
    std::string error;
    ASSERT_TRUE(folder.write(Ghost::fileFor("Level1"), writeGhostTrack(ghost), error)) << error;
    press("Canvas/Pre-run/MenuBar/Levels");
    frames(1);
    struct Page {
        const char* best;
        bool open;
    };
    const Page pages[] = {{"YOUR BEST 215 km/h", true},
                          {"OPENS ABOVE 210 km/h ON LEVEL 1", false},
                          {"NO FINISH HERE YET", true},
                          {"OPENS ABOVE 285 km/h ON LEVEL 3", false}};
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE("level " + std::to_string(k));
        if (k > 1) press("Canvas/Levels/Next" + std::to_string(k));
        const std::string card = "Canvas/Levels/LevelImg" + std::to_string(k);
        ASSERT_TRUE(up(card));
        const auto* picture = engine_->find(card + "/Picture")->getComponent<ScenePicture>();
        EXPECT_EQ(picture->scene, ladder().level(k)->scene);
        EXPECT_EQ(picture->tint.r, pages[k - 1].open ? 1.0f : LevelCard::kLockedTint);
        EXPECT_EQ(engine_->find(card + "/Threshold")->getComponent<TextWidget>()->text,
                  formatF0(ladder().level(k)->fastPass) + " km/h");
        EXPECT_EQ(engine_->find(card + "/Best")->getComponent<TextWidget>()->text,
                  pages[k - 1].best);
        EXPECT_EQ(up("Canvas/Levels/Select" + std::to_string(k)), pages[k - 1].open);
    }
    std::filesystem::remove_all(data);
}

// The tuning panel names the car it tunes, the one driven, in its paint, and puts the car's run
// on this level as tuned beside the same run on the car's own values, both measured; a press
// that changes the values changes the tuned run at once.
TEST_F(GaragePagesTest, TheTuningPanelNamesItsCarAndMeasuresTheTunedRunAgainstTheStockOne) {
    store().setInt("carselected", 7);
    store().setInt("locked7", 1);
    load("Level1");
    press("Canvas/Pre-run/MenuBar/Garage");
    frames(1);
    for (int k = 2; k <= 7; ++k) {
        press("Canvas/Garage/Next" + std::to_string(k));
        frames(kPageTurnFrames);
    }
    press("Canvas/Garage/Tune");
    frames(1);
    const TextWidget& name = *engine_->find("Canvas/Tuning/Car")->getComponent<TextWidget>();
    EXPECT_EQ(name.text, "IRONHORSE");
    EXPECT_NE(name.color, glm::vec4(1.0f)) << "not in the car's paint";
    const app::balance::RunResult stock = app::balance::playRun(measuring_, {7, 1, 0, 0, 0});
    RunAnswer stockAnswer;
    stockAnswer.finished = stock.finished;
    stockAnswer.finishKmh = stock.finishKmh;
    stockAnswer.zeroTo100Seconds = static_cast<float>(stock.zeroTo100Seconds);
    EXPECT_EQ(text("Canvas/Tuning/Stock"), "STOCK: " + measuredFigures(stockAnswer, 1));
    EXPECT_EQ(text("Canvas/Tuning/Tuned"), "AS TUNED: THE CAR'S OWN VALUES");

    // Front travel up to its highest, rear camber down two steps: the tuned run is that car's run
    // with those values.
    for (int i = 0; i < 6; ++i) press("Canvas/Tuning/Front Travel/Plus");
    press("Canvas/Tuning/Rear Camber/Minus");
    press("Canvas/Tuning/Rear Camber/Minus");
    frames(1);
    app::balance::RunSpec tunedSpec{7, 1, 0, 0, 0};
    tunedSpec.frontCamber = store().getFloat("Car7_FrontCamber", -99.0f);
    tunedSpec.rearCamber = -1.0f;
    tunedSpec.frontTravel = 0.4f;
    tunedSpec.rearTravel = store().getFloat("Car7_RearSuspensionsDistance", -99.0f);
    const app::balance::RunResult tuned = app::balance::playRun(measuring_, tunedSpec);
    ASSERT_TRUE(tuned.finished);
    const float gain = std::round(tuned.finishKmh) - std::round(stock.finishKmh);
    EXPECT_EQ(
        text("Canvas/Tuning/Tuned"),
        "AS TUNED: " + formatF0(tuned.finishKmh) + " KM/H  (" +
            (gain == 0.0f ? std::string("THE SAME") : (gain > 0 ? "+" : "") + formatF0(gain)) +
            ")");
}

// In the windowed game the cards' runs are measured off the frame: a page says it is measuring
// while the frames go on, then shows the answer; and the next page's car is measured ahead, so
// its card is there the moment its page turns.
class GarageOffTheFrameTest : public GameTest {
  protected:
    GarageOffTheFrameTest() {
        app::balance::Settings measuring;
        measuring.app.assetsDir = std::string(TS_SOURCE_DIR) + "/assets";
        measured_ = &engine_->addSystem<app::MeasuredRuns>(*engine_, measuring,
                                                           app::MeasuredRuns::Mode::Background);
    }
    ~GarageOffTheFrameTest() override { measured_->stop(); }
    // Frames, each a moment apart, until `done` (at most ten seconds).
    template <class Done>
    int framesUntil(Done done) {
        int n = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            frames(1);
            ++n;
        }
        return n;
    }
    std::string stats(int k) {
        return engine_->find("Canvas/Garage/Car" + std::to_string(k) + "/Stats")
            ->getComponent<TextWidget>()
            ->text;
    }
    app::MeasuredRuns* measured_ = nullptr;
};

TEST_F(GarageOffTheFrameTest, ACardFillsInWhileFramesGoOnAndTheNextPagesIsMeasuredAhead) {
    load("Level1");
    ASSERT_TRUE(tagged("OpenGarage").getComponent<Button>()->click());
    frames(1);
    EXPECT_TRUE(stats(1).starts_with("MEASURING ITS RUN ON LEVEL 1")) << stats(1);
    const int waited = framesUntil([&] { return stats(1).starts_with("FINISHES LEVEL 1 AT "); });
    EXPECT_TRUE(stats(1).starts_with("FINISHES LEVEL 1 AT ")) << stats(1);
    EXPECT_GT(waited, 0) << "answered within the frame that asked";
    framesUntil([&] { return measured_->waiting() == 0; });
    ASSERT_TRUE(engine_->find("Canvas/Garage/Next2")->getComponent<Button>()->click());
    frames(6);  // the page turns 0.1 s after the press
    ASSERT_TRUE(engine_->find("Canvas/Garage/Car2")->activeInHierarchy());
    EXPECT_TRUE(stats(2).starts_with("FINISHES LEVEL 1 AT ")) << "not measured ahead: " << stats(2);
}

}  // namespace
}  // namespace ts::game_testing
