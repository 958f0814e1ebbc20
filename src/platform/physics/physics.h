#pragma once
// Physics components for scene objects: RigidBody, the colliders, PhysicsWheel, and the
// PhysicsSystem that steps them (one PhysicsWorld step per engine physics step).
//
// Per physics step (PhysicsSystem::fixedStep, after every behaviour's onPhysicsStep):
//   1. components enabled or disabled since the last step are attached or detached;
//   2. object → physics: kinematic bodies follow their objects (their velocity comes from the
//      motion), a dynamic body whose object was moved by code is teleported, moved static
//      colliders follow; wheels take their mounts from their objects and their commands;
//   3. the world steps;
//   4. physics → object: dynamic bodies write their pose to their objects;
//   5. collision begin, then trigger enter/leave, dispatched through the engine.
//
// Attachment. A collider belongs to the nearest active RigidBody on its object or an ancestor
// (the compound is rebuilt when that changes); without one it is static. A child collider's
// placement relative to its body is taken when it attaches. Sizes are multiplied by the
// object's world scale at that moment.
//
// Events. Collision begin goes to the rigid body's object of each side (a static collider's
// own object); trigger enter/leave to the trigger's object (and its rigid body's object) and to
// the other collider's rigid body object (and the collider's own object if different). One pair
// per body, however many colliders it has.
//
// The wheel's conventions (frames, slips, target position) are in physics/wheel.h.
#include <span>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/engine.h"
#include "platform/physics/physics_world.h"

namespace ts {

class RigidBody;
class PhysicsSystem;
class TypeRegistry;

using phys::ForceMode;
using phys::FrictionCurve;
using phys::LayerMask;
using phys::PhysicsMaterial;
using phys::SuspensionSpring;
using phys::TerrainData;

// --- colliders ------------------------------------------------------------------------------

class Collider : public Component {
  public:
    // Authored (read when the collider attaches; setters re-attach).
    bool isTrigger = false;
    std::string material;    // physics material name ("" = default)
    glm::vec3 center{0.0f};  // local offset on the object, metres before scaling

    RigidBody* attachedRigidBody() const { return body_; }
    phys::ColliderId id() const { return id_; }
    const PhysicsMaterial* sharedMaterial() const;
    void setTrigger(bool trigger);
    void setMaterial(std::string name);
    void setCenter(const glm::vec3& c);

    void onEnable() override;
    void onDisable() override;

  protected:
    // The shape at the given world scale.
    virtual phys::Shape makeShape(const glm::vec3& scale) const = 0;
    void changed();

  private:
    friend class PhysicsSystem;
    PhysicsSystem* system_ = nullptr;
    RigidBody* body_ = nullptr;
    phys::ColliderId id_;
    phys::Pose lastPose_;  // static colliders: object pose last sent
};

class BoxCollider : public Collider {
  public:
    glm::vec3 size{1.0f};  // full edge lengths
    void setSize(const glm::vec3& s);
    static void describe(TypeBuilder<BoxCollider>& t);

  protected:
    phys::Shape makeShape(const glm::vec3& scale) const override;
};

class SphereCollider : public Collider {
  public:
    float radius = 0.5f;
    void setRadius(float r);
    static void describe(TypeBuilder<SphereCollider>& t);

  protected:
    phys::Shape makeShape(const glm::vec3& scale) const override;
};

class CapsuleCollider : public Collider {
  public:
    float radius = 0.5f;
    float height = 2.0f;    // total, caps included
    int32_t direction = 1;  // 0 x, 1 y, 2 z
    static void describe(TypeBuilder<CapsuleCollider>& t);

  protected:
    phys::Shape makeShape(const glm::vec3& scale) const override;
};

// Convex: a hull of the vertices (may move with a dynamic body). Not convex: a static (or
// kinematic) triangle mesh.
class MeshCollider : public Collider {
  public:
    bool convex = false;
    std::vector<glm::vec3> vertices;  // object space
    std::vector<int32_t> triangles;   // three indices per triangle
    void setMesh(std::span<const glm::vec3> verts, std::span<const int32_t> tris);
    static void describe(TypeBuilder<MeshCollider>& t);

  protected:
    phys::Shape makeShape(const glm::vec3& scale) const override;
};

// A heightfield whose (min x, min z) corner sits at the object's position. The authored data
// is `terrain` (position is filled from the object).
class TerrainCollider : public Collider {
  public:
    // Authored; see phys::TerrainData for the layouts ([z][x] heights 0..1 of size.y,
    // [z cell][x cell][texture] weights).
    glm::vec3 size{100.0f, 10.0f, 100.0f};
    int32_t resolutionX = 2;
    int32_t resolutionZ = 2;
    std::vector<float> heights;
    int32_t alphamapWidth = 0;
    int32_t alphamapHeight = 0;
    int32_t textureCount = 0;
    std::vector<float> alphamaps;

    // The terrain data with the object's current position as its corner.
    TerrainData data() const;
    static void describe(TypeBuilder<TerrainCollider>& t);

