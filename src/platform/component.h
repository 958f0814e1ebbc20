#pragma once
// Component: anything that sits on a scene object — engine parts (rigid body,
// collider, audio player, text widget...) and game behaviours alike.
//
// Lifecycle (see docs/architecture.md for the frame order):
//   onCreate      runs inside the create/instantiate call, after every field of the
//                 new tree is set, whether the object is shown or not;
//   onEnable      each time the component becomes active (enabled, and its object
//                 and all ancestors shown); onDisable when it stops being active;
//   onFirstFrame  in the frame after it first became active, before any onFrame or
//                 onPhysicsStep;
//   onFrame / onPhysicsStep / trigger / collision hooks only while active;
//   onDestroy     when its object (or the component) is destroyed.
#include <string_view>
#include <type_traits>

#include "platform/ref.h"
#include "platform/sequence.h"

namespace ts {

class EngineContext;
class SceneObject;
class Collider;
struct Collision;
struct TypeInfo;

class Component : public Tracked {
  public:
    virtual ~Component() = default;

    SceneObject& object() const { return *object_; }
    EngineContext& engine() const { return *engine_; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Enabled, and the object and every ancestor shown.
    bool isActive() const;

    // Registered type (field table, operations); nullptr for unregistered types.
    const TypeInfo* typeInfo() const { return typeInfo_; }
    std::string_view typeName() const;
    bool destroyed() const { return destroyed_; }
    bool hadFirstFrame() const { return firstFrameDone_; }

    // Starts a timed sequence owned by this component; its first part runs now.
    void start(Sequence sequence);

    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onFirstFrame() {}
    virtual void onFrame() {}
    virtual void onPhysicsStep() {}
    virtual void onTriggerEnter(Collider& /*other*/) {}
    virtual void onTriggerLeave(Collider& /*other*/) {}
    virtual void onCollisionBegin(const Collision& /*collision*/) {}
    virtual void onDestroy() {}

  private:
    friend class SceneObject;
    friend class EngineContext;

    SceneObject* object_ = nullptr;
    EngineContext* engine_ = nullptr;
    const TypeInfo* typeInfo_ = nullptr;
    bool enabled_ = true;
    bool wasActive_ = false;       // last activity the engine told the component about
    bool created_ = false;         // onCreate has run
    bool firstFrameDone_ = false;  // onFirstFrame has run
    bool destroyed_ = false;       // onDestroy has run; waiting to be freed
    // Whether the type has its own per-frame and per-physics-step routines: the frame loop
    // skips the calls (and the activity test) for the many components that have none.
    bool runsFrame_ = true;
    bool runsPhysicsStep_ = true;
};

// Whether T, or a class between it and Component, overrides the routine.
template <class T>
inline constexpr bool kOverridesOnFrame =
    !std::is_same_v<decltype(&T::onFrame), void (Component::*)()>;
template <class T>
inline constexpr bool kOverridesOnPhysicsStep =
    !std::is_same_v<decltype(&T::onPhysicsStep), void (Component::*)()>;

}  // namespace ts
