#pragma once
// PhysicsWorld: rigid bodies, colliders, triggers, queries and physics wheels on top of Bullet,
// with no scene graph. The component glue (physics.h) drives one of these; tests drive it
// directly. It is implemented in physics_world*.cpp, one file per job (physics_world_impl.h
// lists them).
//
// Stepping. step(dt) runs exactly one Bullet step of dt (no sub-steps, no interpolation), so the
// engine's fixed step is the physics step. Order inside step():
//   1. drag: v ×= 1 / (1 + drag × dt), ω ×= 1 / (1 + angularDrag × dt) (Bullet's own damping is
//      off);
//   2. velocities recorded for collision relative velocities;
//   3. physics wheels: ground rays, suspension, tyres and brakes, applied to their bodies;
//   4. the Bullet step (gravity, added forces, contacts, integration);
//   5. angular velocity capped at each body's maxAngularVelocity;
//   6. collision-begin and trigger enter/leave events collected (see events()).
// A steady-state step allocates nothing.
//
// Bodies. The body's pose is its object's pose. Its colliders live in one compound shape whose
// children sit at (collider pose − centre of mass); moving the centre of mass shifts the children
// and keeps the object where it is. Unless set, the centre of mass is the volume-weighted centre
// of the solid colliders. Inertia is that of the colliders' bounding box about the centre of mass.
// A kinematic body is not moved by the physics: setPose() moves it and its velocity follows from
// the motion. Bodies never sleep.
//
// Colliders. A solid collider of a body joins the body's compound; a solid collider without a
// body is static. A trigger is its own object that follows its body (if any) and never pushes.
// Triggers pair with colliders of bodies (dynamic or kinematic), never with static colliders or
// other triggers. Contacts need at least one dynamic body. The layer matrix (settings) decides
// which layers meet at all.
#include <array>
#include <memory>
#include <span>
#include <string_view>

#include "platform/physics/physics_types.h"
#include "platform/physics/wheel.h"

namespace ts::phys {

struct PhysicsSettings {
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    float fixedTimeStep = 0.02f;  // s; step() without an argument uses it
    // layerCollisionMask[a] bit b: layers a and b collide / trigger. Keep it symmetric.
    std::array<LayerMask, kLayerCount> layerCollisionMask = [] {
        std::array<LayerMask, kLayerCount> m{};
        m.fill(kAllLayers);
        return m;
    }();
    PhysicsMaterial defaultMaterial{"Default", 0.6f, 0.0f};
    int solverIterations = 10;  // Bullet contact solver
};

class PhysicsWorld {
  public:
    explicit PhysicsWorld(const PhysicsSettings& settings = {});
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    const PhysicsSettings& settings() const;
    void setGravity(const glm::vec3& gravity);
    void setFixedTimeStep(float dt);
    void setLayerCollision(int layerA, int layerB, bool collide);

    // Materials by name; adding an existing name replaces its values (pointers stay valid).
    const PhysicsMaterial& addMaterial(const PhysicsMaterial& material);
    const PhysicsMaterial* findMaterial(std::string_view name) const;

    void step(float dt);
    void step();

    // --- bodies -----------------------------------------------------------------------------
    BodyId createBody(const BodyDesc& desc);
    void destroyBody(BodyId body);  // also destroys its colliders and wheels
    bool exists(BodyId body) const;

    Pose pose(BodyId body) const;
    // Teleports (dynamic) or moves (kinematic: its velocity follows from the motion in the next
    // step) the body's object pose.
    void setPose(BodyId body, const Pose& pose);
    glm::vec3 velocity(BodyId body) const;
    void setVelocity(BodyId body, const glm::vec3& v);
    glm::vec3 angularVelocity(BodyId body) const;  // rad/s, world
    void setAngularVelocity(BodyId body, const glm::vec3& w);
    glm::vec3 pointVelocity(BodyId body, const glm::vec3& worldPoint) const;

    float mass(BodyId body) const;
    void setMass(BodyId body, float mass);
    bool isKinematic(BodyId body) const;
    void setKinematic(BodyId body, bool kinematic);
    bool usesGravity(BodyId body) const;
    void setUseGravity(BodyId body, bool useGravity);
    glm::vec3 centerOfMass(BodyId body) const;  // local (object) frame
    void setCenterOfMass(BodyId body, const glm::vec3& local);
    void resetCenterOfMass(BodyId body);  // back to the colliders' centre
    glm::vec3 worldCenterOfMass(BodyId body) const;
    glm::vec3 inertiaTensor(BodyId body) const;  // diagonal, kg·m², about the centre of mass
    float maxAngularVelocity(BodyId body) const;
    void setMaxAngularVelocity(BodyId body, float radPerSecond);
    float drag(BodyId body) const;
    void setDrag(BodyId body, float drag);
    float angularDrag(BodyId body) const;
    void setAngularDrag(BodyId body, float drag);
    int layer(BodyId body) const;
    void setLayer(BodyId body, int layer);
    uintptr_t user(BodyId body) const;

    void addForce(BodyId body, const glm::vec3& force, ForceMode mode = ForceMode::Force);
    void addRelativeForce(BodyId body, const glm::vec3& localForce,
                          ForceMode mode = ForceMode::Force);
    void addForceAtPosition(BodyId body, const glm::vec3& force, const glm::vec3& worldPoint,
                            ForceMode mode = ForceMode::Force);
    void addTorque(BodyId body, const glm::vec3& torque, ForceMode mode = ForceMode::Force);
    // Torque given in the body's local frame.
    void addRelativeTorque(BodyId body, const glm::vec3& localTorque,
                           ForceMode mode = ForceMode::Force);

    // --- colliders --------------------------------------------------------------------------
    // body: the owning body, or an invalid id for a static collider.
    ColliderId createCollider(BodyId body, const ColliderDesc& desc);
    void destroyCollider(ColliderId collider);
    bool exists(ColliderId collider) const;
    // Pose in the owner's frame (body local, or world for static colliders).
    void setColliderPose(ColliderId collider, const Pose& pose);
    Pose colliderWorldPose(ColliderId collider) const;
    BodyId colliderBody(ColliderId collider) const;
    bool isTrigger(ColliderId collider) const;
    int colliderLayer(ColliderId collider) const;
    void setColliderLayer(ColliderId collider, int layer);
    const PhysicsMaterial* colliderMaterial(ColliderId collider) const;
    void setColliderMaterial(ColliderId collider, std::string_view name);
    uintptr_t colliderUser(ColliderId collider) const;

    // --- wheels -----------------------------------------------------------------------------
    // The world owns the wheel; the reference stays valid until destroyWheel or the body goes.
    Wheel& createWheel(BodyId body, const WheelSettings& settings, const Pose& mountLocal);
    void destroyWheel(Wheel& wheel);
    // Centre and rotation of the wheel for the body's current pose.
    Pose wheelPose(const Wheel& wheel) const;

    // --- queries ----------------------------------------------------------------------------
    bool raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                 RaycastHit& hit, const QueryFilter& filter = {}) const;
    bool sphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction,
                    float maxDistance, RaycastHit& hit, const QueryFilter& filter = {}) const;

    // --- events of the latest step ----------------------------------------------------------
    std::span<const CollisionEvent> collisionEvents() const;
    std::span<const TriggerEvent> triggerEvents() const;
    std::span<const ContactPoint> contactPoints() const;
    std::span<const ContactPoint> contactsOf(const CollisionEvent& e, bool sideA) const {
        return contactPoints().subspan(sideA ? e.contactsA : e.contactsB, e.contactCount);
    }

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace ts::phys
