#pragma once
// Procedural meshes the scenes build by name: boxes, lists of boxes merged into one mesh,
// wheels, road strips and the car body. All are centred on the origin (the road strip lies on
// y = 0; a list's boxes lie where it puts them) and wound so that every face normal
// cross(b - a, c - a) points outwards.
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include <glm/vec4.hpp>

#include "platform/mesh/mesh.h"

namespace ts {

// Box of `size` (metres); 4 vertices per face so the edges stay hard.
Mesh makeBox(const glm::vec3& size);
// One box of a merged list: its centre and size (metres) in the mesh's own space.
struct MeshBox {
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};
    bool operator==(const MeshBox&) const = default;
};
// The most boxes one merged mesh may list: a level's rows of posts and streaks, cut into
// stretches of 200 m, list a few dozen each; a list past this is a typo or a hostile file.
inline constexpr std::size_t kMaxMeshBoxes = 4096;
// Every box of `boxes` as makeBox builds it (24 vertices, 12 triangles each), moved to its
// centre and merged into one mesh, in list order: scenery of hundreds of boxes drawn as one.
Mesh makeBoxes(std::span<const MeshBox> boxes);
// Cylinder with its axis along x (a wheel): `radius`, `width` along x, `segments`
// around the axis, flat caps.
Mesh makeCylinder(float radius, float width, int segments);
// Flat strip on y = 0 facing up: `width` along x, `length` along z, cut into
// `segments` rows along z so no triangle is long (depth precision, lighting).
Mesh makeRoadStrip(float width, float length, int segments);
// A rounded chassis with a narrower cabin on top, filling `size` (x width, y height,
// z length). Each face is a grid of `subdivisions`² cells with shared vertices, so a
// dent moves a smooth patch; the cabin's sides carry a darker glass colour.
Mesh makeCarBody(const glm::vec3& size, int subdivisions = 10);

// Parameters of a mesh built by name, as authored in scene JSON.
struct ProceduralMeshParams {
    std::string kind = "box";  // "box", "boxes", "cylinder", "road", "carBody"
    glm::vec3 size{1.0f};      // box, road (x width, z length), car body
    float radius = 0.5f;       // cylinder
    float width = 0.3f;        // cylinder, along x
    int segments = 0;          // cylinder sides, road rows, car body grid; 0: the kind's default
    // Car body: a body style (car_body.h: "hatchback", "saloon" …; empty: the plain body) and
    // its wheel arches (front axle z, rear axle z, wheel centre height, arch radius; metres in
    // the mesh's space; radius 0: none).
    std::string style{};
    glm::vec4 arches{0.0f};
    std::vector<MeshBox> boxes{};  // "boxes": what it merges, at most kMaxMeshBoxes
};

// nullopt for an unknown kind or body style (a list of boxes too long or empty is built: the
// bounds are proceduralMeshProblem's and the authored field's).
std::optional<Mesh> makeProceduralMesh(const ProceduralMeshParams& params);
// True for a kind makeProceduralMesh builds.
bool isProceduralMeshKind(std::string_view kind);
// What makeProceduralMesh cannot build of `params`, in a few words ("unknown mesh \"teapot\"");
// empty when it builds them.
std::string proceduralMeshProblem(const ProceduralMeshParams& params);

}  // namespace ts
