// The MeshRenderer component: authored from JSON, world bounds through the transform.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "platform/engine.h"
#include "platform/mesh/mesh_renderer.h"

namespace ts {
namespace {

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
    SceneObject* car = engine.instantiateTree(tree, {0, 0, 0}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(car, nullptr);
    auto* r = car->getComponent<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->mesh, nullptr);
    EXPECT_EQ(r->mesh->bounds().size(), glm::vec3(2, 1, 4));
    EXPECT_EQ(r->color, glm::vec4(1, 0, 0, 1));
    EXPECT_FALSE(r->castShadow);
    EXPECT_EQ(engine.log().count(LogLevel::Error), 0u);
}

TEST_F(MeshRendererTest, UnknownMeshNameIsLoggedAndLeavesNoMesh) {
    const auto tree = nlohmann::json::parse(
        R"({"name": "Thing", "components": [{"type": "MeshRenderer", "mesh": "dodecahedron"}]})");
    SceneObject* o = engine.instantiateTree(tree, {0, 0, 0}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->getComponent<MeshRenderer>()->mesh, nullptr);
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
    EXPECT_NEAR(wb.center.x, 10.0f, 1e-4f);
    EXPECT_NEAR(wb.center.y, 2.0f, 1e-4f);
    EXPECT_NEAR(wb.extents.x, 4.0f, 1e-4f);  // half of 4 m, doubled by the scale
    EXPECT_NEAR(wb.extents.y, 1.0f, 1e-4f);
    EXPECT_NEAR(wb.extents.z, 1.0f, 1e-4f);

    // A dent outside the old box grows the world bounds once the mesh recomputes them.
    auto v = r.mesh->copyVertices();
    v[0] = glm::vec3(0, 3, 0);
    r.mesh->setVertices(v);
    r.mesh->recalculateBounds();
    EXPECT_NEAR(r.worldBounds().max().y, 2.0f + 6.0f, 1e-4f);
}

}  // namespace
}  // namespace ts
