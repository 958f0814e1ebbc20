#include <algorithm>
#include <cmath>

#include "core/vecmath.h"
#include "platform/physics/physics.h"
#include "platform/type_registry.h"

namespace ts {

// Friction curves in templates: {"extremumSlip": .., "extremumValue": .., "asymptoteSlip": ..,
// "asymptoteValue": .., "stiffness": ..} (missing keys keep their value) or [five numbers].
template <>
struct FieldCodec<phys::FrictionCurve> {
    static bool read(const Json& j, phys::FrictionCurve& c, FieldContext&, std::string& err) {
        float* v[5] = {&c.extremumSlip, &c.extremumValue, &c.asymptoteSlip, &c.asymptoteValue,
                       &c.stiffness};
        static const char* names[5] = {"extremumSlip", "extremumValue", "asymptoteSlip",
                                       "asymptoteValue", "stiffness"};
        if (j.is_array()) {
            float tmp[5];
            if (!readFloats<5>(j, tmp, err)) return false;
            for (int i = 0; i < 5; ++i) *v[i] = tmp[i];
            return true;
        }
        if (!j.is_object()) return err = "expected a friction curve object", false;
        for (int i = 0; i < 5; ++i) {
            const auto it = j.find(names[i]);
            if (it == j.end()) continue;
            if (!it->is_number()) return err = std::string(names[i]) + ": expected a number", false;
            *v[i] = it->get<float>();
        }
        return true;
    }
    static Json write(const phys::FrictionCurve& c) {
        return Json{{"extremumSlip", c.extremumSlip},
                    {"extremumValue", c.extremumValue},
                    {"asymptoteSlip", c.asymptoteSlip},
                    {"asymptoteValue", c.asymptoteValue},
                    {"stiffness", c.stiffness}};
    }
};

namespace {

phys::Pose poseOf(const SceneObject& o) {
    return {o.position(), o.rotation()};
}

// `child` expressed in `parent`'s frame.
phys::Pose relative(const phys::Pose& parent, const phys::Pose& child) {
    const glm::quat inv = glm::inverse(parent.rotation);
    return {inv * (child.position - parent.position), inv * child.rotation};
}

bool samePose(const phys::Pose& a, const phys::Pose& b) {
    return a.position == b.position && a.rotation == b.rotation;
}

PhysicsSystem* findSystem(Component& c) {
    PhysicsSystem* s = c.engine().system<PhysicsSystem>();
    if (!s)
        c.engine().log().error("physics component on '" + c.object().name() +
                               "' but the engine has no PhysicsSystem");
    return s;
}

}  // namespace

// --- colliders ------------------------------------------------------------------------------

const PhysicsMaterial* Collider::sharedMaterial() const {
    if (system_ && id_.valid()) return system_->world().colliderMaterial(id_);
    return system_ ? system_->material(material) : nullptr;
}
void Collider::changed() {
    if (!system_ || !id_.valid()) return;
    system_->world().destroyCollider(id_);
    id_ = {};
    body_ = nullptr;
    system_->markDirty();
}
void Collider::setTrigger(bool trigger) {
    isTrigger = trigger;
    changed();
}
void Collider::setMaterial(std::string name) {
    material = std::move(name);
    if (system_ && id_.valid()) system_->world().setColliderMaterial(id_, material);
}
void Collider::setCenter(const glm::vec3& c) {
    center = c;
    changed();
}
void Collider::onEnable() {
    system_ = findSystem(*this);
    if (system_) system_->add(*this);
}
void Collider::onDisable() {
    if (system_) system_->remove(*this);
}

void BoxCollider::setSize(const glm::vec3& s) {
    size = s;
    changed();
}
phys::Shape BoxCollider::makeShape(const glm::vec3& scale) const {
    return phys::BoxShape{glm::abs(size * scale) * 0.5f};
}
void BoxCollider::describe(TypeBuilder<BoxCollider>& t) {
    t.field("size", &BoxCollider::size)
        .field("center", &BoxCollider::center)
        .field("isTrigger", &BoxCollider::isTrigger)
        .field("material", &BoxCollider::material);
}

void SphereCollider::setRadius(float r) {
    radius = r;
    changed();
}
phys::Shape SphereCollider::makeShape(const glm::vec3& scale) const {
    const glm::vec3 s = glm::abs(scale);
    return phys::SphereShape{radius * std::max(s.x, std::max(s.y, s.z))};
}
void SphereCollider::describe(TypeBuilder<SphereCollider>& t) {
    t.field("radius", &SphereCollider::radius)
        .field("center", &SphereCollider::center)
        .field("isTrigger", &SphereCollider::isTrigger)
        .field("material", &SphereCollider::material);
}

phys::Shape CapsuleCollider::makeShape(const glm::vec3& scale) const {
    const glm::vec3 s = glm::abs(scale);
    const int axis = std::clamp(direction, 0, 2);
    const float along = s[axis];
    const float across = axis == 0   ? std::max(s.y, s.z)
                         : axis == 1 ? std::max(s.x, s.z)
                                     : std::max(s.x, s.y);
    return phys::CapsuleShape{radius * across, height * along, axis};
}
void CapsuleCollider::describe(TypeBuilder<CapsuleCollider>& t) {
    t.field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height)
        .field("direction", &CapsuleCollider::direction)
        .field("center", &CapsuleCollider::center)
        .field("isTrigger", &CapsuleCollider::isTrigger)
        .field("material", &CapsuleCollider::material);
}

