// The styled car bodies: the ten side profiles, the loft through their cross-sections with the
// wheel wells cut in, and the lights, grille, scoop and wing added as boxes.
//
// Index of this file:
// - Colours: the paint and the parts that keep their own colour
// - The styles: waist and roof lines, windows, screens, open tops and extras of each
// - Sampling a style: lines, ranges, the stations along the length
// - The loft: one cross-section per station, faces by part, the end caps
// - Extras: lights, grille, scoop, wing
// - makeStyledCarBody
#include "platform/mesh/car_body.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "platform/mesh/procedural.h"

namespace ts {
namespace {

// =============================================================================== colours

// Alpha is the paint share (see the header): 1 takes the renderer's colour, 0 keeps its own.
// The lamps are brighter than white, so they read as lit under the sky's light alone (a lamp
// faces away from the sun as often as towards it).
enum Part : int { Paint, Glass, Under, Open, Stripe, HeadLamp, TailLamp, Grille, Trim, kParts };
constexpr std::array<glm::vec4, kParts> kColours{{
    {1.0f, 1.0f, 1.0f, 1.0f},     // paint
    {0.1f, 0.14f, 0.2f, 0.0f},    // glass: dark, a little blue
    {0.06f, 0.06f, 0.07f, 0.0f},  // underside and wheel wells
    {0.09f, 0.09f, 0.1f, 0.0f},   // an open bed or cockpit
    {0.94f, 0.94f, 0.92f, 0.0f},  // stripes
    {3.6f, 3.5f, 3.0f, 0.0f},     // headlamps
    {3.4f, 0.25f, 0.18f, 0.0f},   // tail lamps
    {0.04f, 0.04f, 0.05f, 0.0f},  // grille
    {0.13f, 0.13f, 0.14f, 0.0f},  // scoop, wing struts
}};

// =============================================================================== the styles

// A point of a side line: u along the length (−0.5 the tail … 0.5 the nose), v up the height
// (0 the body's bottom … 1 its top).
struct LinePoint {
    float u, v;
};
// A stretch of the length, u from … to.
struct Stretch {
    float from, to;
};
// A scoop on the bonnet: its stretch, its width (share of the body's width) and height (share of
// the body's height).
struct Scoop {
    Stretch along{0.0f, 0.0f};
    float width = 0.0f, height = 0.0f;
};
// A wing on struts: its centre u, the height v of its top, its chord (share of the length),
// thickness (share of the height) and span (share of the width).
struct Wing {
    float u = 0.0f, v = 0.0f, chord = 0.0f, thickness = 0.0f, span = 0.0f;
};

struct Style {
    std::string_view name;
    std::span<const LinePoint> waist;  // the lower body's top, tail to nose: deck, waist, bonnet
    std::span<const LinePoint> roof;   // the greenhouse's top where it stands above the waist
    float cabinWidth;                  // the greenhouse at the waist, share of the body's width
    float roofWidth;                   // and at the roof
    std::span<const Stretch> windows;  // side glass
    std::span<const Stretch> screens;  // glass on top: the windscreen and the back window
    std::span<const Stretch> open;     // a dark top where no greenhouse stands: bed, cockpit
    float stripe = 0.0f;               // half width of a centre stripe, share of the width
    float corner = 0.14f;              // the plan's corner radius, share of the width
    Scoop scoop{};
    Wing wing{};
};

// The lines are written nose last; a greenhouse line lies above the waist line where it counts.
constexpr LinePoint kSaloonWaist[] = {{-0.5f, 0.5f}, {-0.46f, 0.57f}, {-0.3f, 0.6f},
                                      {0.2f, 0.57f}, {0.44f, 0.5f},   {0.5f, 0.4f}};
constexpr LinePoint kSaloonRoof[] = {
    {-0.31f, 0.6f}, {-0.16f, 0.96f}, {-0.02f, 1.0f}, {0.06f, 0.99f}, {0.22f, 0.57f}};
constexpr Stretch kSaloonWindows[] = {{-0.23f, -0.06f}, {-0.04f, 0.1f}};
constexpr Stretch kSaloonScreens[] = {{-0.31f, -0.165f}, {0.065f, 0.22f}};

constexpr LinePoint kHatchWaist[] = {
    {-0.5f, 0.52f}, {-0.45f, 0.58f}, {0.14f, 0.56f}, {0.4f, 0.5f}, {0.5f, 0.4f}};
constexpr LinePoint kHatchRoof[] = {
    {-0.47f, 0.58f}, {-0.37f, 0.95f}, {-0.15f, 1.0f}, {0.03f, 0.98f}, {0.25f, 0.56f}};
constexpr Stretch kHatchWindows[] = {{-0.32f, -0.12f}, {-0.1f, 0.04f}};
constexpr Stretch kHatchScreens[] = {{-0.47f, -0.375f}, {0.035f, 0.25f}};

constexpr LinePoint kEstateWaist[] = {
    {-0.5f, 0.55f}, {-0.47f, 0.6f}, {0.18f, 0.57f}, {0.44f, 0.5f}, {0.5f, 0.4f}};
constexpr LinePoint kEstateRoof[] = {{-0.5f, 0.6f}, {-0.46f, 0.96f}, {-0.3f, 0.99f},
                                     {0.0f, 1.0f},  {0.06f, 0.99f},  {0.21f, 0.57f}};
constexpr Stretch kEstateWindows[] = {{-0.42f, -0.23f}, {-0.21f, -0.05f}, {-0.03f, 0.09f}};
constexpr Stretch kEstateScreens[] = {{-0.5f, -0.46f}, {0.065f, 0.21f}};

constexpr LinePoint kCoupeWaist[] = {
    {-0.5f, 0.52f}, {-0.45f, 0.58f}, {0.16f, 0.56f}, {0.43f, 0.5f}, {0.5f, 0.38f}};
constexpr LinePoint kCoupeRoof[] = {
    {-0.42f, 0.58f}, {-0.13f, 0.93f}, {0.0f, 1.0f}, {0.05f, 0.99f}, {0.23f, 0.55f}};
constexpr Stretch kCoupeWindows[] = {{-0.16f, 0.07f}};
constexpr Stretch kCoupeScreens[] = {{-0.42f, -0.15f}, {0.055f, 0.23f}};

constexpr LinePoint kRoadsterWaist[] = {{-0.5f, 0.5f},  {-0.45f, 0.62f}, {-0.1f, 0.64f},
                                        {0.14f, 0.63f}, {0.3f, 0.62f},   {0.44f, 0.52f},
                                        {0.5f, 0.4f}};
constexpr LinePoint kRoadsterRoof[] = {
    {-0.005f, 0.64f}, {0.0f, 1.0f}, {0.02f, 1.0f}, {0.15f, 0.63f}};
constexpr Stretch kRoadsterWindows[] = {{0.02f, 0.14f}};
constexpr Stretch kRoadsterScreens[] = {{0.02f, 0.15f}};
constexpr Stretch kRoadsterOpen[] = {{-0.27f, -0.005f}};

constexpr LinePoint kPickupWaist[] = {
    {-0.5f, 0.56f}, {-0.48f, 0.62f}, {0.2f, 0.62f}, {0.44f, 0.58f}, {0.5f, 0.46f}};
constexpr LinePoint kPickupRoof[] = {{-0.12f, 0.62f}, {-0.11f, 1.0f}, {0.1f, 1.0f}, {0.24f, 0.63f}};
constexpr Stretch kPickupWindows[] = {{-0.08f, 0.1f}};
constexpr Stretch kPickupScreens[] = {{-0.12f, -0.11f}, {0.1f, 0.24f}};
constexpr Stretch kPickupOpen[] = {{-0.47f, -0.13f}};

constexpr LinePoint kVanWaist[] = {
    {-0.5f, 0.5f}, {-0.48f, 0.53f}, {0.3f, 0.5f}, {0.45f, 0.46f}, {0.5f, 0.38f}};
constexpr LinePoint kVanRoof[] = {{-0.5f, 0.53f}, {-0.49f, 0.98f}, {-0.46f, 1.0f},
                                  {0.17f, 1.0f},  {0.21f, 0.98f},  {0.4f, 0.51f}};
constexpr Stretch kVanWindows[] = {{0.03f, 0.2f}};
constexpr Stretch kVanScreens[] = {{0.21f, 0.4f}};

constexpr LinePoint kMuscleWaist[] = {{-0.5f, 0.56f}, {-0.47f, 0.62f}, {-0.26f, 0.62f},
                                      {0.06f, 0.6f},  {0.46f, 0.57f},  {0.5f, 0.47f}};
constexpr LinePoint kMuscleRoof[] = {
    {-0.27f, 0.62f}, {-0.13f, 0.96f}, {-0.02f, 1.0f}, {0.02f, 0.99f}, {0.15f, 0.6f}};
constexpr Stretch kMuscleWindows[] = {{-0.16f, 0.03f}};
constexpr Stretch kMuscleScreens[] = {{-0.27f, -0.135f}, {0.025f, 0.15f}};

// The low cars' waist rises over each axle: the wings stand above the bonnet and the deck.
constexpr LinePoint kSuperWaist[] = {{-0.5f, 0.52f}, {-0.44f, 0.6f}, {-0.31f, 0.65f},
                                     {-0.12f, 0.6f}, {0.12f, 0.54f}, {0.28f, 0.63f},
                                     {0.4f, 0.48f},  {0.5f, 0.3f}};
constexpr LinePoint kSuperRoof[] = {
    {-0.36f, 0.6f}, {-0.11f, 0.95f}, {0.02f, 1.0f}, {0.08f, 0.98f}, {0.3f, 0.5f}};
constexpr Stretch kSuperWindows[] = {{-0.08f, 0.08f}};
constexpr Stretch kSuperScreens[] = {{-0.16f, -0.11f}, {0.085f, 0.31f}};

constexpr LinePoint kProtoWaist[] = {{-0.5f, 0.5f},   {-0.44f, 0.6f}, {-0.31f, 0.64f},
                                     {-0.17f, 0.56f}, {0.12f, 0.52f}, {0.29f, 0.63f},
                                     {0.41f, 0.5f},   {0.5f, 0.28f}};
constexpr LinePoint kProtoRoof[] = {
    {-0.22f, 0.55f}, {-0.1f, 0.84f}, {0.0f, 0.88f}, {0.05f, 0.86f}, {0.21f, 0.5f}};
constexpr Stretch kProtoWindows[] = {{-0.1f, 0.05f}};
constexpr Stretch kProtoScreens[] = {{0.05f, 0.23f}};

constexpr std::span<const Stretch> kNone{};

const std::array<Style, 10>& styles() {
    static const std::array<Style, 10> all{{
        {"hatchback", kHatchWaist, kHatchRoof, 0.86f, 0.74f, kHatchWindows, kHatchScreens, kNone,
         0.0f, 0.16f},
        {"saloon", kSaloonWaist, kSaloonRoof, 0.86f, 0.7f, kSaloonWindows, kSaloonScreens, kNone,
         0.0f, 0.13f},
        {"estate", kEstateWaist, kEstateRoof, 0.86f, 0.74f, kEstateWindows, kEstateScreens, kNone,
         0.0f, 0.13f},
        {"coupe", kCoupeWaist, kCoupeRoof, 0.84f, 0.66f, kCoupeWindows, kCoupeScreens, kNone, 0.0f,
         0.14f},
        {"roadster", kRoadsterWaist, kRoadsterRoof, 0.8f, 0.74f, kRoadsterWindows, kRoadsterScreens,
         kRoadsterOpen, 0.0f, 0.16f},
        {"pickup", kPickupWaist, kPickupRoof, 0.9f, 0.82f, kPickupWindows, kPickupScreens,
         kPickupOpen, 0.0f, 0.08f},
        {"van", kVanWaist, kVanRoof, 0.96f, 0.92f, kVanWindows, kVanScreens, kNone, 0.0f, 0.1f},
        {"muscle", kMuscleWaist, kMuscleRoof, 0.86f, 0.7f, kMuscleWindows, kMuscleScreens, kNone,
         0.1f, 0.1f, Scoop{{0.2f, 0.36f}, 0.3f, 0.07f}},
        {"supercar", kSuperWaist, kSuperRoof, 0.8f, 0.6f, kSuperWindows, kSuperScreens, kNone, 0.0f,
         0.16f, Scoop{}, Wing{-0.46f, 0.72f, 0.07f, 0.035f, 0.86f}},
        {"prototype", kProtoWaist, kProtoRoof, 0.56f, 0.42f, kProtoWindows, kProtoScreens, kNone,
         0.07f, 0.18f, Scoop{}, Wing{-0.45f, 1.0f, 0.1f, 0.05f, 0.96f}},
    }};
    return all;
}

const Style* findStyle(std::string_view name) {
    for (const Style& s : styles())
        if (s.name == name) return &s;
    return nullptr;
}

// =============================================================================== sampling

// The line's height at u, straight between its points; nullopt outside its stretch.
std::optional<float> lineAt(std::span<const LinePoint> line, float u) {
    if (line.empty() || u < line.front().u || u > line.back().u) return std::nullopt;
    for (std::size_t i = 1; i < line.size(); ++i)
        if (u <= line[i].u) {
            const LinePoint a = line[i - 1], b = line[i];
            const float t = b.u > a.u ? (u - a.u) / (b.u - a.u) : 1.0f;
            return a.v + (b.v - a.v) * t;
        }
    return line.back().v;
}

bool within(std::span<const Stretch> stretches, float u) {
    return std::any_of(stretches.begin(), stretches.end(),
                       [u](const Stretch& s) { return u >= s.from && u <= s.to; });
}

// A body of a style at one size: where its surfaces lie, metres in the mesh's space.
struct Shape {
    const Style& style;
    glm::vec3 size;
    BodyArches arches;

