// The sun's shadows, the quality switch, the sky overhead and shared GPU copies, on real
// frames rendered offscreen.
#include <gtest/gtest.h>

#include <functional>

#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include "offscreen_gl.h"
#include "platform/engine.h"
#include "platform/mesh/mesh_renderer.h"
#include "platform/mesh/procedural.h"
#include "platform/widgets.h"
#include "render/image.h"
#include "render/renderer.h"
#include "render/scene_view.h"

namespace ts::render {
namespace {

constexpr int kW = 320, kH = 180;

struct Shading : ::testing::Test, OffscreenGl {
    std::shared_ptr<Mesh> road = std::make_shared<Mesh>(makeRoadStrip(12.0f, 2000.0f, 200));
    std::shared_ptr<Mesh> car = std::make_shared<Mesh>(makeBox({1.8f, 1.3f, 4.2f}));

    void SetUp() override {
        if (const std::string why = open(kW, kH); !why.empty()) GTEST_SKIP() << why;
        ASSERT_TRUE(renderer->ok()) << renderer->error();
    }

    // A grey road that casts nothing and a red box car 8 m ahead of a chase camera.
    RenderFrame scene() const {
        RenderFrame f;
        f.camera.position = {0.0f, 2.2f, -7.0f};
        f.camera.rotation = glm::angleAxis(glm::radians(12.0f), glm::vec3(1, 0, 0));
        f.items.push_back(
            {road, glm::translate(glm::mat4(1.0f), {0, 0, 900}), {0.5f, 0.5f, 0.52f, 1}, false});
        f.items.push_back(
            {car, glm::translate(glm::mat4(1.0f), {0, 0.7f, 1.0f}), {0.9f, 0.1f, 0.1f, 1}, true});
        return f;
    }
    Image draw(const RenderFrame& f) {
        renderer->render(f, kW, kH);
        return readFramebuffer(kW, kH);
    }
    // Mean brightness of a few pixels round where a world point lands on screen.
    static float brightnessAt(const Image& img, const RenderFrame& f, glm::vec3 world) {
        const glm::mat4 vp = projectionMatrix(f.camera, float(kW) / kH) * viewMatrix(f.camera);
        const glm::vec4 c = vp * glm::vec4(world, 1.0f);
        const int x = int((c.x / c.w * 0.5f + 0.5f) * kW), y = int((0.5f - c.y / c.w * 0.5f) * kH);
        EXPECT_TRUE(x > 2 && x < kW - 2 && y > 2 && y < kH - 2) << "off screen: " << x << "," << y;
        const glm::vec3 m = img.mean(x - 2, y - 2, x + 2, y + 2);
        return (m.r + m.g + m.b) / 3.0f;
    }
};

// Where the sun's ray from a road point passes through the car's box: that point is in the
// car's shadow. Walks the ray towards the sun.
bool underCar(glm::vec3 ground, glm::vec3 lightDirection) {
    const glm::vec3 toSun = -glm::normalize(lightDirection);
    for (float s = 0.0f; s < 10.0f; s += 0.01f) {
        const glm::vec3 p = ground + toSun * s;
        if (std::abs(p.x) < 0.9f && p.y > 0.05f && p.y < 1.35f && std::abs(p.z - 1.0f) < 2.1f)
            return true;
    }
    return false;
}

TEST_F(Shading, TheCarShadowsTheRoadOnlyWithShadowsOn) {
    RenderFrame lit = scene();
    // A road point left of the car, beside it as the camera sees it, that the car hides from
    // the sun; and one right of the car in full sun.
    const glm::vec3 shaded(-1.7f, 0.0f, 1.0f), sunny(2.5f, 0.0f, 1.0f);
    ASSERT_TRUE(underCar(shaded, lit.lightDirection)) << "the fixture's shadow point";
    ASSERT_FALSE(underCar(sunny, lit.lightDirection));

    lit.shadows = false;
    const Image flat = draw(lit);
    RenderFrame withShadows = scene();
    const Image shadowed = draw(withShadows);
    EXPECT_GT(renderer->stats().shadowCasters, 0);
    writePng(std::string(TS_BINARY_DIR) + "/render_shadow.png", shadowed);

    const float before = brightnessAt(flat, lit, shaded),
                after = brightnessAt(shadowed, lit, shaded);
    EXPECT_LT(after, before * 0.75f) << "the shadow darkens the road: " << before << " → " << after;
    EXPECT_NEAR(brightnessAt(shadowed, lit, sunny), brightnessAt(flat, lit, sunny), 0.03f)
        << "the sunlit road stays as it was";

    // The darkening comes from the car: a road alone throws no shadow, and casting nothing
    // (the car marked so) leaves the road lit too.
    RenderFrame noCaster = scene();
    noCaster.items.back().castShadow = false;
    EXPECT_NEAR(brightnessAt(draw(noCaster), lit, shaded), before, 0.03f);
    EXPECT_EQ(renderer->stats().shadowCasters, 0);
}

TEST_F(Shading, TheShadowMapCoversTheViewAheadAndKeepsToItsTexelGrid) {
    const RenderFrame f = scene();
    const float aspect = float(kW) / kH, distance = 60.0f;
    const glm::mat4 m =
        fitShadowMatrix(f.camera, aspect, f.lightDirection, distance, Renderer::kShadowMapSize);
    // Points the camera sees out to the shadow distance land inside the map.
    CameraView slice = f.camera;
    slice.farClip = distance;
    const glm::mat4 inv = glm::inverse(projectionMatrix(slice, aspect) * viewMatrix(slice));
    for (float x : {-1.0f, 0.0f, 1.0f})
        for (float y : {-1.0f, 1.0f})
            for (float z : {-1.0f, 0.0f, 1.0f}) {
                glm::vec4 w = inv * glm::vec4(x, y, z, 1.0f);
                const glm::vec4 s = m * glm::vec4(glm::vec3(w) / w.w, 1.0f);
                EXPECT_LE(std::abs(s.x), 1.0f) << x << " " << y << " " << z;
                EXPECT_LE(std::abs(s.y), 1.0f) << x << " " << y << " " << z;
                EXPECT_LE(std::abs(s.z), 1.0f) << x << " " << y << " " << z;
            }
    // Driving on a little: the map neither rescales nor slides by part of a texel, so a fixed
    // point of the world stays on the same spot of a texel.
    RenderFrame moved = f;
    moved.camera.position += glm::vec3(0.13f, 0.0f, 0.37f);
    const glm::mat4 m2 =
        fitShadowMatrix(moved.camera, aspect, f.lightDirection, distance, Renderer::kShadowMapSize);
    EXPECT_FLOAT_EQ(m2[0][0], m[0][0]);
    EXPECT_FLOAT_EQ(m2[1][1], m[1][1]);
    const glm::vec4 p(3.0f, 0.0f, 20.0f, 1.0f);
    const float texels = Renderer::kShadowMapSize * 0.5f;
    const glm::vec2 a = glm::vec2(m * p) * texels, b = glm::vec2(m2 * p) * texels;
    const glm::vec2 shift = b - a;
    EXPECT_NEAR(shift.x, std::round(shift.x), 0.02f);
    EXPECT_NEAR(shift.y, std::round(shift.y), 0.02f);
    EXPECT_GT(glm::length(shift), 0.5f) << "the camera moved, so the map followed it";
    // Swaying by millimetres, as the camera does over an idling engine: the very same view, so
    // the map can be kept.
    for (const glm::vec3 sway :
         {glm::vec3(0.0f, 0.002f, 0.0f), glm::vec3(0.001f, -0.003f, 0.002f)}) {
        RenderFrame swayed = f;
        swayed.camera.position += sway;
        EXPECT_EQ(fitShadowMatrix(swayed.camera, aspect, f.lightDirection, distance,
                                  Renderer::kShadowMapSize),
                  m);
    }
}

// The shadow map is kept while the sun's view and the casters stay, and drawn again only
// round the casters that moved: each frame must still look exactly as with a whole pass (a
// renderer of its own, drawing the frame from nothing).
TEST_F(Shading, TheShadowMapIsDrawnAgainOnlyWhereNeededAndLooksAsAWholePass) {
    using Redraw = RenderStats::ShadowRedraw;
    RenderFrame f = scene();
    auto sign = std::make_shared<Mesh>(makeBox({0.3f, 3.0f, 1.5f}));
    const glm::mat4 signAt = glm::translate(glm::mat4(1.0f), {-1.5f, 1.5f, 12.0f});
    f.items.push_back({sign, signAt, {0.9f, 0.9f, 0.2f, 1}, true});
    draw(f);
    EXPECT_EQ(renderer->stats().shadowRedraw, Redraw::All) << "the first frame";

    struct Case {
        const char* change;
        std::function<void(RenderFrame&)> apply;
        Redraw expected;
    };
    const Case cases[] = {
        {"nothing", [](RenderFrame&) {}, Redraw::None},
        {"the sign turns",
         [&](RenderFrame& g) {
             g.items.back().model = glm::rotate(signAt, glm::radians(35.0f), glm::vec3(0, 1, 0));
         },
         Redraw::Part},
        {"the sign moves on past its own size",
         [&](RenderFrame& g) {
             g.items.back().model = glm::translate(g.items.back().model, {0, 0, 6.0f});
         },
         Redraw::Part},
        {"the car moves sideways",
         [](RenderFrame& g) {
             g.items[1].model = glm::translate(g.items[1].model, {0.6f, 0, 0});
         },
         Redraw::Part},
        {"the sign goes", [](RenderFrame& g) { g.items.pop_back(); }, Redraw::All},
        {"the camera drives on",
         [](RenderFrame& g) { g.camera.position += glm::vec3(0.0f, 0.0f, 3.0f); }, Redraw::All},
        {"the car's mesh is dented",
         [&](RenderFrame&) {
             auto v = car->copyVertices();
             for (auto& p : v) p.y *= 0.7f;
             car->setVertices(v);
             car->recalculateBounds();
         },
         Redraw::All},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        const Image before = readFramebuffer(kW, kH);
        c.apply(f);
        const Image kept = draw(f);
        EXPECT_EQ(renderer->stats().shadowRedraw, c.expected);
        EXPECT_GT(renderer->stats().shadowCasters, 0);
        Renderer whole;
        whole.render(f, kW, kH);
        EXPECT_EQ(whole.stats().shadowRedraw, Redraw::All);
        const Image reference = readFramebuffer(kW, kH);
        EXPECT_EQ(kept.rgba, reference.rgba) << "the kept shadow map shows another picture";
        if (c.expected != Redraw::None) {
            EXPECT_NE(kept.rgba, before.rgba) << "the change shows on screen";
        }
    }
}

// Casters that move far apart in one frame are each drawn again in their own rectangle, not
// across the whole stretch between them, and the frame still looks as with a whole pass.
TEST_F(Shading, FarApartMoversRedrawOnlyTheirOwnTexels) {
    using Redraw = RenderStats::ShadowRedraw;
    RenderFrame f = scene();
    auto sign = std::make_shared<Mesh>(makeBox({0.3f, 3.0f, 1.5f}));
    const glm::mat4 nearAt = glm::translate(glm::mat4(1.0f), {-2.5f, 1.5f, 6.0f});
    const glm::mat4 farAt = glm::translate(glm::mat4(1.0f), {3.0f, 1.5f, 40.0f});
    f.items.push_back({sign, nearAt, {0.9f, 0.9f, 0.2f, 1}, true});
    f.items.push_back({sign, farAt, {0.2f, 0.9f, 0.9f, 1}, true});
    const std::size_t nearSign = f.items.size() - 2, farSign = f.items.size() - 1;
    const auto turned = [](const glm::mat4& m, float degrees) {
        return glm::rotate(m, glm::radians(degrees), glm::vec3(0, 1, 0));
    };
    // Each sign turning alone, from the frame where both stand as placed.
    long long alone[2] = {};
    for (int which = 0; which < 2; ++which) {
        RenderFrame g = f;
        draw(g);
        g.items[which ? farSign : nearSign].model = turned(which ? farAt : nearAt, 35.0f);
        draw(g);
        ASSERT_EQ(renderer->stats().shadowRedraw, Redraw::Part);
        alone[which] = renderer->stats().shadowTexelsRedrawn;
        EXPECT_GT(alone[which], 0);
    }
    struct Case {
        const char* change;
        float nearTurn, farTurn;
    };
    const Case cases[] = {
        {"both turn", 35.0f, 35.0f},
        {"both turn on", 70.0f, 50.0f},
        {"the near one turns back, the far one on", 0.0f, 80.0f},
    };
    draw(f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        f.items[nearSign].model = turned(nearAt, c.nearTurn);
        f.items[farSign].model = turned(farAt, c.farTurn);
        const Image kept = draw(f);
        EXPECT_EQ(renderer->stats().shadowRedraw, Redraw::Part);
        // The texels round one sign are the same count wherever it has turned to (its
        // bounding sphere does not turn), so two are at most the two alone.
        EXPECT_LE(renderer->stats().shadowTexelsRedrawn, alone[0] + alone[1]);
        Renderer whole;
        whole.render(f, kW, kH);
        EXPECT_EQ(whole.stats().shadowRedraw, Redraw::All);
        EXPECT_EQ(kept.rgba, readFramebuffer(kW, kH).rgba)
            << "the kept shadow map shows another picture";
    }
}

TEST_F(Shading, ANightZenithIsDarkOverheadAndTheDaySkyStaysBlue) {
    RenderFrame f = scene();
    f.items.clear();
    f.camera.rotation = glm::angleAxis(glm::radians(-89.0f), glm::vec3(1, 0, 0));  // straight up
    const glm::vec3 day = draw(f).mean(kW / 2 - 4, kH / 2 - 4, kW / 2 + 4, kH / 2 + 4);
    EXPECT_GT(day.b, 0.6f);
    EXPECT_GT(day.b, day.r + 0.3f);
    f.sky.zenith = {0.025f, 0.025f, 0.1f};
    const glm::vec3 night = draw(f).mean(kW / 2 - 4, kH / 2 - 4, kW / 2 + 4, kH / 2 + 4);
    EXPECT_LT(night.r + night.g + night.b, 0.3f) << night.r << " " << night.g << " " << night.b;
}

TEST_F(Shading, MeshesWithTheSameContentShareOneCopyYetDentApart) {
    RenderFrame f = scene();
    f.items.pop_back();
    // Two cars side by side, each with its own mesh of the same box.
    auto left = std::make_shared<Mesh>(makeBox({1.8f, 1.3f, 4.2f}));
    auto right = std::make_shared<Mesh>(makeBox({1.8f, 1.3f, 4.2f}));
    f.items.push_back(
        {left, glm::translate(glm::mat4(1.0f), {-2.5f, 0.7f, 3}), {0.9f, 0.1f, 0.1f, 1}, true});
    f.items.push_back(
        {right, glm::translate(glm::mat4(1.0f), {2.5f, 0.7f, 3}), {0.9f, 0.1f, 0.1f, 1}, true});
    const auto redAt = [&](const Image& img, float x) {
        const glm::mat4 vp = projectionMatrix(f.camera, float(kW) / kH) * viewMatrix(f.camera);
        const glm::vec4 c = vp * glm::vec4(x, 0.7f, 1.0f, 1.0f);
        const int px = int((c.x / c.w * 0.5f + 0.5f) * kW),
                  py = int((0.5f - c.y / c.w * 0.5f) * kH);
        const glm::vec3 m = img.mean(px - 3, py - 3, px + 3, py + 3);
        return m.r - std::max(m.g, m.b);
    };
    Image img = draw(f);
    EXPECT_EQ(renderer->stats().uploads, 2) << "the road and one copy of the box";
    EXPECT_GT(redAt(img, -2.5f), 0.2f);
    EXPECT_GT(redAt(img, 2.5f), 0.2f);
    const int draws = renderer->stats().drawCalls;

    // Dent the left one out of sight: the right one, which shared its copy, stays.
    const std::vector<glm::vec3> original = left->copyVertices();
    auto v = original;
    for (auto& p : v) p.y += 6.0f;
    left->setVertices(v);
    left->recalculateBounds();
    img = draw(f);
    EXPECT_EQ(renderer->stats().uploads, 1);
    EXPECT_LT(redAt(img, -2.5f), 0.05f);
    EXPECT_GT(redAt(img, 2.5f), 0.2f);
    EXPECT_GT(renderer->stats().drawCalls, draws) << "two copies now, drawn apart";

    // Undone, the left mesh meets its twin again and nothing goes up.
    left->setVertices(original);
    left->recalculateBounds();
    img = draw(f);
    EXPECT_EQ(renderer->stats().uploads, 0);
    EXPECT_GT(redAt(img, -2.5f), 0.2f);
    EXPECT_EQ(renderer->stats().drawCalls, draws);
}

TEST_F(Shading, ManyPlacementsOfOneShapeAreOneDrawAndOnlyThoseInViewAreDrawn) {
    RenderFrame f = scene();
    f.items.clear();
    for (int i = 0; i < 100; ++i)  // a row of posts along the road, each its own mesh
        f.items.push_back({std::make_shared<Mesh>(makeBox({0.4f, 3.0f, 0.4f})),
                           glm::translate(glm::mat4(1.0f), {-8.0f, 1.5f, 10.0f + 20.0f * i}),
                           {1, 1, 1, 1},
                           true});
    f.shadows = false;
    draw(f);
    EXPECT_EQ(renderer->stats().drawCalls, 2) << "the posts and the sky";
    EXPECT_EQ(renderer->stats().instances, 75) << "10 m … 1490 m: the rest is past the fog";
    // Turned round, the camera sees none of them; past the draw distance neither.
    f.camera.rotation = glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0));
    draw(f);
    EXPECT_EQ(renderer->stats().instances, 0);
    f.camera.rotation = glm::quat(1, 0, 0, 0);
    f.drawDistance = 500.0f;
    draw(f);
    EXPECT_EQ(renderer->stats().instances, 25);  // 10 m … 490 m
}

