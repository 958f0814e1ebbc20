#pragma once
// Scene object: a node of the scene graph with a name, a tag, a layer, a shown
// flag, a transform, ordered children and components.
//
// Frames and units: positions in metres, rotations as unit quaternions. Axes:
// x right, y up, z forward; positive yaw turns +z towards +x. World values are
// derived from the parent chain and cached: a change of an object's local transform or
// parent marks it and its descendants stale, and the next world query recomputes each
// stale object once from its (then current) parent.
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

#include "platform/component.h"
#include "platform/ref.h"

namespace ts {

class EngineContext;

class SceneObject : public Tracked {
  public:
    SceneObject(EngineContext& engine, std::string name);
    ~SceneObject() override;

    EngineContext& engine() const { return *engine_; }

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    int layer() const { return layer_; }
    void setLayer(int layer) { layer_ = layer; }

    // Shown flag of this object alone, and whether it and every ancestor are shown.
    bool shown() const { return shown_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setShown(bool shown);

    bool persistent() const { return persistent_; }
    bool destroyRequested() const { return destroyRequested_; }

    // --- transform: local ---
    const glm::vec3& localPosition() const { return localPosition_; }
    const glm::quat& localRotation() const { return localRotation_; }
    const glm::vec3& localScale() const { return localScale_; }
    // Setting the value an object already has (bit for bit) keeps its cached world transform
    // and its children's: behaviours that set a fixed pose every frame cost nothing then.
    void setLocalPosition(const glm::vec3& p) {
        if (sameBits(localPosition_, p)) return;
        localPosition_ = p;
        markWorldStale();
    }
    void setLocalRotation(const glm::quat& q) {
        const glm::quat n = glm::normalize(q);
        if (sameBits(localRotation_, n)) return;
        localRotation_ = n;
        localLinearStale_ = true;
        markWorldStale();
    }
    void setLocalScale(const glm::vec3& s) {
        if (sameBits(localScale_, s)) return;
        localScale_ = s;
        localLinearStale_ = true;
        markWorldStale();
    }
    // Local Euler angles in degrees (x pitch, y yaw, z roll).
    glm::vec3 localEulerAngles() const;
    void setLocalEulerAngles(const glm::vec3& degrees);

    // --- transform: world ---
    glm::vec3 position() const {
        if (positionStale_) updatePosition();
        return world_.position;
    }
    glm::quat rotation() const { return world().rotation; }
    glm::vec3 lossyScale() const { return world().scale; }
    glm::vec3 eulerAngles() const;  // degrees, each in [0, 360)
    void setPosition(const glm::vec3& world);
    void setRotation(const glm::quat& world);
    void setPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
        setPosition(p);
        setRotation(q);
    }
    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
    glm::vec3 transformPoint(const glm::vec3& local) const;
    glm::vec3 inverseTransformPoint(const glm::vec3& world) const;
    glm::vec3 transformDirection(const glm::vec3& local) const { return rotation() * local; }
    glm::vec3 inverseTransformDirection(const glm::vec3& world) const {
        return inverseRotation() * world;
    }

    // --- hierarchy ---
    SceneObject* parent() const { return parent_; }
    SceneObject& root();
    // Moves this object under `parent` (nullptr: to the scene root). With
    // keepWorld the world placement stays; otherwise the local values stay.
    void setParent(SceneObject* parent, bool keepWorld = true);
    std::size_t childCount() const { return children_.size(); }
    SceneObject& child(std::size_t i) const { return *children_[i]; }
    // Direct children by name along a "/"-separated path ("All Audio Sources/Skid Sound
    // AudioSource"); hidden objects are found too. nullptr when absent.
    SceneObject* find(std::string_view path) const;
    // "Root/Child/Grandchild".
    std::string path() const;
    bool isDescendantOf(const SceneObject& ancestor) const;

    // --- components ---
    // Adds a component and runs its creation step (and enable start when active) at once.
    template <class T, class... Args>
    T& addComponent(Args&&... args);

    template <class T>
    T* getComponent() const;
    // This object, then each ancestor.
    template <class T>
    T* getComponentInParent() const;
    // Hierarchy order (this object first, then children depth-first).
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeHidden = true) const;
    template <class T>
    std::vector<T*> getComponents() const;

    std::size_t componentCount() const { return components_.size(); }
    // Changes whenever a component is added to this object or destroyed: a lookup cached under
    // one value stays good while the value stays.
    std::uint32_t componentsVersion() const { return componentsVersion_; }
    Component& component(std::size_t i) const { return *components_[i]; }

  private:
    friend class EngineContext;
    friend class Component;