void MeshCollider::setMesh(std::span<const glm::vec3> verts, std::span<const int32_t> tris) {
    vertices.assign(verts.begin(), verts.end());
    triangles.assign(tris.begin(), tris.end());
    changed();
}
phys::Shape MeshCollider::makeShape(const glm::vec3& scale) const {
    if (convex) {
        phys::ConvexHullShape hull;
        for (const auto& v : vertices) hull.points.push_back(v * scale);
        return hull;
    }
    phys::TriangleMeshShape mesh;
    for (const auto& v : vertices) mesh.vertices.push_back(v * scale);
    for (int32_t i : triangles) mesh.indices.push_back(static_cast<uint32_t>(std::max(i, 0)));
    return mesh;
}
void MeshCollider::describe(TypeBuilder<MeshCollider>& t) {
    t.field("convex", &MeshCollider::convex)
        .field("vertices", &MeshCollider::vertices)
        .field("triangles", &MeshCollider::triangles)
        .field("center", &MeshCollider::center)
        .field("isTrigger", &MeshCollider::isTrigger)
        .field("material", &MeshCollider::material);
}

TerrainData TerrainCollider::data() const {
    TerrainData d;
    d.position = object().position();
    d.size = size;
    d.resolutionX = resolutionX;
    d.resolutionZ = resolutionZ;
    d.heights = heights;
    d.alphamapWidth = alphamapWidth;
    d.alphamapHeight = alphamapHeight;
    d.textureCount = textureCount;
    d.alphamaps = alphamaps;
    return d;
}
phys::Shape TerrainCollider::makeShape(const glm::vec3&) const {
    return phys::HeightfieldShape{data()};
}
void TerrainCollider::describe(TypeBuilder<TerrainCollider>& t) {
    t.field("size", &TerrainCollider::size)
        .field("resolutionX", &TerrainCollider::resolutionX)
        .field("resolutionZ", &TerrainCollider::resolutionZ)
        .field("heights", &TerrainCollider::heights)
        .field("alphamapWidth", &TerrainCollider::alphamapWidth)
        .field("alphamapHeight", &TerrainCollider::alphamapHeight)
        .field("textureCount", &TerrainCollider::textureCount)
        .field("alphamaps", &TerrainCollider::alphamaps)
        .field("material", &TerrainCollider::material);
}

// --- rigid body -----------------------------------------------------------------------------

