#pragma once
// Private to the physics layer: the state behind PhysicsWorld, shared by its source files. Only
// the physics_world*.cpp files include it (it pulls in Bullet).
//
// Index
//   1. Tags on Bullet's collision objects, and the broadphase filter that reads them
//   2. Slots: a collider's shape storage, colliders, bodies
//   3. Pairs the event diff keeps from step to step
//   4. PhysicsWorld::Impl: the Bullet world, the slot tables, the event buffers, and the helpers
//      of each job
//
// PhysicsWorld's methods are defined against this state in the file of their job:
//   physics_world.cpp         settings, layers, materials, step()
//   physics_world_bodies.cpp  bodies: slots, pose and velocity, mass and centre of mass, forces
//   physics_world_shapes.cpp  colliders and their Bullet shapes
//   physics_world_queries.cpp ray and sphere queries (with the exact box ray test)
//   physics_world_events.cpp  collision-begin and trigger enter/leave, diffed step to step
//   physics_world_wheels.cpp  wheels: creation, ground rays, the per-body wheel solve
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cmath>
#include <deque>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/physics/bullet_convert.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/wheel_solver.h"

namespace ts::phys {

// --- 1. object tags and the broadphase filter ---------------------------------------------------

inline constexpr uint32_t kNone = UINT32_MAX;

enum class ObjKind : uint8_t { Body, Static, Trigger };

// Hung on every Bullet collision object as its user pointer.
struct ObjectInfo {
    ObjKind kind = ObjKind::Static;
    uint32_t body = kNone;      // owning body slot (the body itself for ObjKind::Body)
    uint32_t collider = kNone;  // collider slot for static and trigger objects
    int layer = 0;
    bool dynamic = false;    // Body: not kinematic
    bool empty = false;      // Body: no solid collider (carries a placeholder shape)
    bool ownRays = false;    // Static: a small mesh or a plane whose ray hits castRay finds itself
    bool exactRays = false;  // Static: a big box castRay always answers exactly itself
    // Trigger: a convex shape; Body: solid colliders, all convex. A pair of a trigger and a
    // body both so marked gets no contact manifold from Bullet: collectEvents tests their
    // overlap itself (triggerOverlap).
    bool overlapOnly = false;
};

inline ObjectInfo* infoOf(const btCollisionObject* o) {
    return o ? static_cast<ObjectInfo*>(o->getUserPointer()) : nullptr;
}

// Only our rules decide which objects meet: Bullet's group/mask test is replaced
// (physics_world.cpp).
struct OverlapFilter : btOverlapFilterCallback {
    const PhysicsSettings* settings = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

// --- 2. slots -----------------------------------------------------------------------------------

// A collider's Bullet shape and the arrays it points into.
struct ShapeStore {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> mesh;
    std::vector<float> vertices;
    std::vector<int> indices;
    std::vector<float> heights;
    glm::vec3 heightfieldCentre{0.0f};  // world position of the heightfield shape's origin, m
    float volume = 0.0f;                // m³ (bounding box), for the automatic centre of mass
    bool concave = false;
    // Small static meshes: the triangles as Bullet's ray walk reads them (shape frame), and
    // their world bounds widened by the most Bullet's edge tolerance lets a hit lie outside a
    // triangle.
    std::vector<btVector3> rayTriangles;
    btVector3 rayMin{0, 0, 0}, rayMax{0, 0, 0};
    // Small static meshes and planes: the inverse of the world transform, as Bullet's rayTest
    // computes it for every ray; they only move through placeRayBounds, which refreshes it.
    btTransform rayToLocal = btTransform::getIdentity();
};

// An overlap-only trigger's last answer for one body in its reach: the first of the body's
// colliders that was in (-1: none), with what the answer was worked out on. While neither side
// has moved or changed shape since, the answer stands (testTriggerPair).
struct TriggerAnswer {
    btTransform triggerAt = btTransform::getIdentity();
    btTransform bodyAt = btTransform::getIdentity();
    uint32_t body = kNone, generation = 0;
    uint32_t shapes = 0;  // the body's shapesChanged count
    int child = -1;
};

struct ColliderSlot {
    uint32_t generation = 0;
    bool alive = false;
    uint32_t body = kNone;  // owning body slot, kNone for a static collider
    Pose pose;              // in the owner's frame: body local, or world when static
    bool trigger = false;
    bool heightfield = false;
    int layer = 0;
    const PhysicsMaterial* material = nullptr;
    uintptr_t user = 0;
    ShapeStore shape;
    std::unique_ptr<btCollisionObject> object;  // static and trigger colliders
    ObjectInfo info;
    int child = -1;  // index in the body's compound
    // Triggers: answers for the last few bodies met, the oldest replaced first. A level's
    // waiting props each have two or three neighbours in reach.
    std::array<TriggerAnswer, 4> answers;
    uint8_t nextAnswer = 0;
};

struct BodySlot {
    uint32_t generation = 0;
    bool alive = false;
    std::unique_ptr<btCompoundShape> compound;  // children at (collider pose − com)
    std::unique_ptr<btSphereShape> placeholder;
    std::unique_ptr<btRigidBody> rb;  // Bullet's body frame is the centre of mass
    ObjectInfo info;
    float mass = 1.0f;  // kg
    bool kinematic = false;
    bool useGravity = true;
    float drag = 0.0f;                // 1/s
    float angularDrag = 0.05f;        // 1/s
    float maxAngularVelocity = 7.0f;  // rad/s
    glm::vec3 com{0.0f};              // centre of mass, local (object) frame
    bool comSet = false;              // set by hand rather than taken from the colliders
    uintptr_t user = 0;
    std::vector<uint32_t> solids;    // collider slots in compound child order
    std::vector<uint32_t> triggers;  // trigger collider slots following this body
    std::vector<Wheel*> wheels;
    // Counts the changes to the compound's children (added, removed or moved: Bullet's own
    // revision misses a moved child), for the trigger answers worked out on them.
    uint32_t shapesChanged = 0;
    glm::vec3 preVelocity{0.0f};  // m/s, world, before this step's contact solve
    // The broadphase box is Bullet's box of the current transform and shape (a step or a full
    // setPose computed it); anything else that moves the body or changes its shape clears it.
    bool boxCurrent = false;
    // Every trigger of the body was placed with the body at `triggersAt`, and none was placed
    // otherwise since (placeTriggers).
    bool triggersCurrent = false;
    btTransform triggersAt = btTransform::getIdentity();
    // A kinematic body left where it is (a prop waiting to be knocked over) is put to rest in
    // Bullet once a step has worked out its velocity standing still: Bullet's steps then skip
    // that velocity (the same every step while nothing moves) and the body's box, which
    // restKinematics hands the broadphase instead, as the step would. Anything that moves it
    // wakes it (wake). `stillStep`: the last step began with the body where it was left.
    bool resting = false;
    bool stillStep = false;
    // The last pose setPose was handed, the centre of mass then and the transform worked out
    // from the two: a prop set where it was every step skips the arithmetic.
    Pose setAt;
    glm::vec3 setAtCom{NAN};
    btTransform setAtTransform = btTransform::getIdentity();
};

// --- 3. event pairs -----------------------------------------------------------------------------

struct PairKey {
    uint32_t a = 0, ga = 0, b = 0, gb = 0;
    friend auto operator<=>(const PairKey&, const PairKey&) = default;
};

struct TouchPair {
    PairKey key;
    const btPersistentManifold* manifold = nullptr;
    bool swap = false;  // manifold body0 is side b
};

struct TriggerPair {
    PairKey key;  // (trigger collider, other body)
    ColliderId trigger;
    ColliderId other;
    friend bool operator<(const TriggerPair& x, const TriggerPair& y) { return x.key < y.key; }
};

// --- 4. the world's state -----------------------------------------------------------------------

struct PhysicsWorld::Impl {
    PhysicsSettings settings;
    // Bullet's default pools hold 4,096 contact manifolds and 4,096 collision algorithms (4.4 MB,
    // zeroed whole when the world is made, every page of it faulted in), where a race has a few
    // dozen touching pairs: the demo run peaks at 14 manifolds and 32 algorithms, a level's held
    // run at 5 and 14. A pool that runs out falls back to the heap with the same results, so
    // these still leave room for pile-ups (physics_world.cpp).
    static btDefaultCollisionConstructionInfo poolSizes();
    btDefaultCollisionConfiguration config{poolSizes()};
    // Bullet's dispatcher, whose near callback (physics_world_events.cpp) tests the pairs of an
    // overlap-only trigger and body itself, at the moment Bullet's narrow phase would, instead
    // of running a collision algorithm for them.
    struct Dispatcher : btCollisionDispatcher {
        Dispatcher(btCollisionConfiguration* c, Impl& owner);
        // Bullet's rule, with a resting kinematic body counted awake: it meets what it met.
        bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;
        Impl& impl;
    };
    Dispatcher dispatcher{&config, *this};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    OverlapFilter filter;

