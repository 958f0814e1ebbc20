// The front-end against engine objects: scene collection, uploads on mesh changes,
// hidden objects, the player camera's field of view, and clicks on UI buttons.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "offscreen_gl.h"
#include "platform/engine.h"
#include "platform/local_ad_service.h"
#include "platform/mesh/mesh_renderer.h"
#include "platform/widgets.h"
#include "render/ad_panel.h"
#include "render/desktop_shell.h"
#include "render/frame_target.h"
#include "render/image.h"
#include "render/renderer.h"
#include "render/scene_view.h"
#include "render/telemetry.h"
#include "render/ui.h"
#include "render/window.h"

namespace ts::render {
namespace {

constexpr int kW = 320, kH = 180;

// Road, a red car body on wheels 8 m in front of a chase camera, a play button.
constexpr const char* kScene = R"({
  "name": "Test Track",
  "children": [
    {"name": "Road", "components": [
      {"type": "MeshRenderer", "mesh": "road", "size": [12, 0, 2000], "color": [0.3, 0.3, 0.32, 1]}],
     "position": [0, 0, 900]},
    {"name": "Car", "tag": "Player", "position": [0, 0.75, 1],
     "components": [{"type": "MeshRenderer", "mesh": "carBody", "size": [1.8, 1.3, 4.2],
                     "color": [0.9, 0.1, 0.1, 1]}],
     "children": [
       {"name": "FL", "position": [-0.8, -0.4, 1.35], "components": [
         {"type": "MeshRenderer", "mesh": "cylinder", "radius": 0.35, "width": 0.3, "color": [0.1, 0.1, 0.1, 1]}]},
       {"name": "Sparks", "components": [{"type": "ParticleEffect", "size": 0.3}]}]},
    {"name": "Camera", "tag": "PlayerCam", "position": [0, 2.2, -7], "rotation": [12, 0, 0],
     "components": [{"type": "Camera", "fieldOfView": 60}]},
    {"name": "Play", "components": [
      {"type": "UiRect", "anchor": [0.5, 0.8], "size": [600, 200]},
      {"type": "Button", "label": "PLAY"}]}
  ]
})";

struct EngineScene : ::testing::Test, OffscreenGl {
    EngineContext engine{EngineContext::Config{}};
    SceneObject* root = nullptr;
    RenderFrame frame;

    void SetUp() override {
        engine.log().setEchoToStderr(false);
        registerWidgetTypes(engine.types());
        registerMeshTypes(engine.types());
        root =
            engine.instantiateTree(nlohmann::json::parse(kScene), {0, 0, 0}, glm::quat(1, 0, 0, 0));
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(engine.log().count(LogLevel::Error), 0u) << engine.log().captured().front().text;
        if (const std::string why = open(kW, kH); !why.empty()) GTEST_SKIP() << why;
        ASSERT_TRUE(renderer->ok()) << renderer->error();
    }

    Image draw() {
        collectFrame(engine, frame);
        renderer->render(frame, kW, kH);
        return readFramebuffer(kW, kH);
    }
    static float redness(const Image& img) {
        const glm::vec3 m = img.mean(kW * 2 / 5, kH * 2 / 5, kW * 3 / 5, kH * 3 / 5);
        return m.r - std::max(m.g, m.b);
    }
    SceneObject& obj(const char* path) { return *root->find(path); }
};

TEST_F(EngineScene, CollectsActiveRenderersThroughThePlayerCamera) {
    collectFrame(engine, frame);
    EXPECT_EQ(frame.items.size(), 3u);  // road, body, wheel
    EXPECT_FLOAT_EQ(frame.camera.fieldOfView, 60.0f);
    EXPECT_NEAR(frame.camera.position.y, 2.2f, 1e-5f);
    EXPECT_TRUE(frame.sprites.empty()) << "the particle effect is not playing";

    obj("Car/Sparks").getComponent<ParticleEffect>()->play();
    collectFrame(engine, frame);
    EXPECT_FALSE(frame.sprites.empty());
    for (const auto& s : frame.sprites)  // a burst around the effect's object
        EXPECT_LT(glm::length(s.position - obj("Car/Sparks").position()), 3.0f);
    obj("Car/Sparks").getComponent<ParticleEffect>()->emission = false;
    collectFrame(engine, frame);
    EXPECT_TRUE(frame.sprites.empty()) << "emission off draws no new sprites";

    obj("Car").setShown(false);  // hides the wheel with it
    collectFrame(engine, frame);
    EXPECT_EQ(frame.items.size(), 1u);
}