phys::PhysicsWorld* RigidBody::world() const {
    return system_ && id_.valid() ? &system_->world() : nullptr;
}
glm::vec3 RigidBody::velocity() const {
    return world() ? world()->velocity(id_) : glm::vec3(0.0f);
}
void RigidBody::setVelocity(const glm::vec3& v) {
    if (auto* w = world()) w->setVelocity(id_, v);
}
glm::vec3 RigidBody::angularVelocity() const {
    return world() ? world()->angularVelocity(id_) : glm::vec3(0.0f);
}
void RigidBody::setAngularVelocity(const glm::vec3& v) {
    if (auto* w = world()) w->setAngularVelocity(id_, v);
}
void RigidBody::setMass(float m) {
    mass = m;
    if (auto* w = world()) w->setMass(id_, m);
}
void RigidBody::setDrag(float d) {
    drag = d;
    if (auto* w = world()) w->setDrag(id_, d);
}
void RigidBody::setAngularDrag(float d) {
    angularDrag = d;
    if (auto* w = world()) w->setAngularDrag(id_, d);
}
void RigidBody::setKinematic(bool k) {
    isKinematic = k;
    if (auto* w = world()) {
        // A body switched to dynamic starts from where its object stands now.
        if (!k) w->setPose(id_, poseOf(object()));
        w->setKinematic(id_, k);
        written_ = poseOf(object());
    }
}
void RigidBody::setUseGravity(bool g) {
    useGravity = g;
    if (auto* w = world()) w->setUseGravity(id_, g);
}
void RigidBody::setMaxAngularVelocity(float v) {
    maxAngularVelocity = v;
    if (auto* w = world()) w->setMaxAngularVelocity(id_, v);
}
glm::vec3 RigidBody::centerOfMass() const {
    return world() ? world()->centerOfMass(id_) : glm::vec3(0.0f);
}
void RigidBody::setCenterOfMass(const glm::vec3& local) {
    if (auto* w = world()) w->setCenterOfMass(id_, local);
}
glm::vec3 RigidBody::worldCenterOfMass() const {
    return world() ? world()->worldCenterOfMass(id_) : object().position();
}
glm::vec3 RigidBody::pointVelocity(const glm::vec3& p) const {
    return world() ? world()->pointVelocity(id_, p) : glm::vec3(0.0f);
}
void RigidBody::addForce(const glm::vec3& f, ForceMode mode) {
    if (auto* w = world()) w->addForce(id_, f, mode);
}
void RigidBody::addRelativeForce(const glm::vec3& f, ForceMode mode) {
    if (auto* w = world()) w->addRelativeForce(id_, f, mode);
}
void RigidBody::addForceAtPosition(const glm::vec3& f, const glm::vec3& p, ForceMode mode) {
    if (auto* w = world()) w->addForceAtPosition(id_, f, p, mode);
}
void RigidBody::addTorque(const glm::vec3& t, ForceMode mode) {
    if (auto* w = world()) w->addTorque(id_, t, mode);
}
void RigidBody::addRelativeTorque(const glm::vec3& t, ForceMode mode) {
    if (auto* w = world()) w->addRelativeTorque(id_, t, mode);
}
void RigidBody::describe(TypeBuilder<RigidBody>& t) {
    t.field("mass", &RigidBody::mass)
        .field("drag", &RigidBody::drag)
        .field("angularDrag", &RigidBody::angularDrag)
        .field("isKinematic", &RigidBody::isKinematic)
        .field("useGravity", &RigidBody::useGravity)
        .field("maxAngularVelocity", &RigidBody::maxAngularVelocity);
}
void RigidBody::onEnable() {
    system_ = findSystem(*this);
    if (system_) system_->add(*this);
}
void RigidBody::onDisable() {
    if (system_) system_->remove(*this);
}

// --- physics wheel --------------------------------------------------------------------------

