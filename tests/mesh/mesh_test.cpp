// Mesh arrays, normals, bounds and the version counter the renderer relies on.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "platform/mesh/mesh.h"
#include "platform/mesh/procedural.h"

namespace ts {
namespace {

TEST(Mesh, BoxFaceNormalsPointOutwardAfterRecalculation) {
    Mesh box = makeBox({2.0f, 1.0f, 4.0f});
    box.recalculateNormals();
    const auto v = box.vertices();
    const auto n = box.normals();
    ASSERT_EQ(v.size(), n.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        // On a box, each split vertex's normal is the axis of the face it lies on:
        // unit length, and pointing the same way as the vertex from the centre.
        EXPECT_NEAR(glm::length(n[i]), 1.0f, 1e-5f);
        EXPECT_GT(glm::dot(n[i], v[i]), 0.0f) << "vertex " << i;
        const glm::vec3 a = glm::abs(n[i]);
        EXPECT_NEAR(a.x + a.y + a.z, 1.0f, 1e-5f) << "normal not axis-aligned at " << i;
    }
    // The +x face: its vertices sit at x = 1 and their normals are +x exactly.
    int onPlusX = 0;
    for (std::size_t i = 0; i < v.size(); ++i)
        if (n[i].x > 0.5f) {
            ++onPlusX;
            EXPECT_FLOAT_EQ(v[i].x, 1.0f);
        }
    EXPECT_EQ(onPlusX, 4);
}

TEST(Mesh, BoundsFollowAVertexEditOnlyWhenRecalculated) {
    Mesh box = makeBox({2.0f, 2.0f, 2.0f});
    EXPECT_EQ(box.bounds().center, glm::vec3(0.0f));
    EXPECT_EQ(box.bounds().extents, glm::vec3(1.0f));

    auto verts = box.copyVertices();
    verts[0] = glm::vec3(0.0f, 5.0f, 0.0f);  // pull one corner far up
    box.setVertices(verts);
    EXPECT_EQ(box.bounds().max().y, 1.0f) << "bounds are a cached value until recalculated";
    box.recalculateBounds();
    EXPECT_FLOAT_EQ(box.bounds().max().y, 5.0f);
    EXPECT_FLOAT_EQ(box.bounds().min().y, -1.0f);
    EXPECT_FLOAT_EQ(box.bounds().center.y, 2.0f);
    EXPECT_FLOAT_EQ(box.bounds().extents.x, 1.0f);
}

TEST(Mesh, EveryChangeBumpsTheVersionAndReadsDoNot) {
    Mesh m = makeBox(glm::vec3(1.0f));
    auto last = m.version();
    auto expectBump = [&](const char* what) {
        EXPECT_GT(m.version(), last) << what;
        last = m.version();
    };
    (void)m.vertices();
    (void)m.copyVertices();
    (void)m.bounds();
    EXPECT_EQ(m.version(), last) << "reading must not look like a change";
    auto v = m.copyVertices();
    v[3].x += 0.1f;
    m.setVertices(v);
    expectBump("setVertices");
    m.recalculateNormals();
    expectBump("recalculateNormals");
    m.recalculateBounds();
    expectBump("recalculateBounds");
    std::vector<glm::vec4> colors(m.vertexCount(), glm::vec4(0.5f));
    m.setColors(colors);
    expectBump("setColors");
    std::vector<std::uint32_t> tris(m.triangles().begin(), m.triangles().end());
    m.setTriangles(tris);
    expectBump("setTriangles");
}

TEST(Mesh, CopyOfVerticesIsIndependentOfTheMesh) {
    Mesh m = makeBox(glm::vec3(1.0f));
    auto copy = m.copyVertices();
    copy[0] = glm::vec3(9.0f);
    EXPECT_NE(m.vertices()[0], glm::vec3(9.0f));
}

TEST(Mesh, ChangingTheVertexCountDropsArraysThatNoLongerMatch) {
    Mesh m = makeCarBody({2, 1.4f, 4.5f}, 4);
    ASSERT_FALSE(m.colors().empty());
    const std::vector<glm::vec3> tri{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m.setVertices(tri);
    EXPECT_TRUE(m.normals().empty());
    EXPECT_TRUE(m.colors().empty());
    EXPECT_FALSE(m.valid()) << "old indices reach past the three new vertices";
    m.setTriangles(std::vector<std::uint32_t>{0, 1, 2});
    EXPECT_TRUE(m.valid());
    m.recalculateNormals();
    ASSERT_EQ(m.normals().size(), 3u);
    EXPECT_NEAR(m.normals()[0].z, 1.0f, 1e-6f);  // cross(x, y) = +z
}

TEST(Bounds, EncapsulateGrowsToHoldPointsAndBoxes) {
    Bounds b{{0, 0, 0}, {1, 1, 1}};
    b.encapsulate(glm::vec3(3, 0, 0));
    EXPECT_FLOAT_EQ(b.min().x, -1.0f);
    EXPECT_FLOAT_EQ(b.max().x, 3.0f);
    EXPECT_TRUE(b.contains({2.5f, 0.5f, -0.5f}));
    EXPECT_FALSE(b.contains({2.5f, 1.5f, 0.0f}));
    b.encapsulate(Bounds{{0, -5, 0}, {0.5f, 0.5f, 0.5f}});
    EXPECT_FLOAT_EQ(b.min().y, -5.5f);
    EXPECT_FLOAT_EQ(b.max().y, 1.0f);
}

}  // namespace
}  // namespace ts
