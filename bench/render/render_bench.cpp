// What a frame of a level costs the renderer: the scene collection (allocation-free in the
// steady state) and a whole drawn frame at high and low quality, offscreen at 1280 × 720
// (glFinish included, so a software rasteriser's work is counted, not only the submission).
// The window's own frame cost against a clear-only frame is `trapspeed play --bench-frames N`.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "common/alloc_counter.h"
#include "platform/engine.h"
#include "platform/mesh/mesh_renderer.h"
#include "platform/widgets.h"
#include "render/gl.h"
#include "render/renderer.h"
#include "render/scene_view.h"
#include "render/window.h"

namespace {

using namespace ts;

// A level's worth: a road, the verge, a car and 150 roadside props of two shapes (trunk and
// crown boxes), each with its own mesh as the scene files build them.
void buildLevel(EngineContext& engine) {
    registerWidgetTypes(engine.types());
    registerMeshTypes(engine.types());
    auto mesh = [&](const std::string& name, glm::vec3 at, const char* kind, glm::vec3 size,
                    glm::vec4 color, bool casts) {
        SceneObject& o = engine.createObject(name);
        o.setPosition(at);
        auto& r = o.addComponent<MeshRenderer>();
        r.meshKind = kind;
        r.size = size;
        r.color = color;
        r.castShadow = casts;
        r.buildMesh();
    };
    mesh("Road", {0, 0, 1450}, "road", {12, 0, 3000}, {0.3f, 0.3f, 0.32f, 1}, false);
    mesh("Verge", {0, -0.02f, 1450}, "plane", {120, 0, 3100}, {0.28f, 0.5f, 0.22f, 1}, false);
    mesh("Car", {0, 0.75f, 0}, "carBody", {1.8f, 1.3f, 4.2f}, {0.9f, 0.1f, 0.1f, 1}, true);
    for (int i = 0; i < 75; ++i)
        for (float side : {-14.0f, 14.0f}) {
            const float z = 20.0f + 40.0f * static_cast<float>(i);
            mesh("Trunk", {side, 1.5f, z}, "box", {0.5f, 3, 0.5f}, {0.4f, 0.25f, 0.1f, 1}, true);
            mesh("Crown", {side, 4.0f, z}, "box", {3, 3, 3}, {0.1f, 0.4f, 0.1f, 1}, true);
        }
    SceneObject& cam = engine.createObject("Camera");
    cam.setTag("PlayerCam");
    cam.setPosition({0, 2.8f, -7});
    cam.setRotation(glm::angleAxis(glm::radians(12.0f), glm::vec3(1, 0, 0)));
    cam.addComponent<Camera>();
}

void BM_CollectFrame(benchmark::State& state) {
    EngineContext engine{EngineContext::Config{}};
    engine.log().setEchoToStderr(false);
    buildLevel(engine);
    render::RenderFrame frame;
    for (int i = 0; i < 3; ++i) render::collectFrame(engine, frame);
    const long long before = bench::allocationCount();
    for (auto _ : state) {
        render::collectFrame(engine, frame);
        benchmark::DoNotOptimize(frame.items.data());
    }
    state.counters["allocs/frame"] = static_cast<double>(bench::allocationCount() - before) /
                                     static_cast<double>(state.iterations());
    state.counters["items"] = static_cast<double>(frame.items.size());
}
BENCHMARK(BM_CollectFrame);

// Args: the quality level (0 low, 1 high), and what moves from frame to frame: nothing (0;
// the shadow map is kept), the car (1; the map is drawn again round it), the car and the
// camera driving on (2; the sun's view moves, so the whole map is drawn again), or the car
// and a crown 60 m ahead turning (3, as a menu's spinning beacon: two far-apart patches of
// the map are drawn again).
void BM_DrawLevelFrame(benchmark::State& state) {
    constexpr int kW = 1280, kH = 720;
    render::WindowSettings ws;
    ws.width = kW;
    ws.height = kH;
    ws.hidden = true;
    ws.vsync = false;
    ws.videoDriver = "offscreen";
    render::Window window(ws);
    if (!window.ok()) {
        state.SkipWithError(("no OpenGL context: " + window.error()).c_str());
        return;
    }
    EngineContext engine{EngineContext::Config{}};
    engine.log().setEchoToStderr(false);
    buildLevel(engine);
    engine.settings().qualityLevel = static_cast<int>(state.range(0));
    render::Renderer renderer;
    if (!renderer.ok()) {
        state.SkipWithError(renderer.error().c_str());
        return;
    }
    render::RenderFrame frame;
    for (int i = 0; i < 3; ++i) {
        render::collectFrame(engine, frame);
        renderer.render(frame, kW, kH);
        glFinish();
    }
    const int motion = static_cast<int>(state.range(1));
    SceneObject* car = engine.find("Car");
    SceneObject* camera = engine.find("Camera");
    SceneObject* farCrown = nullptr;
    for (const auto& root : engine.roots())
        if (root->name() == "Crown" && root->position().z > 55.0f) {
            farCrown = root.get();
            break;
        }
    int step = 0;
    for (auto _ : state) {
        // Back and forth over 20 m, half a metre a frame.
        const float z = 0.5f * static_cast<float>(step++ % 40);
        if (motion >= 1) car->setPosition({0, 0.75f, z});
        if (motion == 2) camera->setPosition({0, 2.8f, z - 7.0f});
        if (motion == 3 && farCrown)
            farCrown->setRotation(
                glm::angleAxis(glm::radians(9.0f * static_cast<float>(step)), glm::vec3(0, 1, 0)));
        render::collectFrame(engine, frame);
        renderer.render(frame, kW, kH);
        glFinish();
    }
    state.counters["draws"] = renderer.stats().drawCalls;
    state.counters["casters"] = renderer.stats().shadowCasters;
    state.counters["shadowRedraw"] = static_cast<double>(renderer.stats().shadowRedraw);
    state.counters["shadowTexels"] = static_cast<double>(renderer.stats().shadowTexelsRedrawn);
}
BENCHMARK(BM_DrawLevelFrame)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Args({1, 3})
    ->ArgNames({"quality", "moving"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
