// `trapspeed play --script` in a real window (under a private Xvfb server) and the `screenshot`
// command headless and windowed: the window's pictures, a click landing where its button is
// drawn, the level's menus opened and closed from where they are drawn, real-time pacing, and
// the shots a script cannot take.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "render/image.h"
#include "windowed_script.h"

namespace ts::testing {
namespace {

using ::testing::HasSubstr;

TEST_F(WindowRuns, TheWindowTakesTwoDifferentScreenshotsOfTheScene) {
    fs::create_directories(dir_ / "shots");
    const auto r = play(R"(frames 2
screenshot first.png
click StartBut
expect /objects/Canvas~1Countdown/text "3"
key down up
pointer down
frames 1
expect /objects/Probe/components/EngineProbe/upHeld true
expect /objects/Probe/components/EngineProbe/pointerHeld true
pointer up
key down f3
frames 2
screenshot shots/second.png
)",
                        "EngineTest", true);
    ASSERT_FALSE(r.timedOut) << "killed after " << kRunLimit.count() << " s";
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const render::Image first = render::readPng((dir_ / "first.png").string());
    const render::Image second = render::readPng((dir_ / "shots/second.png").string());
    ASSERT_EQ(first.width, 640) << "first.png missing or of another size";
    ASSERT_EQ(first.height, 360);
    ASSERT_EQ(second.width, 640) << "shots/second.png missing or of another size";
    ASSERT_EQ(second.height, 360);
    EXPECT_GT(colours(first), 100u) << "first.png is blank";
    EXPECT_GT(colours(second), 100u) << "second.png is blank";
    EXPECT_GT(differingShare(first, second), 0.05);
    // START's blue face, low on its left (clear of the label): the UI is in the picture.
    const glm::vec3 start = first.mean(262, 296, 276, 304);
    EXPECT_GT(start.b, start.r + 0.3f) << "no blue START button at the bottom centre";
    // F3 went through the window's key path: the telemetry overlay darkens the top left.
    const glm::vec3 before = first.mean(30, 60, 200, 100), after = second.mean(30, 60, 200, 100);
    EXPECT_LT(after.r + after.g + after.b, 0.6f * (before.r + before.g + before.b));
}

TEST_F(WindowRuns, TheDocumentedScreensTourWritesEveryPicture) {
    const std::string tour = slurp(TS_SOURCE_DIR "/assets/Scripts/screens.txt");
    std::vector<std::string> names;
    std::istringstream lines(tour);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string cmd, name;
        if (words >> cmd >> name && cmd == "screenshot") names.push_back(name);
    }
    ASSERT_GE(names.size(), 5u) << "the tour photographs every screen there is";
    const auto r = play(tour, "TestDrive", true);
    ASSERT_FALSE(r.timedOut);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const auto& n : names) {
        const render::Image img = render::readPng((dir_ / n).string());
        EXPECT_EQ(img.width, 640) << n << " missing or of another size";
        EXPECT_GT(colours(img), 100u) << n << " is blank";
    }
}

TEST_F(WindowRuns, HeadlessAndWindowedPicturesOfTheSameMomentAgree) {
    // The same renderer and UI draw both; only the GL context differs, so drivers may
    // round a little differently, but the scene must not.
    const std::string script = "axis Vertical 1\nwait 1\nscreenshot moment.png\n";
    auto r = play(script, "TestDrive", false);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    if (r.err.find("NOT written") != std::string::npos)
        GTEST_SKIP() << "no offscreen GL context for the headless picture: " << r.err;
    fs::rename(dir_ / "moment.png", dir_ / "headless.png");
    r = play(script, "TestDrive", true);
    ASSERT_FALSE(r.timedOut);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const render::Image headless = render::readPng((dir_ / "headless.png").string());
    const render::Image windowed = render::readPng((dir_ / "moment.png").string());
    ASSERT_EQ(headless.width, windowed.width);
    ASSERT_EQ(headless.height, windowed.height);
    std::size_t off = 0;
    for (std::size_t i = 0; i < headless.rgba.size(); i += 4)
        for (std::size_t k = 0; k < 3; ++k)
            if (std::abs(headless.rgba[i + k] - windowed.rgba[i + k]) > 8) {
                ++off;
                break;
            }
    EXPECT_LT(static_cast<double>(off) / static_cast<double>(headless.rgba.size() / 4), 0.01);
}

