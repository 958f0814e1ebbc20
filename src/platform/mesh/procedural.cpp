#include "platform/mesh/procedural.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include <glm/geometric.hpp>

#include "platform/mesh/car_body.h"

namespace ts {
namespace {

struct Builder {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec4> colors;
    std::vector<std::uint32_t> triangles;

    std::uint32_t add(const glm::vec3& p, const glm::vec3& n, const glm::vec4& c = glm::vec4(1)) {
        positions.push_back(p);
        normals.push_back(n);
        colors.push_back(c);
        return static_cast<std::uint32_t>(positions.size() - 1);
    }
    void quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        triangles.insert(triangles.end(), {a, b, c, a, c, d});
    }
};

// A face grid centred at `center`, spanning ±u and ±v with outward normal `n`, cross(u, v)'s
// direction (given, as a flat box's face has a u or v of no length); cellsU × cellsV cells.
void faceGrid(Builder& b, const glm::vec3& center, const glm::vec3& u, const glm::vec3& v,
              int cellsU, int cellsV, const glm::vec3& n) {
    const auto first = static_cast<std::uint32_t>(b.positions.size());
    for (int j = 0; j <= cellsV; ++j)
        for (int i = 0; i <= cellsU; ++i) {
            const float a = -1.0f + 2.0f * static_cast<float>(i) / static_cast<float>(cellsU);
            const float c = -1.0f + 2.0f * static_cast<float>(j) / static_cast<float>(cellsV);
            b.add(center + a * u + c * v, n);
        }
    const auto row = static_cast<std::uint32_t>(cellsU + 1);
    for (int j = 0; j < cellsV; ++j)
        for (int i = 0; i < cellsU; ++i) {
            const std::uint32_t a =
                first + static_cast<std::uint32_t>(j) * row + static_cast<std::uint32_t>(i);
            b.quad(a, a + 1, a + 1 + row, a + row);
        }
}

// The six faces of a box with half sizes h around `at`, each cross(u, v) pointing outwards.
void boxFaces(Builder& b, const glm::vec3& h, int cells, const glm::vec3& at = glm::vec3(0.0f)) {
    const glm::vec3 X(h.x, 0, 0), Y(0, h.y, 0), Z(0, 0, h.z);
    const glm::vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    faceGrid(b, at + X, Y, Z, cells, cells, x);
    faceGrid(b, at - X, Z, Y, cells, cells, -x);
    faceGrid(b, at + Y, Z, X, cells, cells, y);
    faceGrid(b, at - Y, X, Z, cells, cells, -y);
    faceGrid(b, at + Z, X, Y, cells, cells, z);
    faceGrid(b, at - Z, Y, X, cells, cells, -z);
}

Mesh finish(Builder& b, bool keepColors) {
    Mesh m;
    m.assign(std::move(b.positions), std::move(b.triangles), std::move(b.normals),
             keepColors ? std::move(b.colors) : std::vector<glm::vec4>{});
    return m;
}

// A grid vertex's place rounded to 10 µm, which joins the copies of a seam vertex.
struct WeldKey {
    long x, y, z;
    bool operator==(const WeldKey&) const = default;
};

// The first vertex seen at each rounded place: open addressing over a power-of-two table at
// most half full, so a lookup is a probe or two and nothing is allocated per vertex.
class WeldTable {
  public:
    explicit WeldTable(std::size_t count) {
        std::size_t size = 16;
        while (size < 2 * count) size *= 2;
        slots_.resize(size);
        mask_ = size - 1;
    }
    // The vertex already at `key`, or `index` after taking the place for it.
    std::uint32_t find(const WeldKey& key, std::uint32_t index, bool& found) {
        auto h = static_cast<std::size_t>(key.x) * 0x9e3779b97f4a7c15ull ^
                 static_cast<std::size_t>(key.y) * 0xc2b2ae3d27d4eb4full ^
                 static_cast<std::size_t>(key.z) * 0x165667b19e3779f9ull;
        for (std::size_t s = (h ^ (h >> 29)) & mask_;; s = (s + 1) & mask_) {
            Slot& slot = slots_[s];
            if (slot.taken && slot.key == key) {
                found = true;
                return slot.index;
            }
            if (!slot.taken) {
                slot = {key, index, true};
                found = false;
                return index;
            }
        }
    }

