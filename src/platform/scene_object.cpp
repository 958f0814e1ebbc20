/*
 * Keeps a tree of objects whose world transforms are derived on demand from local values, and
 * tells the engine when components arrive or their activity may have changed. A world query climbs
 * the parent chain, refreshes what is stale and stores it in mutable fields, so even const queries
 * write. World setters convert into the parent's space and go through the local setters, which
 * mark the subtree stale. Reparenting passes the object's owning pointer through the engine to the
 * new parent or the root list.
 */
#include "platform/scene_object.h"

#include <algorithm>

#include "core/vecmath.h"
#include "platform/engine.h"

namespace ts {

SceneObject::SceneObject(EngineContext& engine, std::string name)
    : engine_(&engine), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

glm::vec3 SceneObject::localEulerAngles() const {
    return eulerFromQuat(localRotation_);
}
void SceneObject::setLocalEulerAngles(const glm::vec3& degrees) {
    localRotation_ = quatFromEuler(degrees);
    localLinearStale_ = true;
    markWorldStale();
}
glm::vec3 SceneObject::eulerAngles() const {
    return eulerFromQuat(rotation());
}

void SceneObject::markWorldStale() {
    if (worldStale_) {
        // updatePosition may have refreshed the position alone, so its flag is set again even
        // though the descendants need no visit.
        positionStale_ = true;
        return;
    }
    worldStale_ = positionStale_ = true;
    for (auto& ch : children_) ch->markWorldStale();
}

void SceneObject::updatePosition() const {
    // Only reached with the whole world stale too: the flags are set together. The same sum as
    // updateWorld's, so either way gives the same bits.
    if (parent_) {
        const World& p = parent_->world();
        world_.position = p.position + p.linear * localPosition_;
    } else {
        world_.position = localPosition_;
    }
    // worldStale_ stays set: rotation, scale and matrix are still old, and the next world() call
    // must rebuild them.
    positionStale_ = false;
}

void SceneObject::updateWorld() const {
    if (localLinearStale_) {
        localLinear_ = glm::mat3_cast(localRotation_);
        // Scaling column i applies the scale before the rotation: with scale (2, 1, 1) only the
        // image of local x doubles.
        for (int i = 0; i < 3; ++i) localLinear_[i] *= localScale_[i];
        localLinearStale_ = false;
    }
    const glm::mat3& local = localLinear_;
    if (parent_) {
        const World& p = parent_->world();
        world_.position = p.position + p.linear * localPosition_;
        world_.rotation = glm::normalize(p.rotation * localRotation_);
        world_.scale = p.scale * localScale_;
        world_.linear = p.linear * local;
    } else {
        world_.position = localPosition_;
        world_.rotation = localRotation_;
        world_.scale = localScale_;
        world_.linear = local;
    }
    world_.invertible = world_.scale.x != 0.0f && world_.scale.y != 0.0f && world_.scale.z != 0.0f;
    // The inverses belong to the previous transform; clearing their flags makes the next request
    // work them out again.
    world_.inverseReady = false;
    world_.inverseRotationReady = false;
    worldStale_ = positionStale_ = false;
}

// With an unrotated parent at (10, 0, 0) and scale 2, world (14, 0, 0) is stored as local (2, 0,
// 0).
void SceneObject::setPosition(const glm::vec3& world) {
    setLocalPosition(parent_ ? parent_->inverseTransformPoint(world) : world);
}

void SceneObject::setRotation(const glm::quat& world) {
    setLocalRotation(parent_ ? parent_->inverseRotation() * world : world);
}

glm::vec3 SceneObject::transformPoint(const glm::vec3& local) const {
    const World& w = world();
    return w.position + w.linear * local;
}

glm::vec3 SceneObject::inverseTransformPoint(const glm::vec3& world) const {
    const World& w = this->world();
    if (w.invertible) {
        if (!w.inverseReady) {
            // w refers to world_, so the return below sees the inverse written here.
            world_.inverse = glm::inverse(w.linear);
            world_.inverseReady = true;
        }
        return w.inverse * (world - w.position);
    }
    // A zero scale somewhere up the chain: undo each level, that axis reads 0.
    const glm::vec3 inParent = parent_ ? parent_->inverseTransformPoint(world) : world;
    glm::vec3 p = glm::inverse(localRotation_) * (inParent - localPosition_);
    for (int i = 0; i < 3; ++i) p[i] = localScale_[i] != 0.0f ? p[i] / localScale_[i] : 0.0f;
    return p;
}

SceneObject& SceneObject::root() {
    SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return *o;
}

// An object counts as its own descendant, which is how setParent also refuses to put an object
// under itself.
bool SceneObject::isDescendantOf(const SceneObject& ancestor) const {
    for (const SceneObject* o = this; o; o = o->parent_)
        if (o == &ancestor) return true;
    return false;
}

void SceneObject::setParent(SceneObject* parent, bool keepWorld) {
    if (parent == parent_) return;
    if (parent && parent->isDescendantOf(*this)) return;  // would make a cycle
    // World values are read while the old parent is still linked; after the move they would come
    // from the new chain.
    const glm::vec3 p = position();
    const glm::quat q = rotation();
    const glm::vec3 s = lossyScale();
    auto self = engine_->detach(*this);
    parent_ = parent;
    markWorldStale();
    if (parent) {
        parent->children_.push_back(std::move(self));
    } else {
        persistent_ = false;
        engine_->roots_.push_back(std::move(self));
    }
    if (keepWorld) {
        setPosition(p);
        setRotation(q);
        const glm::vec3 ps = parent ? parent->lossyScale() : glm::vec3(1.0f);
        // World scale 6 under a parent scale of 2 gives local 3; under 0 no quotient exists, so 6
        // is kept. This bypasses setLocalScale, hence the stale marks below.
        for (int i = 0; i < 3; ++i) localScale_[i] = ps[i] != 0.0f ? s[i] / ps[i] : s[i];
    }
    localLinearStale_ = true;
    markWorldStale();
    refreshActivity(parent ? parent->activeInHierarchy_ : true);
    engine_->notifyReparented(*this);
}

// An empty path gives this object, and "A/" gives the same as "A". Among siblings of one name the
// first not awaiting destruction wins, with no backtracking if the rest of the path fails there.
SceneObject* SceneObject::find(std::string_view path) const {
    const SceneObject* cur = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const SceneObject* next = nullptr;
        for (auto& c : cur->children_)
            if (!c->destroyRequested_ && c->name_ == part) {
                next = c.get();
                break;
            }
        if (!next) return nullptr;
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<SceneObject*>(cur);
}

std::string SceneObject::path() const {
    return parent_ ? parent_->path() + "/" + name_ : name_;
}

void SceneObject::setShown(bool shown) {
    if (shown_ == shown) return;
    shown_ = shown;
    refreshActivity(parent_ ? parent_->activeInHierarchy_ : true);
}

void SceneObject::refreshActivity(bool parentActive) {
    // Set before the notifications, because Component::isActive reads it, and before the
    // recursion, which passes it down.
    activeInHierarchy_ = parentActive && shown_;
    for (auto& c : components_) engine_->notifyActivity(*c);
    for (auto& ch : children_) ch->refreshActivity(activeInHierarchy_);
}

Component& SceneObject::attach(std::unique_ptr<Component> c, bool runCreation) {
    Component& ref = *c;
    ref.object_ = this;
    ref.engine_ = engine_;
    if (!ref.typeInfo_) ref.typeInfo_ = engine_->types().find(typeid(ref));
    // The run flags are replaced only when the entry describes the exact dynamic type; otherwise
    // those set by addComponent stand.
    if (ref.typeInfo_ && ref.typeInfo_->type == typeid(ref)) {
        ref.runsFrame_ = ref.typeInfo_->runsFrame;
        ref.runsPhysicsStep_ = ref.typeInfo_->runsPhysicsStep;
    }
    components_.push_back(std::move(c));
    // Raised before registration and creation, so a getComponent call made there cannot reuse an
    // answer cached without this component.
    ++componentsVersion_;
    engine_->registerComponent(ref);
    if (runCreation) engine_->runCreation(ref);
    return ref;
}

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    engine_->notifyActivity(*this);
}

bool Component::isActive() const {
    return enabled_ && !destroyed_ && object_ && object_->activeInHierarchy();
}

std::string_view Component::typeName() const {
    return typeInfo_ ? std::string_view(typeInfo_->name) : std::string_view("?");
}

void Component::start(Sequence sequence) {
    engine_->startSequence(*this, std::move(sequence));
}

}  // namespace ts
