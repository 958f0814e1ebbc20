#pragma once
// The engine context: scene objects, behaviour scheduling, scenes, templates and the
// services behaviours use (log, random numbers, input, resources, progress store).
// Nothing here is global; every behaviour reaches it through engine().
//
// Frame order (EngineContext::frame):
//   1. a scene load requested last frame takes effect;
//   2. first-frame steps of active components that have not had one;
//   3. fixed physics steps while the accumulator allows: per-physics-step routines,
//      then each system's fixedStep (the physics step, triggers and collisions);
//   4. per-frame routines, then each system's frameEnd;
//   5. timed sequences whose wait is over;
//   6. end of frame: end-of-frame waits resume, then destroy requests take effect;
//   7. between frames: each system's betweenFrames (the ad service hands out its results).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/component.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/scene_object.h"
#include "platform/sequence.h"
#include "platform/type_registry.h"
#include "platform/web.h"

namespace ts {

class KeyValueStore;
class EngineContext;

struct Time {
    double time = 0.0;            // game seconds since start, at the start of this frame
    float frameDeltaTime = 0.0f;  // seconds this frame advanced
    float fixedDeltaTime = 0.02f;
    std::int64_t frame = 0;  // frames run so far (the current one included)
    std::int64_t physicsSteps = 0;
    bool inPhysicsStep = false;
    // Inside a per-physics-step routine the step length, otherwise the frame's.
    float deltaTime() const { return inPhysicsStep ? fixedDeltaTime : frameDeltaTime; }
};

struct EngineSettings {
    float fixedDeltaTime = 0.02f;  // seconds per physics step
    int maxPhysicsStepsPerFrame = 8;
    int qualityLevel = 1;       // 0 low, 1 high
    float masterVolume = 1.0f;  // 0 … 1
    // Presentation that takes the screen for a few seconds (the finish seen again in slow
    // motion): a window shows it; a headless run only when asked (play --photo-finish), so
    // scripts and replays written for the game without it keep their frames.
    bool cinematics = false;
};

// A service driven by the frame loop (physics, audio, renderer glue).
class EngineSystem {
  public:
    virtual ~EngineSystem() = default;
    virtual void fixedStep(float /*dt*/) {}
    virtual void frameEnd() {}
    // After the frame has ended and its destroys have taken effect, before the next frame:
    // the one point where a system may call game code that expects no frame phase to be
    // running (the ad service's result handlers).
    virtual void betweenFrames() {}
    virtual void sceneUnloading() {}
    // A scene is about to be read (loadSceneNow), before any of its files is: live reload reads
    // the changed files again here.
    virtual void sceneReading() {}
    // Live reload: the resource files whose cached content was read again ("Cars/Car1.json"),
    // sorted. A system holding something built from one of them builds it again.
    virtual void resourcesReloaded(EngineContext& /*engine*/,
                                   std::span<const std::string> /*files*/) {}
    // An object moved to another parent (its components may now belong to another body).
    virtual void objectReparented(SceneObject& /*object*/) {}
};

// The scene list: names in build order; a scene file is assets/Scenes/<name>.json.
struct SceneList {
    std::vector<std::string> names;
    int indexOf(std::string_view name) const;
};

class EngineContext {
  public:
    struct Config {
        std::filesystem::path assetsRoot;
        std::uint64_t seed = 1;
        EngineSettings settings;
    };

    explicit EngineContext(Config config);
    ~EngineContext();
    EngineContext(const EngineContext&) = delete;
    EngineContext& operator=(const EngineContext&) = delete;

    // --- services ---
    Log& log() { return log_; }
    Random& random() { return random_; }
    Input& input() { return input_; }
    Resources& resources() { return resources_; }
    TypeRegistry& types() { return types_; }
    // Opens https addresses (settings, rating prompt, outside links).
    void openWebAddress(std::string_view url) { web_.open(url, log_); }
    WebOpener& web() { return web_; }
    const Time& time() const { return time_; }
    EngineSettings& settings() { return settings_; }
    void setFixedDeltaTime(float seconds) {
        settings_.fixedDeltaTime = time_.fixedDeltaTime = seconds;
    }

    // The progress store; a MemoryStore until the app installs the persistent one.
    KeyValueStore& store() { return *store_; }
    void setStore(KeyValueStore& store) { store_ = &store; }

    template <class T, class... Args>
    T& addSystem(Args&&... args);
    template <class T>
    T* system() const;

    // --- frame ---
    void frame(double dt);

