// The collider components: their shapes at the object's scale, their authored fields, and the
// setters that re-attach them.
#include <algorithm>
#include <cmath>

#include "platform/physics/collider.h"
#include "platform/physics/component_glue.h"
#include "platform/physics/physics_system.h"

namespace ts {

using glue::findSystem;

// While attached, the answer comes from the world's collider. Before that the authored name is
// looked up in the system, and without a system the result is null.
const PhysicsMaterial* Collider::sharedMaterial() const {
    if (system_ && id_.valid()) return system_->world().colliderMaterial(id_);
    return system_ ? system_->material(material) : nullptr;
}
// Setters write their field first and then call this, so the shape made at re-attachment reads the
// new value. Before attachment there is nothing to drop and the call does nothing.
void Collider::changed() {
    if (!system_ || !id_.valid()) return;
    system_->world().destroyCollider(id_);
    // With the id cleared, a second setter call before re-attachment returns early above, so one
    // collider is not destroyed twice.
    id_ = {};
    body_ = nullptr;
    system_->markDirty();
}
void Collider::setTrigger(bool trigger) {
    isTrigger = trigger;
    changed();
}
void Collider::setMaterial(std::string name) {
    material = std::move(name);
    // A material is swapped in place, without the re-attachment a new shape needs. The member is
    // passed because `name` has been moved from.
    if (system_ && id_.valid()) system_->world().setColliderMaterial(id_, material);
}
void Collider::setCenter(const glm::vec3& c) {
    center = c;
    changed();
}
void Collider::onEnable() {
    // May be null; the other methods test `system_` before using it.
    system_ = findSystem(*this);
    if (system_) system_->add(*this);
}
void Collider::onDisable() {
    if (system_) system_->remove(*this);
}

void BoxCollider::setSize(const glm::vec3& s) {
    size = s;
    changed();
}
phys::Shape BoxCollider::makeShape(const glm::vec3& scale) const {
    // The absolute value keeps half sizes positive under a mirrored scale: size (2, 1, 4) at scale
    // (-1, 2, 1) gives (1, 1, 2).
    return phys::BoxShape{glm::abs(size * scale) * 0.5f};
}
void BoxCollider::describe(TypeBuilder<BoxCollider>& t) {
    t.field("size", &BoxCollider::size, FieldRange{0, 1e6})
        .field("center", &BoxCollider::center)
        .field("isTrigger", &BoxCollider::isTrigger)
        .field("material", &BoxCollider::material);
}

void SphereCollider::setRadius(float r) {
    radius = r;
    changed();
}
phys::Shape SphereCollider::makeShape(const glm::vec3& scale) const {
    const glm::vec3 s = glm::abs(scale);
    // A sphere cannot stretch, so the largest axis wins: radius 0.5 at scale (1, -3, 2) becomes
    // 1.5.
    return phys::SphereShape{radius * std::max(s.x, std::max(s.y, s.z))};
}
void SphereCollider::describe(TypeBuilder<SphereCollider>& t) {
    t.field("radius", &SphereCollider::radius, FieldRange{0, 1e5})
        .field("center", &SphereCollider::center)
        .field("isTrigger", &SphereCollider::isTrigger)
        .field("material", &SphereCollider::material);
}

phys::Shape CapsuleCollider::makeShape(const glm::vec3& scale) const {
    const glm::vec3 s = glm::abs(scale);
    // Code can set `direction` without the authored field's range check, and it indexes `s` next.
    const int axis = std::clamp(direction, 0, 2);
    const float along = s[axis];
    // The radius takes the larger of the two scales across the axis. With direction 1, radius 0.5
    // and height 2, scale (2, 3, 1) gives radius 1 and height 6.
    const float across = axis == 0   ? std::max(s.y, s.z)
                         : axis == 1 ? std::max(s.x, s.z)
                                     : std::max(s.x, s.y);
    return phys::CapsuleShape{radius * across, height * along, axis};
}
void CapsuleCollider::describe(TypeBuilder<CapsuleCollider>& t) {
    t.field("radius", &CapsuleCollider::radius, FieldRange{0, 1e5})
        .field("height", &CapsuleCollider::height, FieldRange{0, 1e5})
        .field("direction", &CapsuleCollider::direction, FieldRange{0, 2})
        .field("center", &CapsuleCollider::center)
        .field("isTrigger", &CapsuleCollider::isTrigger)
        .field("material", &CapsuleCollider::material);
}

void MeshCollider::setMesh(std::span<const glm::vec3> verts, std::span<const int32_t> tris) {
    // Both arrays are copied, so the caller's spans need only last for this call.
    vertices.assign(verts.begin(), verts.end());
    triangles.assign(tris.begin(), tris.end());
    changed();
}
phys::Shape MeshCollider::makeShape(const glm::vec3& scale) const {
    // A hull is made from the points alone; `triangles` is ignored.
    if (convex) {
        phys::ConvexHullShape hull;
        for (const auto& v : vertices) hull.points.push_back(v * scale);
        return hull;
    }
    phys::TriangleMeshShape mesh;
    for (const auto& v : vertices) mesh.vertices.push_back(v * scale);
    // A negative index becomes 0; cast directly, -1 would turn into 4294967295.
    for (int32_t i : triangles) mesh.indices.push_back(static_cast<uint32_t>(std::max(i, 0)));
    return mesh;
}
void MeshCollider::describe(TypeBuilder<MeshCollider>& t) {
    t.field("convex", &MeshCollider::convex)
        .field("vertices", &MeshCollider::vertices)
        .field("triangles", &MeshCollider::triangles, FieldRange{0, 2147483647})
        .field("center", &MeshCollider::center)
        .field("isTrigger", &MeshCollider::isTrigger)
        .field("material", &MeshCollider::material);
}

TerrainData TerrainCollider::data() const {
    // Copies the terrain part of this collider, then takes the position from the object as it is
    // at this call.
    TerrainData d = *this;
    d.position = object().position();
    return d;
}
// The object's scale is ignored: `size` alone sets the terrain's dimensions.
phys::Shape TerrainCollider::makeShape(const glm::vec3&) const {
    return phys::HeightfieldShape{data()};
}
void TerrainCollider::describe(TypeBuilder<TerrainCollider>& t) {
    // Unlike the other colliders, a terrain has no authored `center` or `isTrigger`.
    t.field("size", &TerrainCollider::size, FieldRange{0.001, 1e6})
        .field("resolutionX", &TerrainCollider::resolutionX, FieldRange{2, 4097})
        .field("resolutionZ", &TerrainCollider::resolutionZ, FieldRange{2, 4097})
        .field("heights", &TerrainCollider::heights, FieldRange{0, 1})
        .field("alphamapWidth", &TerrainCollider::alphamapWidth, FieldRange{0, 4096})
        .field("alphamapHeight", &TerrainCollider::alphamapHeight, FieldRange{0, 4096})
        .field("textureCount", &TerrainCollider::textureCount, FieldRange{0, 32})
        .field("alphamaps", &TerrainCollider::alphamaps, FieldRange{0, 1})
        .field("material", &TerrainCollider::material);
}

}  // namespace ts
