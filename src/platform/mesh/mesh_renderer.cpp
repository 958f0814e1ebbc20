#include "platform/mesh/mesh_renderer.h"

#include <glm/gtc/quaternion.hpp>

#include "platform/engine.h"
#include "platform/scene_object.h"
#include "platform/type_registry.h"

namespace ts {

bool FieldCodec<std::vector<MeshBox>>::read(const Json& j, std::vector<MeshBox>& v,
                                            FieldContext& ctx, std::string& err) {
    if (!j.is_array()) return err = "expected an array of boxes, got " + jsonTypeName(j), false;
    if (j.size() > kMaxMeshBoxes)
        return err = "expected at most " + std::to_string(kMaxMeshBoxes) + " boxes, got " +
                     std::to_string(j.size()),
               false;
    std::vector<MeshBox> out(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
        const Json& item = j[i];
        const auto failAt = [&](std::string at) {
            ctx.pointer += "/" + std::to_string(i) + at;
            return false;
        };
        if (!item.is_array() || item.size() != 6) {
            err = "expected a box as [x, y, z, width, height, length], got " + item.dump();
            return failAt("");
        }
        float f[6];
        for (std::size_t k = 0; k < 6; ++k) {
            if (!readAuthoredFloat(item[k], f[k], err)) return failAt("/" + std::to_string(k));
            if (k >= 3 && f[k] < 0.0f) {
                err = "a box's size cannot be negative, got " + item[k].dump();
                return failAt("/" + std::to_string(k));
            }
        }
        out[i] = {{f[0], f[1], f[2]}, {f[3], f[4], f[5]}};
    }
    v = std::move(out);
    return true;
}

Json FieldCodec<std::vector<MeshBox>>::write(const std::vector<MeshBox>& v) {
    Json a = Json::array();
    for (const MeshBox& b : v)
        a.push_back(
            Json::array({b.center.x, b.center.y, b.center.z, b.size.x, b.size.y, b.size.z}));
    return a;
}

bool MeshRenderer::checkParams() {
    const std::string problem = proceduralMeshProblem(params());
    if (problem.empty()) return true;
    engine().log().error("MeshRenderer on \"" + object().path() + "\": " + problem);
    return false;
}

bool MeshRenderer::buildMesh() {
    if (!checkParams()) return false;
    mesh = std::make_shared<Mesh>(std::move(*makeProceduralMesh(params())));
    return true;
}

std::shared_ptr<const Mesh> MeshRenderer::deferMeshKeepingOriginal() {
    if (!checkParams()) return nullptr;
    auto original = std::make_shared<const Mesh>(
        Mesh::deferred([p = params()] { return *makeProceduralMesh(p); }));
    // The shown mesh starts as a copy of the built original; dents then change the copy only.
    mesh = std::make_shared<Mesh>(Mesh::deferred([original] {
        original->vertices();  // builds it, unless its first reader already did
        return *original;
    }));
    return original;
}

void MeshRenderer::onCreate() {
    if (mesh || meshKind.empty()) return;
    if (!checkParams()) return;
    // Built from the parameters as they are now, once drawn or read: a level names hundreds of
    // meshes, and a run without a window reads only the few that bounds or dents need.
    mesh =
        std::make_shared<Mesh>(Mesh::deferred([p = params()] { return *makeProceduralMesh(p); }));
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
        .field("style", &MeshRenderer::style)
        .field("arches", &MeshRenderer::arches)
        .field("boxes", &MeshRenderer::boxes)
        .field("color", &MeshRenderer::color)
        .field("alpha", &MeshRenderer::alpha)
        .field("castShadow", &MeshRenderer::castShadow);
}

void registerMeshTypes(TypeRegistry& registry) {
    registry.add<MeshRenderer>("MeshRenderer");
}

}  // namespace ts
