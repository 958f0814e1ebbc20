#pragma once
// State models of the engine's visual parts. Behaviours change them; the window
// front-end draws them. Headless runs keep the same state, so scripts can check it.
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/component.h"
#include "platform/fields.h"

namespace ts {

class EngineContext;
class TypeRegistry;

// Where a UI element sits, on a 1920 × 1080 reference canvas (pixels, origin top left).
// The anchor (0..1 on each axis) is the point of the screen the element keeps its
// offset from when the window has another aspect ratio.
struct UiRect : Component {
    glm::vec2 anchor{0.5f, 0.5f};
    glm::vec2 position{0.0f, 0.0f};  // centre, relative to the anchor point, reference pixels
    glm::vec2 size{300.0f, 100.0f};
    // Its place on a phone's screen (the window front-end says which window is one), used
    // instead of the three above when `compact` is set: the same units.
    bool compact = false;
    glm::vec2 compactAnchor{0.5f, 0.5f};
    glm::vec2 compactPosition{0.0f, 0.0f};
    glm::vec2 compactSize{300.0f, 100.0f};
    static void describe(TypeBuilder<UiRect>& t);
};

// A picture of a scene on the interface, filling its UiRect: what that scene's player camera
// sees at its start, before Play (a level selector's card shows its level this way). The
// window front-end makes the picture the first time it draws the widget and keeps it in the data
// folder; a run that draws nothing never makes one. Until it is made the rect shows `tint`,
// dark.
struct ScenePicture : Component {
    std::string scene;     // the scene's name ("Level3")
    glm::vec4 tint{1.0f};  // multiplies the picture: a locked level's is dimmed
    static void describe(TypeBuilder<ScenePicture>& t);
};

struct TextWidget : Component {
    std::string text;
    float fontSize = 48.0f;  // reference pixels
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    static void describe(TypeBuilder<TextWidget>& t);
};

// A button's click actions: authored ones (bound by name to an operation of a component
// in the scene data) and ones code appends. Remove-all clears the appended ones; the
// authored ones are part of the scene.
class Button : public Component {
  public:
    struct AuthoredAction {
        Ref<SceneObject> target;
        std::string type;  // component type name, empty: any with the operation
        std::string op;
    };

    bool interactable = true;
    std::string label;  // drawn on the button when it has no TextWidget child
    glm::vec4 color{0.16f, 0.55f, 0.95f, 1.0f};
    std::vector<AuthoredAction> authored;

    // Appends an action; `owner` and `method` identify it for removal.
    template <class T>
    void addAction(T& owner, void (T::*method)()) {
        actions_.push_back(
            {Ref<Component>(&owner), true, key(method), [&owner, method] { (owner.*method)(); }});
    }
    // Removes the first action appended with the same owner and method.
    template <class T>
    void removeAction(T& owner, void (T::*method)()) {
        removeKey(&owner, key(method));
    }
    // Anonymous actions (tools, tests); removed only by removeAllActions.
    void addAction(std::function<void()> fn) { actions_.push_back({{}, false, {}, std::move(fn)}); }
    void removeAllActions() { actions_.clear(); }
    std::size_t actionCount() const { return actions_.size() + authored.size(); }

    // Runs the actions in order, authored first. Only when the button is shown
    // (active in the hierarchy) and interactable; returns whether it ran.
    bool click();

    static void describe(TypeBuilder<Button>& t);

  private:
    using MethodKey = std::array<unsigned char, 2 * sizeof(void*)>;
    struct Action {
        Ref<Component> owner;
        bool hasOwner;
        MethodKey method;
        std::function<void()> call;
    };
    template <class M>
    static MethodKey key(M method) {
        static_assert(sizeof(M) <= sizeof(MethodKey));
        MethodKey k{};
        std::memcpy(k.data(), &method, sizeof(M));
        return k;
    }
    void removeKey(const Component* owner, const MethodKey& k);

