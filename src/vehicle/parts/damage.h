#pragma once
// Body damage: dents around impacts, contact sparks, the repair, and the overturn reset.
//
// Distances metres in the mesh's local frame; impact speeds m/s relative.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/ref.h"
#include "platform/scene_object.h"

namespace ts {

class Mesh;
class MeshRenderer;
struct ParticleEffect;

// Undamaged vertex positions (mesh-local, metres) of one deformable body mesh. A body mesh
// that was not built at creation keeps its undamaged shape in `unbuilt` until the first dent
// or repair needs the positions, so a car that is never hit never builds its body.
struct originalMeshVerts {
    std::vector<glm::vec3> meshVerts;
    std::shared_ptr<const Mesh> unbuilt;

    // `meshVerts`, copied from `unbuilt` first if that is still held.
    const std::vector<glm::vec3>& take();
};

struct DamageSettings {
    bool useDamage = true;                                 // deform the body on impacts
    std::vector<Ref<MeshRenderer>> deformableMeshFilters;  // collected at creation when empty
    std::uint32_t damageFilter = 0xFFFFFFFFu;              // layers whose impacts deform the body
    float randomizeVertices = 1.0f;          // scale of the jitter added to moved vertices
    float damageRadius = 0.5f;               // m around the contact within which vertices move
    float maximumDamage = 0.5f;              // m a vertex may move from its undamaged place
    float damageMultiplier = 1.0f;           // impact-to-dent factor
    std::int32_t maximumContactSparkle = 5;  // contact-spark effects kept ready
};

struct DamageState {
    std::vector<originalMeshVerts> originalMeshData;     // one entry per deformable mesh
    float minimumVertDistanceForDamagedMesh = 0.002f;    // m; closer counts as repaired
    float minimumCollisionForce = 5.0f;                  // m/s; slowest impact that counts
    bool repairNow = false;                              // a repair is requested
    bool repaired = true;                                // the body is undamaged
    std::vector<Ref<ParticleEffect>> contactSparkeList;  // the ready contact sparks
    Ref<SceneObject> allContactParticles;                // their parent, "All Contact Particles"
    glm::vec3 localVector{0.0f};                         // the latest impact in the car's frame
    glm::quat rot{1.0f, 0.0f, 0.0f, 0.0f};  // rotation applied to vertex offsets when denting
    float resetTime = 0.0f;                 // s spent upside down and slow (the overturn reset)
};

}  // namespace ts