TEST_F(EngineScene, TheCameraTintsTheHorizonTheSameEveryFrame) {
    auto* camera = obj("Camera").getComponent<Camera>();
    camera->clearColor = {1.0f, 0.0f, 0.0f, 1.0f};
    const glm::vec3 tinted = glm::vec3(0.5f, 0.0f, 0.0f) + SkyColors{}.horizon * 0.5f;
    // A frame reused over many frames (as every loop does) and a fresh one agree.
    for (int i = 0; i < 30; ++i) collectFrame(engine, frame);
    RenderFrame fresh;
    collectFrame(engine, fresh);
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(frame.sky.horizon[k], tinted[k]);
        EXPECT_FLOAT_EQ(fresh.sky.horizon[k], tinted[k]);
    }
}

TEST_F(EngineScene, CarShowsInTheMiddleAndVanishesWhenHidden) {
    const Image shown = draw();
    writePng(std::string(TS_BINARY_DIR) + "/render_engine_scene.png", shown);
    EXPECT_GT(redness(shown), 0.2f);
    obj("Car").setShown(false);
    EXPECT_LT(redness(draw()), 0.05f);
}

TEST_F(EngineScene, NarrowerFieldOfViewMakesTheCarLarger) {
    auto redPixels = [](const Image& img) {
        int n = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const glm::vec3 p = img.pixel(x, y);
                n += p.r > p.g + 0.15f && p.r > p.b + 0.15f;
            }
        return n;
    };
    const int wide = redPixels(draw());
    obj("Camera").getComponent<Camera>()->fieldOfView = 30.0f;
    const int narrow = redPixels(draw());
    // Half the angle: about twice the size each way, so well over twice the area.
    EXPECT_GT(narrow, wide * 3);
}

TEST_F(EngineScene, AKeptFrameReadsBackAfterTheSwapAndWhateverTheWindowDrawsNext) {
    FrameTarget target;
    ASSERT_TRUE(target.bind(kW, kH)) << target.error();
    collectFrame(engine, frame);
    renderer->render(frame, kW, kH);
    target.copyToWindow();
    EXPECT_GT(redness(readFramebuffer(kW, kH)), 0.2f) << "the copy reached the window";
    window->swap();
    renderer->clearOnly(kW, kH);  // the window's next buffer holds black
    const Image kept = target.read();
    ASSERT_EQ(kept.width, kW);
    EXPECT_GT(redness(kept), 0.2f);
    // A new size gives a new target; the next frame fills it.
    ASSERT_TRUE(target.bind(kW / 2, kH / 2));
    renderer->render(frame, kW / 2, kH / 2);
    EXPECT_EQ(target.read().width, kW / 2);
    EXPECT_FALSE(target.bind(0, kH));
    EXPECT_FALSE(target.error().empty());
}

TEST_F(EngineScene, MeshesUploadOnceAndAgainOnlyWhenChanged) {
    draw();
    EXPECT_EQ(renderer->stats().uploads, 3);
    draw();
    EXPECT_EQ(renderer->stats().uploads, 0);
    // A dent: only the body goes up again, and it shows.
    auto& body = *obj("Car").getComponent<MeshRenderer>()->mesh;
    auto v = body.copyVertices();
    for (auto& p : v) p.y += 3.0f;  // lift the whole body off the road, out of the middle
    body.setVertices(v);
    body.recalculateBounds();
    const Image lifted = draw();
    EXPECT_EQ(renderer->stats().uploads, 1);
    EXPECT_LT(redness(lifted), 0.05f);
    // A renderer given a new mesh object uploads that one.
    obj("Car").getComponent<MeshRenderer>()->mesh =
        std::make_shared<Mesh>(makeBox({1.8f, 1.3f, 4.2f}));
    draw();
    EXPECT_EQ(renderer->stats().uploads, 1);
    EXPECT_GT(redness(draw()), 0.2f);
}

// Clicks go through the UI as SDL events, the way the window delivers them.
struct UiClicks : EngineScene {
    std::unique_ptr<Ui> ui;
    DesktopShell shell;
    TelemetryHistory history;
    int clicks = 0;

