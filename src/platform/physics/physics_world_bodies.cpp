// PhysicsWorld's bodies: slots, pose and velocity, mass and centre of mass, added forces.
//
// Index
//   1. Mass properties and the compound (Impl helpers)
//   2. Creating and destroying bodies
//   3. Pose and velocity
//   4. Mass, gravity, centre of mass, drag, layer
//   5. Forces and torques
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstring>

#include "platform/physics/bullet_convert.h"
#include "platform/physics/physics_world_impl.h"

namespace ts::phys {

// --- 1. mass properties and the compound --------------------------------------------------------

glm::vec3 PhysicsWorld::Impl::autoCom(const BodySlot& b) const {
    // Each solid collider counts by its volume at its own position. Volumes 1 and 3 at x = 0 and x
    // = 4 give sum 12 and total 4, so the centre lies at x = 3.
    float total = 0.0f;
    glm::vec3 sum{0.0f};
    for (uint32_t ci : b.solids) {
        const ColliderSlot& c = *colliders[ci];
        // Concave shapes add neither volume nor position, though they still become compound
        // children.
        if (c.shape.concave) continue;
        sum += c.pose.position * c.shape.volume;
        total += c.shape.volume;
    }
    // With no solid colliders, or only concave ones, the total stays zero and the object's origin
    // serves as the centre, which avoids a division by zero.
    return total > 0.0f ? sum / total : glm::vec3(0.0f);
}

// Hands the slot's mass to Bullet. A kinematic body gets zero mass there, which Bullet treats as
// immovable, while b.mass keeps the real value for the switch back to dynamic.
void PhysicsWorld::Impl::updateMassProps(BodySlot& b) {
    btVector3 inertia(0, 0, 0);
    if (!b.kinematic) {
        if (b.info.empty) {
            // The placeholder sphere is only 1 cm in radius and would give a tiny inertia, so a
            // larger sphere stands in: 0.4 · m · r² with r² = 0.25, or 1.0 kg·m² for a 10 kg body.
            const float i = 0.4f * b.mass * 0.25f;  // solid sphere of radius 0.5 m
            inertia = btVector3(i, i, i);
        } else {
            b.compound->calculateLocalInertia(b.mass, inertia);
        }
        b.rb->setMassProps(b.mass, inertia);
    } else {
        b.rb->setMassProps(0.0f, inertia);
    }
    // setMassProps changes the inverse inertia in the body's own axes; the world-space tensor has
    // to be derived again from it and the current rotation.
    b.rb->updateInertiaTensor();
}

// Re-adds the body so Bullet refreshes its pairs and its gravity after a structural change.
void PhysicsWorld::Impl::readd(BodySlot& b) {
    world.removeRigidBody(b.rb.get());
    world.addRigidBody(b.rb.get());
    b.boxCurrent = false;  // a new broadphase entry, boxed as addRigidBody boxes it
    b.resting = b.stillStep = false;
    b.rb->forceActivationState(DISABLE_DEACTIVATION);
    if (!b.useGravity) b.rb->setGravity(btVector3(0, 0, 0));
}

void PhysicsWorld::Impl::wake(BodySlot& b) {
    if (!b.resting) return;
    b.rb->forceActivationState(DISABLE_DEACTIVATION);
    b.resting = b.stillStep = false;
}

// Rebuilds the compound from the body's solid colliders (after adding or removing one).
void PhysicsWorld::Impl::rebuildCompound(BodySlot& b) {
    const Pose objPose = objectPose(b);
    while (b.compound->getNumChildShapes() > 0) b.compound->removeChildShapeByIndex(0);
    ++b.shapesChanged;
    b.info.empty = b.solids.empty();
    b.info.overlapOnly = !b.info.empty;
    if (!b.comSet) b.com = autoCom(b);
    int child = 0;
    for (uint32_t ci : b.solids) {
        ColliderSlot& c = *colliders[ci];
        Pose local = c.pose;
        local.position -= b.com;
        b.compound->addChildShape(toBt(local), c.shape.shape.get());
        c.child = child++;
        if (c.shape.concave) b.info.overlapOnly = false;
    }
    if (b.info.empty) b.compound->addChildShape(btTransform::getIdentity(), b.placeholder.get());
    if (!b.solids.empty()) {
        const PhysicsMaterial* m = colliders[b.solids.front()]->material;
        b.rb->setFriction(m->friction);
        b.rb->setRestitution(m->bounciness);
    }
    b.compound->recalculateLocalAabb();
    b.rb->setWorldTransform(comTransform(b, objPose));
    b.rb->setInterpolationWorldTransform(b.rb->getWorldTransform());
    b.boxCurrent = b.triggersCurrent = false;
    updateMassProps(b);
    readd(b);
}

void PhysicsWorld::Impl::moveCom(BodySlot& b, const glm::vec3& com) {
    if (com == b.com) return;
    wake(b);
    const Pose objPose = objectPose(b);
    const glm::vec3 oldWorld = toGlm(b.rb->getCenterOfMassPosition());
    b.com = com;
    for (uint32_t ci : b.solids) {
        ColliderSlot& c = *colliders[ci];
        Pose local = c.pose;
        local.position -= b.com;
        b.compound->updateChildTransform(c.child, toBt(local), false);
    }
    ++b.shapesChanged;
    b.compound->recalculateLocalAabb();
    b.rb->setWorldTransform(comTransform(b, objPose));
    b.rb->setInterpolationWorldTransform(b.rb->getWorldTransform());
    b.boxCurrent = b.triggersCurrent = false;
    // The new centre moves with the body's point velocity there.
    const glm::vec3 newWorld = toGlm(b.rb->getCenterOfMassPosition());
    const glm::vec3 w = toGlm(b.rb->getAngularVelocity());
    b.rb->setLinearVelocity(b.rb->getLinearVelocity() + toBt(glm::cross(w, newWorld - oldWorld)));
    updateMassProps(b);
}

// --- 2. creating and destroying bodies ----------------------------------------------------------

BodyId PhysicsWorld::createBody(const BodyDesc& desc) {
    Impl& m = *impl_;
    uint32_t index;
    // Freed slots are reused before the table grows.
    if (!m.freeBodies.empty()) {
        index = m.freeBodies.back();
        m.freeBodies.pop_back();
    } else {
        index = static_cast<uint32_t>(m.bodies.size());
        m.bodies.push_back(std::make_unique<BodySlot>());
    }
    BodySlot& b = *m.bodies[index];
    // Read before the slot is reset, which would zero it. A slot last used at generation 3 comes
    // back as 4, so ids to its former body no longer match in Impl::body.
    const uint32_t gen = b.generation + 1;
    b = BodySlot{};
    b.generation = gen;
    b.alive = true;
    // Bullet takes zero mass to mean a static body, so zero and negative masses are raised to
    // 0.0001 kg.
    b.mass = std::max(desc.mass, 1e-4f);
    b.kinematic = desc.kinematic;
    b.useGravity = desc.useGravity;
    b.drag = desc.drag;
    b.angularDrag = desc.angularDrag;
    b.maxAngularVelocity = desc.maxAngularVelocity;
    b.user = desc.user;
    // The body starts as empty, matching the placeholder child below; rebuildCompound updates this
    // once solids exist.
    b.info = {ObjKind::Body, index, kNone, desc.layer, !desc.kinematic, true};
    b.compound = std::make_unique<btCompoundShape>();
    b.placeholder = std::make_unique<btSphereShape>(0.01f);
    b.compound->addChildShape(btTransform::getIdentity(), b.placeholder.get());
    btRigidBody::btRigidBodyConstructionInfo ci(b.mass, nullptr, b.compound.get());
    // Drag stays in the slot and isn't given to Bullet as damping.
    ci.m_linearDamping = 0.0f;
    ci.m_angularDamping = 0.0f;
    b.rb = std::make_unique<btRigidBody>(ci);
    // Bullet keeps this raw pointer. Slots are held by unique_ptr, so the address stays valid when
    // the bodies table grows.
    b.rb->setUserPointer(&b.info);
    // The centre of mass is still zero here, so the object pose and Bullet's transform are the
    // same.
    b.rb->setWorldTransform(toBt(desc.pose));
    b.rb->setInterpolationWorldTransform(b.rb->getWorldTransform());
    if (desc.kinematic) {
        b.rb->setCollisionFlags(b.rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    }
    // With this flag set, addRigidBody doesn't hand the world's gravity to the body.
    if (!desc.useGravity) b.rb->setFlags(b.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    // Mass comes before addRigidBody, which treats static and moving bodies differently.
    m.updateMassProps(b);
    m.world.addRigidBody(b.rb.get());
    // Keeps Bullet from putting the body to sleep, so later forces and velocities act without a
    // wake-up call.
    b.rb->setActivationState(DISABLE_DEACTIVATION);
    if (!b.useGravity) b.rb->setGravity(btVector3(0, 0, 0));
    return {index, gen};
}

// A stale id does nothing. The wheel and trigger loops below depend on each destroy call taking
// its entry out of the body's list.
void PhysicsWorld::destroyBody(BodyId id) {
    Impl& m = *impl_;
    BodySlot* b = m.body(id);
    if (!b) return;
    while (!b->wheels.empty()) destroyWheel(*b->wheels.back());
    while (!b->triggers.empty()) destroyCollider(m.colliderId(b->triggers.back()));
    // The body leaves the world and its compound goes before the shapes the compound points
    // at, so nothing in Bullet ever holds a freed shape.
    m.world.removeRigidBody(b->rb.get());
    // Released from user to used: the rigid body points at the compound, and the compound at the
    // placeholder.
    b->rb.reset();
    b->compound.reset();
    b->placeholder.reset();
    // Solid colliders: drop them without rebuilding the compound each time.
    for (uint32_t ci : b->solids) {
        ColliderSlot& c = *m.colliders[ci];
        c.alive = false;
        // Assigning an empty store frees the Bullet shape and its arrays now rather than when the
        // slot is next used.
        c.shape = ShapeStore{};
        m.freeColliders.push_back(ci);
    }
    b->solids.clear();
    // This alone makes existing ids fail; the generation moves on when createBody reuses the slot.
    b->alive = false;
    m.freeBodies.push_back(id.index);
}

bool PhysicsWorld::exists(BodyId id) const {
    return impl_->body(id) != nullptr;
}

// --- 3. pose and velocity -----------------------------------------------------------------------

Pose PhysicsWorld::pose(BodyId id) const {
    const BodySlot* b = impl_->body(id);
    return b ? Impl::objectPose(*b) : Pose{};
}

void PhysicsWorld::setPose(BodyId id, const Pose& pose) {
    BodySlot* b = impl_->body(id);
    if (!b) return;
    // Bit for bit the pose and centre of mass of the last call: the same transform.
    const auto same = [](const auto& x, const auto& y) {
        return std::memcmp(&x, &y, sizeof x) == 0;
    };
    if (!same(pose.position, b->setAt.position) || !same(pose.rotation, b->setAt.rotation) ||
        !same(b->com, b->setAtCom)) {
        b->setAt = pose;
        b->setAtCom = b->com;
        b->setAtTransform = Impl::comTransform(*b, pose);
    }
    const btTransform t = b->setAtTransform;
    // A kinematic body set where it already is (a prop waiting to be knocked over, set every
    // step): its box and its triggers' are what this call would compute, and their broadphase
    // entries are current since the last step, so there is nothing to do.
    if (b->kinematic && b->boxCurrent && b->triggersCurrent && t == b->rb->getWorldTransform() &&
        t == b->triggersAt)
        return;
    impl_->wake(*b);
    b->rb->setWorldTransform(t);
    // Dynamic bodies teleport; kinematic ones keep their interpolation transform so the next
    // step derives their velocity from the motion.
    if (!b->kinematic) b->rb->setInterpolationWorldTransform(b->rb->getWorldTransform());
    impl_->world.updateSingleAabb(b->rb.get());
    b->boxCurrent = b->rb->isActive();
    impl_->placeTriggers(*b);
}

glm::vec3 PhysicsWorld::velocity(BodyId id) const {
    const BodySlot* b = impl_->body(id);
    return b ? toGlm(b->rb->getLinearVelocity()) : glm::vec3(0.0f);
}
void PhysicsWorld::setVelocity(BodyId id, const glm::vec3& v) {
    // Ignored for kinematic bodies, whose velocity comes from their motion.
    if (BodySlot* b = impl_->body(id); b && !b->kinematic) b->rb->setLinearVelocity(toBt(v));
}
glm::vec3 PhysicsWorld::angularVelocity(BodyId id) const {
    const BodySlot* b = impl_->body(id);
    return b ? toGlm(b->rb->getAngularVelocity()) : glm::vec3(0.0f);
}
void PhysicsWorld::setAngularVelocity(BodyId id, const glm::vec3& w) {
    if (BodySlot* b = impl_->body(id); b && !b->kinematic) b->rb->setAngularVelocity(toBt(w));
}
glm::vec3 PhysicsWorld::pointVelocity(BodyId id, const glm::vec3& p) const {
    const BodySlot* b = impl_->body(id);
    if (!b) return glm::vec3(0.0f);
    // The offset is in world axes despite the Bullet name, and the result is v + w × offset. With
    // v = (1,0,0), w = (0,0,2) and a point 1 m up y, that is (-1,0,0).
    return toGlm(b->rb->getVelocityInLocalPoint(toBt(p) - b->rb->getCenterOfMassPosition()));
}

// --- 4. mass, gravity, centre of mass, drag, layer ----------------------------------------------

float PhysicsWorld::mass(BodyId id) const {
    return impl_->read(id, &BodySlot::mass, 0.0f);
}
void PhysicsWorld::setMass(BodyId id, float mass) {
    BodySlot* b = impl_->body(id);
    if (!b) return;
    b->mass = std::max(mass, 1e-4f);
    impl_->updateMassProps(*b);
    // Bullet holds gravity as a force, so it is set again for the new mass: at 9.81 m/s², 2 kg
    // needs 19.62 N.
    if (!b->kinematic && b->useGravity) b->rb->setGravity(toBt(impl_->settings.gravity));
}
bool PhysicsWorld::isKinematic(BodyId id) const {
    return impl_->read(id, &BodySlot::kinematic, false);
}
void PhysicsWorld::setKinematic(BodyId id, bool kinematic) {
    BodySlot* b = impl_->body(id);
    // Returning when nothing changes also spares a moving body the velocity reset below.
    if (!b || b->kinematic == kinematic) return;
    b->kinematic = kinematic;
    b->info.dynamic = !kinematic;
    int flags = b->rb->getCollisionFlags();
    if (kinematic) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        b->rb->setLinearVelocity(btVector3(0, 0, 0));
        b->rb->setAngularVelocity(btVector3(0, 0, 0));
        // Levels the two transforms so that no velocity is derived from an earlier difference
        // between them.
        b->rb->setInterpolationWorldTransform(b->rb->getWorldTransform());
    } else {
        flags &= ~btCollisionObject::CF_KINEMATIC_OBJECT;
        // Drops the velocity left from kinematic motion; the body starts its dynamic life at rest.
        b->rb->setLinearVelocity(btVector3(0, 0, 0));
        b->rb->setAngularVelocity(btVector3(0, 0, 0));
    }
    b->rb->setCollisionFlags(flags);
    // Flags first, then mass, then the re-add, since addRigidBody gives gravity only to bodies
    // that are neither static nor kinematic.
    impl_->updateMassProps(*b);
    impl_->readd(*b);
}
bool PhysicsWorld::usesGravity(BodyId id) const {
    return impl_->read(id, &BodySlot::useGravity, false);
}
void PhysicsWorld::setUseGravity(BodyId id, bool useGravity) {
    BodySlot* b = impl_->body(id);
    if (!b) return;
    b->useGravity = useGravity;
    int flags = b->rb->getFlags();
    flags = useGravity ? (flags & ~BT_DISABLE_WORLD_GRAVITY) : (flags | BT_DISABLE_WORLD_GRAVITY);
    b->rb->setFlags(flags);
    // The flag governs what the world hands out later; this call applies the choice now. A
    // kinematic body gets none until setKinematic re-adds it.
    b->rb->setGravity(useGravity && !b->kinematic ? toBt(impl_->settings.gravity)
                                                  : btVector3(0, 0, 0));
}
glm::vec3 PhysicsWorld::centerOfMass(BodyId id) const {
    return impl_->read(id, &BodySlot::com, glm::vec3(0.0f));
}
void PhysicsWorld::setCenterOfMass(BodyId id, const glm::vec3& local) {
    BodySlot* b = impl_->body(id);
    if (!b) return;
    // Set so that later collider changes leave this centre alone in rebuildCompound.
    b->comSet = true;
    impl_->moveCom(*b, local);
}
void PhysicsWorld::resetCenterOfMass(BodyId id) {
    BodySlot* b = impl_->body(id);
    if (!b) return;
    b->comSet = false;
    impl_->moveCom(*b, impl_->autoCom(*b));
}
glm::vec3 PhysicsWorld::worldCenterOfMass(BodyId id) const {
    const BodySlot* b = impl_->body(id);
    return b ? toGlm(b->rb->getCenterOfMassPosition()) : glm::vec3(0.0f);
}
glm::vec3 PhysicsWorld::inertiaTensor(BodyId id) const {
    const BodySlot* b = impl_->body(id);
    if (!b) return glm::vec3(0.0f);
    const btVector3 inv = b->rb->getInvInertiaDiagLocal();
    // A zero inverse means the axis can't be turned, as on a kinematic body, and is reported as 0
    // instead of infinity.
    auto f = [](float x) { return x > 0.0f ? 1.0f / x : 0.0f; };
    return {f(inv.x()), f(inv.y()), f(inv.z())};
}
float PhysicsWorld::maxAngularVelocity(BodyId id) const {
    return impl_->read(id, &BodySlot::maxAngularVelocity, 0.0f);
}
void PhysicsWorld::setMaxAngularVelocity(BodyId id, float w) {
    if (BodySlot* b = impl_->body(id)) b->maxAngularVelocity = std::max(w, 0.0f);
}
float PhysicsWorld::drag(BodyId id) const {
    return impl_->read(id, &BodySlot::drag, 0.0f);
}
void PhysicsWorld::setDrag(BodyId id, float d) {
    if (BodySlot* b = impl_->body(id)) b->drag = std::max(d, 0.0f);
}
float PhysicsWorld::angularDrag(BodyId id) const {
    return impl_->read(id, &BodySlot::angularDrag, 0.0f);
}
void PhysicsWorld::setAngularDrag(BodyId id, float d) {
    if (BodySlot* b = impl_->body(id)) b->angularDrag = std::max(d, 0.0f);
}
int PhysicsWorld::layer(BodyId id) const {
    const BodySlot* b = impl_->body(id);
    return b ? b->info.layer : 0;
}
void PhysicsWorld::setLayer(BodyId id, int layer) {
    // Keeps the layer within 0 to 31 by wrapping: 33 becomes 1 and -1 becomes 31.
    if (BodySlot* b = impl_->body(id)) b->info.layer = layer & 31;
}
uintptr_t PhysicsWorld::user(BodyId id) const {
    return impl_->read(id, &BodySlot::user, 0);
}
// --- 5. forces and torques ----------------------------------------------------------------------

void PhysicsWorld::addForce(BodyId id, const glm::vec3& force, ForceMode mode) {
    BodySlot* b = impl_->body(id);
    if (!b || b->kinematic) return;
    // Forces gather in Bullet until the step applies them over time; impulses and velocity changes
    // alter the velocity at once.
    switch (mode) {
        case ForceMode::Force:
            b->rb->applyCentralForce(toBt(force));
            break;
        case ForceMode::Acceleration:
            // Multiplying by mass cancels Bullet's division: 3 m/s² on 2 kg becomes 6 N.
            b->rb->applyCentralForce(toBt(force * b->mass));
            break;
        case ForceMode::Impulse:
            b->rb->applyCentralImpulse(toBt(force));
            break;
        case ForceMode::VelocityChange:
            b->rb->setLinearVelocity(b->rb->getLinearVelocity() + toBt(force));
            break;
    }
}
void PhysicsWorld::addRelativeForce(BodyId id, const glm::vec3& localForce, ForceMode mode) {
    // A stale id yields a default pose here, and addForce then rejects the id.
    addForce(id, pose(id).rotation * localForce, mode);
}
void PhysicsWorld::addForceAtPosition(BodyId id, const glm::vec3& force, const glm::vec3& p,
                                      ForceMode mode) {
    BodySlot* b = impl_->body(id);
    if (!b || b->kinematic) return;
    // Bullet takes the point as a world-axis offset from the centre of mass; this lever arm
    // produces the torque.
    const btVector3 rel = toBt(p) - b->rb->getCenterOfMassPosition();
    switch (mode) {
        case ForceMode::Force:
            b->rb->applyForce(toBt(force), rel);
            break;
        case ForceMode::Acceleration:
            b->rb->applyForce(toBt(force * b->mass), rel);
            break;
        case ForceMode::Impulse:
            b->rb->applyImpulse(toBt(force), rel);
            break;
        case ForceMode::VelocityChange:
            // The linear velocity changes by exactly the given amount, but the spin it causes
            // still depends on the body's inertia.
            b->rb->applyImpulse(toBt(force * b->mass), rel);
            break;
    }
}
void PhysicsWorld::addTorque(BodyId id, const glm::vec3& torque, ForceMode mode) {
    BodySlot* b = impl_->body(id);
    if (!b || b->kinematic) return;
    switch (mode) {
        case ForceMode::Force:
            b->rb->applyTorque(toBt(torque));
            break;
        case ForceMode::Acceleration: {
            // Angular acceleration independent of inertia: fold it into a torque that Bullet's
            // integrator turns back into exactly this acceleration.
            const glm::mat3 invI = toGlm(b->rb->getInvInertiaTensorWorld());
            const glm::vec3 diag{invI[0][0], invI[1][1], invI[2][2]};
            // A zero on the diagonal, as for a kinematic body, would leave no usable inverse, so
            // nothing is applied.
            if (diag.x > 0.0f && diag.y > 0.0f && diag.z > 0.0f) {
                // The inverse of the inverse tensor is the inertia itself. With 0.5 on each axis
                // the inertia is 2, so 3 rad/s² needs a torque of 6.
                b->rb->applyTorque(toBt(glm::inverse(invI) * torque));
            }
            break;
        }
        case ForceMode::Impulse:
            b->rb->applyTorqueImpulse(toBt(torque));
            break;
        case ForceMode::VelocityChange:
            // Added straight to the spin, so inertia plays no part, unlike the impulse case.
            b->rb->setAngularVelocity(b->rb->getAngularVelocity() + toBt(torque));
            break;
    }
}
void PhysicsWorld::addRelativeTorque(BodyId id, const glm::vec3& localTorque, ForceMode mode) {
    addTorque(id, pose(id).rotation * localTorque, mode);
}

}  // namespace ts::phys
