// The MeshRenderer component: authored from JSON, world bounds through the transform.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "platform/engine.h"
#include "platform/mesh/mesh_renderer.h"

namespace ts {
namespace {

// Checks the mesh component from JSON text to world-space bounds. Most tests parse a scene tree,
// pass it to instantiateTree, then inspect the component's mesh and the messages left in the
// engine's log. The last test builds its objects directly to check the transform arithmetic.
// GoogleTest constructs this fixture anew for each test, so log counts don't carry over between
// tests, though they do add up across a loop's cases. The mesh types are registered in the
// constructor, before a tree can name "MeshRenderer".
struct MeshRendererTest : ::testing::Test {
    EngineContext engine{EngineContext::Config{}};
    MeshRendererTest() {
        engine.log().setEchoToStderr(false);
        registerMeshTypes(engine.types());
    }
};

TEST_F(MeshRendererTest, JsonAuthorsAProceduralMeshAndColour) {
    const auto tree = nlohmann::json::parse(R"({
        "name": "Car",
        "components": [{"type": "MeshRenderer", "mesh": "box", "size": [2, 1, 4],
                        "color": [1, 0, 0, 1], "castShadow": false}]})");
    // glm::quat takes w first, so (1, 0, 0, 0) is the identity rotation.
    SceneObject* car = engine.instantiateTree(tree, {0, 0, 0}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(car, nullptr);
    auto* r = car->getComponent<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->mesh, nullptr);
    // The authored size is full edge lengths; the matching extents would be half of it, (1, 0.5,
    // 2).
    EXPECT_EQ(r->mesh->bounds().size(), glm::vec3(2, 1, 4));
    EXPECT_EQ(r->color, glm::vec4(1, 0, 0, 1));
    EXPECT_FALSE(r->castShadow);
    EXPECT_EQ(engine.log().count(LogLevel::Error), 0u);
}

TEST_F(MeshRendererTest, AuthoredMeshesAreBuiltWhenFirstReadAsAtCreation) {
    struct Case {
        const char* json;
        ProceduralMeshParams params;
    };
    // The params are positional, so fields a case's JSON leaves out are spelled out wherever a
    // later one must be given. They have to equal the component's own defaults: the plane omits
    // radius and width, hence 0.5 and 0.3 here.
    const Case cases[] = {
        {R"({"mesh": "box", "size": [2, 1, 4]})", {"box", {2, 1, 4}}},
        {R"({"mesh": "cylinder", "radius": 0.34, "width": 0.25, "segments": 18})",
         {"cylinder", {1, 1, 1}, 0.34f, 0.25f, 18}},
        {R"({"mesh": "road", "size": [12, 0, 240]})", {"road", {12, 0, 240}}},
        {R"({"mesh": "plane", "size": [40, 0, 40], "segments": 2})",
         {"plane", {40, 0, 40}, 0.5f, 0.3f, 2}},
        {R"({"mesh": "carBody", "size": [1.8, 1.3, 4.2], "segments": 6})",
         {"carBody", {1.8f, 1.3f, 4.2f}, 0.5f, 0.3f, 6}},
        {R"({"mesh": "boxes", "boxes": [[-8.6, 0.55, 5, 0.14, 1.1, 0.14], [0, 0.003, 120, 11.2,
             0.006, 0.12], [2.6, 0, -3, 0, 1, 2]]})",
         {"boxes",
          {1, 1, 1},
          0.5f,
          0.3f,
          0,
          "",
          glm::vec4(0.0f),
          {{{-8.6f, 0.55f, 5.0f}, {0.14f, 1.1f, 0.14f}},
           {{0.0f, 0.003f, 120.0f}, {11.2f, 0.006f, 0.12f}},
           {{2.6f, 0.0f, -3.0f}, {0.0f, 1.0f, 2.0f}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        auto component = nlohmann::json::parse(c.json);
        component["type"] = "MeshRenderer";
        // The outer pairs start with strings and become a JSON object, while the braces around the
        // single component make a one-element array.
        const nlohmann::json tree = {{"name", "Part"}, {"components", {component}}};
        SceneObject* o = engine.instantiateTree(tree, {0, 0, 0}, glm::quat(1, 0, 0, 0));
        ASSERT_NE(o, nullptr);
        auto& r = *o->getComponent<MeshRenderer>();
        ASSERT_NE(r.mesh, nullptr);
        // This has to come before worldBounds() below, which is the first read and triggers the
        // build.
        EXPECT_FALSE(r.mesh->built()) << "built before anything read it";
        // Parameters changed after creation are not what the mesh was set up from.
        r.size *= 2.0f;
        // If the deferred build read these live fields, the 2 x 1 x 4 box would come out as 4 x 2
        // x 8, with extents (2, 1, 4) instead of (1, 0.5, 2).
        r.segments += 1;
        if (!r.boxes.empty()) r.boxes.pop_back();
        const Mesh expected = *makeProceduralMesh(c.params);
        // The object sits unrotated at the origin, so world extents can be compared with the
        // mesh's local ones exactly.
        EXPECT_EQ(r.worldBounds().extents, expected.bounds().extents);
        EXPECT_TRUE(r.mesh->built());
        // The four-iterator form of std::equal also compares lengths, so a missing or extra
        // element fails too.
        EXPECT_TRUE(std::equal(r.mesh->vertices().begin(), r.mesh->vertices().end(),
                               expected.vertices().begin(), expected.vertices().end()));
        EXPECT_TRUE(std::equal(r.mesh->normals().begin(), r.mesh->normals().end(),
                               expected.normals().begin(), expected.normals().end()));
        EXPECT_TRUE(std::equal(r.mesh->colors().begin(), r.mesh->colors().end(),
                               expected.colors().begin(), expected.colors().end()));
        EXPECT_TRUE(std::equal(r.mesh->triangles().begin(), r.mesh->triangles().end(),
                               expected.triangles().begin(), expected.triangles().end()));
        EXPECT_EQ(r.mesh->version(), expected.version());
    }
    EXPECT_EQ(engine.log().count(LogLevel::Error), 0u);
}

TEST_F(MeshRendererTest, ABadListOfBoxesIsAnErrorNamingTheFileAndTheBox) {
    struct Case {
        const char* what;
        std::string boxes;
        const char* message;
    };
    std::string tooMany = "[";
    // The bound is inclusive to get one box too many: i runs from 0 to 4096, which makes 4097
    // entries.
    for (std::size_t i = 0; i <= kMaxMeshBoxes; ++i)
        tooMany += i ? ", [0, 0, 0, 1, 1, 1]" : "[0, 0, 0, 1, 1, 1]";
    tooMany += "]";
    // Paths count from zero, so /components/0/boxes/1/4 is the fifth number, the height, of the
    // second box. 1e300 parses as a JSON double but exceeds the largest float, about 3.4e38.
    const Case cases[] = {
        {"not a list", R"("posts")",
         "/components/0/boxes: expected an array of boxes, got a string"},
        {"a box of five numbers", "[[0, 0, 0, 1, 1, 1], [0, 0, 0, 1, 1]]",
         "/components/0/boxes/1: expected a box as [x, y, z, width, height, length], got "
         "[0,0,0,1,1]"},
        {"a negative size", "[[0, 0, 0, 1, 1, 1], [0, 0, 0, 1, -1, 1]]",
         "/components/0/boxes/1/4: a box's size cannot be negative, got -1"},
        {"a number beyond a float", "[[0, 0, 1e300, 1, 1, 1]]",
         "/components/0/boxes/0/2: number 1e+300 is out of range"},
        {"a string for a number", R"([[0, 0, 0, 1, "1", 1]])",
         "/components/0/boxes/0/4: expected a number, got a string"},
        {"too many boxes", tooMany, "/components/0/boxes: expected at most 4096 boxes, got 4097"},
        {"none", "[]", "MeshRenderer on \"Posts\": mesh \"boxes\" lists no boxes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string inFile = std::string("Scenes/Posts.json: ") + c.message;
        // The cases share one engine and its log, so each compares against the counts taken just
        // before its own load.
        const std::size_t before = engine.log().countContaining(c.message),
                          beforeInFile = engine.log().countContaining(inFile);
        const auto tree = nlohmann::json::parse(
            R"({"name": "Posts", "components": [{"type": "MeshRenderer", "mesh": "boxes", "boxes": )" +
            c.boxes + "}]}");
        SceneObject* o = engine.instantiateTree(tree, {0, 0, 0}, glm::quat(1, 0, 0, 0), nullptr,
                                                "Scenes/Posts.json");
        // A bad list costs only the mesh; the object and its component are still created.
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->getComponent<MeshRenderer>()->mesh, nullptr) << "nothing half-read is drawn";
        EXPECT_EQ(engine.log().countContaining(c.message), before + 1);
        // Messages that start with a JSON path must also carry the file name in front. The empty
        // list's message names the object instead, so only its text is checked.
        if (std::string_view(c.message).starts_with("/")) {
            EXPECT_EQ(engine.log().countContaining(inFile), beforeInFile + 1);
        }
    }
}

TEST_F(MeshRendererTest, UnknownMeshNameIsLoggedAndLeavesNoMesh) {
    const auto tree = nlohmann::json::parse(
        R"({"name": "Thing", "components": [{"type": "MeshRenderer", "mesh": "dodecahedron"}]})");
    SceneObject* o = engine.instantiateTree(tree, {0, 0, 0}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->getComponent<MeshRenderer>()->mesh, nullptr);
    // Exactly one message may contain the name, so reporting the same failure twice would fail
    // here.
    EXPECT_EQ(engine.log().countContaining("dodecahedron"), 1u);
}

TEST_F(MeshRendererTest, WorldBoundsFollowPositionRotationScaleAndParent) {
    SceneObject& parent = engine.createObject("Parent");
    parent.setLocalPosition({10, 0, 0});
    parent.setLocalScale({2, 2, 2});
    SceneObject& o = engine.createObject("Box", &parent);
    o.setLocalPosition({0, 1, 0});      // 2 m up in the world (parent scale)
    o.setLocalEulerAngles({0, 90, 0});  // yaw: local z (length 4) now runs along world x
    auto& r = o.addComponent<MeshRenderer>();
    r.mesh = std::make_shared<Mesh>(makeBox({1, 1, 4}));
    const Bounds wb = r.worldBounds();
    // The parent's scale applies to the child's offset: 10 + 2 * 0 = 10 in x and 0 + 2 * 1 = 2 in
    // y.
    EXPECT_NEAR(wb.center.x, 10.0f, 1e-4f);
    EXPECT_NEAR(wb.center.y, 2.0f, 1e-4f);
    EXPECT_NEAR(wb.extents.x, 4.0f, 1e-4f);  // half of 4 m, doubled by the scale
    EXPECT_NEAR(wb.extents.y, 1.0f, 1e-4f);
    // The yaw swaps the axes, so z now holds the box's 1 m width: 0.5 * 2 = 1.
    EXPECT_NEAR(wb.extents.z, 1.0f, 1e-4f);

    // A dent outside the old box grows the world bounds once the mesh recomputes them.
    auto v = r.mesh->copyVertices();
    v[0] = glm::vec3(0, 3, 0);
    r.mesh->setVertices(v);
    r.mesh->recalculateBounds();
    // Yaw leaves heights alone, so the vertex at local y = 3 lands 3 * 2 = 6 above the object's
    // origin at 2. The top was at 3 before the dent.
    EXPECT_NEAR(r.worldBounds().max().y, 2.0f + 6.0f, 1e-4f);
}

}  // namespace
}  // namespace ts
