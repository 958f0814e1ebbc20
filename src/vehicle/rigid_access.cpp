// Until the scene's physics components exist, a car has no rigid body: every query answers
// "none" and the operations do nothing.
#include "vehicle/rigid_access.h"

namespace ts {

void findRigidBody(SceneObject&, Ref<RigidBody>& out) {
    out = Ref<RigidBody>();
}
void rigidSetMaxAngularVelocity(RigidBody&, float) {}
float rigidAngularDrag(const RigidBody&) {
    return 0.0f;
}
void rigidSetAngularDrag(RigidBody&, float) {}
glm::vec3 rigidVelocity(const RigidBody&) {
    return glm::vec3(0.0f);
}
glm::vec3 rigidAngularVelocity(const RigidBody&) {
    return glm::vec3(0.0f);
}
void rigidAddRelativeAngularAcceleration(RigidBody&, const glm::vec3&) {}
void rigidSetCenterOfMass(RigidBody&, const glm::vec3&) {}
void rigidSetKinematic(RigidBody&, bool) {}

float wheelSteerAngle(const VTX_WheelCollider&) {
    return 0.0f;
}
bool wheelIsGrounded(const VTX_WheelCollider&) {
    return false;
}

}  // namespace ts