void PhysicsWheel::setSuspensionSpring(const SuspensionSpring& s) {
    spring = s.spring;
    damper = s.damper;
    targetPosition = s.targetPosition;
}
float PhysicsWheel::rpm() const {
    return wheel_ ? wheel_->rpm() : 0.0f;
}
bool PhysicsWheel::isGrounded() const {
    return wheel_ && wheel_->isGrounded();
}
bool PhysicsWheel::getGroundHit(WheelHit& out) const {
    out = WheelHit{};
    if (!wheel_ || !wheel_->isGrounded()) return false;
    const phys::WheelHit& h = wheel_->groundHit();
    out.point = h.point;
    out.normal = h.normal;
    out.forwardDir = h.forwardDir;
    out.sidewaysDir = h.sidewaysDir;
    out.force = h.force;
    out.forwardSlip = h.forwardSlip;
    out.sidewaysSlip = h.sidewaysSlip;
    out.collider = reinterpret_cast<Collider*>(h.colliderUser);
    out.material = h.material;
    return true;
}
void PhysicsWheel::getWorldPose(glm::vec3& position, glm::quat& rotation) const {
    phys::Pose p = poseOf(object());
    if (wheel_) p = wheel_->poseFromMount(p);
    position = p.position;
    rotation = p.rotation;
}
void PhysicsWheel::pushSettings() {
    if (!wheel_) return;
    phys::WheelSettings& s = wheel_->settings;
    s.radius = radius;
    s.mass = mass;
    s.dampingRate = dampingRate;
    s.suspensionDistance = suspensionDistance;
    s.forceAppPointDistance = forceAppPointDistance;
    s.suspensionSpring = {spring, damper, targetPosition};
    s.forwardFriction = forwardFriction;
    s.sidewaysFriction = sidewaysFriction;
    wheel_->motorTorque = motor_;
    wheel_->brakeTorque = brake_;
    wheel_->steerAngle = steer_;
}
void PhysicsWheel::describe(TypeBuilder<PhysicsWheel>& t) {
    t.field("radius", &PhysicsWheel::radius)
        .field("mass", &PhysicsWheel::mass)
        .field("dampingRate", &PhysicsWheel::dampingRate)
        .field("suspensionDistance", &PhysicsWheel::suspensionDistance)
        .field("forceAppPointDistance", &PhysicsWheel::forceAppPointDistance)
        .field("spring", &PhysicsWheel::spring)
        .field("damper", &PhysicsWheel::damper)
        .field("targetPosition", &PhysicsWheel::targetPosition)
        .field("forwardFriction", &PhysicsWheel::forwardFriction)
        .field("sidewaysFriction", &PhysicsWheel::sidewaysFriction);
}
void PhysicsWheel::onEnable() {
    system_ = findSystem(*this);
    if (system_) system_->add(*this);
}
void PhysicsWheel::onDisable() {
    if (system_) system_->remove(*this);
}

// --- system ---------------------------------------------------------------------------------

PhysicsSystem::PhysicsSystem(EngineContext& engine, const phys::PhysicsSettings& settings)
    : engine_(engine), world_(settings) {
    collisions_.reserve(128);
    rawContacts_.reserve(1024);
    triggers_.reserve(128);
    contacts_.reserve(64);
}

PhysicsSystem::~PhysicsSystem() {
    // Components may outlive the system's world during engine teardown: cut them loose.
    for (RigidBody* b : bodies_) {
        b->system_ = nullptr;
        b->id_ = {};
    }
    for (Collider* c : colliders_) {
        c->system_ = nullptr;
        c->id_ = {};
        c->body_ = nullptr;
    }
    for (PhysicsWheel* w : wheels_) {
        w->system_ = nullptr;
        w->wheel_ = nullptr;
        w->body_ = nullptr;
    }
}

void PhysicsSystem::add(RigidBody& b) {
    phys::BodyDesc d;
    d.pose = poseOf(b.object());
    d.mass = b.mass;
    d.kinematic = b.isKinematic;
    d.useGravity = b.useGravity;
    d.drag = b.drag;
    d.angularDrag = b.angularDrag;
    d.maxAngularVelocity = b.maxAngularVelocity;
    d.layer = b.object().layer();
    d.user = reinterpret_cast<uintptr_t>(&b);
    b.id_ = world_.createBody(d);
    b.written_ = d.pose;
    bodies_.push_back(&b);
    // Colliders and wheels below it may now belong to it.
    for (Collider* c : colliders_) {
        if (c->object().isDescendantOf(b.object()) || &c->object() == &b.object()) detach(*c);
    }
    dirty_ = true;
}

void PhysicsSystem::remove(RigidBody& b) {
    for (Collider* c : colliders_) {
        if (c->body_ == &b) {
            // The world drops them with the body.
            c->id_ = {};
            c->body_ = nullptr;
        }
    }
    for (PhysicsWheel* w : wheels_) {
        if (w->body_ == &b) {
            w->wheel_ = nullptr;
            w->body_ = nullptr;
        }
    }
    world_.destroyBody(b.id_);
    b.id_ = {};
    std::erase(bodies_, &b);
    dirty_ = true;
}

void PhysicsSystem::add(Collider& c) {
    colliders_.push_back(&c);
    dirty_ = true;
}
void PhysicsSystem::remove(Collider& c) {
    detach(c);
    std::erase(colliders_, &c);
}
void PhysicsSystem::add(PhysicsWheel& w) {
    wheels_.push_back(&w);
    dirty_ = true;
}
void PhysicsSystem::remove(PhysicsWheel& w) {
    detach(w);
    std::erase(wheels_, &w);
}

