/*
 * Implements box growth, mesh edits and the measures derived from the arrays. Edits first run any
 * pending builder, so they change the built mesh and not arrays the builder would later overwrite.
 * Replacing vertices or triangles alone leaves the bounds as they were; only a whole assignment
 * refreshes them itself.
 */
#include "platform/mesh/mesh.h"

#include <algorithm>

#include <glm/geometric.hpp>

namespace ts {

bool Bounds::contains(const glm::vec3& p) const {
    const glm::vec3 d = glm::abs(p - center);
    return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
}

// A default box is a point at the origin, so growing it to (4, 0, 0) gives centre 2 and half size
// 2 on x, not a box around that point alone.
void Bounds::encapsulate(const glm::vec3& p) {
    *this = fromMinMax(glm::min(min(), p), glm::max(max(), p));
}

void Bounds::encapsulate(const Bounds& other) {
    *this = fromMinMax(glm::min(min(), other.min()), glm::max(max(), other.max()));
}

Mesh Mesh::deferred(std::function<Mesh()> build) {
    Mesh m;
    m.pending_ = std::move(build);
    return m;
}

void Mesh::runBuilder() const {
    // Moved out first: the builder's result must not find itself still pending.
    const std::function<Mesh()> build = std::move(pending_);
    pending_ = nullptr;
    Mesh made = build();
    // The builder may itself return a deferred mesh, whose arrays would still be empty here.
    made.materialize();
    vertices_ = std::move(made.vertices_);
    normals_ = std::move(made.normals_);
    colors_ = std::move(made.colors_);
    triangles_ = std::move(made.triangles_);
    bounds_ = made.bounds_;
    version_ = made.version_;
}

void Mesh::setVertices(std::span<const glm::vec3> vertices) {
    materialize();
    if (vertices.size() != vertices_.size()) {
        // Checked against the new count, so normals already set for the coming layout survive.
        // With an equal count they stay too, even if the shape moved.
        if (normals_.size() != vertices.size()) normals_.clear();
        if (colors_.size() != vertices.size()) colors_.clear();
    }
    vertices_.assign(vertices.begin(), vertices.end());
    ++version_;
}

void Mesh::setNormals(std::span<const glm::vec3> normals) {
    materialize();
    normals_.assign(normals.begin(), normals.end());
    ++version_;
}

void Mesh::setColors(std::span<const glm::vec4> colors) {
    materialize();
    colors_.assign(colors.begin(), colors.end());
    ++version_;
}

void Mesh::setTriangles(std::span<const std::uint32_t> triangles) {
    materialize();
    triangles_.assign(triangles.begin(), triangles.end());
    ++version_;
}

void Mesh::assign(std::vector<glm::vec3> vertices, std::vector<std::uint32_t> triangles,
                  std::vector<glm::vec3> normals, std::vector<glm::vec4> colors) {
    materialize();  // the version counts on from the built mesh's
    vertices_ = std::move(vertices);
    triangles_ = std::move(triangles);
    normals_ = std::move(normals);
    colors_ = std::move(colors);
    if (colors_.size() != vertices_.size()) colors_.clear();
    // Needs the new vertices and triangles in place. Missing normals take this path, as an empty
    // array cannot match a non-empty mesh.
    if (normals_.size() != vertices_.size()) recalculateNormals();
    recalculateBounds();
    ++version_;
}

void Mesh::recalculateNormals() {
    materialize();
    normals_.assign(vertices_.size(), glm::vec3(0.0f));
    const std::size_t n = vertices_.size();
    for (std::size_t t = 0; t + 2 < triangles_.size(); t += 3) {
        const auto ia = triangles_[t], ib = triangles_[t + 1], ic = triangles_[t + 2];
        // A triangle with an index out of range adds nothing, so it cannot read or write past the
        // arrays.
        if (ia >= n || ib >= n || ic >= n) continue;
        // Unnormalised cross product: its length is twice the area, which weights it.
        const glm::vec3 f =
            glm::cross(vertices_[ib] - vertices_[ia], vertices_[ic] - vertices_[ia]);
        normals_[ia] += f;
        normals_[ib] += f;
        normals_[ic] += f;
    }
    for (auto& nrm : normals_) {
        const float len = glm::length(nrm);
        // Unused vertices, or faces that cancel out, leave a sum near zero; up is used instead of
        // dividing by it.
        nrm = len > 1e-12f ? nrm / len : glm::vec3(0.0f, 1.0f, 0.0f);
    }
    ++version_;
}

void Mesh::recalculateBounds() {
    materialize();
    if (vertices_.empty()) {
        bounds_ = Bounds{};
    } else {
        glm::vec3 lo = vertices_.front(), hi = vertices_.front();
        for (const auto& v : vertices_) {
            lo = glm::min(lo, v);
            hi = glm::max(hi, v);
        }
        bounds_ = Bounds::fromMinMax(lo, hi);
    }
    ++version_;
}

// An empty mesh passes.
bool Mesh::valid() const {
    materialize();
    if (triangles_.size() % 3 != 0) return false;
    return std::all_of(triangles_.begin(), triangles_.end(),
                       [n = vertices_.size()](std::uint32_t i) { return i < n; });
}

// Sums signed tetrahedra from the origin to each triangle, each a sixth of its triple product.
// Corners (1,0,0), (0,1,0), (0,0,1) add 1, giving 1/6. Indices are not checked, so the mesh must
// be valid.
float signedVolume(const Mesh& mesh) {
    const auto v = mesh.vertices();
    const auto t = mesh.triangles();
    double sum = 0.0;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3)
        sum += glm::dot(v[t[i]], glm::cross(v[t[i + 1]], v[t[i + 2]]));
    return static_cast<float>(sum / 6.0);
}

}  // namespace ts
