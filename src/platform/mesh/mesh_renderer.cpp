#include "platform/mesh/mesh_renderer.h"

#include <glm/gtc/quaternion.hpp>

#include "platform/engine.h"
#include "platform/scene_object.h"
#include "platform/type_registry.h"

namespace ts {

void MeshRenderer::reportUnknownKind() {
    engine().log().error("MeshRenderer on \"" + object().path() + "\": unknown mesh \"" + meshKind +
                         "\"");
}

bool MeshRenderer::buildMesh() {
    ProceduralMeshParams p{meshKind, size, radius, width, segments};
    auto built = makeProceduralMesh(p);
    if (!built) {
        reportUnknownKind();
        return false;
    }
    mesh = std::make_shared<Mesh>(std::move(*built));
    return true;
}

std::shared_ptr<const Mesh> MeshRenderer::deferMeshKeepingOriginal() {
    if (!isProceduralMeshKind(meshKind)) {
        reportUnknownKind();
        return nullptr;
    }
    auto original = std::make_shared<const Mesh>(
        Mesh::deferred([p = ProceduralMeshParams{meshKind, size, radius, width, segments}] {
            return *makeProceduralMesh(p);
        }));
    // The shown mesh starts as a copy of the built original; dents then change the copy only.
    mesh = std::make_shared<Mesh>(Mesh::deferred([original] {
        original->vertices();  // builds it, unless its first reader already did
        return *original;
    }));
    return original;
}

void MeshRenderer::onCreate() {
    if (mesh || meshKind.empty()) return;
    if (!isProceduralMeshKind(meshKind)) {
        reportUnknownKind();
        return;
    }
    // Built from the parameters as they are now, once drawn or read: a level names hundreds of
    // meshes, and a run without a window reads only the few that bounds or dents need.
    mesh = std::make_shared<Mesh>(
        Mesh::deferred([p = ProceduralMeshParams{meshKind, size, radius, width, segments}] {
            return *makeProceduralMesh(p);
        }));
}

Bounds MeshRenderer::worldBounds() const {
    const SceneObject& o = object();
    if (!mesh) return Bounds{o.position(), glm::vec3(0.0f)};
    const Bounds local = mesh->bounds();
    const glm::vec3 scale = o.lossyScale();
    const glm::quat rot = o.rotation();
    const glm::vec3 pos = o.position();
    // World-aligned box of a rotated box: the centre moves, and each world half size is
    // the sum of the rotated local half axes' absolute components.
    const glm::mat3 r = glm::mat3_cast(rot);
    const glm::vec3 e = local.extents * glm::abs(scale);
    Bounds out;
    out.center = pos + rot * (local.center * scale);
    out.extents = glm::abs(r[0]) * e.x + glm::abs(r[1]) * e.y + glm::abs(r[2]) * e.z;
    return out;
}

void MeshRenderer::describe(TypeBuilder<MeshRenderer>& t) {
    t.field("mesh", &MeshRenderer::meshKind)
        .field("size", &MeshRenderer::size)
        .field("radius", &MeshRenderer::radius)
        .field("width", &MeshRenderer::width)
        .field("segments", &MeshRenderer::segments, FieldRange{0, 4096})
        .field("color", &MeshRenderer::color)
        .field("alpha", &MeshRenderer::alpha)
        .field("castShadow", &MeshRenderer::castShadow);
}

void registerMeshTypes(TypeRegistry& registry) {
    registry.add<MeshRenderer>("MeshRenderer");
}

}  // namespace ts
