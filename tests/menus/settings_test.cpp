// The settings panel, the rating prompt and the outside links, on small level scenes: what a
// scene load restores, the hold through the persistent boot object, the counter over scene
// starts, and the pages opened.
#include "menus/settings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "flow/levels.h"
#include "flow/levels_fixture.h"
#include "menus/menu_config.h"
#include "menus/register_menu_types.h"

namespace ts {
namespace {

using flow_testing::json;

// The menu part of a level scene: the settings panel with its four buttons, the rating prompt
// and the links. The buttons start as the scene author left them: sound on, low graphics.
json menuObjects() {
    // The visible button offers the state that is not in force: AudioOFF shows while sound is on,
    // and High shows while graphics are low. There is no boot object here, so a scene made from
    // this alone depends on one that persists from level 1.
    return json::array({{{"name", "Canvas"},
                         {"children",
                          {{{"name", "AudioON"}, {"shown", false}},
                           {{"name", "AudioOFF"}},
                           {{"name", "High"}},
                           {{"name", "Low"}, {"shown", false}},
                           {{"name", "RatePanel"}, {"shown", false}},
                           {{"name", "Buttons"}}}}},
                        {{"name", "Menu"},
                         {"components",
                          {{{"type", "Settings"},
                            {"AudioON", "Canvas/AudioON"},
                            {"AudioOFF", "Canvas/AudioOFF"},
                            {"High", "Canvas/High"},
                            {"Low", "Canvas/Low"}},
                           {{"type", "RateUs"},
                            {"RateUSPanel", "Canvas/RatePanel"},
                            {"UIButtons", "Canvas/Buttons"}},
                           {{"type", "Links"}}}}}});
}

// Runs the menu behaviours inside the level fixture's engine. Level 1 holds the boot object and
// the menu, level 3 only the menu, so the tests can tell a scene's own boot object from the
// persistent one.
class MenuTest : public flow_testing::LevelsTest {
  protected:
    MenuTest() {
        registerMenuTypes(engine_->types(), levelTable(*engine_));
        // With a dry run no browser starts; the address only goes to the log, where opened() picks
        // it up.
        engine_->web().settings().dryRun = true;
        json level1 = json::array({bootObject()});
        for (const json& o : menuObjects()) level1.push_back(o);
        writeLevel(1, level1);
        writeLevel(3, menuObjects());
        // The build's own settings, so a restore that should not happen shows.
        engine_->settings().qualityLevel = 1;
        // 0.7 differs from both volumes the panel sets, 0 and 1. Quality 1 equals high graphics,
        // so for that choice only the buttons tell a restore from no restore.
        engine_->settings().masterVolume = 0.7f;
    }
    // These accessors look the behaviour up on every call, because a scene load replaces the
    // "Menu" object. Don't keep the returned reference across load().
    Settings& settings() { return *engine_->find("Menu")->getComponent<Settings>(); }
    RateUs& rating() { return *engine_->find("Menu")->getComponent<RateUs>(); }
    Links& links() { return *engine_->find("Menu")->getComponent<Links>(); }
    // Takes the parents into account through activeInHierarchy. It is false as well when the scene
    // has no Canvas, so a false result alone does not prove that the panel exists.
    bool shown(const std::string& name) {
        SceneObject* canvas = engine_->find("Canvas");
        return canvas && canvas->find(name)->activeInHierarchy();
    }
    float volume() { return engine_->settings().masterVolume; }
    int quality() { return engine_->settings().qualityLevel; }
    // Every address opened since the last call, in order.
    std::vector<std::string> opened() {
        // Taking the captured lines empties the log, including lines that are not addresses. Tests
        // therefore call this once after launch to discard what came before the press.
        std::vector<std::string> out;
        const std::string prefix = "open web address: ";
        for (const LogLine& line : engine_->log().takeCaptured())
            if (line.text.rfind(prefix, 0) == 0) out.push_back(line.text.substr(prefix.size()));
        return out;
    }
};

// ------------------------------------------------------------------ sound and graphics

TEST_F(MenuTest, AFreshInstallationTouchesNeitherSoundNorGraphics) {
    launch();
    EXPECT_EQ(quality(), 1);
    EXPECT_FLOAT_EQ(volume(), 0.7f);
    EXPECT_FALSE(shown("AudioON"));
    EXPECT_TRUE(shown("AudioOFF"));
    EXPECT_TRUE(shown("High"));
    EXPECT_FALSE(shown("Low"));
    // The switches store only 1 or 2, so zero means the player has chosen nothing yet.
    EXPECT_EQ(settings().graphics, 0);
    EXPECT_EQ(settings().audioo, 0);
}

// One row of stored values and the state expected after a load. For graphics 1 is low (quality 0)
// and 2 is high (quality 1); for audioo 1 is sound on (volume 1) and 2 is muted (volume 0).
struct Stored {
    int graphics, audioo;
    int quality;
    float volume;
    bool lowShown, highShown, audioOnShown, audioOffShown;
};

class RestoreTest : public MenuTest, public ::testing::WithParamInterface<Stored> {};

TEST_P(RestoreTest, ASceneLoadRestoresWhatTheStoreHolds) {
    const Stored c = GetParam();
    // The store is filled before launch because the panel applies it when its scene starts.
    store().setInt("graphics", c.graphics);
    store().setInt("audioo", c.audioo);
    launch();
    EXPECT_EQ(quality(), c.quality);
    EXPECT_FLOAT_EQ(volume(), c.volume);
    EXPECT_EQ(shown("Low"), c.lowShown);
    EXPECT_EQ(shown("High"), c.highShown);
    EXPECT_EQ(shown("AudioON"), c.audioOnShown);
    EXPECT_EQ(shown("AudioOFF"), c.audioOffShown);
}

// The first two rows cover both choices of each setting. The third mixes low graphics with mute to
// show that the two are restored independently: quality 0 with High shown, volume 0 with AudioON
// shown.
INSTANTIATE_TEST_SUITE_P(
    Values, RestoreTest,
    ::testing::Values(Stored{1, 1, 0, 1.0f, false, true, false, true},
                      Stored{2, 2, 1, 0.0f, true, false, true, false},
                      Stored{1, 2, 0, 0.0f, false, true, true, false},
                      // Values no part of the game writes leave the build's settings alone.
                      Stored{3, -1, 1, 0.7f, false, true, false, true},
                      Stored{-3, 7, 1, 0.7f, false, true, false, true}));

// Mute sets the volume and the stored value at once, but the buttons follow only when the next
// scene load reads the store. The volume is changed before the reload so that the zero afterwards
// can come only from the stored 2.
TEST_F(MenuTest, MuteThenReloadComesBackMutedWithTheSoundOnButton) {
    launch();
    settings().Mute();
    EXPECT_FLOAT_EQ(volume(), 0.0f);
    EXPECT_EQ(store().getInt("audioo", 0), 2);
    EXPECT_FALSE(shown("AudioON")) << "the switch itself leaves the buttons alone";
    EXPECT_TRUE(shown("AudioOFF"));
    engine_->settings().masterVolume = 0.7f;  // anything in between
    load("Level1");
    EXPECT_FLOAT_EQ(volume(), 0.0f);
    EXPECT_TRUE(shown("AudioON"));
    EXPECT_FALSE(shown("AudioOFF"));

    settings().Sound();
    EXPECT_FLOAT_EQ(volume(), 1.0f);
    EXPECT_EQ(store().getInt("audioo", 0), 1);
}

// The stored value is one above the quality level: low is quality 0 stored as 1, high is quality 1
// stored as 2.
TEST_F(MenuTest, GraphicsSwitchesSetTheQualityAndSurviveALoad) {
    launch();
    settings().LowGraphics();
    EXPECT_EQ(quality(), 0);
    EXPECT_EQ(store().getInt("graphics", 0), 1);
    settings().HighGraphics();
    EXPECT_EQ(quality(), 1);
    EXPECT_EQ(store().getInt("graphics", 0), 2);
    EXPECT_TRUE(shown("High"));
    // Forced to low, so that the quality of 1 after the load has to come from the store.
    engine_->settings().qualityLevel = 0;
    load("Level1");
    EXPECT_EQ(quality(), 1);
    EXPECT_TRUE(shown("Low"));
    EXPECT_FALSE(shown("High"));
}

// ------------------------------------------------------------------ resume hold

TEST_F(MenuTest, NextlvlReachesThePersistentBootObjectAfterAReloadOfTheFirstLevel) {
    store().setInt("levelreach", 3);
    launch();
    ASSERT_EQ(scene(), "Level3");
    SceneObject* boot = &theBoot().object();
    EXPECT_EQ(settings().LoadLVL.get(), boot) << "Level3 has no boot object of its own";

    settings().Nextlvl();  // the player goes back to level 1 for good
    load("Level1");
    frames(3);
    ASSERT_EQ(scene(), "Level1");
    // This panel was created while the reload's copy still lived; it holds the one that stays.
    EXPECT_EQ(settings().LoadLVL.get(), boot);
    // Lets the first hold run out, so that the second press starts from zero.
    runUntil(now(), 1.5);
    EXPECT_EQ(starts(), 0);

    // Both later waits count from the press, not from the reload: the load at 0.3 s falls inside
    // the hold and stays in level 1, and by 1.45 s the hold has ended.
    const double pressed = now();
    settings().Nextlvl();
    EXPECT_EQ(starts(), 1);
    runUntil(pressed, 0.3);
    load("Level1");
    EXPECT_EQ(scene(), "Level1");
    runUntil(pressed, 1.45);
    EXPECT_EQ(starts(), 0) << "the persistent object's hold ran to its end";
    // With no hold left, the same load resumes to the recorded level 3.
    load("Level1");
    frames(1);
    EXPECT_EQ(scene(), "Level3");
}

TEST_F(MenuTest, NextlvlWithoutABootObjectDoesNothing) {
    // Loading Level3 directly skips level 1, so no boot object was ever created. The link stays
    // empty, and Nextlvl must return without writing the `starts` key.
    ASSERT_TRUE(engine_->loadSceneNow("Level3"));
    frames(1);
    EXPECT_FALSE(settings().LoadLVL);
    settings().Nextlvl();
    EXPECT_FALSE(store().has("starts"));
}

// ------------------------------------------------------------------ rating prompt

TEST_F(MenuTest, ThePanelOpensOnTheFifthStartAndNeverAgain) {
    launch();
    for (int start = 1; start <= 7; ++start) {
        // The launch itself is the first start, so only later rounds load the scene.
        if (start > 1) load("Level1");
        const bool fifth = start == 5;
        // The panel is checked before the wait because it opens as the scene starts, while the
        // counter goes up half a second later. On start 5 the store still holds 4, which opens the
        // panel, and then becomes 5. From start 6 on the stored 5 neither opens it nor counts
        // further, hence min(start, 5).
        EXPECT_EQ(shown("RatePanel"), fifth) << "start " << start;
        EXPECT_EQ(shown("Buttons"), !fifth) << "start " << start;
        runUntil(now(), 0.55);
        EXPECT_EQ(store().getInt("rate", 0), std::min(start, 5)) << "start " << start;
    }
}

// The count is written only if the scene lives for half a second. Ending it after 0.3 s leaves the
// 4 in place, so the next start is again the fifth.
TEST_F(MenuTest, AFifthStartEndingWithinHalfASecondOpensThePanelAgainNextTime) {
    store().setInt("rate", 4);
    launch();
    EXPECT_TRUE(shown("RatePanel"));
    runUntil(now(), 0.3);
    load("Level1");  // the scene ended before the count
    EXPECT_EQ(store().getInt("rate", 0), 4);
    EXPECT_TRUE(shown("RatePanel")) << "the next start opens it again";
    runUntil(now(), 0.55);
    EXPECT_EQ(store().getInt("rate", 0), 5);
}

TEST_F(MenuTest, RatingEndsThePromptForGoodEvenDuringTheCount) {
    store().setInt("rate", 4);
    launch();
    opened();
    // Pressed while the fifth start's count is still pending. RateIT stores 100, and the pending
    // step must not replace it with 5.
    rating().RateIT();
    EXPECT_FALSE(shown("RatePanel"));
    EXPECT_TRUE(shown("Buttons"));
    EXPECT_EQ(opened(), std::vector<std::string>{menuConfig(*engine_).gamePage});
    runUntil(now(), 0.6);
    EXPECT_EQ(store().getInt("rate", 0), 100) << "the count does not overwrite the rating";
    // Six further starts are more than a fresh count would need to reach the prompt again.
    for (int i = 0; i < 6; ++i) {
        load("Level1");
        runUntil(now(), 0.55);
        EXPECT_FALSE(shown("RatePanel"));
    }
    EXPECT_EQ(store().getInt("rate", 0), 100);
}

TEST_F(MenuTest, ACounterOutsideTheCountStartsNoPrompt) {
    // The prompt counts only from 0 to 4. These values lie just past that range, far past it and
    // below zero, and each must stay exactly as stored. The value is set before the load because
    // the scene start reads it.
    for (int stored : {-3, 5, 6, 99, 100}) {
        store().setInt("rate", stored);
        load("Level1");
        runUntil(now(), 0.6);
        EXPECT_FALSE(shown("RatePanel")) << stored;
        EXPECT_TRUE(shown("Buttons")) << stored;
        EXPECT_EQ(store().getInt("rate", 0), stored);
    }
}

// ------------------------------------------------------------------ outside pages

TEST_F(MenuTest, EveryLinkOpensItsOwnHttpsAddress) {
    launch();
    opened();
    const MenuConfig config = menuConfig(*engine_);
    // By name, as the scene's buttons bind them.
    struct Press {
        const char* type;
        const char* op;
        std::string address;
    };
    const Press presses[] = {
        {"Settings", "YTB", config.videoChannel},
        {"Settings", "OpenFB", config.socialSettings},
        {"Settings", "OpenPrivacyPolicy", config.privacySettings},
        {"Links", "YTBLink", config.videoChannel},
        {"Links", "MoreGamesGooglePlay", config.moreGames},
        {"Links", "FBLink", config.socialLinks},
        {"Links", "PrivacyPolicy", config.privacyLinks},
        {"RateUs", "RateIT", config.gamePage},
    };
    std::set<std::string> distinct;
    for (const Press& p : presses) {
        ASSERT_TRUE(engine_->callOperation(*engine_->find("Menu"), p.type, p.op)) << p.op;
        // Each call to opened() empties the log, so the comparison sees the pages of this press
        // alone and also fails if one press opens two.
        EXPECT_EQ(opened(), std::vector<std::string>{p.address}) << p.op;
        EXPECT_TRUE(isAllowedWebAddress(p.address)) << p.address;
        // Eight presses give seven entries, since YTB and YTBLink share the video channel.
        distinct.insert(p.address);
    }
    EXPECT_EQ(distinct.size(), 7u) << "seven targets; the video channel is opened from two panels";
    EXPECT_EQ(config.primaryGameId.size(), 7u);
}

TEST_F(MenuTest, WithoutABrowserALinkCostsOneLogLineAndNothingElse) {
    launch();
    engine_->log().takeCaptured();
    engine_->web().settings().dryRun = false;
    // A program path that does not exist makes every launch fail.
    engine_->web().settings().program = "/nonexistent/trapspeed-browser";
    links().FBLink();
    settings().OpenPrivacyPolicy();
    frames(2);
    // Two presses give two errors, and the equal total of captured lines shows that nothing else
    // was logged. The log was emptied after launch, so start-up lines do not count.
    EXPECT_EQ(engine_->log().count(LogLevel::Error), 2u);
    EXPECT_EQ(engine_->log().captured().size(), 2u);
    EXPECT_EQ(scene(), "Level1");
}

}  // namespace
}  // namespace ts
