#include "render/scene_view.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "core/math.h"
#include "platform/engine.h"
#include "platform/mesh/mesh_renderer.h"
#include "platform/widgets.h"

namespace ts::render {

glm::mat4 objectMatrix(const SceneObject& o) {
    return glm::translate(glm::mat4(1.0f), o.position()) * glm::mat4_cast(o.rotation()) *
           glm::scale(glm::mat4(1.0f), o.lossyScale());
}

Camera* findPlayerCamera(EngineContext& engine) {
    return cameraSeen(engine);
}

namespace {

CameraView viewThrough(EngineContext& engine, Camera* camera) {
    CameraView view;
    if (Camera* c = camera) {
        view.position = c->object().position();
        view.rotation = c->object().rotation();
        view.fieldOfView = c->fieldOfView;
        view.nearClip = c->nearClip;
        view.farClip = c->farClip;
    } else if (SceneObject* o = engine.findWithTag("MainCamera")) {
        view.position = o->position();
        view.rotation = o->rotation();
    } else {
        // Nothing to look through: stand behind and above the origin.
        view.position = {0.0f, 3.0f, -10.0f};
        view.rotation = glm::angleAxis(glm::radians(10.0f), glm::vec3(1, 0, 0));
    }
    return view;
}

}  // namespace

CameraView playerView(EngineContext& engine) {
    return viewThrough(engine, findPlayerCamera(engine));
}

std::optional<TelemetrySample> findTelemetry(EngineContext& engine) {
    for (auto* src : engine.findComponents<TelemetrySource>()) {
        const auto* c = dynamic_cast<const Component*>(src);
        if (!c || c->isActive()) return src->telemetry();
    }
    return std::nullopt;
}

namespace {

void addBurst(const ParticleEffect& fx, std::uint32_t seed, double time, int count,
              std::vector<Sprite>& out) {
    const glm::vec3 origin = fx.object().position();
    const float spread = std::max(fx.size, 0.01f) * 6.0f;  // metres a sprite travels
    for (int i = 0; i < count; ++i) {
        const auto k = seed * 97u + static_cast<std::uint32_t>(i) * 7919u;
        const glm::vec3 dir = glm::normalize(
            glm::vec3(hash01(k) - 0.5f, hash01(k + 1) * 0.8f + 0.2f, hash01(k + 2) - 0.5f) +
            glm::vec3(0.0f, 1e-3f, 0.0f));
        // Each sprite loops through its life at its own offset, so the burst is steady.
        const double life = 0.8 + 0.6 * hash01(k + 3);
        const float phase =
            static_cast<float>(std::fmod(time / life + static_cast<double>(hash01(k + 4)), 1.0));
        Sprite s;
        s.position = origin + dir * (phase * spread);
        s.size = fx.size * (1.0f + 2.0f * phase);
        s.color = fx.color;
        s.color.a *= 1.0f - phase;
        out.push_back(s);
    }
}

}  // namespace

namespace {

// One walk over the shown objects, in hierarchy order, handing each live component to `f`:
// the frame is collected without building a list per kind.
template <class F>
void visitComponents(const SceneObject& o, F& f) {
    if (!o.activeInHierarchy()) return;
    for (std::size_t i = 0; i < o.componentCount(); ++i)
        if (Component& c = o.component(i); !c.destroyed()) f(c);
    for (std::size_t i = 0; i < o.childCount(); ++i) visitComponents(o.child(i), f);
}

}  // namespace

void collectFrame(EngineContext& engine, RenderFrame& frame, const SceneViewSettings& settings) {
    frame.clear();
    Camera* camera = findPlayerCamera(engine);
    frame.camera = viewThrough(engine, camera);
    // A reused frame must not drift: every sky colour starts from the day sky.
    frame.sky = SkyColors{};
    if (camera) {
        // The camera's clear colour tints the horizon, so scenes can set their sky, mixed
        // into the day horizon; its zenith colour, when it has one, is the sky overhead.
        frame.sky.horizon = glm::vec3(camera->clearColor) * 0.5f + frame.sky.horizon * 0.5f;
        if (camera->zenithColor.a > 0.0f) frame.sky.zenith = glm::vec3(camera->zenithColor);
    }
    // Read every frame: a quality switch shows in the next frame drawn.
    const bool high = engine.settings().qualityLevel >= 1;
    frame.shadows = high;
    frame.detailedShading = high;
    frame.drawDistance = high ? frame.fogDistance : frame.fogDistance * 0.6f;
    const int count = high ? settings.spritesPerEffect : settings.spritesPerEffect / 2;
    const double time = engine.time().time;
    std::uint32_t seed = 1;
    auto collect = [&](Component& c) {
        if (auto* r = dynamic_cast<MeshRenderer*>(&c)) {
            if (r->isActive() && r->mesh)
                frame.items.push_back(
                    {r->mesh, objectMatrix(r->object()), r->color, r->castShadow, r->alpha});
        } else if (auto* fx = dynamic_cast<ParticleEffect*>(&c)) {
            ++seed;
            if (fx->isActive() && fx->playing() && fx->emission)
                addBurst(*fx, seed, time, count, frame.sprites);
        } else if (auto* s = dynamic_cast<SkidMarkSource*>(&c); s && c.isActive()) {
            const auto quads = s->skidQuads();
            frame.skids.insert(frame.skids.end(), quads.begin(), quads.end());
        }
    };
    for (const auto& root : engine.roots()) visitComponents(*root, collect);
}

}  // namespace ts::render
