// PhysicsWorld's wheels: creation and removal, and the per-body step that casts each wheel's
// ground ray and hands the contacts to the WheelSolver (wheel_solver.h) before Bullet steps.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>

#include "core/vecmath.h"
#include "platform/physics/bullet_convert.h"
#include "platform/physics/physics_world_impl.h"

namespace ts::phys {

// The world owns the wheel through a unique_ptr and the body slot only keeps a raw pointer to it.
// The wheel lives on the heap, so the returned reference stays valid when m.wheels grows, until
// destroyWheel. If the body id finds no slot the wheel still exists, but stepWheels never reaches
// it.
Wheel& PhysicsWorld::createWheel(BodyId bodyId, const WheelSettings& settings,
                                 const Pose& mountLocal) {
    Impl& m = *impl_;
    auto w = std::make_unique<Wheel>();
    w->settings = settings;
    w->mount = mountLocal;
    w->body_ = bodyId;
    // A new wheel hangs fully extended. No scale is applied because scale is still its default 1;
    // the solver writes the scaled offset at each step.
    w->centreOffset_ = settings.suspensionDistance;
    Wheel& ref = *w;
    m.wheels.push_back(std::move(w));
    if (BodySlot* b = m.body(bodyId)) b->wheels.push_back(&ref);
    return ref;
}

void PhysicsWorld::destroyWheel(Wheel& wheel) {
    Impl& m = *impl_;
    // The slot's raw pointer has to go first: the next statement frees the wheel, after which the
    // caller's reference dangles.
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
            // The solver needs the speed the body will have once this step's forces act: gravity
            // of -9.81 over 0.02 s adds about -0.196 m/s. This share is kept apart from
            // wb.velocity, which is what the final write-back builds on.
            glm::vec3 accel = toGlm(b.rb->getTotalForce()) * wb.invMass;
            if (b.useGravity) accel += settings.gravity;
            wb.externalDv = accel * dt;
            wb.externalDw = wb.invInertia * toGlm(b.rb->getTotalTorque()) * dt;
        }
        wheelSolver.begin(wb, dt);
        const QueryFilter baseFilter{kAllLayers, false, bodyId(b.info.body)};
        // The wheels' rays, and whether any object Bullet's rayTest would test lies near any of
        // them: usually none does (the ground is answered by castRay's own passes), and one scan
        // of the objects against the rays' common box then stands for the four scans of castRay.
        struct WheelRay {
            Pose mount;
            glm::vec3 up{0.0f}, down{0.0f};
            float length = 0.0f;
        };
        auto rayOf = [&](const Wheel& w) {
            WheelRay ray;
            ray.mount = compose(objPose, w.mount);
            ray.up = ray.mount.rotation * kUp;
            ray.down = -ray.up;
            const float r = w.settings.radius * w.scale;
            const float travel = std::max(w.settings.suspensionDistance * w.scale, 0.0f);
            // Reaches the tyre's lowest point at full extension: 0.3 travel + 0.5 radius = 0.8 m.
            // The solver takes compression as travel + radius - hit distance, so a hit at 0.65 m
            // means 0.15 m.
            ray.length = travel + r;
            return ray;
        };
        constexpr size_t kKeptRays = 8;
        std::array<WheelRay, kKeptRays> rays;
        // With more than eight wheels nothing is precomputed: each ray is built in the loop below
        // and othersOff stays false, so castRay gets no shortcut.
        const bool kept = b.wheels.size() <= kKeptRays;
        bool othersOff = false;
        if (kept) {
            QueryFilter all = baseFilter;
            // Starts empty and gathers every wheel's groundMask, since the one scan must answer
            // for all the rays.
            all.layerMask = 0;
            btVector3 lo(0, 0, 0), hi(0, 0, 0);
            for (size_t i = 0; i < b.wheels.size(); ++i) {
                rays[i] = rayOf(*b.wheels[i]);
                // As castRay takes the ray's ends.
                const btVector3 from = toBt(rays[i].mount.position);
                const btVector3 to = toBt(rays[i].mount.position + rays[i].down * rays[i].length);
                // Seeds the box with a real point; otherwise it would always stretch to the world
                // origin.
                if (i == 0) lo = hi = from;
                lo.setMin(from);
                lo.setMin(to);
                hi.setMax(from);
                hi.setMax(to);
                all.layerMask |= b.wheels[i]->settings.groundMask;
            }
            othersOff = othersOffBox(lo, hi, all);
        }
        for (size_t i = 0; i < b.wheels.size(); ++i) {
            Wheel* w = b.wheels[i];
            const WheelRay ray = kept ? rays[i] : rayOf(*w);
            WheelContactInput in;
            const Pose& mountWorld = ray.mount;
            in.mount = mountWorld;
            in.up = ray.up;  // the solver's suspension axis: rotated once for the ray and the row
            in.wheel = w;
            QueryFilter f = baseFilter;
            f.layerMask = w->settings.groundMask;
            const glm::vec3& down = ray.down;
            // Straight into the contact: the solver reads the hit only when grounded.
            RaycastHit& hit = in.hit;
            // A hit counts only when its normal faces against the ray. Straight down on flat
            // ground the dot is -1; a surface met from behind gives a positive value and leaves
            // the wheel airborne.
            in.grounded = castRay(mountWorld.position, down, ray.length, hit, f, othersOff) &&
                          glm::dot(hit.normal, down) < 0.0f;
            if (in.grounded) {
                in.material = nullptr;
                if (const ColliderSlot* c = collider(hit.collider)) {
                    in.material = c->material;
                    in.colliderUser = c->user;
                }
                if (const BodySlot* gb = body(hit.body)) {
                    const glm::vec3 gc = toGlm(gb->rb->getCenterOfMassPosition());
                    // Velocity of the ground at the contact point, so slip is measured against a
                    // moving or turning surface: 2 m from the centre of a body turning at 1 rad/s
                    // about the vertical adds 2 m/s.
                    in.groundVelocity =
                        toGlm(gb->rb->getLinearVelocity()) +
                        glm::cross(toGlm(gb->rb->getAngularVelocity()), hit.point - gc);
                    // Kinematic ground still carries the wheel along through groundVelocity, but
                    // with a null groundBody the solver records no reaction for it.
                    in.groundBody = !gb->kinematic ? gb->rb.get() : nullptr;
                }
            }
            // Airborne wheels are added too: the solver still advances their spin, extends their
            // suspension and clears their old contact.
            wheelSolver.addWheel(in);
        }
        wheelSolver.solve();
        // A kinematic body keeps its velocity, though its wheels have been solved and updated.
        if (!b.kinematic) {
            b.rb->setLinearVelocity(toBt(wb.velocity + wheelSolver.deltaVelocity()));
            b.rb->setAngularVelocity(toBt(wb.angularVelocity + wheelSolver.deltaAngularVelocity()));
        }
        // Applied before the loop moves on, so a ground body that has wheels of its own and comes
        // later in the list starts its solve with this push included.
        for (const auto& reaction : wheelSolver.groundReactions()) {
            auto* rb = static_cast<btRigidBody*>(reaction.body);
            rb->applyImpulse(toBt(reaction.impulse),
                             toBt(reaction.point) - rb->getCenterOfMassPosition());
        }
    }
}

}  // namespace ts::phys
