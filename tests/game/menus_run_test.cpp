// The level scenes' menus played through the game binary: every panel opened by the tag of its
// button and closed again, the showroom and the level selector paged, the settings switches, the
// rating prompt and the locks, on the game's own Level1 and Level2.
#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/run_process.h"
#include "game_fixture.h"

namespace ts::testing {
namespace {

class MenusRunTest : public ::testing::Test {
  protected:
    MenusRunTest() {
        std::string d = (std::filesystem::temp_directory_path() / "ts_menus_run_XXXXXX").string();
        dir_ = ::mkdtemp(d.data());
    }
    ~MenusRunTest() override { std::filesystem::remove_all(dir_); }

    std::vector<std::string> base() const {
        return {TS_BINARY_DIR "/src/app/trapspeed", "--data-dir", (dir_ / "data").string(),
                "--assets", TS_SOURCE_DIR "/assets"};
    }
    void storeSet(const std::string& key, const std::string& value) {
        auto args = base();
        args.insert(args.end(), {"store", "set", key, value, "--int"});
        const auto r = runProcess(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    ProcessResult play(const std::string& script, const std::string& scene) {
        const auto path = dir_ / "menus.txt";
        std::ofstream(path) << script;
        auto args = base();
        args.insert(args.end(),
                    {"play", "--headless", "--quiet", "--scene", scene, "--script", path.string()});
        return runProcess(args);
    }

    std::filesystem::path dir_;
};

std::string shown(const std::string& path, bool value) {
    std::string pointer = path;
    for (auto at = pointer.find('/'); at != std::string::npos; at = pointer.find('/', at + 2))
        pointer.replace(at, 1, "~1");
    return "expect /objects/" + pointer + "/shown " + (value ? "true" : "false") + "\n";
}

// Opens each panel by its tag, checks it is the one screen shown, pages it and closes it.
std::string everyPanel(const std::string& level) {
    std::string s = "frames 3\nexpect /scene \"" + level + "\"\n";
    s += "click OpenGarage\n" + shown("Canvas/Garage", true) + shown("Canvas/Pre-run", false) +
         shown("Canvas/Garage/Car1", true) + shown("Canvas/Garage/Select1", true) +
         shown("Canvas/Garage/Back1", false);
    // Two pages on and one back; a page turns 0.1 s after its press.
    s += "click Canvas/Garage/Next2\nwait 0.2\n" + shown("Canvas/Garage/Car2", true) +
         shown("Canvas/Garage/Car1", false) + shown("Canvas/Garage/Locked2", true) +
         shown("Canvas/Garage/Select2", false) + shown("Canvas/Garage/Back1", true);
    s += "click Canvas/Garage/Next3\nwait 0.2\n" + shown("Canvas/Garage/Car3", true) +
         shown("Canvas/Garage/Car2", false) + shown("Canvas/Garage/Back2", true) +
         shown("Canvas/Garage/Back1", false);
    s += "click Canvas/Garage/Back2\nwait 0.2\n" + shown("Canvas/Garage/Car2", true) +
         shown("Canvas/Garage/Car3", false) + shown("Canvas/Garage/Next3", true);
    // The tuning button is on the page of the car being driven only, not on a locked car's.
    s += shown("Canvas/Garage/Tune", false) + "click Canvas/Garage/Back1\nwait 0.2\n" +
         shown("Canvas/Garage/Car1", true) + shown("Canvas/Garage/Tune", true);
    s += "click Canvas/Garage/Tune\n" + shown("Canvas/Tuning", true) +
         shown("Canvas/Garage", false) + "click Canvas/Tuning/Close\n" +
         shown("Canvas/Tuning", false) + shown("Canvas/Garage", true);
    s += "click Canvas/Garage/Close\n" + shown("Canvas/Garage", false) +
         shown("Canvas/Pre-run", true);

    s += "click OpenLevels\n" + shown("Canvas/Levels", true) + shown("Canvas/Pre-run", false) +
         shown("Canvas/Levels/LevelImg1", true) + shown("Canvas/Levels/Select1", true);
    s += "click Canvas/Levels/Next2\n" + shown("Canvas/Levels/LevelImg2", true) +
         shown("Canvas/Levels/LevelImg1", false) + shown("Canvas/Levels/Locked2", true) +
         shown("Canvas/Levels/Select2", false);
    s += "click Canvas/Levels/Back1\n" + shown("Canvas/Levels/LevelImg1", true) +
         shown("Canvas/Levels/LevelImg2", false) + shown("Canvas/Levels/Locked2", false);
    s += "click Canvas/Levels/Close\n" + shown("Canvas/Levels", false) +
         shown("Canvas/Pre-run", true);

    s += "click OpenSettings\n" + shown("Canvas/Settings", true) + shown("Canvas/Pre-run", false) +
         "click Canvas/Settings/Close\n" + shown("Canvas/Settings", false) +
         shown("Canvas/Pre-run", true);
    s += "click OpenLinks\n" + shown("Canvas/Links", true) + shown("Canvas/Pre-run", false) +
         "click Canvas/Links/Close\n" + shown("Canvas/Links", false) +
         shown("Canvas/Pre-run", true);
    // Nothing was chosen, so the level is still the same one.
    s += "expect /scene \"" + level + "\"\n";
    return s;
}

TEST_F(MenusRunTest, EveryPanelOpensByItsTagPagesAndCloses) {
    for (const std::string level : {"Level1", "Level2"}) {
        const auto r = play(everyPanel(level), level);
        EXPECT_EQ(r.exitCode, 0) << level << "\n" << r.out << r.err;
    }
}

// The boot object is Level1's alone; the ladder's cards show their level and its fast-pass line.
TEST_F(MenusRunTest, OnlyLevel1BootsAndTheCardsShowTheThresholds) {
    std::string cards;
    const LevelTable ladder = game_testing::shippedLadder();
    for (int k = 1; k <= ladder.count(); ++k) {
        const std::string card = "/objects/Canvas~1Levels~1LevelImg" + std::to_string(k);
        cards += "expect " + card + "~1Number/text \"LEVEL " + std::to_string(k) + "\"\n";
        cards += "expect " + card + "~1Threshold/text \"" +
                 std::to_string(static_cast<int>(ladder.level(k)->fastPass)) + " km/h\"\n";
    }
    auto r = play("frames 2\nexpect /objects/LoadLevel/tag LoadLevel\n" + cards, "Level1");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    r = play("frames 2\nprint /objects/LoadLevel\n" + cards, "Level2");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "/objects/LoadLevel null\n");
}

// An unlocked entry offers its select button: the level selector loads the level, the showroom
// stores the car and reloads the level it is on.
TEST_F(MenusRunTest, UnlockedEntriesSelectTheirLevelAndTheirCar) {
    storeSet("lockedlvl2", "1");
    storeSet("locked3", "1");
    const auto r =
        play("frames 3\nclick OpenLevels\nclick Canvas/Levels/Next2\n" +
                 shown("Canvas/Levels/Select2", true) + shown("Canvas/Levels/Locked2", false) +
                 "click Canvas/Levels/Select2\nframes 3\nexpect /scene \"Level2\"\n" +
                 shown("Canvas/Levels", false) +
                 "click OpenGarage\nclick Canvas/Garage/Next2\nwait 0.2\n" +
                 "click Canvas/Garage/Next3\nwait 0.2\n" + shown("Canvas/Garage/Select3", true) +
                 shown("Canvas/Garage/Locked3", false) +
                 "click Canvas/Garage/Select3\nframes 3\nexpect /store/carselected 3\n" +
                 "expect /scene \"Level2\"\n" + shown("Canvas/Garage", false),
             "Level1");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

// The sound and graphics switches swap their buttons at once and again after a reload; the
// rating prompt of the fifth start closes without rating and does not come back.
TEST_F(MenusRunTest, SettingsSwitchesHoldAndTheRatingPromptClosesUnrated) {
    storeSet("rate", "4");
    const auto r =
        play("frames 1\n" + shown("Canvas/RatePanel", true) +
                 shown("Canvas/Pre-run/MenuBar", false) + shown("Canvas/Pre-run", true) +
                 // The speed hold found the pre-run bar although the prompt came up first.
                 "expect /objects/Car1/components/HoldSpeed/UIButtons Canvas/Pre-run\n" +
                 "wait 1\nclick Canvas/RatePanel/Close\n" + shown("Canvas/RatePanel", false) +
                 shown("Canvas/Pre-run/MenuBar", true) + "expect /store/rate 5\n" +
                 "click OpenSettings\n" + shown("Canvas/Settings/AudioOFF", true) +
                 "click Canvas/Settings/AudioOFF\n" + shown("Canvas/Settings/AudioOFF", false) +
                 shown("Canvas/Settings/AudioON", true) + "expect /store/audioo 2\n" +
                 "click Canvas/Settings/Low\n" + shown("Canvas/Settings/Low", false) +
                 shown("Canvas/Settings/High", true) + "expect /store/graphics 1\n" +
                 "load Level2\nwait 1\n" + shown("Canvas/RatePanel", false) +
                 "click OpenSettings\n" + shown("Canvas/Settings/AudioON", true) +
                 shown("Canvas/Settings/AudioOFF", false) + shown("Canvas/Settings/High", true) +
                 shown("Canvas/Settings/Low", false) + "click Canvas/Settings/AudioON\n" +
                 "expect /store/audioo 1\n" + shown("Canvas/Settings/AudioOFF", true),
             "Level1");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

}  // namespace
}  // namespace ts::testing
