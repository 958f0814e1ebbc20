/*
 * Thin forwarding functions between the controller's code and the physics components, keeping no
 * state of their own. The body functions pass their arguments straight through, while the two
 * wheel queries look up the physics wheel on every call, so one added or removed later is noticed.
 */
#include "vehicle/rigid_access.h"

#include "platform/physics/physics.h"
#include "vehicle/wheel_collider.h"

namespace ts {

void findRigidBody(SceneObject& object, Ref<RigidBody>& out) {
    // Assigns even when no body is found, so an old reference in out does not survive.
    out.reset(object.getComponent<RigidBody>());
}
void rigidSetMaxAngularVelocity(RigidBody& body, float radPerSecond) {
    body.setMaxAngularVelocity(radPerSecond);
}
float rigidAngularDrag(const RigidBody& body) {
    return body.angularDrag;
}
void rigidSetAngularDrag(RigidBody& body, float drag) {
    body.setAngularDrag(drag);
}
glm::vec3 rigidVelocity(const RigidBody& body) {
    return body.velocity();
}
glm::vec3 rigidAngularVelocity(const RigidBody& body) {
    return body.angularVelocity();
}
void rigidAddRelativeAngularAcceleration(RigidBody& body, const glm::vec3& localRadPerSecond2) {
    body.addRelativeTorque(localRadPerSecond2, ForceMode::Acceleration);
}
void rigidSetCenterOfMass(RigidBody& body, const glm::vec3& local) {
    body.setCenterOfMass(local);
}
void rigidSetKinematic(RigidBody& body, bool kinematic) {
    body.setKinematic(kinematic);
}

// The physics wheel sits on the wheel component's own object.
float wheelSteerAngle(const VTX_WheelCollider& wheel) {
    const PhysicsWheel* w = wheel.object().getComponent<PhysicsWheel>();
    // Without a physics wheel the angle reads 0, the same as a wheel pointing straight ahead.
    return w ? w->steerAngle() : 0.0f;
}
bool wheelIsGrounded(const VTX_WheelCollider& wheel) {
    const PhysicsWheel* w = wheel.object().getComponent<PhysicsWheel>();
    // A missing physics wheel counts as off the ground.
    return w && w->isGrounded();
}

}  // namespace ts
