#pragma once
// Collider components: the shapes on a scene object, and the Collision a collider's object is
// told about. Attachment rules (nearest rigid body, static otherwise, world scale taken at
// attach time) are in physics.h.
#include <span>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/physics/physics_types.h"

namespace ts {

class RigidBody;
class PhysicsSystem;

using phys::PhysicsMaterial;
using phys::TerrainData;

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
    glm::vec3 size{1.0f};  // full edge lengths, metres before scaling
    void setSize(const glm::vec3& s);
    static void describe(TypeBuilder<BoxCollider>& t);

  protected:
    phys::Shape makeShape(const glm::vec3& scale) const override;
};

class SphereCollider : public Collider {
  public:
    float radius = 0.5f;  // metres before scaling (by the largest scale axis)
    void setRadius(float r);
    static void describe(TypeBuilder<SphereCollider>& t);

  protected:
    phys::Shape makeShape(const glm::vec3& scale) const override;
};

class CapsuleCollider : public Collider {
  public:
    float radius = 0.5f;    // metres before scaling
    float height = 2.0f;    // total, caps included, metres before scaling
    int32_t direction = 1;  // axis in the object's frame: 0 x, 1 y, 2 z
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

// A heightfield whose (min x, min z) corner sits at the object's position. Its authored fields
// are those of phys::TerrainData (physics_types.h has the layouts: [z][x] heights 0..1 of size.y,
// [z cell][x cell][texture] weights), all but `position`, which data() and the shape take from
// the object.
class TerrainCollider : public Collider, public TerrainData {
  public:
    // The terrain data with the object's current position as its corner.
    TerrainData data() const;
    static void describe(TypeBuilder<TerrainCollider>& t);

  protected:
    phys::Shape makeShape(const glm::vec3& scale) const override;
};

// --- collisions ---------------------------------------------------------------------------------

// A contact point (phys::BasicContactPoint in physics_types.h) naming the Colliders touching.
using ContactPoint = phys::BasicContactPoint<Collider*>;

struct Collision {
    glm::vec3 relativeVelocity{0.0f};  // other's velocity − this body's velocity, before impact
    std::span<const ContactPoint> contacts;
    Collider* collider = nullptr;       // the other side's (first touching) collider
    RigidBody* rigidbody = nullptr;     // the other side's body, if any
    SceneObject* gameObject = nullptr;  // the other collider's object
    int layer = 0;                      // that object's layer
};

}  // namespace ts