    std::vector<Action> actions_;
};

struct ParticleEffect : Component {
    // How the window draws it: "puffs", round sprites thrown from its object (sparks, confetti),
    // or "lines", streaks rushing past the edges of the view (the run's speed lines).
    std::string style = "puffs";
    bool playOnEnable = false;
    bool emission = true;   // emitting new particles while playing
    bool loop = true;       // false: stops by itself `duration` seconds after play()
    float duration = 1.0f;  // seconds of one burst when not looping
    glm::vec4 color{1.0f, 0.8f, 0.3f, 1.0f};
    float size = 0.15f;  // metres

    void play() {
        playing_ = true;
        elapsed_ = 0.0f;
    }
    void stop() { playing_ = false; }
    bool playing() const { return playing_; }
    float elapsed() const { return elapsed_; }  // seconds since play()
    void onEnable() override {
        if (playOnEnable) play();
    }
    void onFrame() override;
    static void describe(TypeBuilder<ParticleEffect>& t);

  private:
    bool playing_ = false;
    float elapsed_ = 0.0f;
};

// Named clips; playing one records it (the renderer and tests read it).
struct ClipAnimation : Component {
    std::vector<std::string> clips;
    bool play(std::string_view clip);  // false when the clip is not one of `clips`
    void stop() { playing_.clear(); }
    bool playing() const { return !playing_.empty(); }
    const std::string& playingClip() const { return playing_; }
    static void describe(TypeBuilder<ClipAnimation>& t);

  private:
    std::string playing_;
};

// A state-machine animation controller; the game only switches it on and off
// (Component::setEnabled).
struct AnimatorController : Component {
    std::string controller;
    static void describe(TypeBuilder<AnimatorController>& t);
};

struct Camera : Component {
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClip = 0.1f;      // metres
    float farClip = 3000.0f;
    glm::vec4 clearColor{0.45f, 0.65f, 0.9f, 1.0f};
    // The sky overhead; alpha 0 leaves the renderer's day zenith.
    glm::vec4 zenithColor{0.0f};
    // Of the active cameras, one with a greater depth is the one seen: a replay's camera shown
    // for a while takes the view from the player camera, which goes on following the car.
    int depth = 0;
    static void describe(TypeBuilder<Camera>& t);
};

// A panel that takes every press while it is shown: the buttons outside it cannot be pressed,
// clicked or focused (the rating prompt over the shop, the pause over the run). With `dims`
// what lies beneath it is darkened; with `covers` it is not drawn at all: the panel has the
// whole screen (the photo finish).
struct UiModal : Component {
    bool covers = false;
    bool dims = false;
    static void describe(TypeBuilder<UiModal>& t);
};

// A bar from start to finish with two markers on it, drawn at its object's UiRect: the run's
// progress, with the player's car and the ghost of the best run.
struct ProgressBar : Component {
    float progress = 0.0f;  // 0 … 1: where the first marker (the player's car) stands
    float ghost = -1.0f;    // 0 … 1: the second marker (the ghost); below 0 it is not drawn
    glm::vec4 color{1.0f, 0.85f, 0.2f, 1.0f};        // the car's marker and the bar behind it
    glm::vec4 ghostColor{0.7f, 0.9f, 1.0f, 0.8f};    // the ghost's marker
    glm::vec4 trackColor{0.05f, 0.06f, 0.1f, 0.6f};  // the bar itself
    static void describe(TypeBuilder<ProgressBar>& t);
};

// The camera the player sees through: of the active cameras, the one with the greatest depth;
// among equals the one on an object tagged "PlayerCam", else the first (hierarchy order,
// persistent objects first). nullptr when no camera is active.
Camera* cameraSeen(EngineContext& engine);

// The shown modal panel that takes the presses now: the last in hierarchy order (drawn on top)
// of the shown objects with an enabled UiModal; nullptr when none is up.
SceneObject* topModal(EngineContext& engine);
// Whether `object` is `panel` or lies below it.
bool insidePanel(const SceneObject& object, const SceneObject& panel);
// Whether a press may reach `object`'s button: no modal is up, or the object lies inside it.
bool reachableUnderModal(EngineContext& engine, const SceneObject& object);

void registerWidgetTypes(TypeRegistry& registry);

}  // namespace ts
