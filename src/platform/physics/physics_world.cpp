// PhysicsWorld: the Bullet world, its settings and materials, and the step. The other jobs
// (bodies, shapes and queries, events, wheels) have their own physics_world_*.cpp files; the
// state they share is in physics_world_impl.h.
#include <btBulletDynamicsCommon.h>

#include "platform/physics/bullet_convert.h"
#include "platform/physics/physics_world_impl.h"

namespace ts::phys {

// Decides whether Bullet keeps a pair whose bounding boxes overlap; a rejected pair yields neither
// contacts nor trigger overlaps. Cases run from general to specific, and the trigger case must
// return before the dynamic test, since a trigger also pairs with kinematic bodies.
bool OverlapFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    const ObjectInfo* a = infoOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    const ObjectInfo* b = infoOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    if (!a || !b) return false;
    // Reads only a's row, and the order of a and b is Bullet's choice, so the matrix has to be
    // symmetric.
    if ((settings->layerCollisionMask[a->layer & 31] & layerBit(b->layer)) == 0) return false;
    // Keeps a body's triggers from pairing with the body itself. kNone marks no owner, so two
    // unowned objects do not count as sharing one.
    if (a->body != kNone && a->body == b->body) return false;
    const bool aTrig = a->kind == ObjKind::Trigger;
    const bool bTrig = b->kind == ObjKind::Trigger;
    if (aTrig && bTrig) return false;
    if (aTrig || bTrig) {
        const ObjectInfo* other = aTrig ? b : a;
        return other->kind == ObjKind::Body && !other->empty;
    }
    if ((a->kind == ObjKind::Body && a->empty) || (b->kind == ObjKind::Body && b->empty)) {
        return false;
    }
    // Drops static and kinematic pairs among themselves, as neither side could be pushed.
    const bool aDyn = a->kind == ObjKind::Body && a->dynamic;
    const bool bDyn = b->kind == ObjKind::Body && b->dynamic;
    return aDyn || bDyn;
}

// Bullet allocates these pools up front, with 4096 entries each by default. When one runs out it
// falls back to the heap, so these sizes are not limits.
btDefaultCollisionConstructionInfo PhysicsWorld::Impl::poolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 128;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}

PhysicsWorld::Impl::Impl(const PhysicsSettings& s) : settings(s) {
    filter.settings = &settings;
    world.getPairCache()->setOverlapFilterCallback(&filter);
    world.setGravity(toBt(settings.gravity));
    world.setForceUpdateAllAabbs(false);
    world.getSolverInfo().m_numIterations = settings.solverIterations;
    materials.push_back(settings.defaultMaterial);
    // Event buffers sized up front so the steady-state step allocates nothing.
    touching.reserve(256);
    touchingPrev.reserve(256);
    overlapping.reserve(256);
    overlappingPrev.reserve(256);
    triggerOverlaps.reserve(256);
    collisionEvents.reserve(128);
    triggerEvents.reserve(128);
    contactPoints.reserve(1024);
}

// The world holds raw pointers to these objects, so they are taken out before their owners free
// them.
PhysicsWorld::Impl::~Impl() {
    for (auto& c : colliders) {
        if (c && c->alive && c->object) world.removeCollisionObject(c->object.get());
    }
    for (auto& b : bodies) {
        if (b && b->alive) world.removeRigidBody(b->rb.get());
    }
}

const PhysicsMaterial* PhysicsWorld::Impl::material(std::string_view name) const {
    for (const auto& m : materials) {
        if (m.name == name) return &m;
    }
    return nullptr;
}

void PhysicsWorld::Impl::restKinematics() {
    for (auto& bp : bodies) {
        BodySlot& b = *bp;
        if (!b.alive || !b.kinematic) continue;
        // Set where it was at the last step (setPose keeps the interpolation transform of a
        // kinematic body, and a step sets it to the transform), its box that of this pose.
        const bool still =
            b.boxCurrent && b.rb->getWorldTransform() == b.rb->getInterpolationWorldTransform();
        if (b.resting && !still) wake(b);
        if (!b.resting && still && b.stillStep) {
            // Bullet's own sleep refuses a body that never deactivates: forced.
            b.rb->forceActivationState(ISLAND_SLEEPING);
            b.resting = true;
        }
        b.stillStep = still;
        // The one box update a step gives every awake body, which Bullet skips for this one:
        // the broadphase keeps it among the moving entries and counts the update, as before.
        if (b.resting) reofferBox(*b.rb);
    }
}