    // The world transform, recomputed when stale. `linear` maps local offsets to world ones
    // (rotation and scale of the whole chain); `inverse` undoes it when no scale is zero, and is
    // only worked out when first asked for after an update.
    struct World {
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
        glm::mat3 linear{1.0f};
        glm::mat3 inverse{1.0f};
        glm::quat inverseRotation{1.0f, 0.0f, 0.0f, 0.0f};  // glm::inverse(rotation), when ready
        bool invertible = true;
        bool inverseReady = false;
        bool inverseRotationReady = false;
    };
    const World& world() const {
        if (worldStale_) updateWorld();
        return world_;
    }
    void updateWorld() const;
    // glm::inverse(rotation()), worked out once per update: the children placed in world space
    // every frame (wheel models under a car) each need their parent's.
    const glm::quat& inverseRotation() const {
        const World& w = world();
        if (!w.inverseRotationReady) {
            world_.inverseRotation = glm::inverse(w.rotation);
            world_.inverseRotationReady = true;
        }
        return world_.inverseRotation;
    }
    // The world position alone: most objects under a moving car are only asked where they are
    // (sound sources, effects), and their own rotation and scale matrix would be work for nothing.
    void updatePosition() const;
    // Marks this object and its descendants stale (a stale object's descendants are stale
    // already, so the walk stops there).
    void markWorldStale();

    Component& attach(std::unique_ptr<Component> c, bool runCreation);
    void refreshActivity(bool parentActive);
    template <class T>
    void collect(std::vector<T*>& out, bool includeHidden) const;

    EngineContext* engine_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool shown_ = true;
    bool activeInHierarchy_ = true;
    bool persistent_ = false;
    bool destroyRequested_ = false;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    mutable World world_;
    // worldStale_: the whole world transform is out of date; positionStale_: its position is.
    // A position is worked out from the parent's fresh world transform, so the children of an
    // object whose world is stale have both flags set.
    mutable bool worldStale_ = true;
    mutable bool positionStale_ = true;
    // Bitwise, so −0 and +0 stay apart (either may reach an atan2 downstream).
    template <class T>
    static bool sameBits(const T& a, const T& b) {
        return std::memcmp(&a, &b, sizeof(T)) == 0;
    }
    // Local rotation × scale as a matrix, kept while neither changes (most objects under a
    // moving car only move with it).
    mutable glm::mat3 localLinear_{1.0f};
    mutable bool localLinearStale_ = true;
    std::uint32_t componentsVersion_ = 0;
    // getComponent's latest answers (the cast result, null for none), good while
    // componentsVersion_ stays: behaviours ask the same objects for the same few types every
    // frame, and each miss of the search is a failed dynamic_cast per component.
    struct Lookup {
        const std::type_info* type = nullptr;
        void* found = nullptr;
        std::uint32_t version = 0;
    };
    mutable Lookup lookups_[4];
    mutable std::uint8_t nextLookup_ = 0;
    SceneObject* parent_ = nullptr;
    std::vector<std::unique_ptr<SceneObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

// The component as a T, or nullptr. For a final T the cast is a comparison of the dynamic
// type (no class can derive from T, so nothing else converts): a failed dynamic_cast walks the
// whole class hierarchy of the component, and scene-wide searches fail on nearly every one.
template <class T>
T* componentAs(Component* c) {
    if constexpr (std::is_final_v<T> && requires(Component * p) { static_cast<T*>(p); })
        return typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
    else
        return dynamic_cast<T*>(c);
}

template <class T, class... Args>
T& SceneObject::addComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    c->runsFrame_ = kOverridesOnFrame<T>;
    c->runsPhysicsStep_ = kOverridesOnPhysicsStep<T>;
    return static_cast<T&>(attach(std::move(c), true));
}

template <class T>
T* SceneObject::getComponent() const {
    const std::type_info* type = &typeid(T);
    for (const Lookup& l : lookups_)
        if (l.type == type && l.version == componentsVersion_) return static_cast<T*>(l.found);
    T* found = nullptr;
    for (auto& c : components_)
        if (c->destroyed_ == false)
            if (auto* t = componentAs<T>(c.get())) {
                found = t;
                break;
            }
    lookups_[nextLookup_] = {type, const_cast<std::remove_const_t<T>*>(found), componentsVersion_};
    nextLookup_ = static_cast<std::uint8_t>((nextLookup_ + 1) % std::size(lookups_));
    return found;
}

template <class T>
std::vector<T*> SceneObject::getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (!c->destroyed_)
            if (auto* t = componentAs<T>(c.get())) out.push_back(t);
    return out;
}

template <class T>
T* SceneObject::getComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
        if (auto* t = o->getComponent<T>()) return t;
    return nullptr;
}

template <class T>
void SceneObject::collect(std::vector<T*>& out, bool includeHidden) const {
    if (!includeHidden && !activeInHierarchy_) return;
    for (auto& c : components_)
        if (!c->destroyed_)
            if (auto* t = componentAs<T>(c.get())) out.push_back(t);
    for (auto& ch : children_) ch->collect(out, includeHidden);
}

template <class T>
std::vector<T*> SceneObject::getComponentsInChildren(bool includeHidden) const {
    std::vector<T*> out;
    collect(out, includeHidden);
    return out;
}

}  // namespace ts
