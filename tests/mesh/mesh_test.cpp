// Mesh arrays, normals, bounds and the version counter the renderer relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include <glm/geometric.hpp>

#include "platform/mesh/mesh.h"
#include "platform/mesh/procedural.h"

namespace ts {
namespace {

// These tests pin down how a mesh's arrays, cached bounds and version counter react to edits,
// first on meshes built at once and then on deferred ones. The deferred tests run tables of small
// read or change operations against a lazy mesh and compare the outcome with an eagerly built twin
// through expectSameMesh. That comparison reads every array and so builds a mesh still pending,
// which is why checks of built() and of the build count come before it. The last test covers
// growing a bounding box on its own.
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
        // This works because the box is centred on the origin: a +x corner at (1, 0.5, 2) dotted
        // with (1, 0, 0) gives 1.
        EXPECT_GT(glm::dot(n[i], v[i]), 0.0f) << "vertex " << i;
        const glm::vec3 a = glm::abs(n[i]);
        // A unit vector's absolute components sum to 1 only along an axis; a normal averaged over
        // two faces, (0.707, 0.707, 0), would sum to 1.414.
        EXPECT_NEAR(a.x + a.y + a.z, 1.0f, 1e-5f) << "normal not axis-aligned at " << i;
    }
    // The +x face: its vertices sit at x = 1 and their normals are +x exactly.
    int onPlusX = 0;
    for (std::size_t i = 0; i < v.size(); ++i)
        if (n[i].x > 0.5f) {
            ++onPlusX;
            EXPECT_FLOAT_EQ(v[i].x, 1.0f);
        }
    // Four corners belong to this face alone, as corners are split between faces to keep the edges
    // sharp.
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
    // Only one vertex moved, so other corners still hold the bottom at -1 and the sides at 1. The
    // centre becomes (5 - 1) / 2 = 2.
    EXPECT_FLOAT_EQ(box.bounds().min().y, -1.0f);
    EXPECT_FLOAT_EQ(box.bounds().center.y, 2.0f);
    EXPECT_FLOAT_EQ(box.bounds().extents.x, 1.0f);
}

