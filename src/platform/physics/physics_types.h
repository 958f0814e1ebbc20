#pragma once
// Plain value types of the physics layer: handles, shapes, materials, query results and events.
//
// Frames and units, everywhere in this layer:
//   - world space is the game's: x right, y up, z forward (left-handed), metres;
//   - a body's "local" frame is its object's frame (the scene object's position and rotation),
//     not its centre of mass; the centre of mass is a point given in that local frame;
//   - masses kg, forces N, torques N·m, impulses N·s, velocities m/s, angular velocities rad/s.
// No Bullet type appears in this header or any other public header of the layer.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace ts::phys {

inline constexpr int kLayerCount = 32;
using LayerMask = uint32_t;
inline constexpr LayerMask kAllLayers = 0xFFFFFFFFu;
constexpr LayerMask layerBit(int layer) {
    return 1u << (static_cast<uint32_t>(layer) & 31u);
}

struct Pose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// Handles into one PhysicsWorld. A handle whose object was destroyed stops resolving (the slot's
// generation moves on), so stale handles are harmless: queries on them return defaults.
struct BodyId {
    uint32_t index = UINT32_MAX;
    uint32_t generation = 0;
    bool valid() const { return index != UINT32_MAX; }
    friend bool operator==(BodyId, BodyId) = default;
};
struct ColliderId {
    uint32_t index = UINT32_MAX;
    uint32_t generation = 0;
    bool valid() const { return index != UINT32_MAX; }
    friend bool operator==(ColliderId, ColliderId) = default;
};

// A named surface. Bullet combines two touching surfaces by multiplying their friction and their
// bounciness; the wheel ignores `friction` (its grip comes from its friction curves) but reports
// the material of the collider it stands on.
struct PhysicsMaterial {
    std::string name;
    float friction = 0.6f;
    float bounciness = 0.0f;
};

// How an added force or torque acts (same four meanings for linear and angular):
//   Force          N (N·m), integrated over the step, scaled by 1/mass (inverse inertia);
//   Acceleration   m/s² (rad/s²), integrated over the step, independent of mass;
//   Impulse        N·s (N·m·s), instant, scaled by 1/mass (inverse inertia);
//   VelocityChange m/s (rad/s), instant, independent of mass.
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

struct BoxShape {
    glm::vec3 halfExtents{0.5f};
};
struct SphereShape {
    float radius = 0.5f;
};
// Total height includes both caps; axis 0 = x, 1 = y, 2 = z in the collider's frame.
struct CapsuleShape {
    float radius = 0.5f;
    float height = 2.0f;
    int axis = 1;
};
struct ConvexHullShape {
    std::vector<glm::vec3> points;
};
// Static only (or kinematic): a dynamic body cannot carry a concave mesh.
struct TriangleMeshShape {
    std::vector<glm::vec3> vertices;
    std::vector<uint32_t> indices;  // three per triangle
};
// Infinite plane dot(normal, p) = offset in the collider's frame. Static only. Long roads may
// be planes, meshes, heightfields or boxes (ray queries answer boxes exactly).
struct PlaneShape {
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    float offset = 0.0f;
};

// Terrain: heights on a regular grid plus a texture-weight map.
//   position  world position of the terrain's (min x, min z) corner; heights are added to its y;
//   size      x extent, maximum height (y) and z extent, metres;
//   heights   resolutionZ rows of resolutionX samples, [z][x], each 0..1 of size.y;
//   alphamaps alphamapHeight (z cells) × alphamapWidth (x cells) × textureCount weights,
//             indexed [z cell][x cell][texture].
struct TerrainData {
    glm::vec3 position{0.0f};
    glm::vec3 size{100.0f, 10.0f, 100.0f};
    int32_t resolutionX = 2;
    int32_t resolutionZ = 2;
    std::vector<float> heights;
    int32_t alphamapWidth = 0;
    int32_t alphamapHeight = 0;
    int32_t textureCount = 0;
    std::vector<float> alphamaps;

