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

class TypeRegistry;

// Where a UI element sits, on a 1920 × 1080 reference canvas (pixels, origin top left).
// The anchor (0..1 on each axis) is the point of the screen the element keeps its
// offset from when the window has another aspect ratio.
struct UiRect : Component {
    glm::vec2 anchor{0.5f, 0.5f};
    glm::vec2 position{0.0f, 0.0f};  // centre, relative to the anchor point, reference pixels
    glm::vec2 size{300.0f, 100.0f};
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
    static void describe(TypeBuilder<Camera>& t);
};

void registerWidgetTypes(TypeRegistry& registry);

}  // namespace ts