void PhysicsSystem::detach(Collider& c) {
    if (c.id_.valid()) world_.destroyCollider(c.id_);
    c.id_ = {};
    c.body_ = nullptr;
    dirty_ = true;
}

void PhysicsSystem::attach(Collider& c) {
    RigidBody* rb = c.object().getComponentInParent<RigidBody>();
    if (rb && !rb->id_.valid()) rb = nullptr;
    const glm::vec3 scale = c.object().lossyScale();
    phys::ColliderDesc d;
    d.shape = c.makeShape(scale);
    d.isTrigger = c.isTrigger;
    d.layer = c.object().layer();
    d.material = c.material;
    d.user = reinterpret_cast<uintptr_t>(&c);
    const phys::Pose objPose = poseOf(c.object());
    const phys::Pose placed{objPose.position + objPose.rotation * (c.center * scale),
                            objPose.rotation};
    d.pose = rb ? relative(poseOf(rb->object()), placed) : placed;
    c.id_ = world_.createCollider(rb ? rb->id_ : phys::BodyId{}, d);
    c.body_ = c.id_.valid() ? rb : nullptr;
    c.lastPose_ = objPose;
    if (!c.id_.valid()) {
        engine_.log().warning("collider on '" + c.object().name() + "' has no usable shape");
    }
}

void PhysicsSystem::attach(PhysicsWheel& w) {
    RigidBody* rb = w.object().getComponentInParent<RigidBody>();
    if (!rb || !rb->id_.valid()) return;
    w.body_ = rb;
    w.wheel_ = &world_.createWheel(rb->id_, phys::WheelSettings{},
                                   relative(poseOf(rb->object()), poseOf(w.object())));
    w.pushSettings();
}

void PhysicsSystem::detach(PhysicsWheel& w) {
    if (w.wheel_) world_.destroyWheel(*w.wheel_);
    w.wheel_ = nullptr;
    w.body_ = nullptr;
}

void PhysicsSystem::resolve() {
    if (!dirty_) return;
    dirty_ = false;
    for (Collider* c : colliders_) {
        RigidBody* want = c->object().getComponentInParent<RigidBody>();
        if (want && !want->id_.valid()) want = nullptr;
        if (c->id_.valid() && c->body_ == want) continue;
        if (c->id_.valid()) world_.destroyCollider(c->id_);
        c->id_ = {};
        attach(*c);
    }
    for (PhysicsWheel* w : wheels_) {
        RigidBody* want = w->object().getComponentInParent<RigidBody>();
        if (w->wheel_ && w->body_ == want) continue;
        detach(*w);
        attach(*w);
    }
    dirty_ = false;
}

Collider* PhysicsSystem::colliderOf(phys::ColliderId id) const {
    return reinterpret_cast<Collider*>(world_.colliderUser(id));
}
RigidBody* PhysicsSystem::bodyOf(phys::BodyId id) const {
    return reinterpret_cast<RigidBody*>(world_.user(id));
}

TerrainCollider* PhysicsSystem::activeTerrain() {
    resolve();
    for (Collider* c : colliders_) {
        if (auto* t = dynamic_cast<TerrainCollider*>(c); t && t->isActive() && t->id_.valid()) {
            return t;
        }
    }
    return nullptr;
}

bool PhysicsSystem::raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                            RaycastHit& hit, LayerMask mask, bool hitTriggers) {
    resolve();
    phys::RaycastHit h;
    if (!world_.raycast(origin, direction, maxDistance, h, {mask, hitTriggers, {}})) return false;
    hit = {h.point, h.normal, h.distance, colliderOf(h.collider)};
    return true;
}

bool PhysicsSystem::sphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction,
                               float maxDistance, RaycastHit& hit, LayerMask mask,
                               bool hitTriggers) {
    resolve();
    phys::RaycastHit h;
    if (!world_.sphereCast(origin, radius, direction, maxDistance, h, {mask, hitTriggers, {}})) {
        return false;
    }
    hit = {h.point, h.normal, h.distance, colliderOf(h.collider)};
    return true;
}

