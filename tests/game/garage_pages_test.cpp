// The garage's and the level selector's pages on the game's own level scenes: the unlock's result
// is one message at a time, up for a few seconds or until the page turns; and each level card
// shows its level's picture, line and the player's best there, dimmed and saying what opens it
// while the level is locked.
#include <filesystem>
#include <string>

#include "core/format.h"
#include "game/ghost.h"
#include "game_fixture.h"
#include "menus/level_card.h"
#include "menus/showroom.h"
#include "platform/data_folder.h"

namespace ts::game_testing {
namespace {

constexpr int kPageTurnFrames = 8;  // > the 0.1 s a showroom page waits, at 0.02 s a frame

class GaragePagesTest : public GameTest {
  protected:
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
// its line, and the best finish kept with the level's best run; a locked level's picture is
// dimmed and its card says what opens it.
TEST_F(GaragePagesTest, LevelCardsShowTheirLevelsPictureLineAndBestDimmedWhileLocked) {
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("ts_cards_" + std::to_string(::getpid()));
    std::filesystem::remove_all(data);
    DataFolder& folder = engine_->addSystem<DataFolder>(data);
    store().setInt("lockedlvl3", 1);
    load("Level1");
    // The best run of Level1, as the ghost keeps it (its first lines are what the card reads).
    GhostTrack best;
    best.level = "Level1";
    best.car = 4;
    best.finishSpeed = 215.4f;
    std::string error;
    ASSERT_TRUE(folder.write(Ghost::fileFor("Level1"), writeGhostTrack(best), error)) << error;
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

}  // namespace
}  // namespace ts::game_testing