    void SetUp() override {
        EngineScene::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ui = std::make_unique<Ui>(*window, UiSettings{});
        ASSERT_TRUE(ui->ok()) << ui->warning();
        obj("Play").getComponent<Button>()->addAction([this] { ++clicks; });
        uiFrame();  // first frame: ImGui learns the display size
    }
    void uiFrame() {
        int w = 0, h = 0;
        window->drawableSize(w, h);
        renderer->render(frame, w, h);
        ui->frame(engine, w, h, std::nullopt, history, 0.0f, &shell);
    }
    // Down and up at a point, with frames between as in the game loop.
    void clickAt(float x, float y, bool frameBetween = true) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = static_cast<int>(x);
        e.motion.y = static_cast<int>(y);
        ui->processEvent(e);
        uiFrame();
        e = SDL_Event{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<int>(x);
        e.button.y = static_cast<int>(y);
        ui->processEvent(e);
        if (frameBetween) uiFrame();
        e.type = SDL_MOUSEBUTTONUP;
        ui->processEvent(e);
        uiFrame();
        uiFrame();
    }
};

TEST_F(UiClicks, ClickOnTheButtonRunsItsActionsOnlyWhenShownAndInteractable) {
    // The button sits at 80 % of the height, centred: 600 × 200 reference pixels.
    const float x = kW * 0.5f, y = kH * 0.8f;
    clickAt(x, y);
    EXPECT_EQ(clicks, 1);
    clickAt(x, y, /*frameBetween=*/false);  // press and release within one frame
    EXPECT_EQ(clicks, 2);
    clickAt(x, kH * 0.3f);  // beside the button
    EXPECT_EQ(clicks, 2);
    obj("Play").getComponent<Button>()->interactable = false;
    clickAt(x, y);
    EXPECT_EQ(clicks, 2);
    obj("Play").getComponent<Button>()->interactable = true;
    obj("Play").setShown(false);
    clickAt(x, y);
    EXPECT_EQ(clicks, 2);
}

TEST_F(UiClicks, WhereButtonsOverlapTheOneDrawnOnTopTakesThePress) {
    // A second button after Play in the hierarchy, so drawn over its right part: Play's
    // face spans x 110 … 210 at this size, the cover's 135 … 235.
    SceneObject& cover = engine.createObject("Cover");
    auto& rect = cover.addComponent<UiRect>();
    rect.anchor = {0.5f, 0.8f};
    rect.position = {150, 0};
    rect.size = {600, 200};
    int coverClicks = 0;
    cover.addComponent<Button>().addAction([&] { ++coverClicks; });
    const float y = kH * 0.8f;
    clickAt(120, y);  // Play only
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(coverClicks, 0);
    clickAt(170, y);  // both: the cover is on top
    EXPECT_EQ(clicks, 1) << "the press went to the button underneath";
    EXPECT_EQ(coverClicks, 1);
    cover.getComponent<Button>()->interactable = false;
    clickAt(170, y);  // a grey button on top still takes the touch
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(coverClicks, 1);
    cover.setShown(false);
    clickAt(170, y);
    EXPECT_EQ(clicks, 2);
}

TEST_F(UiClicks, APressThatWandersOffAndBackStillClicks) {
    auto event = [&](Uint32 type, float x, float y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = static_cast<int>(x);
            e.motion.y = static_cast<int>(y);
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = static_cast<int>(x);
            e.button.y = static_cast<int>(y);
        }
        ui->processEvent(e);
        uiFrame();
    };
    const float x = kW * 0.5f, y = kH * 0.8f;
    event(SDL_MOUSEMOTION, x, y);
    event(SDL_MOUSEBUTTONDOWN, x, y);
    event(SDL_MOUSEMOTION, x, kH * 0.2f);  // off the button, still held
    event(SDL_MOUSEMOTION, x, y);
    event(SDL_MOUSEBUTTONUP, x, y);
    uiFrame();
    EXPECT_EQ(clicks, 1);
    // Released away from the button: no click.
    event(SDL_MOUSEBUTTONDOWN, x, y);
    event(SDL_MOUSEMOTION, x, kH * 0.2f);
    event(SDL_MOUSEBUTTONUP, x, kH * 0.2f);
    uiFrame();
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiClicks, AfterAResizeTheButtonIsPressedWhereItIsDrawnAtTheNewSize) {
    window->setSize(kW * 2, kH * 2);
    int w = 0, h = 0;
    window->size(w, h);
    if (w != kW * 2) GTEST_SKIP() << "this video driver does not resize its windows";
    const glm::vec2 win(static_cast<float>(w), static_cast<float>(h));
    const ScreenRect drawn = ui->drawnRect(obj("Play"), win);
    // A touch straight after the resize, before any frame at the new size: finger positions
    // are shares of the window as it is now.
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.x = drawn.center().x / win.x;
    e.tfinger.y = drawn.center().y / win.y;
    ui->processEvent(e);
    uiFrame();
    e.type = SDL_FINGERUP;
    ui->processEvent(e);
    uiFrame();
    uiFrame();
    EXPECT_EQ(clicks, 1) << "the touch missed the button drawn at the new size";
    // The mouse at the button's old place (the middle of its old rectangle) now misses it;
    // at the new one it clicks.
    clickAt(kW * 0.5f, kH * 0.8f);
    EXPECT_EQ(clicks, 1);
    clickAt(drawn.center().x, drawn.center().y);
    EXPECT_EQ(clicks, 2);
}