TEST_F(WindowRuns, AWindowClickPressesTheButtonDrawnWhereItClicks) {
    // Headless, a click runs the named button's actions whatever covers it ...
    auto r = play("frames 1\nclick Under\n", "Cover", false, {}, coverAssets());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // ... in the window the press lands where "Under" is drawn, and "Over" is on top.
    r = play("frames 1\nclick Under\n", "Cover", true, {}, coverAssets());
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_THAT(r.err, HasSubstr("script.txt:2: click: the press at (320, 180), where "
                                 "\"Canvas/Under\" is drawn, pressed \"Canvas/Over\" instead"));
    r = play("frames 1\nclick Over\nexpect /objects/Probe/shown false\n", "Cover", true, {},
             coverAssets());
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The level's menus in the window: every press lands on the button it names, so no panel's
// buttons sit under another drawn object, and each panel opens and closes from where it is drawn.
TEST_F(WindowRuns, EveryLevelMenuOpensAndClosesWhereItIsDrawn) {
    std::string script = "frames 2\n";
    for (const char* panel : {"Garage", "Levels", "Settings", "Links"}) {
        // The opening buttons are tagged "Open" + the panel's name.
        script += std::string("click Open") + panel + "\nexpect /objects/Canvas~1" + panel +
                  "/shown true\n";
        if (panel == std::string("Garage"))
            script +=
                "click Canvas/Garage/Next2\nwait 0.2\nclick Canvas/Garage/Back1\nwait 0.2\n"
                "click Canvas/Garage/Tune\nclick Canvas/Tuning/Close\n";
        if (panel == std::string("Levels"))
            script += "click Canvas/Levels/Next2\nclick Canvas/Levels/Back1\n";
        if (panel == std::string("Settings"))
            script += "click Canvas/Settings/AudioOFF\nclick Canvas/Settings/AudioON\n";
        script += std::string("click Canvas/") + panel + "/Close\nexpect /objects/Canvas~1" +
                  panel + "/shown false\n";
    }
    const auto r = play(script, "Level1", true);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST_F(WindowRuns, RealtimePacesFramesToTheWallClock) {
    const auto r = play("wait 1\nexpect /frame 50\n", "EngineTest", true, {"--realtime"});
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // 50 frames of 20 ms cannot take less than a second when paced.
    EXPECT_GE(r.elapsed.count(), 0.95);
}

TEST_F(WindowRuns, WindowKeysMustBeKeyboardKeys) {
    const auto r = play("key down warp\n", "EngineTest", true);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_THAT(r.err, HasSubstr("script.txt:1: key: no keyboard key is called \"warp\""));
}

TEST_F(ScriptRuns, HeadlessScreenshotRendersOffscreenOrSaysWhyNot) {
    drawsWithGl_ = true;
    const auto r = play("frames 2\nscreenshot shot.png\nexpect /frame 2\n", "EngineTest", false);
    ASSERT_FALSE(r.timedOut);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const render::Image img = render::readPng((dir_ / "shot.png").string());
    if (r.err.find("NOT written") != std::string::npos) {
        EXPECT_THAT(r.err, HasSubstr("script.txt:2: screenshot: shot.png NOT written: no "
                                     "OpenGL context for offscreen rendering"));
        EXPECT_EQ(img.width, 0) << "said not written, but a picture is there";
        GTEST_SKIP() << "no GL context here: " << r.err;
    }
    ASSERT_EQ(img.width, 640);
    ASSERT_EQ(img.height, 360);
    EXPECT_GT(colours(img), 100u);
    const glm::vec3 start = img.mean(262, 296, 276, 304);
    EXPECT_GT(start.b, start.r + 0.3f) << "the UI is drawn offscreen too";
}

TEST_F(ScriptRuns, WithoutAGlContextHeadlessShotsSaySoAndWindowedRunsExit3) {
    drawsWithGl_ = true;
    // SDL's dummy video driver has no OpenGL, as on a server without Mesa.
    extraEnv_ = {"SDL_VIDEODRIVER=dummy"};
    auto r = play("frames 1\nscreenshot shot.png\nexpect /frame 2\n", "EngineTest", false);
    ASSERT_FALSE(r.timedOut);
    EXPECT_THAT(r.err, HasSubstr("script.txt:2: screenshot: shot.png NOT written: no OpenGL "
                                 "context for offscreen rendering"));
    EXPECT_FALSE(fs::exists(dir_ / "shot.png"));
    // The run went on to the next line, whose expectation fails.
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_THAT(r.err, HasSubstr("script.txt:3: expect /frame: expected 2, got 1"));

    // A display is said to be there (the dummy driver answers for it) but gives no GL.
    display_ = ":99";
    r = play("frames 1\n", "EngineTest", true);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_THAT(r.err, HasSubstr("trapspeed: cannot"));
}

struct BadShot {
    const char* name;
    const char* script;
    const char* message;
};

class BadScreenshotTest : public ScriptRuns, public ::testing::WithParamInterface<BadShot> {};

TEST_P(BadScreenshotTest, IsAScriptErrorNamingTheLine) {
    const auto r = play(GetParam().script, "EngineTest", false);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_THAT(r.err, HasSubstr(GetParam().message));
    for (const auto& e : fs::directory_iterator(dir_))
        EXPECT_NE(e.path().extension(), ".png") << "wrote " << e.path();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadScreenshotTest,
    ::testing::Values(BadShot{"noFile", "screenshot\n", "script.txt:1: usage: screenshot FILE.png"},
                      BadShot{"notAPicture", "frames 1\nscreenshot script.txt\n",
                              "script.txt:2: screenshot: \"script.txt\" is not a .png file name"},
                      BadShot{"noSuchFolder", "screenshot nowhere/shot.png\n",
                              "screenshot: no folder \"nowhere\" to write into"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ts::testing
