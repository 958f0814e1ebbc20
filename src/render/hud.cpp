// The run's progress bar, the speed lines and the camera's shake (hud.h says what they are).
#include "render/hud.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <imgui.h>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

#include "core/math.h"
#include "platform/engine.h"
#include "platform/visual_sources.h"
#include "platform/widgets.h"
#include "render/render_frame.h"

namespace ts::render {

namespace {

ImU32 toU32(const glm::vec4& c) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a));
}

// Visits an object's live, enabled components in index order, then its children depth first. An
// inactive object ends the walk for its whole subtree. The callback goes down by reference, so one
// callable serves the entire recursion.
template <class Fn>
void eachShownComponent(const SceneObject& o, Fn& fn) {
    if (!o.activeInHierarchy()) return;
    for (std::size_t i = 0; i < o.componentCount(); ++i)
        if (Component& c = o.component(i); !c.destroyed() && c.enabled()) fn(c);
    for (std::size_t i = 0; i < o.childCount(); ++i) eachShownComponent(o.child(i), fn);
}

// Takes the callable by value so a temporary lambda can be passed, then hands it on as the lvalue
// the recursive overload needs.
template <class Fn>
void eachShownComponent(EngineContext& engine, Fn fn) {
    for (const auto& root : engine.roots()) eachShownComponent(*root, fn);
}

ViewEffects viewEffectsOf(EngineContext& engine) {
    const ViewEffectSource* found = nullptr;
    eachShownComponent(engine, [&](Component& c) {
        // The first source in walk order wins. The walk has no early exit, so later components
        // only cost this null test.
        if (!found) found = dynamic_cast<const ViewEffectSource*>(&c);
    });
    return found ? found->viewEffects() : ViewEffects{};
}

// Where the horizon straight ahead of the camera seen lands in the window: the point the road
// runs to, which the speed lines rush away from.
glm::vec2 horizonAhead(EngineContext& engine, glm::vec2 window) {
    const Camera* camera = cameraSeen(engine);
    if (!camera) return window * 0.5f;
    // Built from the camera object, not from the view that applyViewEffects alters, so the shake
    // does not jitter the point the speed lines start from.
    CameraView view;
    view.position = camera->object().position();
    view.rotation = camera->object().rotation();
    view.fieldOfView = camera->fieldOfView;
    view.nearClip = camera->nearClip;
    view.farClip = camera->farClip;
    glm::vec3 ahead = view.rotation * glm::vec3(0, 0, 1);
    // Dropping the height makes the point independent of pitch: with the camera tilted down, the
    // horizon lands above the window's middle.
    ahead.y = 0.0f;
    // Looking straight up or down leaves almost no horizontal direction, and normalizing it would
    // divide by about zero.
    if (glm::length(ahead) < 1e-4f) return window * 0.5f;
    const glm::vec3 far = view.position + glm::normalize(ahead) * 500.0f;
    const glm::vec4 clip = projectionMatrix(view, window.x / std::max(window.y, 1.0f)) *
                           viewMatrix(view) * glm::vec4(far, 1.0f);
    // A w near zero or below means a point beside or behind the camera, where the divide would
    // blow up or mirror it.
    if (clip.w <= 1e-4f) return window * 0.5f;
    const glm::vec2 ndc(clip.x / clip.w, clip.y / clip.w);
    // NDC y grows upwards and window y downwards, hence the minus: ndc (0, 0.2) in 1280x720 lands
    // at (640, 288).
    return {(ndc.x * 0.5f + 0.5f) * window.x, (0.5f - ndc.y * 0.5f) * window.y};
}

}  // namespace

void drawProgressBar(ImDrawList* dl, const ProgressBar& bar, const ScreenRect& rect, float scale) {
    const glm::vec2 size = rect.size();
    if (size.x <= 0.0f || size.y <= 0.0f) return;
    const float h = size.y;
    const float flag = h * 0.9f;  // the chequered flag at the finish end
    // Progress 0 to 1 maps onto x0 to x1, with room left for the markers and the flag. A rect from
    // x = 0, 400 wide and 40 high, gives x0 = 20 and x1 = 352, so progress 0.5 sits at 186.
    const float x0 = rect.min.x + h * 0.5f, x1 = rect.max.x - flag - h * 0.3f;
    const float cy = rect.center().y;
    const float half = h * 0.2f;
    const float rounding = half;
    // The track and the part of it already driven.
    dl->AddRectFilled(ImVec2(x0 - half, cy - half), ImVec2(x1 + half, cy + half),
                      toU32(bar.trackColor), rounding);
    const float at = x0 + (x1 - x0) * std::clamp(bar.progress, 0.0f, 1.0f);
    glm::vec4 driven = bar.color;
    // Only the copy is faded; the car's disc below keeps the full colour and stands out from the
    // driven part.
    driven.a *= 0.55f;
    dl->AddRectFilled(ImVec2(x0 - half, cy - half), ImVec2(at, cy + half), toU32(driven), rounding);
    // The start and the finish flag.
    dl->AddRectFilled(ImVec2(x0 - half * 0.3f, cy - h * 0.4f),
                      ImVec2(x0 + half * 0.3f, cy + h * 0.4f), IM_COL32(255, 255, 255, 200));
    const float cell = flag / 3.0f;
    // Three columns by two rows of square cells, centred on the track's middle line.
    const glm::vec2 f0(rect.max.x - flag, cy - cell);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col) {
            const ImU32 c =
                (row + col) % 2 ? IM_COL32(20, 20, 20, 255) : IM_COL32(245, 245, 245, 255);
            dl->AddRectFilled(ImVec2(f0.x + col * cell, f0.y + row * cell),
                              ImVec2(f0.x + (col + 1) * cell, f0.y + (row + 1) * cell), c);
        }
    const float outline = std::max(1.0f, 3.0f * scale);
    // The ghost under the car: a ring in its own colour.
    if (bar.ghost >= 0.0f) {
        // Same mapping as the car's, but a smaller disc drawn earlier, so the car lies on top when
        // both are level. A negative ghost draws nothing, while 0 is a ghost at the start.
        const float gx = x0 + (x1 - x0) * std::clamp(bar.ghost, 0.0f, 1.0f);
        dl->AddCircleFilled(ImVec2(gx, cy), h * 0.36f,
                            toU32(bar.ghostColor * glm::vec4(1, 1, 1, 0.45f)));
        dl->AddCircle(ImVec2(gx, cy), h * 0.36f, toU32(bar.ghostColor), 0, outline);
    }
    dl->AddCircleFilled(ImVec2(at, cy), h * 0.42f, toU32(bar.color));
    dl->AddCircle(ImVec2(at, cy), h * 0.42f, IM_COL32(255, 255, 255, 230), 0, outline);
}