  private:
    struct Slot {
        WeldKey key{};
        std::uint32_t index = 0;
        bool taken = false;
    };
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

// Rounded box shell with half sizes h and edge radius r around `offset`, face grids
// welded along their seams so the surface is one smooth sheet.
void roundedShell(Builder& out, const glm::vec3& offset, const glm::vec3& h, float r, int cells,
                  const glm::vec4& sideColor) {
    Builder grid;
    boxFaces(grid, h, cells);
    const glm::vec3 inner = glm::max(h - glm::vec3(r), glm::vec3(0.0f));
    // Seam vertices weld to the first grid vertex at the same rounded place.
    WeldTable welded(grid.positions.size());
    std::vector<std::uint32_t> remap(grid.positions.size());
    out.positions.reserve(out.positions.size() + grid.positions.size());
    out.normals.reserve(out.normals.size() + grid.positions.size());
    out.colors.reserve(out.colors.size() + grid.positions.size());
    for (std::size_t i = 0; i < grid.positions.size(); ++i) {
        const glm::vec3 c = grid.positions[i];
        const WeldKey key{std::lround(c.x * 1e5f), std::lround(c.y * 1e5f),
                          std::lround(c.z * 1e5f)};
        bool found = false;
        const auto next = static_cast<std::uint32_t>(out.positions.size());
        remap[i] = welded.find(key, next, found);
        if (found) continue;
        const glm::vec3 core = glm::clamp(c, -inner, inner);
        const glm::vec3 d = c - core;
        const float len = glm::length(d);
        const glm::vec3 n = len > 1e-6f ? d / len : grid.normals[i];
        const glm::vec3 p = len > 1e-6f ? core + n * r : c;  // r = 0: a plain box
        const bool side = std::abs(n.y) < 0.6f;
        out.add(offset + p, n, side ? sideColor : glm::vec4(1.0f));
    }
    for (auto t : grid.triangles) out.triangles.push_back(remap[t]);
}

}  // namespace

Mesh makeBox(const glm::vec3& size) {
    Builder b;
    boxFaces(b, size * 0.5f, 1);
    return finish(b, false);
}

Mesh makeBoxes(std::span<const MeshBox> boxes) {
    Builder b;
    b.positions.reserve(boxes.size() * 24);
    b.normals.reserve(boxes.size() * 24);
    b.colors.reserve(boxes.size() * 24);
    b.triangles.reserve(boxes.size() * 36);
    for (const MeshBox& box : boxes) boxFaces(b, box.size * 0.5f, 1, box.center);
    return finish(b, false);
}

Mesh makeCylinder(float radius, float width, int segments) {
    segments = std::max(segments, 3);
    const float hx = width * 0.5f;
    Builder b;
    auto dir = [&](int k) {
        const float a =
            2.0f * std::numbers::pi_v<float> * static_cast<float>(k) / static_cast<float>(segments);
        return glm::vec3(0.0f, std::cos(a), std::sin(a));
    };
    for (int k = 0; k < segments; ++k) {
        const glm::vec3 d0 = dir(k), d1 = dir(k + 1);
        // Split per side so the rim has smooth normals and the caps stay flat.
        const auto a = b.add(glm::vec3(-hx, 0, 0) + d0 * radius, d0);
        const auto c1 = b.add(glm::vec3(-hx, 0, 0) + d1 * radius, d1);
        const auto c2 = b.add(glm::vec3(hx, 0, 0) + d1 * radius, d1);
        const auto d = b.add(glm::vec3(hx, 0, 0) + d0 * radius, d0);
        b.quad(a, c1, c2, d);
    }
    for (const float side : {1.0f, -1.0f}) {
        const glm::vec3 n(side, 0, 0);
        const auto centre = b.add(glm::vec3(side * hx, 0, 0), n);
        const auto ring = static_cast<std::uint32_t>(b.positions.size());
        for (int k = 0; k < segments; ++k) b.add(glm::vec3(side * hx, 0, 0) + dir(k) * radius, n);
        for (int k = 0; k < segments; ++k) {
            const auto k0 = ring + static_cast<std::uint32_t>(k);
            const auto k1 = ring + static_cast<std::uint32_t>((k + 1) % segments);
            if (side > 0)
                b.triangles.insert(b.triangles.end(), {centre, k0, k1});
            else
                b.triangles.insert(b.triangles.end(), {centre, k1, k0});
        }
    }
    return finish(b, false);
}

Mesh makeRoadStrip(float width, float length, int segments) {
    Builder b;
    // u along z (length), v along x (width): cross(z, x) = +y.
    faceGrid(b, glm::vec3(0.0f), glm::vec3(0, 0, length * 0.5f), glm::vec3(width * 0.5f, 0, 0),
             std::max(segments, 1), 1, glm::vec3(0, 1, 0));
    return finish(b, false);
}

Mesh makeCarBody(const glm::vec3& size, int subdivisions) {
    subdivisions = std::max(subdivisions, 2);
    const glm::vec3 h = size * 0.5f;
    Builder b;
    const glm::vec4 paint(1.0f), glass(0.3f, 0.33f, 0.38f, 1.0f);
    // Chassis: full width and length, the lower 55 % of the height.
    const glm::vec3 chassisHalf(h.x, h.y * 0.55f, h.z);
    roundedShell(b, glm::vec3(0, -h.y * 0.45f, 0), chassisHalf,
                 std::min({chassisHalf.x, chassisHalf.y, chassisHalf.z}) * 0.6f, subdivisions,
                 paint);
    // Cabin: narrower, set back, overlapping the chassis top so no gap shows.
    const glm::vec3 cabinHalf(h.x * 0.82f, h.y * 0.5f, h.z * 0.5f);
    roundedShell(b, glm::vec3(0, h.y * 0.5f, -h.z * 0.12f), cabinHalf,
                 std::min({cabinHalf.x, cabinHalf.y, cabinHalf.z}) * 0.7f, subdivisions, glass);
    Mesh m;
    m.assign(std::move(b.positions), std::move(b.triangles), {}, std::move(b.colors));
    return m;
}

std::optional<Mesh> makeProceduralMesh(const ProceduralMeshParams& p) {
    if (p.kind == "box") return makeBox(p.size);
    if (p.kind == "boxes") return makeBoxes(p.boxes);
    auto segs = [&](int fallback) { return p.segments > 0 ? p.segments : fallback; };
    if (p.kind == "cylinder") return makeCylinder(p.radius, p.width, segs(24));
    if (p.kind == "road" || p.kind == "plane")
        return makeRoadStrip(p.size.x, p.size.z,
                             segs(std::max(1, static_cast<int>(p.size.z / 10))));
    if (p.kind == "carBody") {
        if (p.style.empty()) return makeCarBody(p.size, std::clamp(segs(10), 2, 32));
        if (!isCarBodyStyle(p.style)) return std::nullopt;
        return makeStyledCarBody(p.size, p.style, BodyArches::fromVec4(p.arches));
    }
    return std::nullopt;
}

std::string proceduralMeshProblem(const ProceduralMeshParams& p) {
    if (!isProceduralMeshKind(p.kind)) return "unknown mesh \"" + p.kind + "\"";
    if (p.kind == "boxes" && p.boxes.empty()) return "mesh \"boxes\" lists no boxes";
    if (p.kind == "boxes" && p.boxes.size() > kMaxMeshBoxes)
        return "mesh \"boxes\" lists " + std::to_string(p.boxes.size()) + " boxes, at most " +
               std::to_string(kMaxMeshBoxes);
    if (p.kind == "carBody" && !p.style.empty() && !isCarBodyStyle(p.style)) {
        std::string known;
        for (std::string_view s : carBodyStyles())
            known += (known.empty() ? "" : ", ") + std::string(s);
        return "unknown body style \"" + p.style + "\" (" + known + ")";
    }
    return {};
}

bool isProceduralMeshKind(std::string_view kind) {
    return kind == "box" || kind == "boxes" || kind == "cylinder" || kind == "road" ||
           kind == "plane" || kind == "carBody";
}

}  // namespace ts
