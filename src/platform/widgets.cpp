/*
 * Fills the field tables through which scene data sets the widgets, and holds the behaviour that
 * goes beyond plain state: running a button's click, ageing a particle burst, choosing a clip.
 * registerWidgetTypes hands the types to the registry, which runs their describe functions. Two
 * walks over the active scene tree find the camera seen and the top modal panel; both start afresh
 * at each call, and the test for whether a press may reach an object builds on the second.
 */
#include "platform/widgets.h"

#include <algorithm>

#include "platform/engine.h"

namespace ts {

void UiRect::describe(TypeBuilder<UiRect>& t) {
    t.field("anchor", &UiRect::anchor)
        .field("position", &UiRect::position)
        .field("size", &UiRect::size)
        .field("compact", &UiRect::compact)
        .field("compactAnchor", &UiRect::compactAnchor)
        .field("compactPosition", &UiRect::compactPosition)
        .field("compactSize", &UiRect::compactSize);
}

void ScenePicture::describe(TypeBuilder<ScenePicture>& t) {
    t.field("scene", &ScenePicture::scene).field("tint", &ScenePicture::tint);
}

void TextWidget::describe(TypeBuilder<TextWidget>& t) {
    t.field("text", &TextWidget::text)
        .field("fontSize", &TextWidget::fontSize)
        .field("color", &TextWidget::color);
}

// Authored click actions: [{"target": "Path/To/Object", "type": "CarSelector", "op": "Select3"}].
template <>
struct FieldCodec<Button::AuthoredAction> {
    // Resolves the target, then searches its components for the operation. With type "CarSelector"
    // and op "Select3", only components registered under exactly that name are asked; with the
    // type left out, or not a string, any component that has the operation will do. On failure v
    // may already be partly filled.
    static bool read(const Json& j, Button::AuthoredAction& v, FieldContext& ctx,
                     std::string& err) {
        if (!j.is_object() || !j.contains("target") || !j.contains("op") || !j["op"].is_string()) {
            err = "expected {\"target\": path, \"type\": component type, \"op\": operation}";
            return false;
        }
        if (!FieldCodec<Ref<SceneObject>>::read(j["target"], v.target, ctx, err)) return false;
        v.op = j["op"].get<std::string>();
        v.type = j.contains("type") && j["type"].is_string() ? j["type"].get<std::string>() : "";
        if (!v.target) return err = "click action without a target", false;
        // The operation must exist now: a typo in the scene should fail at load, not at click.
        for (std::size_t i = 0; i < v.target->componentCount(); ++i) {
            const Component& c = v.target->component(i);
            if (!c.typeInfo() || (!v.type.empty() && c.typeInfo()->name != v.type)) continue;
            if (c.typeInfo()->op(v.op)) return true;
        }
        err = "object \"" + v.target->path() + "\" has no operation " +
              (v.type.empty() ? "" : v.type + ".") + v.op;
        return false;
    }
    static Json write(const Button::AuthoredAction& v) {
        return Json{{"target", v.target ? Json(v.target->path()) : Json(nullptr)},
                    {"type", v.type},
                    {"op", v.op}};
    }
};

void Button::describe(TypeBuilder<Button>& t) {
    t.field("interactable", &Button::interactable)
        .field("label", &Button::label)
        .field("color", &Button::color)
        .field("onClick", &Button::authored);
}

// Erases one entry at most: an action appended twice for the same owner and method needs two
// removals.
void Button::removeKey(const Component* owner, const MethodKey& k) {
    auto it = std::find_if(actions_.begin(), actions_.end(), [&](const Action& a) {
        return a.owner.get() == owner && a.method == k;
    });
    if (it != actions_.end()) actions_.erase(it);
}

bool Button::click() {
    if (!isActive() || !interactable) return false;
    // Refused clicks have returned by now, so they are not recorded. The path is taken before the
    // actions run, as they may change the scene.
    if (InputRecorder* recorder = engine().input().recorder()) recorder->click(object().path());
    // Actions may change the list (remove themselves, add others): run a snapshot.
    auto authoredNow = authored;
    // If the first appended action removes the second, the second still runs in this click; one
    // added meanwhile waits for the next.
    auto appendedNow = actions_;
    for (auto& a : authoredNow)
        if (auto* target = a.target.get()) engine().callOperation(*target, a.type, a.op);
    // An action whose owner is gone is skipped: calling it would touch freed memory.
    for (auto& a : appendedNow)
        if (!a.hasOwner || a.owner) a.call();
    // True even when no action was bound or all were skipped.
    return true;
}

// The small tolerance absorbs rounding in the summed frame times: with duration 1, a sum of
// 0.999995 ends the burst instead of giving it another frame. emission plays no part, so an effect
// that emits nothing still runs out.
void ParticleEffect::onFrame() {
    if (!playing_) return;
    elapsed_ += engine().time().deltaTime();
    // A one-shot burst (contact sparks) ends by itself so its pool can fire it again.
    if (!loop && elapsed_ + 1e-5f >= duration) playing_ = false;
}

void ParticleEffect::describe(TypeBuilder<ParticleEffect>& t) {
    t.field("style", &ParticleEffect::style)
        .field("playOnEnable", &ParticleEffect::playOnEnable)
        .field("emission", &ParticleEffect::emission)
        .field("loop", &ParticleEffect::loop)
        .field("duration", &ParticleEffect::duration)
        .field("color", &ParticleEffect::color)
        .field("size", &ParticleEffect::size);
}

// An unlisted name changes nothing, so a clip already playing stays recorded.
bool ClipAnimation::play(std::string_view clip) {
    if (std::find(clips.begin(), clips.end(), clip) == clips.end()) return false;
    playing_ = std::string(clip);
    return true;
}

void ClipAnimation::describe(TypeBuilder<ClipAnimation>& t) {
    t.field("clips", &ClipAnimation::clips);
}

void AnimatorController::describe(TypeBuilder<AnimatorController>& t) {
    t.field("controller", &AnimatorController::controller);
}

void Camera::describe(TypeBuilder<Camera>& t) {
    t.field("fieldOfView", &Camera::fieldOfView)
        .field("nearClip", &Camera::nearClip)
        .field("farClip", &Camera::farClip)
        .field("clearColor", &Camera::clearColor)
        .field("zenithColor", &Camera::zenithColor)
        .field("depth", &Camera::depth);
}

void UiModal::describe(TypeBuilder<UiModal>& t) {
    t.field("covers", &UiModal::covers).field("dims", &UiModal::dims);
}

void ProgressBar::describe(TypeBuilder<ProgressBar>& t) {
    t.field("progress", &ProgressBar::progress)
        .field("ghost", &ProgressBar::ghost)
        .field("color", &ProgressBar::color)
        .field("ghostColor", &ProgressBar::ghostColor)
        .field("trackColor", &ProgressBar::trackColor);
}

namespace {

// Parents come before children and each hit overwrites the last, so a modal nested in another wins
// over it. An inactive object cuts off its whole subtree, while below a disabled UiModal the
// search goes on.
void lastModalBelow(SceneObject& o, SceneObject*& found) {
    if (!o.activeInHierarchy()) return;
    if (const UiModal* m = o.getComponent<UiModal>(); m && m->enabled()) found = &o;
    for (std::size_t i = 0; i < o.childCount(); ++i) lastModalBelow(o.child(i), found);
}

struct SeenCamera {
    Camera* camera = nullptr;
    bool tagged = false;
};

// Depth decides; the tag only breaks a tie against an untagged holder. Visiting depths 0 untagged,
// 0 tagged, 0 tagged, 1 untagged, best moves to the second, keeps it past the third and ends on
// the fourth.
void bestCameraBelow(const SceneObject& o, SeenCamera& best) {
    if (!o.activeInHierarchy()) return;
    if (Camera* c = o.getComponent<Camera>(); c && c->enabled()) {
        const bool tagged = o.tag() == "PlayerCam";
        if (!best.camera || c->depth > best.camera->depth ||
            (c->depth == best.camera->depth && tagged && !best.tagged))
            best = {c, tagged};
    }
    for (std::size_t i = 0; i < o.childCount(); ++i) bestCameraBelow(o.child(i), best);
}

}  // namespace

Camera* cameraSeen(EngineContext& engine) {
    SeenCamera best;
    for (const auto& root : engine.roots()) bestCameraBelow(*root, best);
    return best.camera;
}

SceneObject* topModal(EngineContext& engine) {
    SceneObject* found = nullptr;
    for (const auto& root : engine.roots()) lastModalBelow(*root, found);
    return found;
}

bool insidePanel(const SceneObject& object, const SceneObject& panel) {
    for (const SceneObject* o = &object; o; o = o->parent())
        if (o == &panel) return true;
    return false;
}

// Only the top modal counts: with two separate modal panels up, a button in the lower one is out
// of reach.
bool reachableUnderModal(EngineContext& engine, const SceneObject& object) {
    const SceneObject* modal = topModal(engine);
    return !modal || insidePanel(object, *modal);
}

// A click action's type is compared with these names, so renaming one breaks scene data that uses
// it. A second run on the same registry aborts.
void registerWidgetTypes(TypeRegistry& registry) {
    registry.add<UiRect>("UiRect");
    registry.add<TextWidget>("TextWidget");
    registry.add<ScenePicture>("ScenePicture");
    registry.add<Button>("Button");
    registry.add<ParticleEffect>("ParticleEffect");
    registry.add<ClipAnimation>("ClipAnimation");
    registry.add<AnimatorController>("AnimatorController");
    registry.add<Camera>("Camera");
    registry.add<UiModal>("UiModal");
    registry.add<ProgressBar>("ProgressBar");
}

}  // namespace ts
