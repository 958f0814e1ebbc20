#pragma once
// The few rigid-body and physics-wheel operations the controller's spine uses, in one place, so
// that the spine does not depend on the details of the physics components.
//
// Frames and units: velocities m/s and rad/s in world space; the centre of mass in the body's
// local frame (metres); angular accelerations rad/s² about the body's local axes.
#include <glm/vec3.hpp>

#include "platform/ref.h"

namespace ts {

class SceneObject;
class RigidBody;
class VTX_WheelCollider;

// `out` = the rigid body on `object` itself, or empty.
void findRigidBody(SceneObject& object, Ref<RigidBody>& out);
void rigidSetMaxAngularVelocity(RigidBody& body, float radPerSecond);
float rigidAngularDrag(const RigidBody& body);
void rigidSetAngularDrag(RigidBody& body, float drag);
glm::vec3 rigidVelocity(const RigidBody& body);
glm::vec3 rigidAngularVelocity(const RigidBody& body);
// Torque as an angular acceleration (independent of mass) about the body's local axes.
void rigidAddRelativeAngularAcceleration(RigidBody& body, const glm::vec3& localRadPerSecond2);
void rigidSetCenterOfMass(RigidBody& body, const glm::vec3& local);
void rigidSetKinematic(RigidBody& body, bool kinematic);

// The wheel component's physics wheel: steer angle (degrees) and ground contact.
float wheelSteerAngle(const VTX_WheelCollider& wheel);
bool wheelIsGrounded(const VTX_WheelCollider& wheel);

}  // namespace ts