TEST(Mesh, EveryChangeBumpsTheVersionAndReadsDoNot) {
    Mesh m = makeBox(glm::vec3(1.0f));
    auto last = m.version();
    // Asks for a larger version, not for exactly one more, then moves the mark so that each call
    // is judged against the one before it.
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
    // The same indices are written back on purpose: the version must rise for the call even when
    // the contents do not differ.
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
    // Normals and colours sized for the old body cannot describe three vertices, so they go. The
    // triangles stay, which leaves the mesh invalid until new indices are set.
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

// Every array, the bounds and the version, as a caller sees them.
void expectSameMesh(const Mesh& a, const Mesh& b) {
    // Generic, so one lambda serves positions, colours and indices. It compares lengths as well as
    // elements.
    auto same = [](auto x, auto y) { return std::equal(x.begin(), x.end(), y.begin(), y.end()); };
    EXPECT_TRUE(same(a.vertices(), b.vertices()));
    EXPECT_TRUE(same(a.normals(), b.normals()));
    EXPECT_TRUE(same(a.colors(), b.colors()));
    EXPECT_TRUE(same(a.triangles(), b.triangles()));
    EXPECT_EQ(a.bounds().center, b.bounds().center);
    EXPECT_EQ(a.bounds().extents, b.bounds().extents);
    // Equal versions mean that a deferred build leaves no extra bump behind, so lazy and eager
    // meshes look alike to anyone watching the counter.
    EXPECT_EQ(a.version(), b.version());
}

// A car body: shared vertices, per-vertex colours, and a version past its first.
Mesh sampleMesh() {
    return makeCarBody({1.8f, 1.3f, 4.2f}, 3);
}

struct DeferredRead {
    const char* name;
    // Takes a const mesh, so a deferred mesh has to be able to build itself through const access.
    std::function<void(const Mesh&)> read;
};

TEST(Mesh, ADeferredMeshIsBuiltOnceByWhicheverReadComesFirst) {
    const DeferredRead reads[] = {
        {"vertices", [](const Mesh& m) { (void)m.vertices(); }},
        {"normals", [](const Mesh& m) { (void)m.normals(); }},
        {"colors", [](const Mesh& m) { (void)m.colors(); }},
        {"triangles", [](const Mesh& m) { (void)m.triangles(); }},
        {"vertexCount", [](const Mesh& m) { (void)m.vertexCount(); }},
        {"triangleCount", [](const Mesh& m) { (void)m.triangleCount(); }},
        {"copyVertices", [](const Mesh& m) { (void)m.copyVertices(); }},
        {"bounds", [](const Mesh& m) { (void)m.bounds(); }},
        {"version", [](const Mesh& m) { (void)m.version(); }},
        {"valid", [](const Mesh& m) { (void)m.valid(); }},
        {"signedVolume", [](const Mesh& m) { (void)signedVolume(m); }},
    };
    const Mesh eager = sampleMesh();
    for (const DeferredRead& r : reads) {
        SCOPED_TRACE(r.name);
        // Declared ahead of the mesh because the builder holds a reference to it.
        int builds = 0;
        const Mesh lazy = Mesh::deferred([&builds] {
            ++builds;
            return sampleMesh();
        });
        // Asking built() must not itself cause a build, which the zero count below confirms.
        EXPECT_FALSE(lazy.built());
        EXPECT_EQ(builds, 0);
        r.read(lazy);
        EXPECT_TRUE(lazy.built());
        EXPECT_EQ(builds, 1);
        expectSameMesh(lazy, eager);
        // The comparison has just read everything again, so a count still at 1 shows that the
        // result was kept.
        EXPECT_EQ(builds, 1);
    }
}

struct DeferredChange {
    const char* name;
    std::function<void(Mesh&)> change;
};

// The same change goes to an eager and a deferred mesh. If a change skipped the pending build, or
// the build later overwrote it, the two would differ.
TEST(Mesh, ChangingADeferredMeshChangesTheBuiltOne) {
    const DeferredChange changes[] = {
        {"setVertices",
         [](Mesh& m) {
             // This read already builds the mesh, so setVertices meets a built one here; the next
             // row calls it on a mesh still pending.
             auto v = m.copyVertices();
             v[0] += glm::vec3(0.0f, 0.5f, 0.0f);
             m.setVertices(v);
         }},
        {"setVertices with another count",
         [](Mesh& m) { m.setVertices(std::vector<glm::vec3>(3, glm::vec3(1.0f))); }},
        {"setNormals", [](Mesh& m) { m.setNormals(std::vector<glm::vec3>(2, glm::vec3(1.0f))); }},
        {"setColors", [](Mesh& m) { m.setColors(std::vector<glm::vec4>(2, glm::vec4(0.5f))); }},
        {"setTriangles",
         [](Mesh& m) {
             m.setTriangles(std::vector<std::uint32_t>{0, 1, 2});
         }},
        {"assign",
         [](Mesh& m) {
             // Replaces vertices and indices outright, yet the version must still end where the
             // eager mesh's does.
             m.assign({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
         }},
        {"recalculateNormals", [](Mesh& m) { m.recalculateNormals(); }},
        {"recalculateBounds", [](Mesh& m) { m.recalculateBounds(); }},
    };
    for (const DeferredChange& c : changes) {
        SCOPED_TRACE(c.name);
        Mesh eager = sampleMesh();
        Mesh lazy = Mesh::deferred(sampleMesh);
        c.change(eager);
        c.change(lazy);
        EXPECT_TRUE(lazy.built());
        expectSameMesh(lazy, eager);
    }
}

TEST(Mesh, CopiesOfADeferredMeshEachBuildTheirOwn) {
    int builds = 0;
    const Mesh lazy = Mesh::deferred([&builds] {
        // Captured by reference, so builds started by the original and by its copy land in one
        // counter.
        ++builds;
        return sampleMesh();
    });
    // Copied while still pending, so the copy carries the builder and not finished arrays.
    Mesh copy = lazy;
    auto v = copy.copyVertices();
    v[0] = glm::vec3(9.0f);
    copy.setVertices(v);
    EXPECT_EQ(builds, 1);
    EXPECT_FALSE(lazy.built()) << "building the copy built the original";
    // Reads the original for the first time, taking the count to 2, and shows that the edit to the
    // copy did not reach it.
    expectSameMesh(lazy, sampleMesh());
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(copy.vertices()[0], glm::vec3(9.0f));
}

TEST(Bounds, EncapsulateGrowsToHoldPointsAndBoxes) {
    Bounds b{{0, 0, 0}, {1, 1, 1}};
    // Only x grows: from -1..1 to -1..3. That is why y = 1.5 is still outside below.
    b.encapsulate(glm::vec3(3, 0, 0));
    EXPECT_FLOAT_EQ(b.min().x, -1.0f);
    EXPECT_FLOAT_EQ(b.max().x, 3.0f);
    EXPECT_TRUE(b.contains({2.5f, 0.5f, -0.5f}));
    EXPECT_FALSE(b.contains({2.5f, 1.5f, 0.0f}));
    // This box spans y from -5.5 to -4.5, so the lower side moves down and the top stays at 1.
    b.encapsulate(Bounds{{0, -5, 0}, {0.5f, 0.5f, 0.5f}});
    EXPECT_FLOAT_EQ(b.min().y, -5.5f);
    EXPECT_FLOAT_EQ(b.max().y, 1.0f);
}

}  // namespace
}  // namespace ts
