// runWindowed end to end: the frame loop drives the engine, a screenshot lands on disk,
// the bench prints both timings.
#include <gtest/gtest.h>

#include <cstdio>

#include <filesystem>

#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "platform/engine.h"
#include "platform/mesh/mesh_renderer.h"
#include "platform/visual_sources.h"
#include "platform/widgets.h"
#include "render/front_end.h"
#include "render/image.h"
#include "render/scene_view.h"
#include "render/window.h"

namespace ts::render {
namespace {

// Drives forward at a steady 20 m/s and reports itself like a vehicle would.
struct DrivingCar : Component, TelemetrySource {
    // Counts engine frames. The screenshot test needs more than one, the bench test exactly as
    // many as it asked for.
    int frames = 0;
    void onFrame() override {
        ++frames;
        // The step scales with deltaTime, so the distance covered follows game time and not the
        // number of frames drawn.
        object().setPosition(object().position() +
                             glm::vec3(0, 0, 20.0f * engine().time().deltaTime()));
    }
    // Fixed readings, whatever the car does; the speed agrees with the movement above, since 20
    // m/s times 3.6 is 72.
    TelemetrySample telemetry() const override {
        return TelemetrySample{.speed = 72.0f,
                               .rpm = 5200.0f,
                               .gear = 3,
                               .throttle = 1.0f,
                               .clutch = 1.0f,
                               .slip = 0.1f,
                               .hasEngine = true};
    }
};

// The camera rides along 8 m behind.
struct Follow : Component {
    Ref<SceneObject> target;
    void onFrame() override {
        // The offset is along world axes and ignores the target's rotation, which suffices because
        // the car only moves along +z. From the car's start at (0, 0.75, 1) it puts the camera at
        // (0, 2.25, -6.5). Only the position is written, so the camera keeps the tilt it was given
        // in the tree.
        if (target) object().setPosition(target->position() + glm::vec3(0, 1.5f, -7.5f));
    }
};

// gtest builds a new fixture for each test, so every run starts with a new engine, the car at z =
// 1 and a frame count of zero.
struct RunWindowed : ::testing::Test {
    EngineContext engine{EngineContext::Config{}};
    SceneObject* car = nullptr;

    void SetUp() override {
        engine.log().setEchoToStderr(false);
        // Registration comes before instantiateTree because the JSON names its components by type
        // string. DrivingCar and Follow need none: they are added directly by C++ type.
        registerWidgetTypes(engine.types());
        registerMeshTypes(engine.types());
        const auto tree = nlohmann::json::parse(R"({"name": "Track", "children": [
            {"name": "Road", "position": [0, 0, 900], "components": [
              {"type": "MeshRenderer", "mesh": "road", "size": [12, 0, 2000], "color": [0.3, 0.3, 0.32, 1]}]},
            {"name": "Camera", "tag": "PlayerCam", "position": [0, 2.2, -7], "rotation": [10, 0, 0],
             "components": [{"type": "Camera"}]}]})");
        SceneObject* root = engine.instantiateTree(tree, {0, 0, 0}, glm::quat(1, 0, 0, 0));
        // A fatal failure here leaves SetUp and keeps the test body from running, so root is not
        // null when it is searched below.
        ASSERT_NE(root, nullptr);
        car = &engine.createObject("Car");
        car->setPosition({0, 0.75f, 1});
        auto& r = car->addComponent<MeshRenderer>();
        r.mesh = std::make_shared<Mesh>(makeCarBody({1.8f, 1.3f, 4.2f}));
        r.color = {0.9f, 0.1f, 0.1f, 1};
        car->addComponent<DrivingCar>();
        root->find("Camera")->addComponent<Follow>().target = car;
    }
};

