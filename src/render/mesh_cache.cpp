// The mesh cache and the batches: one GPU copy per distinct mesh content (uploaded again only
// when its mesh changed, dropped when nobody draws it), and each frame's placements grouped by
// copy into the instance buffer, one instanced draw per group.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/gtc/matrix_inverse.hpp>

#include "render/gl.h"
#include "render/renderer.h"

namespace ts::render {

namespace {

// FNV-1a over raw bytes.
std::uint64_t hashBytes(const void* data, std::size_t size, std::uint64_t h) {
    const auto* b = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) h = (h ^ b[i]) * 0x100000001b3ULL;
    return h;
}

constexpr int kVertexFloats = 10;  // position, normal, colour
constexpr int kInstanceFloats =
    static_cast<int>(sizeof(glm::mat4) + 3 * sizeof(glm::vec3) + sizeof(glm::vec4)) /
    static_cast<int>(sizeof(float));

// The six planes of a view-projection's clip volume (inward normals, unnormalised).
std::array<glm::vec4, 6> clipPlanes(const glm::mat4& m) {
    const glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]), r1(m[0][1], m[1][1], m[2][1], m[3][1]),
        r2(m[0][2], m[1][2], m[2][2], m[3][2]), r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    return {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
}

bool sphereInside(const std::array<glm::vec4, 6>& planes, const glm::vec3& c, float r) {
    for (const glm::vec4& p : planes)
        if (glm::dot(glm::vec3(p), c) + p.w < -r * glm::length(glm::vec3(p))) return false;
    return true;
}

}  // namespace

Renderer::Geometry::~Geometry() {
    if (vao) glDeleteVertexArrays(1, &vao);
    if (vbo) glDeleteBuffers(1, &vbo);
    if (ibo) glDeleteBuffers(1, &ibo);
}

void Renderer::upload(Geometry& g) {
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        constexpr GLsizei stride = kVertexFloats * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(6 * sizeof(float)));
        // Placement attributes, one step per instance; pointed into the instance buffer
        // per batch.
        for (GLuint a = 3; a <= 10; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.vertices.size() * sizeof(float)),
                 g.vertices.data(), GL_DYNAMIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(g.indices.size() * sizeof(std::uint32_t)),
                 g.indices.empty() ? nullptr : g.indices.data(), GL_DYNAMIC_DRAW);
    g.indexCount = static_cast<int>(g.indices.size());
    ++stats_.uploads;
    ++uploadsSinceShadowMap_;
}

Renderer::Geometry* Renderer::geometryFor(const std::shared_ptr<const Mesh>& mesh) {
    GpuMesh& gpu = meshes_[mesh.get()];
    gpu.lastUsed = frameCounter_;
    // An expired source means a new mesh now lives at a freed mesh's address.
    if (gpu.source.expired() || gpu.source.lock() != mesh) {
        gpu.source = mesh;
        gpu.version = 0;
        gpu.geometry.reset();
    }
    if (gpu.geometry && gpu.version == mesh->version()) return gpu.geometry.get();

    // Interleave the arrays; indices past the vertex array would read garbage on the GPU,
    // so an invalid mesh keeps its vertices and draws no triangles.
    const auto v = mesh->vertices();
    const auto n = mesh->normals();
    const auto c = mesh->colors();
    std::vector<float> verts(v.size() * kVertexFloats);
    for (std::size_t i = 0; i < v.size(); ++i) {
        float* d = &verts[i * kVertexFloats];
        const glm::vec3 nn = i < n.size() ? n[i] : glm::vec3(0, 1, 0);
        const glm::vec4 cc = i < c.size() ? c[i] : glm::vec4(1.0f);
        d[0] = v[i].x, d[1] = v[i].y, d[2] = v[i].z;
        d[3] = nn.x, d[4] = nn.y, d[5] = nn.z;
        d[6] = cc.r, d[7] = cc.g, d[8] = cc.b, d[9] = cc.a;
    }
    std::vector<std::uint32_t> indices;
    if (mesh->valid()) indices.assign(mesh->triangles().begin(), mesh->triangles().end());
    std::uint64_t key =
        hashBytes(verts.data(), verts.size() * sizeof(float), 0xcbf29ce484222325ULL);
    key = hashBytes(indices.data(), indices.size() * sizeof(std::uint32_t), key);
    gpu.version = mesh->version();

    // A twin already on the GPU (same content, not merely the same hash): share it.
    if (auto it = byContent_.find(key); it != byContent_.end()) {
        if (auto twin = it->second.lock();
            twin && twin->vertices == verts && twin->indices == indices) {
            gpu.geometry = std::move(twin);
            return gpu.geometry.get();
        }
    }
    // A copy only this mesh uses (a body being dented) is updated in place; a shared one is
    // left to its other users.
    if (!gpu.geometry || gpu.geometry.use_count() > 1) gpu.geometry = std::make_shared<Geometry>();
    Geometry& g = *gpu.geometry;
    if (auto it = byContent_.find(g.key); it != byContent_.end() && it->second.lock().get() == &g)
        byContent_.erase(it);
    g.key = key;
    g.vertices = std::move(verts);
    g.indices = std::move(indices);
    upload(g);
    byContent_[key] = gpu.geometry;
    return &g;
}

