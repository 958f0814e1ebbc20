// PhysicsSystem: attaching the components to the world, the per-step sync around the world's
// step, and the dispatch of collision and trigger events.
//
// Index
//   1. Lifetime and component registration
//   2. Attaching and detaching colliders and wheels
//   3. Lookups and queries
//   4. The step: object → physics, step, physics → object
//   5. Event dispatch
//   6. Type registration
#include <algorithm>

#include "platform/physics/component_glue.h"
#include "platform/physics/physics.h"
#include "platform/type_registry.h"

namespace ts {

namespace glue {

PhysicsSystem* findSystem(Component& c) {
    PhysicsSystem* s = c.engine().system<PhysicsSystem>();
    if (!s)
        c.engine().log().error("physics component on '" + c.object().name() +
                               "' but the engine has no PhysicsSystem");
    return s;
}

}  // namespace glue

using glue::poseOf;
using glue::relative;
using glue::samePose;

// --- 1. lifetime and component registration -----------------------------------------------------

PhysicsSystem::PhysicsSystem(EngineContext& engine, const phys::PhysicsSettings& settings)
    : engine_(engine), world_(settings) {
    // Room for the event copies dispatchEvents() makes after each step, so that ordinary steps do
    // not allocate; busier ones still grow the buffers.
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
    // With system_ null, a later Collider::onDisable() or setter no longer reaches into this
    // object.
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

// The body is created right away, whereas colliders and wheels wait for resolve(). Its id must be
// valid by then, because resolve() ignores bodies without one.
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
    // The component's address travels with the body, and bodyOf() casts it back.
    d.user = reinterpret_cast<uintptr_t>(&b);
    b.id_ = world_.createBody(d);
    // Starts equal to the created pose, so the first fixedStep() does not mistake it for a move by
    // code.
    b.written_ = d.pose;
    bodies_.push_back(&b);
    // Colliders and wheels below it may now belong to it.
    for (Collider* c : colliders_) {
        // A cleared id makes resolve() choose the nearest body afresh. Wheels need no such pass,
        // since resolve() compares their body with the one they should have.
        if (c->object().isDescendantOf(b.object()) || &c->object() == &b.object()) detach(*c);
    }
    dirty_ = true;
}

// Colliders and wheels of this body stay registered but lose their attachment. The next resolve()
// attaches the colliders elsewhere or makes them static; a wheel that finds no other body stays
// without a world wheel.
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
    // Must be cleared, since attach() and resolve() judge by this id whether a body can take
    // colliders and wheels.
    b.id_ = {};
    std::erase(bodies_, &b);
    dirty_ = true;
}

// Only queued here: the world collider appears at the next resolve(), run by a step, a cast or
// activeTerrain().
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

// --- 2. attaching and detaching -----------------------------------------------------------------

void PhysicsSystem::detach(Collider& c) {
    // The id is already invalid if the body took the collider with it or a setter dropped it.
    if (c.id_.valid()) world_.destroyCollider(c.id_);
    c.id_ = {};
    c.body_ = nullptr;
    dirty_ = true;
}

void PhysicsSystem::attach(Collider& c) {
    RigidBody* rb = c.object().getComponentInParent<RigidBody>();
    // A body that has not been added, or has been removed, counts as none, so the collider becomes
    // static. add(RigidBody) detaches it again when the body arrives.
    if (rb && !rb->id_.valid()) rb = nullptr;
    const glm::vec3 scale = c.object().lossyScale();
    phys::ColliderDesc d;
    d.shape = c.makeShape(scale);
    d.isTrigger = c.isTrigger;
    d.layer = c.object().layer();
    d.material = c.material;
    d.user = reinterpret_cast<uintptr_t>(&c);
    const phys::Pose objPose = poseOf(c.object());
    // The center is scaled first, then rotated with the object. A center of (0, 1, 0) at scale 2
    // on an object at (5, 0, 0) turned 90° about z becomes the offset (-2, 0, 0), so the shape
    // sits at (3, 0, 0).
    const phys::Pose placed{objPose.position + objPose.rotation * (c.center * scale),
                            objPose.rotation};
    // In the body's frame when there is a body, in world space for a static collider.
    d.pose = rb ? relative(poseOf(rb->object()), placed) : placed;
    c.id_ = world_.createCollider(rb ? rb->id_ : phys::BodyId{}, d);
    c.body_ = c.id_.valid() ? rb : nullptr;
    // The object's pose, not the placed one, because fixedStep() compares it with the object's
    // pose.
    c.lastPose_ = objPose;
    if (!c.id_.valid()) {
        engine_.log().warning("collider on '" + c.object().name() + "' has no usable shape");
    }
}

