#pragma once
// Mesh: vertex arrays (positions, normals, optional colours) and triangle indices in
// the mesh's own space, with an axis-aligned bounding box and a version counter.
//
// Body damage dents vertices at run time, so the arrays are read and written as a
// whole: `vertices()` views them, `copyVertices()` gives a copy to work on and
// `setVertices()` replaces them. Every change bumps `version()`; the renderer keeps
// a GPU copy per mesh and re-uploads it only when the version it saw is stale.
//
// A deferred mesh runs its builder the first time anything reads or changes it (its bounds
// and version included), so what every caller sees is the built mesh; a mesh nobody asks
// for (scenery in a run without a window) is never built. That first read changes the
// mesh, so a deferred mesh is not to be read from two threads before it is built.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace ts {

// Axis-aligned box as centre and half sizes (metres, in whatever frame it was built).
struct Bounds {
    glm::vec3 center{0.0f};
    glm::vec3 extents{0.0f};

    static Bounds fromMinMax(const glm::vec3& min, const glm::vec3& max) {
        return {(min + max) * 0.5f, (max - min) * 0.5f};
    }
    glm::vec3 min() const { return center - extents; }
    glm::vec3 max() const { return center + extents; }
    glm::vec3 size() const { return extents * 2.0f; }
    bool contains(const glm::vec3& p) const;
    // Grows the box to hold `p` (or `other`).
    void encapsulate(const glm::vec3& p);
    void encapsulate(const Bounds& other);
};

class Mesh {
  public:
    Mesh() = default;
    // A mesh that is `build()`'s result once first read or changed.
    static Mesh deferred(std::function<Mesh()> build);
    // False while a deferred mesh has not run its builder yet.
    bool built() const { return !pending_; }

    std::span<const glm::vec3> vertices() const {
        materialize();
        return vertices_;
    }
    std::span<const glm::vec3> normals() const {
        materialize();
        return normals_;
    }
    // Empty when the mesh has no per-vertex colours (the renderer's colour alone is used).
    std::span<const glm::vec4> colors() const {
        materialize();
        return colors_;
    }
    // Three indices per triangle; a triangle's face normal is cross(b - a, c - a).
    std::span<const std::uint32_t> triangles() const {
        materialize();
        return triangles_;
    }
    std::size_t vertexCount() const { return vertices().size(); }
    std::size_t triangleCount() const { return triangles().size() / 3; }

    std::vector<glm::vec3> copyVertices() const {
        materialize();
        return vertices_;
    }

    // Replacing positions with a different count drops normals and colours that no
    // longer match; the caller sets triangles (and normals) for the new layout.
    void setVertices(std::span<const glm::vec3> vertices);
    void setNormals(std::span<const glm::vec3> normals);
    void setColors(std::span<const glm::vec4> colors);
    void setTriangles(std::span<const std::uint32_t> triangles);
    // Moves in a whole mesh at once (procedural builders).
    void assign(std::vector<glm::vec3> vertices, std::vector<std::uint32_t> triangles,
                std::vector<glm::vec3> normals = {}, std::vector<glm::vec4> colors = {});

    // Smooth normals: the area-weighted sum of the face normals around each vertex.
    // Split vertices (a box's corners) keep hard edges.
    void recalculateNormals();
    void recalculateBounds();
    // Bounds in mesh space as of the last recalculateBounds (or assign).
    const Bounds& bounds() const {
        materialize();
        return bounds_;
    }

    // Bumped by every change of the arrays or the bounds.
    std::uint64_t version() const {
        materialize();
        return version_;
    }

    // Every index names a vertex and the index count is a multiple of three.
    bool valid() const;

  private:
    void materialize() const {
        if (pending_) runBuilder();
    }
    void runBuilder() const;

    // Mutable for a deferred mesh, whose first read fills them.
    mutable std::vector<glm::vec3> vertices_;
    mutable std::vector<glm::vec3> normals_;
    mutable std::vector<glm::vec4> colors_;
    mutable std::vector<std::uint32_t> triangles_;
    mutable Bounds bounds_;
    mutable std::uint64_t version_ = 1;
    mutable std::function<Mesh()> pending_;  // the builder of a deferred mesh not yet built
};

// Signed volume enclosed by a closed mesh (m³); positive when every face normal
// cross(b - a, c - a) points outwards.
float signedVolume(const Mesh& mesh);

}  // namespace ts