TEST_F(UiClicks, AnOpenVideosCloseIsPressedWhereItIsDrawnAfterAResize) {
    LocalAdService& ads = engine.addSystem<LocalAdService>(engine);
    ads.setVideoSeconds(30.0);
    ads.show("rewardedVideo", AdShowOptions{[](AdShowResult) {}, nullptr});
    ASSERT_TRUE(adVideoOpen(engine));
    const ScreenRect before = adCloseRect({kW, kH});
    window->setSize(kW * 2, kH * 2);
    int w = 0, h = 0;
    window->size(w, h);
    if (w != kW * 2) GTEST_SKIP() << "this video driver does not resize its windows";
    const ScreenRect after = adCloseRect({static_cast<float>(w), static_cast<float>(h)});
    ASSERT_FALSE(after.contains(before.center())) << "the test needs Close to move";
    // A touch in the very first frame at the new size, where Close is drawn now.
    auto touch = [&](glm::vec2 at) {
        SDL_Event e{};
        e.type = SDL_FINGERDOWN;
        e.tfinger.x = at.x / static_cast<float>(w);
        e.tfinger.y = at.y / static_cast<float>(h);
        ui->processEvent(e);
        uiFrame();
        e.type = SDL_FINGERUP;
        ui->processEvent(e);
        uiFrame();
        uiFrame();
    };
    touch(after.center());
    EXPECT_FALSE(adVideoOpen(engine));
    // Where Close was before the resize there is nothing to press now (the next video, once
    // the first one's answer went out between frames).
    engine.frame(0.02);
    ads.show("rewardedVideo", AdShowOptions{[](AdShowResult) {}, nullptr});
    ASSERT_TRUE(adVideoOpen(engine));
    touch(before.center());
    EXPECT_TRUE(adVideoOpen(engine));
    touch(after.center());
    EXPECT_FALSE(adVideoOpen(engine));
    EXPECT_EQ(clicks, 0) << "a scene's button under the video took a press";
}

TEST_F(UiClicks, TheQuitConfirmTakesThePressesAndItsButtonsAnswerIt) {
    const glm::vec2 win(kW, kH);
    const QuitLayout layout = quitConfirmLayout(win);
    shell.back(engine);  // no panel open: it asks
    ASSERT_TRUE(shell.asking());
    clickAt(kW * 0.5f, kH * 0.8f);  // where PLAY is drawn, under the confirm's dimming
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(shell.asking());
    clickAt(layout.no.center().x, layout.no.center().y);
    EXPECT_FALSE(shell.asking());
    EXPECT_FALSE(shell.quitConfirmed());
    clickAt(kW * 0.5f, kH * 0.8f);  // answered: PLAY takes presses again
    EXPECT_EQ(clicks, 1);
    shell.back(engine);
    // A press that begins on No and is released on Yes answers nothing.
    auto event = [&](Uint32 type, glm::vec2 at) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = static_cast<int>(at.x);
            e.motion.y = static_cast<int>(at.y);
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = static_cast<int>(at.x);
            e.button.y = static_cast<int>(at.y);
        }
        ui->processEvent(e);
        uiFrame();
    };
    event(SDL_MOUSEMOTION, layout.no.center());
    event(SDL_MOUSEBUTTONDOWN, layout.no.center());
    event(SDL_MOUSEMOTION, layout.yes.center());
    event(SDL_MOUSEBUTTONUP, layout.yes.center());
    uiFrame();
    EXPECT_TRUE(shell.asking());
    EXPECT_FALSE(shell.quitConfirmed());
    clickAt(layout.yes.center().x, layout.yes.center().y);
    EXPECT_TRUE(shell.quitConfirmed());
}

