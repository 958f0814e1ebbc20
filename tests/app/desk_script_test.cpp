// The window's desktop keys, wheel and gamepad from `trapspeed play --script`, each decision the
// same in the window (device events, under a private Xvfb server) and headless (the same
// decisions on the engine):
//
//   DeskRuns            Esc closing the topmost panel, the rating prompt or a video, then the
//                       quit confirm; Yes on it; the wheel turning the showroom and the levels
//   WindowRuns          the quit confirm drawn over the game and taking its presses; clicks after
//                       a resize or full screen; a gamepad plugged in while running
//   BadDeskCommandTest  the wheel, pad and window commands a script gets wrong
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "render/image.h"
#include "windowed_script.h"

namespace ts::testing {
namespace {

using ::testing::HasSubstr;

// Esc and the wheel decide the same in the window (device events) and headless (the same
// decisions on the engine): each script runs both ways.
class DeskRuns : public WindowRuns, public ::testing::WithParamInterface<bool> {
  protected:
    BoundedResult playBoth(const std::string& script, const std::string& scene) {
        return play(script, scene, GetParam());
    }
};

TEST_P(DeskRuns, EscClosesTheTopmostPanelThenAsksBeforeQuitting) {
    const auto r = playBoth(R"(frames 2
click OpenGarage
click Canvas/Garage/Tune
key down escape
key up escape
expect /objects/Canvas~1Tuning/shown false
expect /objects/Canvas~1Garage/shown true
key down escape
key up escape
expect /objects/Canvas~1Garage/shown false
expect /objects/Canvas~1Pre-run/shown true
expect /window/quitConfirm false
key down escape
key up escape
expect /window/quitConfirm true
key down escape
key up escape
expect /window/quitConfirm false
frames 2
expect /objects/Canvas~1Pre-run/shown true
)",
                            "Level1");
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST_P(DeskRuns, TheWheelTurnsTheShowroomAndTheLevelSelector) {
    const auto r = playBoth(R"(frames 2
click OpenGarage
wheel down
wait 0.2                                  # a showroom page turns 0.1 s after the press
expect /objects/Canvas~1Garage~1Car2/shown true
expect /objects/Canvas~1Garage~1Car1/shown false
wheel up
wait 0.2
expect /objects/Canvas~1Garage~1Car1/shown true
wheel up                                  # no page before the first: nothing to press
wait 0.2
expect /objects/Canvas~1Garage~1Car1/shown true
click Canvas/Garage/Close
click OpenLevels
wheel down 2
expect /objects/Canvas~1Levels~1LevelImg3/shown true
wheel up
expect /objects/Canvas~1Levels~1LevelImg2/shown true
)",
                            "Level1");
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST_P(DeskRuns, YesOnTheQuitConfirmStopsTheRunWithItsProgressSaved) {
    // "rate" counts the scene start once it has lasted half a second.
    auto r = playBoth(R"(wait 1
expect /store/rate 1
key down escape
key up escape
key down return
frames 1
expect /frame 0                           # never reached: the run stopped after the frame
)",
                      "Level1");
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 130) << r.err;
    // The saved store is there for the next run (headless reads the same data folder).
    r = play("expect /store/rate 1\n", "Level1", false);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST_P(DeskRuns, EscClosesTheRatingPromptAsLaterDoesAndAnOpenVideoAsItsClose) {
    // The fifth counted start opens the rating prompt over the level.
    const auto set = runBounded({TS_BINARY_DIR "/src/app/trapspeed", "--data-dir",
                                 (dir_ / "data").string(), "store", "set", "--int", "rate", "4"},
                                environmentWith({}), dir_);
    ASSERT_EQ(set.exitCode, 0) << set.err;
    auto r = playBoth(R"(frames 2
expect /objects/Canvas~1RatePanel/shown true
expect /objects/Canvas~1Pre-run~1MenuBar/shown false
key down escape
key up escape
expect /objects/Canvas~1RatePanel/shown false
expect /objects/Canvas~1Pre-run~1MenuBar/shown true
expect /window/quitConfirm false
)",
                      "Level1");
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;

    // A video covers everything: Esc ends it skipped, as its Close does, and asks nothing.
    r = playBoth(R"(ads length 5
frames 1
click EngineFreeButton
frames 1
expect /ads/open/placement "RewardEngineFree"
key down escape
key up escape
frames 1
expect /ads/open null
expect /ads/requests/0/result "skipped"
expect /window/quitConfirm false
)",
                 "AdsTest");
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

INSTANTIATE_TEST_SUITE_P(WindowAndHeadless, DeskRuns, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "window" : "headless"; });

TEST_F(WindowRuns, TheQuitConfirmIsDrawnOverTheGameAndTakesItsPresses) {
    fs::create_directories(dir_ / "shots");
    const auto r = play(R"(frames 2
screenshot shots/before.png
key down escape
key up escape
frames 1
screenshot shots/asking.png
click StartBut
)",
                        "EngineTest", true);
    ASSERT_FALSE(r.timedOut);
    // START is drawn but the confirm takes the press: the click reports it pressed nothing.
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_THAT(r.err, HasSubstr("script.txt:7: click: the press at"));
    EXPECT_THAT(r.err, HasSubstr("pressed no button"));
    const render::Image before = render::readPng((dir_ / "shots/before.png").string());
    const render::Image asking = render::readPng((dir_ / "shots/asking.png").string());
    ASSERT_EQ(asking.width, 640);
    // Inside the confirm's panel (760 × 380 reference pixels in the middle, a third of that
    // here), left of its title: the dark panel over the sky.
    const glm::vec3 panel = asking.mean(205, 130, 220, 140);
    const glm::vec3 sky = before.mean(205, 130, 220, 140);
    EXPECT_LT(panel.r + panel.g + panel.b, 0.45f);
    EXPECT_GT(sky.r + sky.g + sky.b, panel.r + panel.g + panel.b + 0.5f);
}