    // --- objects ---
    // A new empty root object (or child of `parent`), shown.
    SceneObject& createObject(std::string name, SceneObject* parent = nullptr);
    // Destroyed at the end of the frame (with its children and components).
    void destroy(SceneObject& object);
    void destroy(Component& component);
    // Destroyed at the end of the first frame at least `seconds` from now.
    void destroyAfter(SceneObject& object, float seconds);
    // Survives scene loads (made a root if it was not).
    void keepAcrossLoads(SceneObject& object);
    // Destroys every object now, persistent ones included (shutdown).
    void destroyAllObjects();
    // The same destroy callbacks as destroyAllObjects, for a process about to exit: the objects
    // end (behaviours may still write their progress) but stay allocated until the engine goes,
    // which a process that exits next never waits for.
    void endAllObjects();

    // Shown objects only; persistent objects first, then scene objects, hierarchy order.
    SceneObject* findWithTag(std::string_view tag) const;
    std::vector<SceneObject*> findAllWithTag(std::string_view tag) const;
    // A name, or a "/"-separated path from a root ("Canvas/Panel/Button"). Shown only.
    SceneObject* find(std::string_view nameOrPath) const;
    // Every component of type T on shown-or-hidden objects, hierarchy order.
    template <class T>
    std::vector<T*> findComponents(bool includeHidden = false) const;
    // Live, active components of type T.
    template <class T>
    int countActive() const;

    std::span<const std::unique_ptr<SceneObject>> roots() const { return roots_; }

    // --- templates ---
    // Builds an object tree from template JSON (see docs/scripting.md for the format),
    // places it, runs its creation steps. nullptr (with an error) for bad data.
    SceneObject* instantiateTree(const nlohmann::json& tree, const glm::vec3& position,
                                 const glm::quat& rotation, SceneObject* parent = nullptr,
                                 std::string_view sourceName = "template");
    SceneObject* instantiate(std::string_view templatePath, const glm::vec3& position,
                             const glm::quat& rotation, SceneObject* parent = nullptr);

    // --- scenes ---
    const SceneList& sceneList() const { return scenes_; }
    void setSceneList(SceneList list) { scenes_ = std::move(list); }
    // Requests a load; it takes effect at the start of the next frame.
    bool loadScene(std::string_view name);
    bool loadScene(int index);
    // Loads now (start-up, tools). False when the scene file is missing or malformed.
    bool loadSceneNow(std::string_view name);
    // What one scene may hold with its includes, counted before anything is built: a scene
    // that includes another many times over (and that one the next) would otherwise build
    // millions of objects or run out of memory. The largest level holds some 1,100 objects.
    static constexpr std::size_t kMaxSceneObjects = 65536;
    static constexpr std::size_t kMaxSceneFiles = 256;  // the scene and every include, counted
                                                        // once per time it is included
    int activeSceneIndex() const { return activeSceneIndex_; }
    const std::string& activeSceneName() const { return activeSceneName_; }
    // Called right before a scene load takes effect (the app flushes the store here).
    void setBeforeSceneLoad(std::function<void()> hook) { beforeSceneLoad_ = std::move(hook); }

    // --- sequences ---
    void startSequence(Component& owner, Sequence sequence);
    SequenceScheduler& sequences() { return sequences_; }

    // --- dispatch used by systems ---
    void dispatchTriggerEnter(SceneObject& target, Collider& other);
    void dispatchTriggerLeave(SceneObject& target, Collider& other);
    void dispatchCollisionBegin(SceneObject& target, const Collision& collision);

    // Tells every system which resource files a live reload read again.
    void resourcesReloaded(std::span<const std::string> files) {
        forEachSystem([&](EngineSystem& sys) { sys.resourcesReloaded(*this, files); });
    }

    // Calls op "Type.Op" (or "Op" on any component having it) on an object. False when absent.
    bool callOperation(SceneObject& target, std::string_view typeName, std::string_view op);

  private:
    friend class SceneObject;
    friend class Component;

    struct PendingCreation {
        Component* component;
    };