    float bottom() const { return -size.y * 0.5f; }
    float zAt(float u) const { return u * size.z; }
    // The plan's rounded corners: how far the sides stand in at u.
    float inset(float u) const {
        const float r = style.corner * size.x;
        const float d = (0.5f - std::abs(u)) * size.z;  // m from the nearer end
        if (d >= r) return 0.0f;
        const float k = r - d;
        return r - std::sqrt(std::max(r * r - k * k, 0.0f));
    }
    float waist(float u) const { return bottom() + lineAt(style.waist, u).value_or(0.5f) * size.y; }
    // The greenhouse's height above the waist (0 where none stands).
    float greenhouse(float u) const {
        const std::optional<float> v = lineAt(style.roof, u);
        return v ? std::max(bottom() + *v * size.y - waist(u), 0.0f) : 0.0f;
    }
    // The underside lifts towards the ends (the bumpers' undercut).
    float sill(float u) const {
        const float d = (0.5f - std::abs(u)) * size.z;
        const float reach = 0.35f;
        return bottom() + (d < reach ? 0.07f * size.y * (1.0f - d / reach) : 0.0f);
    }
    // The top of the wheel well at u: the arch over an axle, straight down to the sill below the
    // axle's height; the sill elsewhere.
    float well(float u) const {
        const float z = zAt(u);
        float top = sill(u);
        if (arches.radius <= 0.0f) return top;
        for (const float axle : {arches.frontZ, arches.rearZ}) {
            const float dz = z - axle;
            if (std::abs(dz) <= arches.radius)
                top = std::max(top,
                               arches.centreY + std::sqrt(arches.radius * arches.radius - dz * dz));
        }
        return std::min(top, waist(u) - 0.1f);
    }
};

// Where the cross-sections go: evenly along the length, at every point of the lines and every
// end of a window, screen or open stretch (so a part's colour changes at a section), closely
// round the rounded ends and round each arch.
std::vector<float> stations(const Shape& s) {
    std::vector<float> u;
    constexpr int kEven = 48;
    for (int i = 0; i <= kEven; ++i) u.push_back(-0.5f + static_cast<float>(i) / kEven);
    for (const auto line : {s.style.waist, s.style.roof})
        for (const LinePoint& p : line) u.push_back(p.u);
    for (const auto stretches : {s.style.windows, s.style.screens, s.style.open})
        for (const Stretch& st : stretches) {
            u.push_back(st.from);
            u.push_back(st.to);
        }
    const float corner = s.style.corner * s.size.x / s.size.z;  // as a share of the length
    for (int k = 1; k < 8; ++k) {
        const float d = corner * (1.0f - std::cos(static_cast<float>(k) * 0.196f));
        u.push_back(-0.5f + d);
        u.push_back(0.5f - d);
    }
    if (s.arches.radius > 0.0f) {
        const float r = s.arches.radius;
        for (const float axle : {s.arches.frontZ, s.arches.rearZ}) {
            for (int k = -8; k <= 8; ++k)
                u.push_back((axle + r * std::sin(static_cast<float>(k) * 0.19635f)) / s.size.z);
            u.push_back((axle - r - 0.004f) / s.size.z);
            u.push_back((axle + r + 0.004f) / s.size.z);
        }
    }
    for (float& x : u) x = std::clamp(x, -0.5f, 0.5f);
    std::sort(u.begin(), u.end());
    std::vector<float> out;
    for (float x : u)
        if (out.empty() || (x - out.back()) * s.size.z > 1e-3f) out.push_back(x);
    return out;
}

// =============================================================================== the loft

// One cross-section's points, the right half from the underside up, then the left half down:
// A the underside's edge, B the wheel well's inner top, C the well's outer top, D the lower body's
// bottom corner, E its side's top, F the shoulder, G the greenhouse's foot, H its top corner, S
// the stripe's edge on the crown.
constexpr int kHalf = 9;
constexpr int kRing = 2 * kHalf;

std::array<glm::vec2, kRing> section(const Shape& s, float u) {
    const float W = s.size.x;
    const float hw = W * 0.5f - s.inset(u);
    const float bottom = s.sill(u), waist = s.waist(u), g = s.greenhouse(u);
    const float well = std::max(s.well(u), bottom);
    const float rc = std::min(0.04f, (waist - well) * 0.2f);
    const float sh = std::min(0.06f, (waist - bottom) * 0.1f);
    const float tumble = 0.015f * W;
    const float wellIn = std::clamp(hw - kWheelWellDepth * W, 0.02f, hw - rc - 0.01f);
    const float foot = std::min(s.style.cabinWidth * W * 0.5f, hw - tumble - sh - 0.005f);
    const float top = std::min(s.style.roofWidth * W * 0.5f, foot);
    const float stripe = std::min(std::max(s.style.stripe * W, 0.04f), top - 0.01f);
    const float crown = 0.012f * W;
    const std::array<glm::vec2, kHalf> right{{
        {wellIn, bottom},
        {wellIn, well},
        {hw - rc, well},
        {hw, well + rc},
        {hw - tumble, waist - sh},
        {hw - tumble - sh, waist},
        {foot, waist},
        // The crown rises over the roof's edges (and over a bonnet), never above the roof line.
        {top, waist + std::max(g, crown) - crown},
        {stripe, waist + std::max(g, crown)},
    }};
    std::array<glm::vec2, kRing> ring{};
    for (int i = 0; i < kHalf; ++i) {
        ring[static_cast<std::size_t>(i)] = right[static_cast<std::size_t>(i)];
        const glm::vec2 p = right[static_cast<std::size_t>(kHalf - 1 - i)];
        ring[static_cast<std::size_t>(kHalf + i)] = {-p.x, p.y};
    }
    return ring;
}

// The part the face from ring point `edge` to the next one is, between two sections around u.
Part partOf(const Shape& s, int edge, float u) {
    const int e = edge < kHalf ? edge : kRing - 2 - edge;  // the left half mirrors the right
    const bool standing = s.greenhouse(u) > 0.03f * s.size.y;
    const Part top = within(s.style.open, u) ? Open : Paint;
    switch (e) {
        case -1:  // the underside, A' to A
        case 0:
        case 1:
            return Under;
        case 6:  // the greenhouse's side
            return standing ? (within(s.style.windows, u) ? Glass : Paint) : top;
        case 7:  // its top, H to S
            return standing ? (within(s.style.screens, u) ? Glass : Paint) : top;
        case 8: {  // the crown between the two S
            const Part crown = standing ? (within(s.style.screens, u) ? Glass : Paint) : top;
            return crown == Paint && s.style.stripe > 0.0f ? Stripe : crown;
        }
        default:
            return Paint;
    }
}

struct Builder {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec4> colours;
    std::vector<std::uint32_t> triangles;