void PhysicsSystem::fixedStep(float dt) {
    resolve();
    // Object -> physics.
    for (RigidBody* b : bodies_) {
        const phys::Pose p = poseOf(b->object());
        world_.setLayer(b->id_, b->object().layer());
        if (world_.isKinematic(b->id_)) {
            world_.setPose(b->id_, p);
        } else if (!samePose(p, b->written_)) {
            world_.setPose(b->id_, p);  // moved by code: teleport
        }
    }
    for (Collider* c : colliders_) {
        if (!c->id_.valid() || c->body_) continue;
        const phys::Pose p = poseOf(c->object());
        if (samePose(p, c->lastPose_)) continue;
        c->lastPose_ = p;
        const glm::vec3 scale = c->object().lossyScale();
        world_.setColliderPose(c->id_, {p.position + p.rotation * (c->center * scale), p.rotation});
    }
    for (PhysicsWheel* w : wheels_) {
        if (!w->wheel_) continue;
        const SceneObject& bodyObject = w->body_->object();
        w->wheel_->mount = relative(poseOf(bodyObject), poseOf(w->object()));
        w->wheel_->scale = bodyObject.lossyScale().y;
        w->pushSettings();
    }

    world_.step(dt);

    // Physics -> object.
    for (RigidBody* b : bodies_) {
        if (world_.isKinematic(b->id_)) continue;
        const phys::Pose p = world_.pose(b->id_);
        b->object().setPositionAndRotation(p.position, p.rotation);
        b->written_ = poseOf(b->object());
    }
    dispatchEvents();
}

void PhysicsSystem::dispatchEvents() {
    // Copies first: handlers may enable, disable or move things.
    const auto ce = world_.collisionEvents();
    collisions_.assign(ce.begin(), ce.end());
    const auto cp = world_.contactPoints();
    rawContacts_.assign(cp.begin(), cp.end());
    const auto te = world_.triggerEvents();
    triggers_.assign(te.begin(), te.end());

    for (const phys::CollisionEvent& e : collisions_) {
        Collider* ca = colliderOf(e.colliderA);
        Collider* cb = colliderOf(e.colliderB);
        if (!ca || !cb) continue;
        RigidBody* ra = bodyOf(e.bodyA);
        RigidBody* rb = bodyOf(e.bodyB);
        for (int side = 0; side < 2; ++side) {
            const bool a = side == 0;
            contacts_.clear();
            const uint32_t first = a ? e.contactsA : e.contactsB;
            for (uint32_t k = 0; k < e.contactCount; ++k) {
                const phys::ContactPoint& p = rawContacts_[first + k];
                contacts_.push_back(
                    {p.point, p.normal, colliderOf(p.thisCollider), colliderOf(p.otherCollider)});
            }
            Collider* other = a ? cb : ca;
            Collision col;
            col.relativeVelocity = a ? e.relativeVelocity : -e.relativeVelocity;
            col.contacts = contacts_;
            col.collider = other;
            col.rigidbody = a ? rb : ra;
            col.gameObject = &other->object();
            col.layer = other->object().layer();
            RigidBody* ownBody = a ? ra : rb;
            Collider* own = a ? ca : cb;
            engine_.dispatchCollisionBegin(ownBody ? ownBody->object() : own->object(), col);
        }
    }

    for (const phys::TriggerEvent& e : triggers_) {
        Collider* trig = colliderOf(e.trigger);
        Collider* other = colliderOf(e.other);
        if (!trig || !other) continue;
        auto send = [&](SceneObject& target, Collider& with) {
            if (e.enter) {
                engine_.dispatchTriggerEnter(target, with);
            } else {
                engine_.dispatchTriggerLeave(target, with);
            }
        };
        send(trig->object(), *other);
        if (trig->body_ && &trig->body_->object() != &trig->object()) {
            send(trig->body_->object(), *other);
        }
        SceneObject& otherTarget = other->body_ ? other->body_->object() : other->object();
        send(otherTarget, *trig);
        if (&other->object() != &otherTarget) send(other->object(), *trig);
    }
}

void registerPhysicsTypes(TypeRegistry& registry) {
    registry.add<RigidBody>("RigidBody");
    registry.add<BoxCollider>("BoxCollider");
    registry.add<SphereCollider>("SphereCollider");
    registry.add<CapsuleCollider>("CapsuleCollider");
    registry.add<MeshCollider>("MeshCollider");
    registry.add<TerrainCollider>("TerrainCollider");
    registry.add<PhysicsWheel>("PhysicsWheel");
}

}  // namespace ts
