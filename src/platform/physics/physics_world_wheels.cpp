// PhysicsWorld's wheels: creation and removal, and the per-body step that casts each wheel's
// ground ray and hands the contacts to the WheelSolver (wheel_solver.h) before Bullet steps.
#include <btBulletDynamicsCommon.h>

#include <algorithm>

#include "core/vecmath.h"
#include "platform/physics/bullet_convert.h"
#include "platform/physics/physics_world_impl.h"

namespace ts::phys {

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
            // Straight into the contact: the solver reads the hit only when grounded.
            RaycastHit& hit = in.hit;
            in.grounded = castRay(mountWorld.position, down, travel + r, hit, f) &&
                          glm::dot(hit.normal, down) < 0.0f;
            if (in.grounded) {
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
