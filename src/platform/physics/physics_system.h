#pragma once
// PhysicsSystem: the engine system that owns the PhysicsWorld, attaches the physics components
// to it and steps it once per engine physics step. The step order, the attachment rules and
// who gets which event are in physics.h.
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"

namespace ts {

class TypeRegistry;

using phys::LayerMask;

// A query hit (phys::BasicRaycastHit in physics_types.h) naming the Collider hit; `body` is the
// handle of its rigid body in the system's world.
using RaycastHit = phys::BasicRaycastHit<Collider*>;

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