    std::deque<PhysicsMaterial> materials;  // deque: stable addresses
    std::vector<std::unique_ptr<BodySlot>> bodies;
    std::vector<uint32_t> freeBodies;
    std::vector<std::unique_ptr<ColliderSlot>> colliders;
    // Static boxes large enough for Bullet's convex ray test to miss them outright (long road
    // or floor boxes); rays test these exactly as well. Slots are checked when used.
    std::vector<uint32_t> bigStaticBoxes;
    // Static meshes of a few triangles (flat road and verge pieces): castRay tests their
    // triangles itself with Bullet's own triangle ray test and keeps them out of Bullet's
    // rayTest, saving the broadphase and mesh tree walk of every wheel ray.
    std::vector<uint32_t> smallStaticMeshes;
    // Static planes: castRay runs Bullet's own plane ray test on them itself, without the
    // broadphase walk (a plane's box overlaps every ray, so Bullet's walk was never skipped).
    std::vector<uint32_t> staticPlanes;
    std::vector<uint32_t> freeColliders;
    std::vector<std::unique_ptr<Wheel>> wheels;

    std::vector<TouchPair> touching, touchingPrev;
    std::vector<TriggerPair> overlapping, overlappingPrev;
    std::vector<TriggerPair> triggerOverlaps;  // this step's overlap-only pairs, found in the step
    std::vector<CollisionEvent> collisionEvents;
    std::vector<TriggerEvent> triggerEvents;
    std::vector<ContactPoint> contactPoints;
    WheelSolver wheelSolver;

