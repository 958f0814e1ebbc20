#include "vehicle/skidmarks.h"

#include <glm/geometric.hpp>

#include "core/math.h"

namespace ts {

namespace {

// Unit vector across the strip (to the right of travel), or nothing usable when the travel
// direction is zero or along the normal.
bool sideways(const glm::vec3& travel, const glm::vec3& normal, glm::vec3& out) {
    const glm::vec3 side = glm::cross(normal, travel);
    const float len = glm::length(side);
    if (len < 1e-6f) return false;
    out = side / len;
    return true;
}

}  // namespace

void VTX_Skidmarks::onCreate() {
    // The whole ring up front: laying marks in a physics step must not allocate.
    marks_.reserve(static_cast<std::size_t>(capacity()));
    quads_.reserve(static_cast<std::size_t>(capacity()));
}

void VTX_Skidmarks::clear() {
    marks_.clear();
    quads_.clear();
    next_ = 0;
}

std::int32_t VTX_Skidmarks::AddSkidMark(const glm::vec3& pos, const glm::vec3& normal,
                                        float intensity, std::int32_t lastIndex) {
    const std::int32_t cap = capacity();
    if (marks_.capacity() < static_cast<std::size_t>(cap)) {
        // maxMarks was raised after creation; grow once, outside the steady state.
        marks_.reserve(static_cast<std::size_t>(cap));
        quads_.reserve(static_cast<std::size_t>(cap));
    }
    if (next_ >= cap) next_ = 0;
    const std::int32_t slot = next_;
    next_ = (next_ + 1) % cap;
    ++laid_;

    // A join to a slot that is not filled, or to the slot being overwritten, starts a strip.
    const bool joined =
        lastIndex >= 0 && lastIndex != slot && static_cast<std::size_t>(lastIndex) < marks_.size();

    Mark m;
    m.pos = pos + normal * groundOffset;
    m.normal = normal;
    m.intensity = intensity;
    m.lastIndex = joined ? lastIndex : -1;
    m.left = m.right = m.pos;

    SkidQuad quad;
    quad.corners = {m.pos, m.pos, m.pos, m.pos};
    quad.alpha = 0.0f;
    if (joined) {
        Mark& prev = marks_[static_cast<std::size_t>(lastIndex)];
        glm::vec3 side;
        if (sideways(m.pos - prev.pos, normal, side)) {
            const glm::vec3 half = side * (markWidth * 0.5f);
            m.left = m.pos - half;
            m.right = m.pos + half;
            // A strip start has no direction of its own: it takes the second mark's.
            if (prev.lastIndex < 0) {
                prev.left = prev.pos - half;
                prev.right = prev.pos + half;
            }
            quad.corners = {prev.left, prev.right, m.right, m.left};
            quad.alpha = clamp01(intensity);
        }
    }

    if (static_cast<std::size_t>(slot) < marks_.size()) {
        marks_[static_cast<std::size_t>(slot)] = m;
        quads_[static_cast<std::size_t>(slot)] = quad;
    } else {
        marks_.push_back(m);
        quads_.push_back(quad);
    }
    return slot;
}

void VTX_Skidmarks::describe(TypeBuilder<VTX_Skidmarks>& t) {
    t.field("maxMarks", &VTX_Skidmarks::maxMarks, FieldRange{2, 1 << 20})
        .field("markWidth", &VTX_Skidmarks::markWidth)
        .field("groundOffset", &VTX_Skidmarks::groundOffset);
}

}  // namespace ts
