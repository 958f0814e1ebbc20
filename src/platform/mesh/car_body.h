#pragma once
// The garage's body shapes: a hatchback, a saloon, an estate, a coupé, a roadster, a pickup, a
// van, a muscle car, a supercar and a prototype, each a body made from its side profile.
//
// A styled body is lofted along its length (z, tail at −size.z/2, nose at +size.z/2) through
// cross-sections of the lower body (sill to waist) and the greenhouse above it (waist to roof),
// both narrowing towards the top, with the corners of the plan rounded. Where the car's wheels
// stand the lower body is cut away into a wheel well: a round arch over each axle, open down to
// the sill, as deep across as a wheel is wide, so the wheels stand in their arches rather than
// under or inside the body. Each style says where its waist and roof lines run, where its side
// windows, windscreen and back window are, and what else it carries (a bonnet scoop, a wing,
// stripes, an open bed or cockpit).
//
// Vertex colours: the alpha of each vertex colour is its paint share. Painted panels are white
// with alpha 1 (the renderer's colour paints them); glass, lights, the grille, the underside and
// trim keep their own colour (alpha 0), so they look the same whatever the paint.
#include <span>
#include <string_view>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/mesh/mesh.h"

namespace ts {

// Where a body's wheel arches go, in the body mesh's own space (metres, the mesh centred on its
// origin): the front and rear axles' z, the wheels' centre height, and the arch's radius (the
// wheel's radius and the gap above it). A radius of 0 or less: no arches.
struct BodyArches {
    float frontZ = 0.0f;
    float rearZ = 0.0f;
    float centreY = 0.0f;
    float radius = 0.0f;

    static BodyArches fromVec4(const glm::vec4& v) { return {v.x, v.y, v.z, v.w}; }
};

// How deep a wheel well reaches in from the body's side, as a share of the body's width: a wheel
// stands in its arch when it lies within this of the side.
inline constexpr float kWheelWellDepth = 0.2f;

// The body style names, in the order above.
std::span<const std::string_view> carBodyStyles();
bool isCarBodyStyle(std::string_view style);

// The body of `style` filling `size` (x width, y height, z length), with its wheel arches;
// `arches.radius` 0: none. An unknown style builds the plain body (makeCarBody).
Mesh makeStyledCarBody(const glm::vec3& size, std::string_view style, const BodyArches& arches);

}  // namespace ts
