/*
 * Builds boxes in a PhysicsWorld from a centre and half extents: a body carrying one collider, or
 * a collider created with an empty body id, which makes it static. The log adds up what the world
 * reports at the moment it is asked, so tests collect after each step.
 */
#pragma once
// The small worlds the PhysicsWorld tests build: boxes as bodies or static colliders, gravity
// off, and the trigger events of the last step counted.
#include "platform/physics/physics_world.h"

namespace ts::phys {

inline PhysicsSettings noGravity() {
    PhysicsSettings s;
    s.gravity = {0.0f, 0.0f, 0.0f};
    return s;
}

inline BodyId addBox(PhysicsWorld& w, const glm::vec3& at, const glm::vec3& half, float mass = 1.0f,
                     bool kinematic = false, bool trigger = false, ColliderId* collider = nullptr) {
    BodyDesc bd;
    bd.pose.position = at;
    bd.mass = mass;
    bd.kinematic = kinematic;
    // Without angular drag, a spin set by a test can be compared with exact figures.
    bd.angularDrag = 0.0f;
    const BodyId b = w.createBody(bd);
    ColliderDesc cd;
    cd.shape = BoxShape{half};
    cd.isTrigger = trigger;
    const ColliderId c = w.createCollider(b, cd);
    if (collider) *collider = c;
    return b;
}

inline ColliderId addStaticBox(PhysicsWorld& w, const glm::vec3& at, const glm::vec3& half,
                               bool trigger = false, int layer = 0) {
    ColliderDesc cd;
    cd.shape = BoxShape{half};
    cd.pose.position = at;
    cd.isTrigger = trigger;
    cd.layer = layer;
    return w.createCollider({}, cd);
}

struct TriggerLog {
    int enters = 0, leaves = 0;
    ColliderId lastTrigger, lastOther;
    void collect(const PhysicsWorld& w) {
        for (const TriggerEvent& e : w.triggerEvents()) {
            (e.enter ? enters : leaves)++;
            // After a full crossing these ids come from the leave event.
            lastTrigger = e.trigger;
            lastOther = e.other;
        }
    }
};

}  // namespace ts::phys