    float height(int32_t x, int32_t z) const {
        return heights[static_cast<size_t>(z) * static_cast<size_t>(resolutionX) +
                       static_cast<size_t>(x)] *
               size.y;
    }
    float alphamap(int32_t zCell, int32_t xCell, int32_t texture) const {
        return alphamaps[(static_cast<size_t>(zCell) * static_cast<size_t>(alphamapWidth) +
                          static_cast<size_t>(xCell)) *
                             static_cast<size_t>(textureCount) +
                         static_cast<size_t>(texture)];
    }
};
// The collider's own pose is ignored for a heightfield: TerrainData::position places it.
struct HeightfieldShape {
    TerrainData terrain;
};

using Shape = std::variant<BoxShape, SphereShape, CapsuleShape, ConvexHullShape, TriangleMeshShape,
                           PlaneShape, HeightfieldShape>;

struct ColliderDesc {
    Shape shape;
    // Placement in the owner's frame: the body's local frame for a body collider, world space for
    // a static one.
    Pose pose;
    bool isTrigger = false;
    int layer = 0;
    // Material by name; an empty or unknown name gives the world's default material.
    std::string material;
    // Opaque value handed back in events and query results (the component glue stores its
    // Collider component here).
    uintptr_t user = 0;
};

struct BodyDesc {
    Pose pose;  // of the body's object (not of the centre of mass)
    float mass = 1.0f;
    bool kinematic = false;
    bool useGravity = true;
    float drag = 0.0f;                // linear drag, 1/s
    float angularDrag = 0.05f;        // angular drag, 1/s
    float maxAngularVelocity = 7.0f;  // rad/s
    int layer = 0;                    // layer queries test for the body's colliders
    uintptr_t user = 0;
};

// Query hits and contact points name their collider by `ColliderRef`: ColliderId in this layer,
// the Collider component in the component glue (physics.h), which uses the same records under
// its own names. withCollider / withColliders give the same record with the other reference.
template <class ColliderRef>
struct BasicRaycastHit {
    glm::vec3 point{0.0f};   // world
    glm::vec3 normal{0.0f};  // world, unit, away from the surface hit
    float distance = 0.0f;   // m travelled along the direction (by the sphere's centre for a cast)
    ColliderRef collider{};
    BodyId body;  // the collider's body; invalid for static colliders

    template <class Other>
    BasicRaycastHit<Other> withCollider(Other c) const {
        return {point, normal, distance, c, body};
    }
};
using RaycastHit = BasicRaycastHit<ColliderId>;

struct QueryFilter {
    LayerMask layerMask = kAllLayers;
    bool hitTriggers = false;
    BodyId ignoreBody;  // the colliders of this body are skipped (a car's own ground rays)
};

// One touching point of a collision, seen from one side: `normal` points from the other collider
// towards this one (a body resting on the ground gets +y).
template <class ColliderRef>
struct BasicContactPoint {
    glm::vec3 point{0.0f};   // world
    glm::vec3 normal{0.0f};  // world, unit, from the other collider towards this one
    ColliderRef thisCollider{};
    ColliderRef otherCollider{};

    template <class Other>
    BasicContactPoint<Other> withColliders(Other self, Other other) const {
        return {point, normal, self, other};
    }
};
using ContactPoint = BasicContactPoint<ColliderId>;

// A pair of collision objects that started touching in the latest step. Side a is a body; side b
// a body or a static collider. `relativeVelocity` is velocity of b minus velocity of a, both taken
// before the step's contact solve (the impact speed, not the rebound). contactsA views the
// contacts from a, contactsB from b (normals flipped, this/other swapped); both index
// PhysicsWorld::contactPoints().
struct CollisionEvent {
    BodyId bodyA;
    BodyId bodyB;
    ColliderId colliderA;  // first touching collider of each side
    ColliderId colliderB;
    glm::vec3 relativeVelocity{0.0f};
    uint32_t contactsA = 0;
    uint32_t contactsB = 0;
    uint32_t contactCount = 0;
};

// A trigger collider and a collider of a body (dynamic or kinematic) began or stopped
// overlapping. Fired once per pair per crossing; a body with several colliders makes one pair.
struct TriggerEvent {
    ColliderId trigger;
    ColliderId other;
    bool enter = true;
};

}  // namespace ts::phys