    std::uint32_t add(const glm::vec3& p, Part part) {
        positions.push_back(p);
        colours.push_back(kColours[static_cast<std::size_t>(part)]);
        return static_cast<std::uint32_t>(positions.size() - 1);
    }
    // A triangle whose corners are three different places; none where two meet (a collapsed
    // section point), so the surface stays closed without slivers.
    void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        const glm::vec3 &pa = positions[a], &pb = positions[b], &pc = positions[c];
        constexpr float kSame = 1e-10f;
        if (glm::dot(pa - pb, pa - pb) < kSame || glm::dot(pb - pc, pb - pc) < kSame ||
            glm::dot(pa - pc, pa - pc) < kSame)
            return;
        triangles.insert(triangles.end(), {a, b, c});
    }
    // An outward-wound box: four corners per face, so its edges stay hard.
    void box(const glm::vec3& centre, const glm::vec3& size, Part part) {
        const glm::vec3 h = size * 0.5f;
        const glm::vec3 X(h.x, 0, 0), Y(0, h.y, 0), Z(0, 0, h.z);
        const std::array<std::array<glm::vec3, 3>, 6> faces{
            {{X, Y, Z}, {-X, Z, Y}, {Y, Z, X}, {-Y, X, Z}, {Z, X, Y}, {-Z, Y, X}}};
        for (const auto& [c, a, b] : faces) {
            const std::uint32_t i0 = add(centre + c - a - b, part);
            const std::uint32_t i1 = add(centre + c + a - b, part);
            const std::uint32_t i2 = add(centre + c + a + b, part);
            const std::uint32_t i3 = add(centre + c - a + b, part);
            triangle(i0, i1, i2);
            triangle(i0, i2, i3);
        }
    }
};

// The lofted surface: faces between neighbouring sections, their corners shared between faces
// of one part (smooth within a panel) and split between parts (a hard line where the glass
// meets the paint); then the two ends closed.
void loft(Builder& b, const Shape& s, const std::vector<float>& u) {
    std::vector<std::array<glm::vec2, kRing>> rings;
    rings.reserve(u.size());
    for (float x : u) rings.push_back(section(s, x));
    const std::size_t n = u.size();
    std::vector<std::int64_t> index(n * kRing * kParts, -1);
    auto corner = [&](std::size_t j, int i, Part part) {
        const std::size_t k = (j * kRing + static_cast<std::size_t>(i)) * kParts + part;
        if (index[k] < 0) {
            const glm::vec2 p = rings[j][static_cast<std::size_t>(i)];
            index[k] = b.add(glm::vec3(p.x, p.y, s.zAt(u[j])), part);
        }
        return static_cast<std::uint32_t>(index[k]);
    };
    for (std::size_t j = 0; j + 1 < n; ++j) {
        const float mid = (u[j] + u[j + 1]) * 0.5f;
        for (int i = 0; i < kRing; ++i) {
            const int next = (i + 1) % kRing;
            const Part part = partOf(s, i == kRing - 1 ? -1 : i, mid);
            const std::uint32_t a = corner(j, i, part), c = corner(j + 1, next, part);
            b.triangle(a, corner(j, next, part), c);
            b.triangle(a, c, corner(j + 1, i, part));
        }
    }
    // Each end in two pieces: the lower body below the shoulders (F to F' under the car) and the
    // greenhouse's end above them (glass when the greenhouse stands there: a hatch, a van's doors).
    for (const bool nose : {false, true}) {
        const std::size_t j = nose ? n - 1 : 0;
        const float z = s.zAt(u[j]);
        const auto& ring = rings[j];
        const bool standing = s.greenhouse(u[j]) > 0.03f * s.size.y;
        auto fan = [&](std::span<const int> points, Part part) {
            glm::vec2 c(0.0f);
            for (int i : points) c += ring[static_cast<std::size_t>(i)];
            c /= static_cast<float>(points.size());
            const std::uint32_t centre = b.add(glm::vec3(c, z), part);
            for (std::size_t k = 0; k < points.size(); ++k) {
                const int p = points[k], q = points[(k + 1) % points.size()];
                const std::uint32_t ip =
                    b.add(glm::vec3(ring[static_cast<std::size_t>(p)], z), part);
                const std::uint32_t iq =
                    b.add(glm::vec3(ring[static_cast<std::size_t>(q)], z), part);
                // The ring runs anticlockwise seen from the nose: the nose's fan faces forward.
                if (nose)
                    b.triangle(centre, ip, iq);
                else
                    b.triangle(centre, iq, ip);
            }
        };
        std::array<int, 12> lower{};
        for (int k = 0; k < 12; ++k) lower[static_cast<std::size_t>(k)] = (12 + k) % kRing;
        std::array<int, 8> upper{};
        for (int k = 0; k < 8; ++k) upper[static_cast<std::size_t>(k)] = 5 + k;
        fan(lower, Paint);
        fan(upper, standing ? Glass : Paint);
    }
}

// =============================================================================== extras

void lamps(Builder& b, const Shape& s) {
    const float W = s.size.x;
    const float half = W * 0.5f - s.style.corner * W;  // the flat of each end
    for (const bool nose : {true, false}) {
        const float u = nose ? 0.5f : -0.5f;
        const float lo = s.sill(u), hi = s.waist(u);
        const float face = hi - lo;
        const float height = std::clamp(face * 0.2f, 0.05f, 0.12f);
        const float y = hi - face * 0.28f;
        const float width = std::min((nose ? 0.2f : 0.24f) * W, half - 0.14f);
        const float x = half - 0.02f - width * 0.5f;
        const float depth = 0.04f;
        // Stood 4 mm proud of the end, so the lamp's face is drawn over the panel behind it.
        const float z = nose ? s.size.z * 0.5f + 0.004f - depth * 0.5f
                             : -s.size.z * 0.5f - 0.004f + depth * 0.5f;
        for (const float side : {-1.0f, 1.0f})
            b.box({side * x, y, z}, {width, height, depth}, nose ? HeadLamp : TailLamp);
        if (nose) {
            const float grille = std::max(x - width * 0.5f - 0.04f, 0.05f);
            b.box({0.0f, y - height * 0.15f, z - 0.001f}, {2.0f * grille, height * 0.8f, depth},
                  Grille);
        }
    }
}

void scoop(Builder& b, const Shape& s) {
    const Scoop& sc = s.style.scoop;
    if (sc.width <= 0.0f) return;
    const float u = (sc.along.from + sc.along.to) * 0.5f;
    const float h = sc.height * s.size.y;
    b.box({0.0f, s.waist(u) + h * 0.5f - 0.01f, s.zAt(u)},
          {sc.width * s.size.x, h, (sc.along.to - sc.along.from) * s.size.z}, Trim);
}

void wing(Builder& b, const Shape& s) {
    const Wing& w = s.style.wing;
    if (w.span <= 0.0f) return;
    const float thick = w.thickness * s.size.y;
    const float top = s.bottom() + w.v * s.size.y;
    const float z = s.zAt(w.u);
    b.box({0.0f, top - thick * 0.5f, z}, {w.span * s.size.x, thick, w.chord * s.size.z}, Paint);
    // Struts from the deck up to the wing, sunk a little into both.
    const float foot = s.waist(w.u) - 0.02f;
    const float strut = top - thick - foot + 0.03f;
    for (const float side : {-1.0f, 1.0f})
        b.box({side * w.span * s.size.x * 0.3f, foot + strut * 0.5f, z},
              {0.04f, strut, w.chord * s.size.z * 0.6f}, Trim);
}

}  // namespace

std::span<const std::string_view> carBodyStyles() {
    static const std::array<std::string_view, 10> names = [] {
        std::array<std::string_view, 10> out{};
        for (std::size_t i = 0; i < styles().size(); ++i) out[i] = styles()[i].name;
        return out;
    }();
    return names;
}

bool isCarBodyStyle(std::string_view style) {
    return findStyle(style) != nullptr;
}

Mesh makeStyledCarBody(const glm::vec3& size, std::string_view style, const BodyArches& arches) {
    const Style* st = findStyle(style);
    if (!st) return makeCarBody(size);
    const Shape shape{*st, glm::max(size, glm::vec3(0.2f)), arches};
    Builder b;
    loft(b, shape, stations(shape));
    lamps(b, shape);
    scoop(b, shape);
    wing(b, shape);
    Mesh m;
    m.assign(std::move(b.positions), std::move(b.triangles), {}, std::move(b.colours));
    return m;
}

}  // namespace ts