void PhysicsSystem::attach(PhysicsWheel& w) {
    RigidBody* rb = w.object().getComponentInParent<RigidBody>();
    // A wheel cannot exist without a body. It stays in the list with wheel_ null, is skipped by
    // fixedStep(), and is tried again at the next resolve() that finds dirty_ set.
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

// Brings attachments up to date with the components. Steps and queries both call it first, so a
// cast sees colliders enabled since the last step; with nothing pending it returns at once.
void PhysicsSystem::resolve() {
    if (!dirty_) return;
    dirty_ = false;
    for (Collider* c : colliders_) {
        RigidBody* want = c->object().getComponentInParent<RigidBody>();
        if (want && !want->id_.valid()) want = nullptr;
        // Left alone only if it exists in the world and still belongs to the right body; for a
        // static collider both pointers are null.
        if (c->id_.valid() && c->body_ == want) continue;
        if (c->id_.valid()) world_.destroyCollider(c->id_);
        c->id_ = {};
        // If the shape is unusable the id stays invalid, so each later pass tries again and
        // repeats the warning.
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

// --- 3. lookups and queries ---------------------------------------------------------------------

Collider* PhysicsSystem::colliderOf(phys::ColliderId id) const {
    // Reverses the cast attach() made when it stored the component's address as the user value.
    return reinterpret_cast<Collider*>(world_.colliderUser(id));
}
RigidBody* PhysicsSystem::bodyOf(phys::BodyId id) const {
    return reinterpret_cast<RigidBody*>(world_.user(id));
}

TerrainCollider* PhysicsSystem::activeTerrain() {
    resolve();
    for (Collider* c : colliders_) {
        // Takes the first match in registration order, and only one that has a world collider.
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
    // Swaps the world's collider id for the component. On a miss the caller's hit is left
    // untouched.
    hit = h.withCollider(colliderOf(h.collider));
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
    hit = h.withCollider(colliderOf(h.collider));
    return true;
}

// --- 4. the step --------------------------------------------------------------------------------

void PhysicsSystem::fixedStep(float dt) {
    resolve();
    // Object -> physics.
    for (RigidBody* b : bodies_) {
        const phys::Pose p = poseOf(b->object());
        world_.setLayer(b->id_, b->object().layer());
        if (world_.isKinematic(b->id_)) {
            // Sent every step, moved or not, as a kinematic body's velocity comes from its motion.
            world_.setPose(b->id_, p);
        } else if (!samePose(p, b->written_)) {
            world_.setPose(b->id_, p);  // moved by code: teleport
        }
    }
    for (Collider* c : colliders_) {
        // Colliders on a body move with it, so only static ones are followed here.
        if (!c->id_.valid() || c->body_) continue;
        const phys::Pose p = poseOf(c->object());
        if (samePose(p, c->lastPose_)) continue;
        c->lastPose_ = p;
        const glm::vec3 scale = c->object().lossyScale();
        // The same placement as in attach(); the shape itself keeps the size it was attached with.
        world_.setColliderPose(c->id_, {p.position + p.rotation * (c->center * scale), p.rotation});
    }
    // A car's wheels follow one another in the list: its pose, inverse rotation and scale are
    // taken once for all of them.
    const SceneObject* lastBody = nullptr;
    phys::Pose bodyPose;
    glm::quat bodyInverse{1.0f, 0.0f, 0.0f, 0.0f};
    float bodyScale = 1.0f;
    for (PhysicsWheel* w : wheels_) {
        if (!w->wheel_) continue;
        const SceneObject& bodyObject = w->body_->object();
        // Recomputed only when the body changes from one wheel to the next. Wheels of different
        // bodies mixed in the list still get correct values, just with more work.
        if (&bodyObject != lastBody) {
            lastBody = &bodyObject;
            bodyPose = poseOf(bodyObject);
            bodyInverse = glm::inverse(bodyPose.rotation);
            bodyScale = bodyObject.lossyScale().y;
        }
        // Refreshed each step, so a wheel object moved on its body takes its mount along. With an
        // unrotated body at (10, 0, 0), a wheel at (11, 0, 2) has its mount at (1, 0, 2).
        w->wheel_->mount = relative(bodyPose, bodyInverse, poseOf(w->object()));
        w->wheel_->scale = bodyScale;
        w->pushSettings();
    }

    world_.step(dt);

    // Physics -> object.
    for (RigidBody* b : bodies_) {
        // Kinematic bodies are driven by their objects, so nothing is written back.
        if (world_.isKinematic(b->id_)) continue;
        const phys::Pose p = world_.pose(b->id_);
        b->object().setPositionAndRotation(p.position, p.rotation);
        // Read back from the object instead of storing p: samePose() compares exactly, and any
        // rounding in the object's transform would look like a move by code and teleport the body
        // on the next step.
        b->written_ = poseOf(b->object());
    }
    // Comes last so that handlers see the objects where this step left them.
    dispatchEvents();
}

// --- 5. event dispatch --------------------------------------------------------------------------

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
        // Ids are turned into components per event, after earlier handlers have run; a pair with a
        // null side is dropped.
        if (!ca || !cb) continue;
        RigidBody* ra = bodyOf(e.bodyA);
        RigidBody* rb = bodyOf(e.bodyB);
        // Each event is reported twice, once from either side, with own and other swapped.
        for (int side = 0; side < 2; ++side) {
            const bool a = side == 0;
            contacts_.clear();
            // Each side has its own run of contactCount points. With contactsA 4, contactsB 6 and
            // a count of 2, side A reads points 4 and 5 and side B reads 6 and 7.
            const uint32_t first = a ? e.contactsA : e.contactsB;
            for (uint32_t k = 0; k < e.contactCount; ++k) {
                const phys::ContactPoint& p = rawContacts_[first + k];
                contacts_.push_back(
                    p.withColliders(colliderOf(p.thisCollider), colliderOf(p.otherCollider)));
            }
            Collider* other = a ? cb : ca;
            Collision col;
            // The event holds the velocity as A sees it. If A moves at (10, 0, 0) into a resting
            // B, A receives (-10, 0, 0) and B receives (10, 0, 0).
            col.relativeVelocity = a ? e.relativeVelocity : -e.relativeVelocity;
            // A view of contacts_, which is refilled for the next side, so a handler that wants
            // the points later must copy them.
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
        // Skipped when the body sits on the trigger's own object, which has just been told.
        if (trig->body_ && &trig->body_->object() != &trig->object()) {
            send(trig->body_->object(), *other);
        }
        // The other side's body object is told first, then the collider's own object if it
        // differs. When a bumper collider below a car's body enters a bodiless gate, the gate is
        // told of the bumper, then the car and the bumper are each told of the gate.
        SceneObject& otherTarget = other->body_ ? other->body_->object() : other->object();
        send(otherTarget, *trig);
        if (&other->object() != &otherTarget) send(other->object(), *trig);
    }
}

// --- 6. type registration -----------------------------------------------------------------------

void registerPhysicsTypes(TypeRegistry& registry) {
    // Collider itself is left out: makeShape() is pure virtual, so only the concrete shapes can be
    // created.
    registry.add<RigidBody>("RigidBody");
    registry.add<BoxCollider>("BoxCollider");
    registry.add<SphereCollider>("SphereCollider");
    registry.add<CapsuleCollider>("CapsuleCollider");
    registry.add<MeshCollider>("MeshCollider");
    registry.add<TerrainCollider>("TerrainCollider");
    registry.add<PhysicsWheel>("PhysicsWheel");
}

}  // namespace ts
