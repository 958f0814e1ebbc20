// Procedural meshes are closed where they should be, wound outwards, and sized as asked.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>

#include "platform/mesh/procedural.h"

namespace ts {
namespace {

// Every undirected edge of a closed surface is shared by exactly two triangles that
// run it in opposite directions; positions are compared, so split vertices count as one.
void expectClosedAndConsistent(const Mesh& m, const char* name) {
    auto key = [](const glm::vec3& p) {
        return std::make_tuple(std::lround(p.x * 1e4f), std::lround(p.y * 1e4f),
                               std::lround(p.z * 1e4f));
    };
    using Key = decltype(key(glm::vec3{}));
    std::map<std::pair<Key, Key>, int> directed;
    const auto v = m.vertices();
    const auto t = m.triangles();
    for (std::size_t i = 0; i + 2 < t.size(); i += 3)
        for (int e = 0; e < 3; ++e) {
            const Key a = key(v[t[i + e]]), b = key(v[t[i + (e + 1) % 3]]);
            if (a == b) continue;  // degenerate edge (cylinder cap centre never, but be safe)
            ++directed[{a, b}];
        }
    int bad = 0;
    for (const auto& [edge, count] : directed) {
        const auto back = directed.find({edge.second, edge.first});
        if (count != 1 || back == directed.end() || back->second != 1) ++bad;
    }
    EXPECT_EQ(bad, 0) << name << ": edges not shared once each way";
}

struct ClosedCase {
    const char* name;
    Mesh mesh;
    float expectedVolume;  // m³; < 0: only positive required
};

TEST(ProceduralMesh, ClosedShapesAreWoundOutwards) {
    const float pi = std::numbers::pi_v<float>;
    const ClosedCase cases[] = {
        {"box", makeBox({2, 1, 4}), 8.0f},
        {"wheel", makeCylinder(0.35f, 0.25f, 64), pi * 0.35f * 0.35f * 0.25f},
        {"car body", makeCarBody({1.8f, 1.3f, 4.2f}, 8), -1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.mesh.valid());
        EXPECT_EQ(c.mesh.normals().size(), c.mesh.vertexCount());
        const float vol = signedVolume(c.mesh);
        EXPECT_GT(vol, 0.0f);
        if (c.expectedVolume > 0) {
            EXPECT_NEAR(vol, c.expectedVolume, c.expectedVolume * 0.01f);
        }
        // The stored normals agree with the winding: each triangle's face normal
        // points the same way as its vertices' normals.
        const auto v = c.mesh.vertices();
        const auto n = c.mesh.normals();
        const auto t = c.mesh.triangles();
        int disagree = 0;
        for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
            const glm::vec3 f = glm::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
            if (glm::dot(f, n[t[i]] + n[t[i + 1]] + n[t[i + 2]]) <= 0.0f) ++disagree;
        }
        EXPECT_EQ(disagree, 0);
        expectClosedAndConsistent(c.mesh, c.name);
    }
}

TEST(ProceduralMesh, CarBodyHasASmoothDentableSurfaceFillingItsSize) {
    const glm::vec3 size(1.8f, 1.3f, 4.2f);
    Mesh body = makeCarBody(size, 10);
    EXPECT_GE(body.vertexCount(), 300u);
    EXPECT_LE(body.vertexCount(), 3000u);
    EXPECT_NEAR(body.bounds().size().x, size.x, 1e-4f);
    EXPECT_NEAR(body.bounds().size().y, size.y, 1e-4f);
    EXPECT_NEAR(body.bounds().size().z, size.z, 1e-4f);
    // Shared vertices: recalculating normals keeps them close to the built ones
    // (a split-vertex mesh would be fine too, but dents would then tear the surface).
    Mesh again = body;
    again.recalculateNormals();
    float worst = 1.0f;
    for (std::size_t i = 0; i < body.vertexCount(); ++i)
        worst = std::min(worst, glm::dot(body.normals()[i], again.normals()[i]));
    EXPECT_GT(worst, 0.8f);
    // Cabin sides are glass-coloured, the paint elsewhere is white (tinted by the renderer).
    ASSERT_EQ(body.colors().size(), body.vertexCount());
    int glass = 0;
    for (const auto& c : body.colors()) glass += c.r < 0.5f;
    EXPECT_GT(glass, 0);
    EXPECT_LT(glass, static_cast<int>(body.vertexCount()) / 2);
}

TEST(ProceduralMesh, WheelAxisRunsAlongX) {
    Mesh wheel = makeCylinder(0.4f, 0.3f, 32);
    EXPECT_NEAR(wheel.bounds().extents.x, 0.15f, 1e-5f);
    EXPECT_NEAR(wheel.bounds().extents.y, 0.4f, 1e-5f);
    EXPECT_NEAR(wheel.bounds().extents.z, 0.4f, 1e-3f);
}

TEST(ProceduralMesh, RoadStripFacesUpAndIsCutAlongItsLength) {
    Mesh road = makeRoadStrip(12.0f, 2000.0f, 200);
    EXPECT_EQ(road.triangleCount(), 400u);
    EXPECT_NEAR(road.bounds().size().x, 12.0f, 1e-3f);
    EXPECT_NEAR(road.bounds().size().z, 2000.0f, 1e-2f);
    EXPECT_FLOAT_EQ(road.bounds().extents.y, 0.0f);
    const auto v = road.vertices();
    const auto t = road.triangles();
    float longest = 0.0f;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        const glm::vec3 f = glm::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
        EXPECT_GT(f.y, 0.0f) << "triangle " << i / 3 << " faces down";
        for (int e = 0; e < 3; ++e)
            longest = std::max(longest, glm::length(v[t[i + e]] - v[t[i + (e + 1) % 3]]));
    }
    EXPECT_LT(longest, 20.0f);
}

