#pragma once
// MeshRenderer: puts a mesh on a scene object, with a colour. Scene JSON names a
// procedural mesh and its parameters:
//   {"type": "MeshRenderer", "mesh": "box", "size": [2, 1, 4], "color": [1, 0, 0, 1]}
//   {"type": "MeshRenderer", "mesh": "boxes", "boxes": [[x, y, z, width, height, length], ...]}
// Code may instead set `mesh` directly (shared between renderers, or a copy of its own
// for a body that dents).
#include <memory>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/mesh/mesh.h"
#include "platform/mesh/procedural.h"

namespace ts {

class TypeRegistry;

// A merged mesh's boxes: [[x, y, z, width, height, length], ...], centres and sizes in metres in
// the object's frame; at most kMaxMeshBoxes, every number an authored float, no size negative.
// A failure names the box (and the number) in the field's JSON pointer.
template <>
struct FieldCodec<std::vector<MeshBox>> {
    static bool read(const Json& j, std::vector<MeshBox>& v, FieldContext& ctx, std::string& err);
    static Json write(const std::vector<MeshBox>& v);
};

class MeshRenderer : public Component {
  public:
    std::shared_ptr<Mesh> mesh;
    glm::vec4 color{1.0f};
    // 1: opaque. Below 1 the mesh is see-through (the ghost car): drawn blended after every
    // opaque mesh, without writing depth, at this opacity (0 … 1).
    float alpha = 1.0f;
    bool castShadow = true;

    // Authored procedural mesh; set up at creation when `mesh` is still empty, and built
    // when first drawn or read.
    std::string meshKind;  // JSON "mesh"; empty: none
    glm::vec3 size{1.0f};
    float radius = 0.5f;
    float width = 0.3f;
    int segments = 0;
    std::string style;       // a car body's style ("saloon" …, car_body.h); empty: the plain body
    glm::vec4 arches{0.0f};  // a car body's wheel arches: front z, rear z, centre y, radius (m)
    std::vector<MeshBox> boxes;  // "boxes": centres and sizes in this object's frame (m)

    // The authored parameters as one record.
    ProceduralMeshParams params() const {
        return {meshKind, size, radius, width, segments, style, arches, boxes};
    }

    // Rebuilds `mesh` from the authored parameters; false (and an error line) for an
    // unknown kind or body style.
    bool buildMesh();

    // Sets `mesh` to the authored procedural mesh, built when first read, and returns the
    // same shape as a mesh that nothing changes (a body that dents keeps it as its undamaged
    // shape). One build serves both, whichever is read first. Null, with an error line and
    // `mesh` left as it was, for an unknown kind or body style.
    std::shared_ptr<const Mesh> deferMeshKeepingOriginal();

    // The mesh's bounds carried through this object's world placement (position,
    // rotation, lossy scale) as a world-aligned box. Empty bounds at the object's
    // position when there is no mesh.
    Bounds worldBounds() const;

    void onCreate() override;
    static void describe(TypeBuilder<MeshRenderer>& t);

  private:
    // False, with an error line, when the authored parameters name no mesh it can build.
    bool checkParams();
};

void registerMeshTypes(TypeRegistry& registry);

}  // namespace ts