    // physics_world.cpp
    explicit Impl(const PhysicsSettings& s);
    ~Impl();
    const PhysicsMaterial* material(std::string_view name) const;
    // Before a step: still kinematic bodies to rest, resting ones' boxes to the broadphase.
    void restKinematics();
    void followBodies();  // triggers of bodies to their bodies' new poses

    // Handles to live slots (nullptr for stale or invalid ids), and back.
    BodySlot* body(BodyId id) {
        if (id.index >= bodies.size()) return nullptr;
        BodySlot* b = bodies[id.index].get();
        return (b->alive && b->generation == id.generation) ? b : nullptr;
    }
    const BodySlot* body(BodyId id) const { return const_cast<Impl*>(this)->body(id); }
    ColliderSlot* collider(ColliderId id) {
        if (id.index >= colliders.size()) return nullptr;
        ColliderSlot* c = colliders[id.index].get();
        return (c->alive && c->generation == id.generation) ? c : nullptr;
    }
    const ColliderSlot* collider(ColliderId id) const {
        return const_cast<Impl*>(this)->collider(id);
    }
    BodyId bodyId(uint32_t index) const {
        return index < bodies.size() ? BodyId{index, bodies[index]->generation} : BodyId{};
    }
    ColliderId colliderId(uint32_t index) const {
        return index < colliders.size() ? ColliderId{index, colliders[index]->generation}
                                        : ColliderId{};
    }
    // A member of a live slot, or `fallback` for a stale handle: the plain getters in one line.
    template <class T>
    T read(BodyId id, T BodySlot::*member, std::type_identity_t<T> fallback) const {
        const BodySlot* b = body(id);
        return b ? b->*member : fallback;
    }
    template <class T>
    T read(ColliderId id, T ColliderSlot::*member, std::type_identity_t<T> fallback) const {
        const ColliderSlot* c = collider(id);
        return c ? c->*member : fallback;
    }

