// PhysicsWorld over Bullet. The state is declared in physics_world_impl.h; the jobs still
// defined here (wheels) move to their own physics_world_*.cpp files.
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "core/vecmath.h"
#include "platform/physics/bullet_convert.h"
#include "platform/physics/physics_world_impl.h"

namespace ts::phys {

bool OverlapFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    const ObjectInfo* a = infoOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    const ObjectInfo* b = infoOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    if (!a || !b) return false;
    if ((settings->layerCollisionMask[a->layer & 31] & layerBit(b->layer)) == 0) return false;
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
    const bool aDyn = a->kind == ObjKind::Body && a->dynamic;
    const bool bDyn = b->kind == ObjKind::Body && b->dynamic;
    return aDyn || bDyn;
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
    collisionEvents.reserve(128);
    triggerEvents.reserve(128);
    contactPoints.reserve(1024);
}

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

void PhysicsWorld::Impl::followBodies() {
    for (auto& bp : bodies) {
        BodySlot& b = *bp;
        if (!b.alive) continue;
        for (uint32_t ti : b.triggers) placeTrigger(*colliders[ti]);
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
    for (auto& b : impl_->bodies) {
        if (b->alive && !b->kinematic && b->useGravity) b->rb->setGravity(toBt(g));
    }
}
void PhysicsWorld::setFixedTimeStep(float dt) {
    if (dt > 0.0f) impl_->settings.fixedTimeStep = dt;
}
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

// =============================================================================================

Wheel& PhysicsWorld::createWheel(BodyId bodyId, const WheelSettings& settings,
                                 const Pose& mountLocal) {
    Impl& m = *impl_;
    auto w = std::make_unique<Wheel>();
    w->settings = settings;
    w->mount = mountLocal;
    w->body_ = bodyId;
    w->centreOffset_ = settings.suspensionDistance;
    Wheel& ref = *w;
    m.wheels.push_back(std::move(w));
    if (BodySlot* b = m.body(bodyId)) b->wheels.push_back(&ref);
    return ref;
}

void PhysicsWorld::destroyWheel(Wheel& wheel) {
    Impl& m = *impl_;
    if (BodySlot* b = m.body(wheel.body_)) std::erase(b->wheels, &wheel);
    std::erase_if(m.wheels, [&](const std::unique_ptr<Wheel>& p) { return p.get() == &wheel; });
}

Pose PhysicsWorld::wheelPose(const Wheel& wheel) const {
    const BodySlot* b = impl_->body(wheel.body_);
    if (!b) return wheel.poseFromMount(wheel.mount);
    return wheel.poseFromMount(compose(Impl::objectPose(*b), wheel.mount));
}

void PhysicsWorld::Impl::stepWheels(float dt) {
    for (auto& bp : bodies) {
        BodySlot& b = *bp;
        if (!b.alive || b.wheels.empty()) continue;
        WheelBody wb;
        const Pose objPose = objectPose(b);
        wb.com = toGlm(b.rb->getCenterOfMassPosition());
        wb.velocity = toGlm(b.rb->getLinearVelocity());
        wb.angularVelocity = toGlm(b.rb->getAngularVelocity());
        if (!b.kinematic) {
            wb.invMass = b.rb->getInvMass();
            wb.invInertia = toGlm(b.rb->getInvInertiaTensorWorld());
            glm::vec3 accel = toGlm(b.rb->getTotalForce()) * wb.invMass;
            if (b.useGravity) accel += settings.gravity;
            wb.externalDv = accel * dt;
            wb.externalDw = wb.invInertia * toGlm(b.rb->getTotalTorque()) * dt;
        }
        wheelSolver.begin(wb, dt);
        const QueryFilter baseFilter{kAllLayers, false, bodyId(b.info.body)};
        for (Wheel* w : b.wheels) {
            WheelContactInput in;
            const Pose mountWorld = compose(objPose, w->mount);
            in.mount = mountWorld;
            in.wheel = w;
            QueryFilter f = baseFilter;
            f.layerMask = w->settings.groundMask;
            const float r = w->settings.radius * w->scale;
            const float travel = std::max(w->settings.suspensionDistance * w->scale, 0.0f);
            const glm::vec3 down = -(mountWorld.rotation * kUp);
            RaycastHit hit;
            in.grounded = castRay(mountWorld.position, down, travel + r, hit, f) &&
                          glm::dot(hit.normal, down) < 0.0f;
            if (in.grounded) {
                in.hit = hit;
                in.material = nullptr;
                if (const ColliderSlot* c = collider(hit.collider)) {
                    in.material = c->material;
                    in.colliderUser = c->user;
                }
                if (const BodySlot* gb = body(hit.body)) {
                    const glm::vec3 gc = toGlm(gb->rb->getCenterOfMassPosition());
                    in.groundVelocity =
                        toGlm(gb->rb->getLinearVelocity()) +
                        glm::cross(toGlm(gb->rb->getAngularVelocity()), hit.point - gc);
                    in.groundBody = !gb->kinematic ? gb->rb.get() : nullptr;
                }
            }
            wheelSolver.addWheel(in);
        }
        wheelSolver.solve();
        if (!b.kinematic) {
            b.rb->setLinearVelocity(toBt(wb.velocity + wheelSolver.deltaVelocity()));
            b.rb->setAngularVelocity(toBt(wb.angularVelocity + wheelSolver.deltaAngularVelocity()));
        }
        for (const auto& reaction : wheelSolver.groundReactions()) {
            auto* rb = static_cast<btRigidBody*>(reaction.body);
            rb->applyImpulse(toBt(reaction.impulse),
                             toBt(reaction.point) - rb->getCenterOfMassPosition());
        }
    }
}

}  // namespace ts::phys