TEST_F(RunWindowed, ScreenshotAfterGameSecondsShowsTheFollowedCar) {
    const std::string path = std::string(TS_BINARY_DIR) + "/render_run_shot.png";
    // A picture left by an earlier run would otherwise pass for this run's result.
    std::filesystem::remove(path);
    FrontEndOptions o;
    o.width = 640;
    o.height = 360;
    o.videoDriver = "offscreen";
    o.screenshotPath = path;
    o.screenshotAfter = 0.3f;
    const int rc = runWindowed(engine, o);
    // This has to precede the check for 0, or a machine without OpenGL would fail instead of
    // skipping.
    if (rc == kFrontEndNoDisplay) GTEST_SKIP() << "no OpenGL context available";
    ASSERT_EQ(rc, 0);
    EXPECT_GE(engine.time().time, 0.3);
    EXPECT_GT(car->getComponent<DrivingCar>()->frames, 1) << "the engine ran frames";
    // Start at z = 1 plus 20 m/s for 0.3 s, with 10 % allowed off the distance: the car must be
    // past 6.4.
    EXPECT_GT(car->position().z, 1.0f + 20.0f * 0.3f * 0.9f);
    const Image img = readPng(path);
    ASSERT_EQ(img.width, 640);
    ASSERT_EQ(img.height, 360);
    // An 80 by 60 pixel box around (320, 180), the centre of the 640 by 360 picture.
    const glm::vec3 mid = img.mean(280, 150, 360, 210);
    EXPECT_GT(mid.r, std::max(mid.g, mid.b) + 0.2f) << "the car is in the middle";
    const glm::vec3 sky = img.mean(0, 0, 640, 30);
    EXPECT_GT(sky.b, sky.r);
}

TEST_F(RunWindowed, BenchPrintsFrameClearOnlyAndFullScreenPassTimes) {
    FrontEndOptions o;
    o.width = 320;
    o.height = 180;
    o.videoDriver = "offscreen";
    o.benchFrames = 20;
    ::testing::internal::CaptureStdout();
    const int rc = runWindowed(engine, o);
    // Capture ends before the skip and the assertions, since either may return early and leave
    // stdout redirected for later tests.
    const std::string out = ::testing::internal::GetCapturedStdout();
    if (rc == kFrontEndNoDisplay) GTEST_SKIP() << "no OpenGL context available";
    ASSERT_EQ(rc, 0);
    EXPECT_NE(out.find("frame time: mean"), std::string::npos) << out;
    EXPECT_NE(out.find("clear-only: mean"), std::string::npos) << out;
    EXPECT_NE(out.find("p95"), std::string::npos) << out;
    // The fair baseline: ours against one lit pass over every pixel, which costs something.
    float ours = 0, pass = 0, ratio = 0;
    const auto line = out.find("frame: ours ");
    // Checked first because the position is used as a pointer offset into the text.
    ASSERT_NE(line, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + line, "frame: ours %f ms, full-screen pass %f ms, ratio %f",
                          &ours, &pass, &ratio),
              3)
        << out;
    EXPECT_GT(pass, 0.0f);
    // The printed figures are rounded, so the ratio has some slack: 1 % of itself plus 0.01, which
    // is 0.03 for a ratio of 2.
    EXPECT_NEAR(ratio, ours / pass, 0.01f * ratio + 0.01f);
    // Exactly benchFrames: the clear-only and full-screen passes must not step the engine.
    EXPECT_EQ(car->getComponent<DrivingCar>()->frames, 20);
}

TEST(Display, ProbeWithoutAnyDisplayServerSaysSo) {
    // With DISPLAY and WAYLAND_DISPLAY unset no real driver can connect, and the probe
    // must not fall back to the offscreen driver.
    const char* d = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    // Copied before unsetenv, which may invalidate the pointers getenv returned; afterwards d and
    // w only tell whether each variable was set.
    const std::string saveD = d ? d : "", saveW = w ? w : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const DisplayStatus s = probeDisplay();
    // Restored before the expectations, so later tests in this process see the original
    // environment. A variable that was unset stays unset rather than becoming empty.
    if (d) setenv("DISPLAY", saveD.c_str(), 1);
    if (w) setenv("WAYLAND_DISPLAY", saveW.c_str(), 1);
    EXPECT_FALSE(s.available);
    EXPECT_FALSE(s.reason.empty());
}

}  // namespace
}  // namespace ts::render
