// RigidBody: its run-time controls, forwarded to its body in the system's world.
#include "platform/physics/rigid_body.h"

#include "platform/physics/component_glue.h"
#include "platform/physics/physics_system.h"

namespace ts {

using glue::findSystem;
using glue::poseOf;

// Forwards each run-time call to the physics world under this body's id. All of them pass through
// world(), which yields null while there is no system or the id is invalid; onEnable looks the
// system up and registers the body with it. Setters with an authored field store the value before
// forwarding it, so it is kept even without a body, while getters then fall back to a default.
phys::PhysicsWorld* RigidBody::world() const {
    return system_ && id_.valid() ? &system_->world() : nullptr;
}
glm::vec3 RigidBody::velocity() const {
    return world() ? world()->velocity(id_) : glm::vec3(0.0f);
}
void RigidBody::setVelocity(const glm::vec3& v) {
    // No field backs the velocity, so a call made without a body is dropped rather than applied
    // later.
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
// Switching to kinematic sends no pose; switching to dynamic sends the object's pose before the
// flag changes.
void RigidBody::setKinematic(bool k) {
    isKinematic = k;
    if (auto* w = world()) {
        // A body switched to dynamic starts from where its object stands now.
        if (!k) w->setPose(id_, poseOf(object()));
        w->setKinematic(id_, k);
        // Refreshed in both directions, so the record of the last physics pose matches the object
        // at the moment of the switch.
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
    // Without a body the object's own position stands in, not the world origin.
    return world() ? world()->worldCenterOfMass(id_) : object().position();
}
glm::vec3 RigidBody::pointVelocity(const glm::vec3& p) const {
    return world() ? world()->pointVelocity(id_, p) : glm::vec3(0.0f);
}
void RigidBody::addForce(const glm::vec3& f, ForceMode mode) {
    // Forces and torques are not queued: without a body they are lost.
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
    // The ranges belong to the field descriptions; the setters above pass their argument on
    // unclamped.
    t.field("mass", &RigidBody::mass, FieldRange{0.01, 1e6})
        .field("drag", &RigidBody::drag, FieldRange{0, 100})
        .field("angularDrag", &RigidBody::angularDrag, FieldRange{0, 100})
        .field("isKinematic", &RigidBody::isKinematic)
        .field("useGravity", &RigidBody::useGravity)
        .field("maxAngularVelocity", &RigidBody::maxAngularVelocity, FieldRange{0.01, 1000});
}
void RigidBody::onEnable() {
    system_ = findSystem(*this);
    if (system_) system_->add(*this);
}
void RigidBody::onDisable() {
    // system_ keeps its value here, so afterwards world() depends on id_.valid() alone.
    if (system_) system_->remove(*this);
}

}  // namespace ts
