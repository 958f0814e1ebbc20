// Renders real frames offscreen and looks at the pixels.
#include <gtest/gtest.h>

#include <filesystem>

#include <glm/gtc/matrix_transform.hpp>

#include "offscreen_gl.h"
#include "platform/mesh/procedural.h"
#include "render/image.h"
#include "render/renderer.h"
#include "render/window.h"

namespace ts::render {
namespace {

constexpr int kW = 320, kH = 180;

struct OffscreenGl : ::testing::Test, render::OffscreenGl {
    void SetUp() override {
        if (const std::string why = open(kW, kH); !why.empty()) GTEST_SKIP() << why;
        ASSERT_TRUE(renderer->ok()) << renderer->error();
    }
};

// A long road, a red box car 8 m ahead, seen from a chase camera above and behind.
RenderFrame testScene(std::shared_ptr<const Mesh> road, std::shared_ptr<const Mesh> car) {
    RenderFrame f;
    f.camera.position = {0.0f, 2.2f, -7.0f};
    f.camera.rotation = glm::angleAxis(glm::radians(12.0f), glm::vec3(1, 0, 0));  // pitch down
    f.items.push_back({road, glm::translate(glm::mat4(1.0f), {0, 0, 900}), {0.3f, 0.3f, 0.32f, 1}});
    f.items.push_back(
        {car, glm::translate(glm::mat4(1.0f), {0, 0.7f, 1.0f}), {0.9f, 0.1f, 0.1f, 1}});
    return f;
}

TEST_F(OffscreenGl, TestSceneShowsSkyAboveAndTheCarInTheMiddle) {
    auto roadMesh = std::make_shared<Mesh>(makeRoadStrip(12.0f, 2000.0f, 200));
    auto carMesh = std::make_shared<Mesh>(makeBox({1.8f, 1.3f, 4.2f}));
    const RenderFrame f = testScene(roadMesh, carMesh);
    renderer->render(f, kW, kH);
    const Image img = readFramebuffer(kW, kH);
    const std::string out = std::string(TS_BINARY_DIR) + "/render_smoke.png";
    ASSERT_TRUE(writePng(out, img));
    const Image back = readPng(out);
    ASSERT_EQ(back.width, kW);
    ASSERT_EQ(back.height, kH);

    // Not uniform: some pixel differs clearly from the first.
    const glm::vec3 first = back.pixel(0, 0);
    float maxDiff = 0.0f;
    for (int y = 0; y < kH; y += 3)
        for (int x = 0; x < kW; x += 3)
            maxDiff = std::max(maxDiff, glm::length(back.pixel(x, y) - first));
    EXPECT_GT(maxDiff, 0.3f);

    // Sky above: the top rows are bluish and bright.
    const glm::vec3 sky = back.mean(0, 0, kW, kH / 10);
    EXPECT_GT(sky.b, sky.r);
    EXPECT_GT(sky.b, 0.5f);

    // Road below: grey, darker than the sky.
    const glm::vec3 road = back.mean(0, kH * 9 / 10, kW, kH);
    EXPECT_LT(road.b, sky.b);
    EXPECT_NEAR(road.r, road.b, 0.1f);

    // The car in the middle: red dominates there, unlike both sky and road.
    const glm::vec3 mid = back.mean(kW * 2 / 5, kH * 2 / 5, kW * 3 / 5, kH * 3 / 5);
    EXPECT_GT(mid.r, mid.g + 0.2f) << "middle " << mid.r << " " << mid.g << " " << mid.b;
    EXPECT_GT(mid.r, mid.b + 0.2f);
}

TEST_F(OffscreenGl, SkidMarksDarkenTheRoadAndSpritesShowOverTheSky) {
    auto roadMesh = std::make_shared<Mesh>(makeRoadStrip(12.0f, 2000.0f, 200));
    auto carMesh = std::make_shared<Mesh>(makeBox({1.8f, 1.3f, 4.2f}));
    RenderFrame f = testScene(roadMesh, carMesh);
    renderer->render(f, kW, kH);
    const Image before = readFramebuffer(kW, kH);
    // A wide mark on the road right in front of the camera (bottom of the picture),
    // and a white sprite high in the sky.
    f.skids.push_back(
        {{glm::vec3(-3, 0, -5), glm::vec3(3, 0, -5), glm::vec3(3, 0, -3), glm::vec3(-3, 0, -3)},
         1.0f});
    f.sprites.push_back({glm::vec3(0, 12, 30), 6.0f, glm::vec4(1, 1, 1, 1)});
    renderer->render(f, kW, kH);
    const Image after = readFramebuffer(kW, kH);
    const auto roadBand = [](const Image& i) { return i.mean(kW / 3, kH - 12, kW * 2 / 3, kH); };
    EXPECT_LT(glm::length(roadBand(after)), glm::length(roadBand(before)) * 0.5f);
    // Project the sprite's centre to find it.
    const glm::mat4 vp = projectionMatrix(f.camera, float(kW) / kH) * viewMatrix(f.camera);
    const glm::vec4 clip = vp * glm::vec4(0, 12, 30, 1);
    const int sx = int((clip.x / clip.w * 0.5f + 0.5f) * kW);
    const int sy = int((0.5f - clip.y / clip.w * 0.5f) * kH);
    ASSERT_GT(sy, 2);
    const glm::vec3 spot = after.mean(sx - 2, sy - 2, sx + 2, sy + 2);
    const glm::vec3 sky = before.mean(sx - 2, sy - 2, sx + 2, sy + 2);
    EXPECT_GT(spot.r, 0.9f);
    EXPECT_GT(spot.r, sky.r + 0.2f);
    // The fade: a mark at alpha 0 leaves the road as it was.
    f.skids.back().alpha = 0.0f;
    f.sprites.clear();
    renderer->render(f, kW, kH);
    EXPECT_NEAR(glm::length(roadBand(readFramebuffer(kW, kH))), glm::length(roadBand(before)),
                0.01f);
}

}  // namespace
}  // namespace ts::render