    void registerComponent(Component& c);
    void runCreation(Component& c);
    void notifyActivity(Component& c);
    void destroyNow(SceneObject& object);
    void runDestroyCallbacks(SceneObject& object);
    void endRoots(bool keepAllocated);
    void notifyDestroyed(Component& c);
    void destroyComponentNow(Component& c);
    struct ScenePart {
        const nlohmann::json* scene;
        std::string source;
    };
    // How deep "children" may nest in a scene or template; building recurses per level.
    static constexpr int kMaxObjectDepth = 64;
    bool collectScene(const std::string& name, int depth, std::vector<ScenePart>& parts,
                      std::size_t& objects);
    void performSceneLoad();
    void runFirstFrames();
    void runPhysicsStep();
    void processDestroys();
    void compactComponents();
    void compactFirstFramePending();
    bool buildTree(const nlohmann::json& node, SceneObject* parent, std::vector<SceneObject*>& made,
                   std::vector<Component*>& comps, std::vector<const nlohmann::json*>& compJson,
                   std::vector<std::string>& compPointer, const std::string& pointer,
                   std::string_view source, int depth = 0);
    bool applyFields(std::vector<Component*>& comps, std::vector<const nlohmann::json*>& compJson,
                     std::vector<std::string>& compPointer, SceneObject* root,
                     std::string_view source);
    void buildError(std::string_view source, std::string_view pointer, std::string_view what);
    std::unique_ptr<SceneObject> detach(SceneObject& object);
    void notifyReparented(SceneObject& object);
    // By index: a system's call may add another system (a shared record loaded on first use),
    // which would move the list under a range loop.
    template <class Call>
    void forEachSystem(Call call) {
        for (std::size_t i = 0; i < systems_.size(); ++i) call(*systems_[i].second);
    }

    Config config_;
    Log log_;
    Random random_;
    Input input_;
    Resources resources_;
    TypeRegistry types_;
    WebOpener web_;
    Time time_;
    EngineSettings settings_;
    std::unique_ptr<KeyValueStore> ownStore_;
    KeyValueStore* store_ = nullptr;
    std::vector<std::pair<std::type_index, std::unique_ptr<EngineSystem>>> systems_;

    std::vector<std::unique_ptr<SceneObject>> roots_;  // persistent roots first
    std::vector<std::unique_ptr<SceneObject>> ended_;  // by endAllObjects: ended, not yet freed
    std::vector<Component*> components_;               // creation order; nullptr once freed
    // The subsets with their own per-frame and per-physics-step routines, in creation order and
    // compacted with components_: the loops visit a few dozen of a level's hundreds.
    std::vector<Component*> frameRunners_;
    std::vector<Component*> stepRunners_;
    // The subset still waiting for its first-frame step (hidden, disabled or just made), in
    // creation order; compacted with components_, so it never holds a freed component.
    std::vector<Component*> firstFramePending_;
    // Set when a pending component may have become ready (created, or made active) since the
    // last first-frame pass: a level keeps hundreds of hidden components pending, and the pass
    // over them finds nothing to do in almost every frame.
    bool firstFrameDue_ = false;
    bool componentsDirty_ = false;
    std::vector<Ref<SceneObject>> destroyQueue_;
    std::vector<Ref<Component>> destroyComponentQueue_;
    struct TimedDestroy {
        Ref<SceneObject> object;
        double at;
    };
    std::vector<TimedDestroy> timedDestroys_;
    double accumulator_ = 0.0;

    SceneList scenes_;
    std::string pendingScene_;
    bool loadPending_ = false;
    int activeSceneIndex_ = -1;
    std::string activeSceneName_;
    std::function<void()> beforeSceneLoad_;

    SequenceScheduler sequences_;
};

template <class T, class... Args>
T& EngineContext::addSystem(Args&&... args) {
    auto sys = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *sys;
    systems_.emplace_back(typeid(T), std::move(sys));
    return ref;
}

// T may also be an interface that a system implements (found by its dynamic type).
template <class T>
T* EngineContext::system() const {
    if constexpr (std::is_base_of_v<EngineSystem, T>) {
        for (auto& [type, sys] : systems_)
            if (type == typeid(T)) return static_cast<T*>(sys.get());
    }
    for (auto& [type, sys] : systems_)
        if (auto* t = dynamic_cast<T*>(sys.get())) return t;
    return nullptr;
}

template <class T>
std::vector<T*> EngineContext::findComponents(bool includeHidden) const {
    std::vector<T*> out;
    for (auto& r : roots_) {
        auto part = r->getComponentsInChildren<T>(includeHidden);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

template <class T>
int EngineContext::countActive() const {
    int n = 0;
    for (auto* c : components_)
        if (c && !c->destroyed_ && c->isActive() && dynamic_cast<T*>(c)) ++n;
    return n;
}

}  // namespace ts