void PhysicsWorld::Impl::followBodies() {
    for (auto& bp : bodies) {
        BodySlot& b = *bp;
        if (!b.alive) continue;
        // The step refreshed the box of every active body (all are but the resting ones,
        // whose box restKinematics handed on unchanged).
        b.boxCurrent = b.rb->isActive() || b.resting;
        if (!b.triggers.empty()) placeTriggers(b);
    }
}

PhysicsWorld::PhysicsWorld(const PhysicsSettings& settings)
    : impl_(std::make_unique<Impl>(settings)) {}
PhysicsWorld::~PhysicsWorld() = default;

const PhysicsSettings& PhysicsWorld::settings() const {
    return impl_->settings;
}
void PhysicsWorld::setGravity(const glm::vec3& g) {
    impl_->settings.gravity = g;
    impl_->world.setGravity(toBt(g));
    // Bullet stores gravity per rigid body, so the new value is also handed to each dynamic body
    // that uses it.
    for (auto& b : impl_->bodies) {
        if (b->alive && !b->kinematic && b->useGravity) b->rb->setGravity(toBt(g));
    }
}
void PhysicsWorld::setFixedTimeStep(float dt) {
    if (dt > 0.0f) impl_->settings.fixedTimeStep = dt;
}
// Writes both rows to keep the matrix symmetric. Layers wrap at 32, so 33 means layer 1.
void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
    auto& m = impl_->settings.layerCollisionMask;
    if (collide) {
        m[a & 31] |= layerBit(b);
        m[b & 31] |= layerBit(a);
    } else {
        m[a & 31] &= ~layerBit(b);
        m[b & 31] &= ~layerBit(a);
    }
}

// Overwrites in place on a name match, so pointers already handed out see the new values.
const PhysicsMaterial& PhysicsWorld::addMaterial(const PhysicsMaterial& material) {
    for (auto& m : impl_->materials) {
        if (m.name == material.name) {
            m = material;
            return m;
        }
    }
    impl_->materials.push_back(material);
    return impl_->materials.back();
}
const PhysicsMaterial* PhysicsWorld::findMaterial(std::string_view name) const {
    return impl_->material(name);
}

void PhysicsWorld::step() {
    step(impl_->settings.fixedTimeStep);
}

void PhysicsWorld::step(float dt) {
    Impl& m = *impl_;
    if (dt <= 0.0f) return;
    for (auto& bp : m.bodies) {
        BodySlot& b = *bp;
        if (!b.alive || b.kinematic) continue;
        if (b.drag > 0.0f)
            b.rb->setLinearVelocity(b.rb->getLinearVelocity() / (1.0f + b.drag * dt));
        if (b.angularDrag > 0.0f) {
            b.rb->setAngularVelocity(b.rb->getAngularVelocity() / (1.0f + b.angularDrag * dt));
        }
        b.preVelocity = toGlm(b.rb->getLinearVelocity());
    }
    m.restKinematics();
    m.stepWheels(dt);
    // maxSubSteps 0: exactly one internal step of dt, no interpolation.
    m.world.stepSimulation(dt, 0);
    for (auto& bp : m.bodies) {
        BodySlot& b = *bp;
        if (!b.alive || b.kinematic) continue;
        const btVector3 w = b.rb->getAngularVelocity();
        const float len = w.length();
        if (len > b.maxAngularVelocity && len > 0.0f) {
            b.rb->setAngularVelocity(w * (b.maxAngularVelocity / len));
        }
    }
    m.followBodies();
    m.collectEvents();
}

}  // namespace ts::phys