    // physics_world_bodies.cpp
    // Object pose of a body from Bullet's centre-of-mass transform, and back.
    static Pose objectPose(const BodySlot& b) {
        const btTransform& t = b.rb->getWorldTransform();
        Pose p;
        p.rotation = toGlm(t.getRotation());
        p.position = toGlm(t.getOrigin()) - p.rotation * b.com;
        return p;
    }
    static btTransform comTransform(const BodySlot& b, const Pose& objPose) {
        return btTransform(toBt(objPose.rotation),
                           toBt(objPose.position + objPose.rotation * b.com));
    }
    glm::vec3 autoCom(const BodySlot& b) const;
    void updateMassProps(BodySlot& b);
    void readd(BodySlot& b);
    void wake(BodySlot& b);  // a resting kinematic body awake again
    void rebuildCompound(BodySlot& b);
    void moveCom(BodySlot& b, const glm::vec3& com);

    // physics_world_shapes.cpp
    bool buildShape(const Shape& shape, ShapeStore& out, bool& heightfield);
    void placeTrigger(ColliderSlot& c);
    // A body's triggers at its pose. Where the body has not moved since they were placed, the
    // broadphase is handed their boxes again (reofferBox) instead: what placing them would do.
    void placeTriggers(BodySlot& b);
    // updateSingleAabb for an object whose transform and shape are as they were at its last
    // update: the same box to the broadphase, which keeps a moving entry among the moving ones.
    void reofferBox(btCollisionObject& object);
    // A static object's broadphase entry into Bullet's tree of still objects (resting objects
    // would move there during a step, allocating).
    void settleInBroadphase(btCollisionObject& object);
    void placeRayBounds(ColliderSlot& c);  // a small static mesh's rayMin/rayMax, after a move
    // Collider of `info`'s side touched at Bullet's child (part) index `child`.
    ColliderId touchedCollider(const ObjectInfo& info, int child) const;

    // physics_world_queries.cpp
    // dir: unit. The closest hit, boxes answered exactly.
    // `othersOff`: the caller found with othersOffBox that no object Bullet's rayTest would test
    // lies near the ray, so castRay skips its own scan for one.
    bool castRay(const glm::vec3& origin, const glm::vec3& dir, float maxDistance, RaycastHit& hit,
                 const QueryFilter& filter, bool othersOff = false) const;
    // True when, in a world small enough to scan, no object that passes `filter` and that
    // Bullet's rayTest would test (not a small mesh, plane or big box castRay answers itself)
    // has a broadphase box overlapping lo..hi widened by castRay's centimetre.
    bool othersOffBox(btVector3 lo, btVector3 hi, const QueryFilter& filter) const;
    // castRay's pass over smallStaticMeshes: lowers `fraction` (of from → to) to a closer hit.
    // False when a hit lies where Bullet's own walk might answer differently (within the edge
    // tolerance of a triangle, or tying an earlier hit); castRay then asks Bullet for all.
    bool smallMeshRay(const btVector3& from, const btVector3& to, const QueryFilter& filter,
                      btScalar& fraction, btVector3& normal, const ObjectInfo*& info) const;
    // The same over staticPlanes; false when a plane's hit ties an earlier one.
    bool planeRay(const btVector3& from, const btVector3& to, const QueryFilter& filter,
                  btScalar& fraction, btVector3& normal, const ObjectInfo*& info) const;

    // physics_world_events.cpp
    PairKey objectKey(const ObjectInfo& info) const;
    glm::vec3 preVelocity(const ObjectInfo& info) const;  // m/s, world, before the contact solve
    void collectEvents();
    // In the step's narrow phase: a pair of an overlap-only trigger and a body into
    // triggerOverlaps when they overlap; the trigger's last answer for the body stands while
    // neither has moved or changed shape (ColliderSlot::answers).
    void testTriggerPair(const btCollisionObject& o0, const btCollisionObject& o1);
    void addCollisionEvent(const TouchPair& tp);

    // physics_world_wheels.cpp
    void stepWheels(float dt);
};

}  // namespace ts::phys
