#pragma once
// RigidBody: a scene object moved by the physics. Its pose is its object's pose; the centre of
// mass is a point in the object's frame (physics_world.h has the body conventions).
#include "platform/component.h"
#include "platform/fields.h"
#include "platform/physics/physics_types.h"
#include "platform/scene_object.h"

namespace ts {

class PhysicsSystem;
namespace phys {
class PhysicsWorld;
}

using phys::ForceMode;

class RigidBody : public Component {
  public:
    // Authored; the setters below also work at run time.
    float mass = 1.0f;          // kg
    float drag = 0.0f;          // linear drag, 1/s
    float angularDrag = 0.05f;  // angular drag, 1/s
    bool isKinematic = false;
    bool useGravity = true;
    float maxAngularVelocity = 7.0f;  // rad/s

    glm::vec3 velocity() const;  // m/s, world
    void setVelocity(const glm::vec3& v);
    glm::vec3 angularVelocity() const;  // rad/s, world
    void setAngularVelocity(const glm::vec3& w);
    void setMass(float m);
    void setDrag(float d);
    void setAngularDrag(float d);
    void setKinematic(bool kinematic);
    void setUseGravity(bool g);
    void setMaxAngularVelocity(float w);
    glm::vec3 centerOfMass() const;  // object frame
    void setCenterOfMass(const glm::vec3& local);
    glm::vec3 worldCenterOfMass() const;
    glm::vec3 pointVelocity(const glm::vec3& worldPoint) const;  // m/s, world
    void addForce(const glm::vec3& f, ForceMode mode = ForceMode::Force);
    // Force in the body's local frame.
    void addRelativeForce(const glm::vec3& f, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(const glm::vec3& f, const glm::vec3& worldPoint,
                            ForceMode mode = ForceMode::Force);
    void addTorque(const glm::vec3& t, ForceMode mode = ForceMode::Force);
    // Torque in the body's local frame.
    void addRelativeTorque(const glm::vec3& t, ForceMode mode = ForceMode::Force);
    // World scale of the body's object.
    glm::vec3 worldScale() const { return object().lossyScale(); }

    phys::BodyId id() const { return id_; }
    static void describe(TypeBuilder<RigidBody>& t);
    void onEnable() override;
    void onDisable() override;

  private:
    friend class PhysicsSystem;
    phys::PhysicsWorld* world() const;
    PhysicsSystem* system_ = nullptr;
    phys::BodyId id_;
    phys::Pose written_;  // object pose last written by the physics
};

}  // namespace ts