TEST_F(WindowRuns, AfterAResizeOrFullScreenClicksStillLandOnTheirButtons) {
    fs::create_directories(dir_ / "shots");
    // Grown, then clicked at once: the garage's opener is now drawn below the old window's
    // bottom edge, and the very next frame's hit test must find it there.
    const auto r = play(R"(frames 2
window 1280 720
click OpenGarage
expect /window/size [1280, 720]
expect /objects/Canvas~1Garage/shown true
window 960 540
frames 1
expect /window/size [960, 540]
click Canvas/Garage/Tune
click Canvas/Tuning/Close
screenshot shots/resized.png
key down f11
key up f11
frames 2
expect /window/fullscreen true
expect /window/size [1280, 720]
click Canvas/Garage/Close
expect /objects/Canvas~1Garage/shown false
key down left alt
key down return
key up return
key up left alt
frames 2
expect /window/fullscreen false
expect /window/quitConfirm false
click OpenLevels
expect /objects/Canvas~1Levels/shown true
)",
                        "Level1", true);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const render::Image shot = render::readPng((dir_ / "shots/resized.png").string());
    EXPECT_EQ(shot.width, 960) << "the kept frame follows the window's size";
    EXPECT_EQ(shot.height, 540);
}

TEST_F(WindowRuns, AGamepadPluggedInWhileRunningHoldsMovesTheFocusAndPresses) {
    fs::create_directories(dir_ / "shots");
    auto r = play(R"(frames 2
screenshot shots/unfocused.png
expect /window/pads 0
pad connect
frames 1
expect /window/pads 1
pad button a down                         # no focus: A holds, as the pointer
frames 1
expect /objects/Probe/components/EngineProbe/pointerHeld true
pad button a up
frames 1
expect /objects/Probe/components/EngineProbe/pointerHeld false
pad axis righttrigger 1
frames 1
expect /objects/Probe/components/EngineProbe/pointerHeld true
pad axis righttrigger 0
frames 1
expect /objects/Probe/components/EngineProbe/pointerHeld false
pad axis lefty 1                          # the stick down from the middle: START
frames 1
expect /window/focus "Canvas/StartButton"
screenshot shots/focused.png
pad axis lefty 0
pad button a down                         # with a focus A presses instead of holding
pad button a up
frames 1
expect /objects/Canvas~1Countdown/text "3"
expect /objects/Probe/components/EngineProbe/pointerHeld false
pad disconnect
frames 1
expect /window/pads 0
)",
                  "EngineTest", true);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The focus shows: a yellow ring just outside START's face (x 250 … 390, y 265 … 311 at
    // this size), along its left edge.
    auto yellowLeftOfStart = [&](const char* name) {
        const render::Image img = render::readPng((dir_ / "shots" / name).string());
        int n = 0;
        for (int y = 275; y < 300 && img.width == 640; ++y)
            for (int x = 240; x < 250; ++x) {
                const glm::vec3 p = img.pixel(x, y);
                n += p.r > 0.8f && p.g > 0.6f && p.b < 0.4f;
            }
        return n;
    };
    EXPECT_GT(yellowLeftOfStart("focused.png"), 20);
    EXPECT_EQ(yellowLeftOfStart("unfocused.png"), 0);

    // A pad is picked up from its "added" event, in the next frame, as a real one: a press
    // before that is refused rather than lost.
    r = play("pad connect\npad button a down\n", "EngineTest", true);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_THAT(r.err, HasSubstr("script.txt:2: pad: the window has not picked the pad up yet"));

    // In the level: the d-pad walks to the garage's arrow, A turns the page, and the next
    // page's arrow, where the last one stood, keeps the focus; B closes the garage.
    r = play(R"(frames 2
pad connect
click OpenGarage
pad button dpright down
pad button dpright up
frames 1
expect /window/focus "Canvas/Garage/Next2"
pad button a down
pad button a up
wait 0.2
expect /objects/Canvas~1Garage~1Car2/shown true
expect /window/focus "Canvas/Garage/Next3"
pad button b down
pad button b up
frames 1
expect /objects/Canvas~1Garage/shown false
expect /window/focus null
)",
             "Level1", true);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

struct BadDesk {
    const char* name;
    const char* script;
    const char* message;
};

class BadDeskCommandTest : public ScriptRuns, public ::testing::WithParamInterface<BadDesk> {};

TEST_P(BadDeskCommandTest, IsAScriptErrorNamingTheLine) {
    const auto r = play(GetParam().script, "EngineTest", false);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_THAT(r.err, HasSubstr(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadDeskCommandTest,
    ::testing::Values(BadDesk{"wheelSideways", "wheel left\n",
                              "script.txt:1: usage: wheel up|down [NOTCHES (up to 100)]"},
                      BadDesk{"padBeforeConnect", "pad button a down\n",
                              "script.txt:1: pad: no pad is plugged in (pad connect)"},
                      BadDesk{"padTwice", "pad connect\npad connect\n",
                              "script.txt:2: pad: a pad is plugged in already"},
                      BadDesk{"unknownButton", "pad connect\npad button jump down\n",
                              "script.txt:2: pad: no pad button is called \"jump\""},
                      BadDesk{"triggerBelowRest", "pad connect\npad axis righttrigger -1\n",
                              "script.txt:2: pad: pad axis values are 0 … 1"},
                      BadDesk{"tinyWindow", "window 10 10\n",
                              "script.txt:1: window: expected a size from 64 to 16384 points"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ts::testing