void drawSpeedLines(ImDrawList* dl, EngineContext& engine, glm::vec2 window) {
    float strength = 0.0f;
    eachShownComponent(engine, [&](Component& c) {
        const auto* fx = dynamic_cast<const ParticleEffect*>(&c);
        // Several playing effects do not add up: the strongest one counts. One that has run 0.175
        // s gives 0.5.
        if (!fx || fx->style != "lines" || !fx->playing() || !fx->emission) return;
        // They come up over a third of a second instead of all at once.
        strength = std::max(strength, std::clamp(fx->elapsed() / 0.35f, 0.0f, 1.0f));
    });
    if (strength <= 0.0f) return;
    const float kmh = viewEffectsOf(engine).groundSpeed * 3.6f;
    // No speed boost up to 100 km/h, half at 200, full from 300.
    const float fast = std::clamp((kmh - 100.0f) / 200.0f, 0.0f, 1.0f);
    const glm::vec2 focus = horizonAhead(engine, window);
    const float reach = glm::length(window);  // past every corner from anywhere on screen
    const float scale = canvasScale(window);
    const double time = engine.time().time;
    constexpr int kStreaks = 48;
    for (int i = 0; i < kStreaks; ++i) {
        // The key depends on the index alone, so a streak keeps its angle and width from frame to
        // frame without stored state. The wide step keeps k + 1 to k + 3 clear of other streaks'
        // keys.
        const auto k = static_cast<std::uint32_t>(i) * 7919u + 17u;
        const float angle = hash01(k) * 2.0f * std::numbers::pi_v<float>;
        const glm::vec2 dir(std::cos(angle), std::sin(angle));
        // Not over the road and the car, straight below the horizon: the sky and the sides.
        if (dir.y > 0.55f) continue;
        const float pace = 1.2f + 1.6f * hash01(k + 1) + 1.5f * fast;  // sweeps per second
        // Position in the sweep, from engine time alone: while time stands still, so do the
        // streaks. The product stays in double until fmod has cut it to a fraction, which keeps
        // motion smooth at large times.
        const float phase = static_cast<float>(
            std::fmod(time * static_cast<double>(pace) + static_cast<double>(hash01(k + 2)), 1.0));
        // Squaring the phase makes a streak speed up outwards: it starts at 0.18 of reach, is at
        // 0.305 halfway and ends at 0.68.
        const float from = reach * (0.18f + 0.5f * phase * phase);
        const float length = reach * (0.05f + 0.12f * phase) * (0.7f + 0.6f * fast);
        // The sine is zero at both ends of the sweep, which hides the jump back to the start.
        const float alpha =
            strength * (0.25f + 0.35f * fast) * std::sin(std::numbers::pi_v<float> * phase);
        const float width = std::max(1.0f, (2.0f + 3.0f * hash01(k + 3)) * scale * (0.8f + fast));
        const glm::vec2 a = focus + dir * from, b = focus + dir * (from + length);
        dl->AddLine(
            ImVec2(a.x, a.y), ImVec2(b.x, b.y),
            IM_COL32(255, 255, 255, static_cast<int>(255.0f * std::clamp(alpha, 0.0f, 1.0f))),
            width);
    }
}

// Adds to the view it is given, so it must run once per freshly filled view, before rendering; a
// second call would stack another shake.
void applyViewEffects(EngineContext& engine, CameraView& view) {
    const float shake = std::clamp(viewEffectsOf(engine).shake, 0.0f, 1.0f);
    if (shake <= 0.0f) return;
    const auto t = static_cast<float>(engine.time().time);
    // A few centimetres and a fraction of a degree: felt, not seen as a wobble.
    const glm::vec3 offset(0.05f * (std::sin(t * 71.0f) + 0.6f * std::sin(t * 113.0f + 1.0f)),
                           0.035f * (std::sin(t * 89.0f + 2.0f) + 0.5f * std::sin(t * 131.0f)),
                           0.0f);
    // The offset is turned into the camera's own axes, sideways and up, before the roll below
    // changes the rotation.
    view.position += view.rotation * (offset * shake);
    const float roll = glm::radians(0.35f) * shake * std::sin(t * 53.0f + 0.5f);
    // Multiplying on the right rolls about the camera's own forward axis, so the viewing direction
    // stays put.
    view.rotation = view.rotation * glm::angleAxis(roll, glm::vec3(0, 0, 1));
}

}  // namespace ts::render