// The quality setting, read by the scene collection every frame.
constexpr const char* kScene = R"({
  "name": "Quality",
  "children": [
    {"name": "Road", "position": [0, 0, 900], "components": [
      {"type": "MeshRenderer", "mesh": "road", "size": [12, 0, 2000], "color": [0.5, 0.5, 0.52, 1],
       "castShadow": false}]},
    {"name": "Car", "position": [0, 0.7, 1], "components": [
      {"type": "MeshRenderer", "mesh": "box", "size": [1.8, 1.3, 4.2], "color": [0.9, 0.1, 0.1, 1]}],
     "children": [{"name": "Sparks", "components": [{"type": "ParticleEffect", "size": 0.3}]}]},
    {"name": "Camera", "tag": "PlayerCam", "position": [0, 2.2, -7], "rotation": [12, 0, 0],
     "components": [{"type": "Camera"}]}
  ]
})";

struct Quality : Shading {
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
        Shading::SetUp();
    }
};

TEST_F(Quality, LowDropsShadowsAndHalfTheSparksOnTheNextFrame) {
    root->find("Car/Sparks")->getComponent<ParticleEffect>()->play();
    engine.settings().qualityLevel = 1;
    collectFrame(engine, frame);
    const std::size_t highSprites = frame.sprites.size();
    EXPECT_TRUE(frame.shadows);
    const Image high = draw(frame);
    EXPECT_GT(renderer->stats().shadowCasters, 0);

    engine.settings().qualityLevel = 0;
    collectFrame(engine, frame);
    EXPECT_GT(frame.sprites.size(), 0u);
    EXPECT_LT(frame.sprites.size(), highSprites);
    EXPECT_FALSE(frame.shadows);
    const Image low = draw(frame);
    EXPECT_EQ(renderer->stats().shadowCasters, 0) << "no shadow pass at low quality";

    // The road beside the car, in its shadow at high quality only.
    const glm::vec3 shaded(-1.7f, 0.0f, 1.0f);
    EXPECT_LT(brightnessAt(high, frame, shaded), brightnessAt(low, frame, shaded) * 0.75f);

    engine.settings().qualityLevel = 1;  // and back, at once
    collectFrame(engine, frame);
    EXPECT_EQ(frame.sprites.size(), highSprites);
    EXPECT_TRUE(frame.shadows);
}

TEST_F(Quality, TheCameraGivesTheSkyOverheadAndAReusedFrameForgetsIt) {
    auto* camera = root->find("Camera")->getComponent<Camera>();
    camera->zenithColor = {0.02f, 0.02f, 0.08f, 1.0f};
    collectFrame(engine, frame);
    EXPECT_FLOAT_EQ(frame.sky.zenith.b, 0.08f);
    camera->zenithColor = glm::vec4(0.0f);  // none: the day zenith again, not last frame's
    collectFrame(engine, frame);
    EXPECT_FLOAT_EQ(frame.sky.zenith.b, SkyColors{}.zenith.b);
}

}  // namespace
}  // namespace ts::render