void Renderer::evictUnused() {
    // Every few seconds drop GPU copies of meshes not drawn for a while.
    if (frameCounter_ % 120 != 0) return;
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (frameCounter_ - it->second.lastUsed > 120 || it->second.source.expired())
            it = meshes_.erase(it);
        else
            ++it;
    }
    for (auto it = byContent_.begin(); it != byContent_.end();) {
        if (it->second.expired())
            it = byContent_.erase(it);
        else
            ++it;
    }
}

// Groups the frame's meshes by geometry into the instance buffer: first every placement in
// view for the main pass, then the shadow casters inside the sun's box for the shadow pass.
// Small things go first and the ground last, so the depth test spares the big surfaces'
// pixels under the car and the props.
void Renderer::buildBatches(const RenderFrame& frame, const glm::mat4& viewProj,
                            const glm::mat4* lightViewProj) {
    order_.clear();
    instances_.clear();
    batches_.clear();
    casters_.clear();
    const auto view = clipPlanes(viewProj);
    const auto sun = clipPlanes(lightViewProj ? *lightViewProj : glm::mat4(1.0f));
    for (std::size_t i = 0; i < frame.items.size(); ++i) {
        const DrawItem& item = frame.items[i];
        if (!item.mesh || item.mesh->vertexCount() == 0) continue;
        // A sphere round the placed bounds: the box's half axes through the placement, added up.
        const Bounds& b = item.mesh->bounds();
        const glm::mat3 m(item.model);
        const glm::vec3 centre = glm::vec3(item.model * glm::vec4(b.center, 1.0f));
        const float radius = glm::length(m[0]) * b.extents.x + glm::length(m[1]) * b.extents.y +
                             glm::length(m[2]) * b.extents.z + 1e-3f;
        const bool seen =
            sphereInside(view, centre, radius) &&
            glm::distance(centre, frame.camera.position) - radius <= frame.drawDistance;
        // A see-through mesh (the ghost car) throws no shadow: it is not there.
        const bool translucent = item.alpha < 1.0f;
        const bool casts =
            lightViewProj && item.castShadow && !translucent && sphereInside(sun, centre, radius);
        if (!seen && !casts) continue;
        Geometry* g = geometryFor(item.mesh);
        if (g->indexCount == 0) continue;
        if (g->frameSeen != frameCounter_) {
            g->frameSeen = frameCounter_;
            g->frameSize = 0.0f;
        }
        g->frameSize = std::max(g->frameSize, radius);
        order_.push_back({g, static_cast<int>(i), seen && !translucent, casts, seen && translucent,
                          centre, radius});
    }
    std::sort(order_.begin(), order_.end(), [](const Placement& a, const Placement& b) {
        if (a.geometry != b.geometry) {
            if (a.geometry->frameSize != b.geometry->frameSize)
                return a.geometry->frameSize < b.geometry->frameSize;
            return a.geometry < b.geometry;
        }
        return a.item < b.item;
    });
    enum class Pass { Opaque, Translucent, Casters };
    auto add = [&](Pass pass) {
        const auto begin = batches_.size();
        for (const Placement& p : order_) {
            const bool in = pass == Pass::Opaque        ? p.seen
                            : pass == Pass::Translucent ? p.seenThrough
                                                        : p.casts;
            if (!in) continue;
            const DrawItem& item = frame.items[static_cast<std::size_t>(p.item)];
            glm::vec4 color = item.color;
            if (pass == Pass::Translucent) color.a *= std::max(item.alpha, 0.0f);
            if (batches_.size() == begin || batches_.back().geometry != p.geometry)
                batches_.push_back({p.geometry, static_cast<int>(instances_.size()), 0});
            const glm::mat3 normal = glm::inverseTranspose(glm::mat3(item.model));
            instances_.push_back({item.model, normal[0], normal[1], normal[2], color});
            ++batches_.back().count;
            if (pass == Pass::Casters)
                casters_.push_back({p.geometry, item.model, p.centre, p.radius});
        }
    };
    add(Pass::Opaque);
    translucentBatchesBegin_ = static_cast<int>(batches_.size());
    add(Pass::Translucent);
    stats_.instances = static_cast<int>(instances_.size());
    shadowBatchesBegin_ = static_cast<int>(batches_.size());
    if (lightViewProj) add(Pass::Casters);
    stats_.shadowCasters = static_cast<int>(instances_.size()) - stats_.instances;

    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(Instance)),
                 instances_.empty() ? nullptr : instances_.data(), GL_STREAM_DRAW);
}

void Renderer::drawBatches(int firstBatch, int endBatch) {
    for (int b = firstBatch; b < endBatch; ++b) {
        const Batch& batch = batches_[static_cast<std::size_t>(b)];
        drawInstances(*batch.geometry, batch.first, batch.count);
    }
}

void Renderer::drawInstances(const Geometry& geometry, int first, int count) {
    constexpr GLsizei stride = sizeof(Instance);
    static_assert(sizeof(Instance) == kInstanceFloats * sizeof(float));
    glBindVertexArray(geometry.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    const std::size_t base = static_cast<std::size_t>(first) * sizeof(Instance);
    auto at = [base](std::size_t offset) { return reinterpret_cast<void*>(base + offset); };
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, stride,
                              at(offsetof(Instance, model) + c * sizeof(glm::vec4)));
    glVertexAttribPointer(7, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, normal0)));
    glVertexAttribPointer(8, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, normal1)));
    glVertexAttribPointer(9, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, normal2)));
    glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, color)));
    glDrawElementsInstanced(GL_TRIANGLES, geometry.indexCount, GL_UNSIGNED_INT, nullptr, count);
    ++stats_.drawCalls;
}

}  // namespace ts::render