// A merged list of boxes: each box is makeBox's, moved to its centre, in list order, so it lands
// where the list puts it, sized as listed, with hard outward faces; the mesh's bounds hold them
// all.
TEST(ProceduralMesh, MergedBoxesLandWhereTheListPutsThem) {
    const std::vector<MeshBox> boxes = {
        {{-8.6f, 0.55f, 5.0f}, {0.14f, 1.1f, 0.14f}},      // a post
        {{8.6f, 0.95f, 14.92f}, {0.15f, 0.16f, 0.02f}},    // a reflector
        {{0.0f, 0.003f, 199.0f}, {11.2f, 0.006f, 0.12f}},  // a joint across the road
        {{2.6f, 0.003f, 60.5f}, {0.5f, 0.006f, 19.0f}},    // a streak
    };
    const Mesh m = makeBoxes(boxes);
    ASSERT_TRUE(m.valid());
    ASSERT_EQ(m.vertexCount(), 24 * boxes.size());
    ASSERT_EQ(m.triangleCount(), 12 * boxes.size());
    ASSERT_EQ(m.normals().size(), m.vertexCount());
    expectClosedAndConsistent(m, "boxes");
    float volume = 0.0f;
    for (const MeshBox& b : boxes) volume += b.size.x * b.size.y * b.size.z;
    EXPECT_NEAR(signedVolume(m), volume, volume * 1e-3f);
    const auto v = m.vertices();
    const auto n = m.normals();
    const auto t = m.triangles();
    Bounds all = Bounds::fromMinMax(boxes[0].center, boxes[0].center);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(i);
        const MeshBox& b = boxes[i];
        const Mesh one = makeBox(b.size);
        glm::vec3 lo(1e9f), hi(-1e9f);
        for (std::size_t k = 0; k < 24; ++k) {
            const std::size_t at = 24 * i + k;
            EXPECT_NEAR(glm::distance(v[at], one.vertices()[k] + b.center), 0.0f, 1e-4f);
            EXPECT_EQ(n[at], one.normals()[k]);
            // Each normal is an axis, pointing away from the box's own centre.
            EXPECT_NEAR(glm::length(n[at]), 1.0f, 1e-6f);
            EXPECT_GT(glm::dot(n[at], v[at] - b.center), 0.0f);
            lo = glm::min(lo, v[at]);
            hi = glm::max(hi, v[at]);
        }
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(lo[a], b.center[a] - b.size[a] / 2, 1e-4f);
            EXPECT_NEAR(hi[a], b.center[a] + b.size[a] / 2, 1e-4f);
        }
        // The box's triangles use its own 24 vertices, as makeBox's do its.
        for (std::size_t k = 0; k < 36; ++k) EXPECT_EQ(t[36 * i + k], one.triangles()[k] + 24 * i);
        all.encapsulate(Bounds{b.center, b.size * 0.5f});
    }
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(m.bounds().min()[a], all.min()[a], 1e-4f);
        EXPECT_NEAR(m.bounds().max()[a], all.max()[a], 1e-4f);
    }
}

TEST(ProceduralMesh, AListOfBoxesIsRefusedEmptyOrPastTheBound) {
    ProceduralMeshParams p;
    p.kind = "boxes";
    EXPECT_EQ(proceduralMeshProblem(p), "mesh \"boxes\" lists no boxes");
    p.boxes.assign(kMaxMeshBoxes, MeshBox{});
    EXPECT_EQ(proceduralMeshProblem(p), "");
    EXPECT_EQ(makeProceduralMesh(p)->vertexCount(), 24 * kMaxMeshBoxes);
    p.boxes.push_back({});
    EXPECT_EQ(proceduralMeshProblem(p), "mesh \"boxes\" lists 4097 boxes, at most 4096");
}

TEST(ProceduralMesh, ByNameBuildsKnownKindsAndRefusesOthers) {
    ProceduralMeshParams p;
    p.kind = "box";
    p.size = {2, 1, 4};
    ASSERT_TRUE(makeProceduralMesh(p));
    EXPECT_NEAR(makeProceduralMesh(p)->bounds().size().z, 4.0f, 1e-5f);
    p.kind = "road";
    p.size = {10, 0, 500};
    EXPECT_EQ(makeProceduralMesh(p)->triangleCount(), 100u) << "default: one row per 10 m";
    p.kind = "teapot";
    EXPECT_FALSE(makeProceduralMesh(p));
}

TEST(ProceduralMesh, KnownKindsAreExactlyTheOnesItBuilds) {
    for (const char* kind :
         {"box", "boxes", "cylinder", "road", "plane", "carBody", "teapot", "Box", ""}) {
        ProceduralMeshParams p;
        p.kind = kind;
        EXPECT_EQ(isProceduralMeshKind(kind), makeProceduralMesh(p).has_value()) << kind;
    }
}

}  // namespace
}  // namespace ts
