// The window's panel of an open video: what it says, and that it covers the whole game.
#include <gtest/gtest.h>

#include <filesystem>

#include <SDL2/SDL.h>

#include "platform/local_ad_service.h"
#include "platform/mesh/mesh_renderer.h"
#include "platform/widgets.h"
#include "render/ad_panel.h"
#include "render/front_end.h"
#include "render/image.h"

namespace ts::render {
namespace {

struct AdPanel : ::testing::Test {
    EngineContext engine{EngineContext::Config{}};
    LocalAdService& ads = engine.addSystem<LocalAdService>(engine);
    void SetUp() override { engine.log().setEchoToStderr(false); }
};

TEST_F(AdPanel, SaysWhatIsShownAndCountsWholeSecondsDown) {
    AdPanelText text;
    EXPECT_FALSE(adPanelText(engine, text)) << "no video, no panel";
    EXPECT_FALSE(adVideoOpen(engine));

    ads.setVideoSeconds(5.0);
    ads.initialize("1234567", true);
    ads.show("RewardBoostFree", AdShowOptions{[](AdShowResult) {}, nullptr});
    struct Row {
        int frames;  // of 0.25 s
        const char* countdown;
    };
    const Row rows[] = {{0, "5"}, {1, "5"}, {4, "4"}, {17, "1"}, {19, "1"}};
    int ran = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.frames);
        for (; ran < r.frames; ++ran) engine.frame(0.25);
        ASSERT_TRUE(adPanelText(engine, text));
        EXPECT_EQ(text.title, "Rewarded video");
        EXPECT_EQ(text.placement, "RewardBoostFree");
        EXPECT_EQ(text.countdown, r.countdown);
        EXPECT_TRUE(text.testMode);
    }
    engine.frame(0.25);
    EXPECT_FALSE(adVideoOpen(engine));

    ads.showDefault();
    ASSERT_TRUE(adPanelText(engine, text));
    EXPECT_EQ(text.title, "Video");
    EXPECT_EQ(text.placement, LocalAdService::kDefaultPlacement);
    closeAdVideo(engine);
    EXPECT_FALSE(adVideoOpen(engine));
}

// A bright scene and a button under the panel: the screenshot shows only the dark panel with
// its light text.
TEST_F(AdPanel, CoversTheSceneAndItsWidgets) {
    registerWidgetTypes(engine.types());
    registerMeshTypes(engine.types());
    SceneObject& button = engine.createObject("Play");
    button.addComponent<UiRect>().size = {1920, 1080};
    button.addComponent<Button>().color = {1, 0.2f, 0.2f, 1};
    ads.setVideoSeconds(30.0);
    ads.show("rewardedVideo", AdShowOptions{[](AdShowResult) {}, nullptr});

    const std::string path = std::string(TS_BINARY_DIR) + "/ad_panel_shot.png";
    std::filesystem::remove(path);
    FrontEndOptions o;
    o.width = 640;
    o.height = 360;
    o.videoDriver = "offscreen";
    o.screenshotPath = path;
    o.screenshotAfter = 0.2f;
    const int rc = runWindowed(engine, o);
    if (rc == kFrontEndNoDisplay) GTEST_SKIP() << "no OpenGL context available";
    ASSERT_EQ(rc, 0);
    EXPECT_TRUE(adVideoOpen(engine));
    const Image img = readPng(path);
    ASSERT_EQ(img.width, 640);
    const glm::vec3 corner = img.mean(0, 300, 80, 360);
    EXPECT_LT(std::max({corner.r, corner.g, corner.b}), 0.08f) << "no sky, no red button";
    // The title and the countdown are light on the dark panel.
    const glm::vec3 title = img.mean(200, 95, 440, 125);
    EXPECT_GT(title.r + title.g + title.b, 3 * 0.12f);
}

// Presses the left mouse button through SDL on its second frame and notes whether the game's
// input ever saw the pointer held.
struct PressOnSecondFrame : Component {
    int frames = 0;
    bool sawPointer = false;
    void onFrame() override {
        if (engine().input().pointer()) sawPointer = true;
        if (++frames != 2) return;
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = SDL_PRESSED;
        e.button.x = e.button.y = 100;
        SDL_PushEvent(&e);
    }
};

// On the phone a video takes the screen and its touches: a press made while the panel is up
// does not reach the game (the speed hold would take it for the run's first touch).
TEST(AdPanelInput, ThePanelKeepsDeviceInputFromTheGame) {
    for (const bool videoOpen : {false, true}) {
        SCOPED_TRACE(videoOpen ? "video open" : "no video");
        EngineContext engine{EngineContext::Config{}};
        engine.log().setEchoToStderr(false);
        auto& ads = engine.addSystem<LocalAdService>(engine);
        auto& probe = engine.createObject("Probe").addComponent<PressOnSecondFrame>();
        ads.setVideoSeconds(30.0);
        if (videoOpen) ads.show("rewardedVideo", AdShowOptions{[](AdShowResult) {}, nullptr});
        FrontEndOptions o;
        o.width = 320;
        o.height = 180;
        o.videoDriver = "offscreen";
        o.benchFrames = 8;
        ::testing::internal::CaptureStdout();
        const int rc = runWindowed(engine, o);
        ::testing::internal::GetCapturedStdout();
        if (rc == kFrontEndNoDisplay) GTEST_SKIP() << "no OpenGL context available";
        ASSERT_EQ(rc, 0);
        ASSERT_EQ(probe.frames, 8);
        EXPECT_EQ(probe.sawPointer, !videoOpen);
    }
}

}  // namespace
}  // namespace ts::render