  protected:
    phys::Shape makeShape(const glm::vec3& scale) const override;
};

// --- collisions -----------------------------------------------------------------------------

struct ContactPoint {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};  // from the other collider towards this one
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

struct Collision {
    glm::vec3 relativeVelocity{0.0f};  // other's velocity − this body's velocity, before impact
    std::span<const ContactPoint> contacts;
    Collider* collider = nullptr;       // the other side's (first touching) collider
    RigidBody* rigidbody = nullptr;     // the other side's body, if any
    SceneObject* gameObject = nullptr;  // the other collider's object
    int layer = 0;                      // that object's layer
};

// --- rigid body -----------------------------------------------------------------------------

class RigidBody : public Component {
  public:
    // Authored; the setters below also work at run time.
    float mass = 1.0f;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool isKinematic = false;
    bool useGravity = true;
    float maxAngularVelocity = 7.0f;  // rad/s

    glm::vec3 velocity() const;
    void setVelocity(const glm::vec3& v);
    glm::vec3 angularVelocity() const;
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
    glm::vec3 pointVelocity(const glm::vec3& worldPoint) const;
    void addForce(const glm::vec3& f, ForceMode mode = ForceMode::Force);
    void addRelativeForce(const glm::vec3& f, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(const glm::vec3& f, const glm::vec3& worldPoint,
                            ForceMode mode = ForceMode::Force);
    void addTorque(const glm::vec3& t, ForceMode mode = ForceMode::Force);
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

// --- physics wheel --------------------------------------------------------------------------

struct WheelHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    glm::vec3 forwardDir{0.0f};
    glm::vec3 sidewaysDir{0.0f};
    float force = 0.0f;
    float forwardSlip = 0.0f;
    float sidewaysSlip = 0.0f;
    Collider* collider = nullptr;
    const PhysicsMaterial* material = nullptr;
};

// On a child object of a rigid body: the object's position is the suspension mount. Authored
// fields are read when the wheel attaches; afterwards use the methods.
class PhysicsWheel : public Component {
  public:
    float radius = 0.5f;
    float mass = 20.0f;
    float dampingRate = 0.25f;
    float suspensionDistance = 0.3f;
    float forceAppPointDistance = 0.0f;
    float spring = 35000.0f;
    float damper = 4500.0f;
    float targetPosition = 0.5f;  // 0 = fully extended … 1 = fully compressed
    FrictionCurve forwardFriction{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    FrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};

    float rpm() const;
    float motorTorque() const { return motor_; }
    void setMotorTorque(float t) { motor_ = t; }
    float brakeTorque() const { return brake_; }
    void setBrakeTorque(float t) { brake_ = t; }
    float steerAngle() const { return steer_; }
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
    // Contact of the latest physics step; all zero (point (0, 0, 0)) when not touching.
    bool getGroundHit(WheelHit& hit) const;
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

// --- the system -----------------------------------------------------------------------------

struct RaycastHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
    Collider* collider = nullptr;
};

class PhysicsSystem : public EngineSystem {
  public:
    explicit PhysicsSystem(EngineContext& engine, const phys::PhysicsSettings& settings = {});
    ~PhysicsSystem() override;

    phys::PhysicsWorld& world() { return world_; }
    const PhysicsMaterial& addMaterial(const PhysicsMaterial& m) { return world_.addMaterial(m); }
    const PhysicsMaterial* material(std::string_view name) const {
        return world_.findMaterial(name);
    }
    // The scene's active terrain: the first active TerrainCollider, or nullptr.
    TerrainCollider* activeTerrain();

    bool raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                 RaycastHit& hit, LayerMask mask = phys::kAllLayers, bool hitTriggers = false);
    bool sphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction,
                    float maxDistance, RaycastHit& hit, LayerMask mask = phys::kAllLayers,
                    bool hitTriggers = false);

    void fixedStep(float dt) override;
    // A collider or wheel moved under another rigid body re-attaches at the next step.
    void objectReparented(SceneObject&) override { markDirty(); }

    // Component registration (from their onEnable / onDisable).
    void add(RigidBody& b);
    void remove(RigidBody& b);
    void add(Collider& c);
    void remove(Collider& c);
    void add(PhysicsWheel& w);
    void remove(PhysicsWheel& w);
    void markDirty() { dirty_ = true; }
    // Attaches pending components now (queries and steps do it themselves).
    void resolve();

  private:
    void attach(Collider& c);
    void detach(Collider& c);
    void attach(PhysicsWheel& w);
    void detach(PhysicsWheel& w);
    void dispatchEvents();
    Collider* colliderOf(phys::ColliderId id) const;
    RigidBody* bodyOf(phys::BodyId id) const;

    EngineContext& engine_;
    phys::PhysicsWorld world_;
    std::vector<RigidBody*> bodies_;
    std::vector<Collider*> colliders_;
    std::vector<PhysicsWheel*> wheels_;
    bool dirty_ = false;
    // Event copies and scratch, reused every step.
    std::vector<phys::CollisionEvent> collisions_;
    std::vector<phys::ContactPoint> rawContacts_;
    std::vector<phys::TriggerEvent> triggers_;
    std::vector<ContactPoint> contacts_;
};

// Registers RigidBody, BoxCollider, SphereCollider, CapsuleCollider, MeshCollider,
// TerrainCollider and PhysicsWheel.
void registerPhysicsTypes(TypeRegistry& registry);

}  // namespace ts