TEST_F(UiClicks, ALabelTooLongForItsButtonShrinksToFitItsWidth) {
    // A phone's button: tall for a finger, so its label's height alone would make it wider than
    // the button.
    SceneObject& o = engine.createObject("Privacy");
    auto& rect = o.addComponent<UiRect>();
    rect.anchor = {0.5f, 0.35f};
    rect.size = {300, 200};
    o.addComponent<Button>().label = "PRIVACY POLICY";
    collectFrame(engine, frame);
    uiFrame();
    const Image img = readFramebuffer(kW, kH);
    const ScreenRect r = placeOnScreen(rect, {kW, kH});
    // White label pixels beside the button, in its own rows: none.
    int outside = 0, inside = 0;
    for (int y = static_cast<int>(r.min.y) + 2; y < static_cast<int>(r.max.y) - 2; ++y)
        for (int x = 0; x < kW; ++x) {
            const glm::vec3 p = img.pixel(x, y);
            if (p.r < 0.85f || p.g < 0.85f || p.b < 0.85f) continue;
            const bool beside = x < r.min.x - 2 || x > r.max.x + 2;
            (beside ? outside : inside) += 1;
        }
    EXPECT_EQ(outside, 0) << "the label runs off its button";
    EXPECT_GT(inside, 0) << "no label drawn";
}

TEST_F(UiClicks, ButtonsAndTextsAreDrawnAtTheirRectanglesUnlessHidden) {
    SceneObject& label = engine.createObject("Title");
    auto& rect = label.addComponent<UiRect>();
    rect.anchor = {0.5f, 0.15f};
    rect.size = {1200, 200};
    auto& text = label.addComponent<TextWidget>();
    text.text = "TRAP SPEED";
    text.fontSize = 150;
    text.color = {1.0f, 0.85f, 0.1f, 1.0f};
    collectFrame(engine, frame);
    uiFrame();
    Image img = readFramebuffer(kW, kH);
    writePng(std::string(TS_BINARY_DIR) + "/render_ui.png", img);
    // Lower left of the button face (clear of the label and the highlight band): its blue.
    const glm::vec4 blue = obj("Play").getComponent<Button>()->color;
    const glm::vec3 face = img.mean(kW / 2 - 44, kH * 4 / 5 + 2, kW / 2 - 32, kH * 4 / 5 + 9);
    EXPECT_NEAR(face.b, blue.b, 0.15f);
    EXPECT_GT(face.b, face.r + 0.4f);
    // The title's yellow shows in its band near the top and nowhere near the bottom.
    auto yellowIn = [&](const Image& im, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < kW; ++x) {
                const glm::vec3 p = im.pixel(x, y);
                n += p.r > 0.8f && p.g > 0.65f && p.b < 0.3f;
            }
        return n;
    };
    EXPECT_GT(yellowIn(img, 0, kH / 3), 30);
    EXPECT_EQ(yellowIn(img, kH / 2, kH), 0);
    // Not interactable: its own blue, dimmed (darker, still blue rather than grey).
    obj("Play").getComponent<Button>()->interactable = false;
    uiFrame();
    img = readFramebuffer(kW, kH);
    const glm::vec3 dim = img.mean(kW / 2 - 44, kH * 4 / 5 + 2, kW / 2 - 32, kH * 4 / 5 + 9);
    EXPECT_LT(dim.b, face.b - 0.15f) << "as bright as a live button";
    EXPECT_GT(dim.b, dim.r + 0.2f) << "turned grey";
    // Hidden: gone, road colour again.
    label.setShown(false);
    obj("Play").setShown(false);
    uiFrame();
    img = readFramebuffer(kW, kH);
    EXPECT_EQ(yellowIn(img, 0, kH / 3), 0);
    const glm::vec3 road = img.mean(kW / 2 - 44, kH * 4 / 5 + 2, kW / 2 - 32, kH * 4 / 5 + 9);
    EXPECT_LT(road.b, 0.5f);
}

}  // namespace
}  // namespace ts::render
