#pragma once
// PhysicsWheel: the physics wheel (phys::Wheel) as a component on a child object of a rigid
// body. The wheel's conventions (frames, slips, target position) are in physics/wheel.h.
#include <glm/gtc/quaternion.hpp>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/physics/wheel.h"

namespace ts {

class Collider;
class RigidBody;
class PhysicsSystem;

using phys::FrictionCurve;
using phys::PhysicsMaterial;
using phys::SuspensionSpring;

// The wheel's ground contact (phys::BasicWheelHit in wheel.h) naming the Collider touched.
using WheelHit = phys::BasicWheelHit<Collider*>;

// On a child object of a rigid body: the object's position is the suspension mount. Authored
// fields are read when the wheel attaches; afterwards use the methods.
class PhysicsWheel : public Component {
  public:
    float radius = 0.5f;                 // m
    float mass = 20.0f;                  // kg, spin inertia only
    float dampingRate = 0.25f;           // N·m·s/rad
    float suspensionDistance = 0.3f;     // m, full travel
    float forceAppPointDistance = 0.0f;  // m above the contact point
    float spring = 35000.0f;             // N/m
    float damper = 4500.0f;              // N·s/m
    float targetPosition = 0.5f;         // 0 = fully extended … 1 = fully compressed
    FrictionCurve forwardFriction{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    FrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};

    float rpm() const;
    float motorTorque() const { return motor_; }  // N·m, positive drives forwards
    void setMotorTorque(float t) { motor_ = t; }
    float brakeTorque() const { return brake_; }  // N·m
    void setBrakeTorque(float t) { brake_ = t; }
    float steerAngle() const { return steer_; }  // degrees
    void setSteerAngle(float degrees) { steer_ = degrees; }
    void setRadius(float r) { radius = r; }
    void setMass(float m) { mass = m; }
    void setDampingRate(float d) { dampingRate = d; }
    void setSuspensionDistance(float d) { suspensionDistance = d; }
    void setForceAppPointDistance(float d) { forceAppPointDistance = d; }
    SuspensionSpring suspensionSpring() const { return {spring, damper, targetPosition}; }
    void setSuspensionSpring(const SuspensionSpring& s);
    void setForwardFriction(const FrictionCurve& c) { forwardFriction = c; }
    void setSidewaysFriction(const FrictionCurve& c) { sidewaysFriction = c; }

    bool isGrounded() const;
    // Contact of the latest physics step; all zero (point (0, 0, 0)) when not touching. Inline:
    // the behaviours ask for it several times a frame.
    bool getGroundHit(WheelHit& hit) const {
        if (!wheel_ || !wheel_->isGrounded()) {
            hit = WheelHit{};
            return false;
        }
        const phys::WheelHit& h = wheel_->groundHit();
        hit = h.withCollider(reinterpret_cast<Collider*>(h.colliderUser));
        return true;
    }
    // Wheel centre and rotation (steer and spin included) for placing a visible model.
    void getWorldPose(glm::vec3& position, glm::quat& rotation) const;
    RigidBody* attachedRigidBody() const { return body_; }

    static void describe(TypeBuilder<PhysicsWheel>& t);
    void onEnable() override;
    void onDisable() override;

  private:
    friend class PhysicsSystem;
    void pushSettings();
    PhysicsSystem* system_ = nullptr;
    RigidBody* body_ = nullptr;
    phys::Wheel* wheel_ = nullptr;
    float motor_ = 0.0f, brake_ = 0.0f, steer_ = 0.0f;
};

}  // namespace ts
