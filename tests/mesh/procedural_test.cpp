// Procedural meshes are closed where they should be, wound outwards, and sized as asked.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <utility>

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
    for (const char* kind : {"box", "cylinder", "road", "plane", "carBody", "teapot", "Box", ""}) {
        ProceduralMeshParams p;
        p.kind = kind;
        EXPECT_EQ(isProceduralMeshKind(kind), makeProceduralMesh(p).has_value()) << kind;
    }
}

}  // namespace
}  // namespace ts
