// The garage's bodies as their car files build them: ten shapes, not one shape in ten sizes;
// every wheel fills its arch, neither hanging below the body nor sunk into it; and at the start
// line the wheels stand on the road exactly where the files draw them, so the showroom's models
// and the car on the road are the same car.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "game_fixture.h"
#include "platform/mesh/car_body.h"
#include "platform/mesh/procedural.h"

namespace ts::game_testing {
namespace {

using Json = nlohmann::json;

constexpr int kCars = 10;
constexpr float kMaxArchGap = 0.08f;  // m between a tyre and its arch, at the most

struct WheelLook {
    std::string name;
    glm::vec3 at{0.0f};  // the model's place below the car's root, m
    float radius = 0.0f, width = 0.0f;
};

// What a car file draws of its body and wheels.
struct CarLook {
    ProceduralMeshParams body;
    glm::vec3 bodyAt{0.0f};  // the body's centre below the car's root
    std::vector<WheelLook> wheels;
};

glm::vec3 vec3(const Json& j) {
    return {j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>()};
}

glm::vec3 positionOf(const Json& o) {
    return o.contains("position") ? vec3(o.at("position")) : glm::vec3(0.0f);
}

CarLook lookOf(int car) {
    const Json t = shippedCar(car);
    CarLook look;
    const Json& chassis = childNamed(t, "Chassis");
    const Json& body = childNamed(chassis, "Body");
    const Json& mesh = meshOf(body);
    look.body.kind = mesh.at("mesh");
    look.body.size = vec3(mesh.at("size"));
    look.body.style = mesh.value("style", "");
    for (int i = 0; i < 4; ++i) look.body.arches[i] = mesh.at("arches").at(i).get<float>();
    look.bodyAt = positionOf(chassis) + positionOf(body);
    const Json& models = childNamed(t, "Wheel Models");
    for (const Json& w : models.at("children")) {
        const Json& tyre = meshOf(w);
        look.wheels.push_back({w.at("name"), positionOf(models) + positionOf(w),
                               tyre.at("radius").get<float>(), tyre.at("width").get<float>()});
    }
    return look;
}

// The body's side view: its highest point in each of 24 slices along its length, as a share of
// its height, so bodies of one shape and different sizes give the same line.
std::array<float, 24> silhouette(const Mesh& m) {
    std::array<float, 24> top{};
    const Bounds b = m.bounds();
    for (const glm::vec3& v : m.vertices()) {
        const float u = (v.z - b.min().z) / b.size().z;
        const auto slice = std::min(static_cast<std::size_t>(u * top.size()), top.size() - 1);
        top[slice] = std::max(top[slice], (v.y - b.min().y) / b.size().y);
    }
    return top;
}

// Where a ray from `from` along the unit `dir` first meets the mesh: the distance, and whether
// the face it meets faces the ray (the ray came from outside the body).
struct Hit {
    float distance = 0.0f;
    bool fromOutside = false;
};
std::optional<Hit> firstHit(const Mesh& m, glm::vec3 from, glm::vec3 dir) {
    std::optional<Hit> best;
    const auto v = m.vertices();
    const auto t = m.triangles();
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        const glm::vec3 a = v[t[i]], b = v[t[i + 1]], c = v[t[i + 2]];
        const glm::vec3 e1 = b - a, e2 = c - a;
        const glm::vec3 p = glm::cross(dir, e2);
        const float det = glm::dot(e1, p);
        if (std::abs(det) < 1e-12f) continue;
        const glm::vec3 s = from - a;
        const float u = glm::dot(s, p) / det;
        if (u < 0.0f || u > 1.0f) continue;
        const glm::vec3 q = glm::cross(s, e1);
        const float w = glm::dot(dir, q) / det;
        if (w < 0.0f || u + w > 1.0f) continue;
        const float d = glm::dot(e2, q) / det;
        if (d <= 1e-5f || (best && best->distance <= d)) continue;
        best = Hit{d, glm::dot(glm::cross(e1, e2), dir) < 0.0f};
    }
    return best;
}

TEST(CarBodies, TheTenBodiesDifferInTheirBoundsAndShapeAndFillTheirSize) {
    std::vector<Mesh> meshes;
    std::vector<std::array<float, 24>> lines;
    std::set<std::string> styles;
    for (int n = 1; n <= kCars; ++n) {
        const CarLook look = lookOf(n);
        ASSERT_TRUE(isCarBodyStyle(look.body.style)) << "car " << n << ": " << look.body.style;
        styles.insert(look.body.style);
        const std::optional<Mesh> mesh = makeProceduralMesh(look.body);
        ASSERT_TRUE(mesh) << n;
        // The body fills the size the file gives it (the showroom's stand and room are sized to
        // it), lamps standing proud of the ends by millimetres.
        const glm::vec3 size = mesh->bounds().size();
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(size[i], look.body.size[i], 0.012f) << n << " " << i;
        EXPECT_GT(signedVolume(*mesh), 0.0f) << n;
        lines.push_back(silhouette(*mesh));
        meshes.push_back(*mesh);
    }
    EXPECT_EQ(styles.size(), static_cast<std::size_t>(kCars)) << "every car has a style of its own";
    for (int i = 0; i < kCars; ++i)
        for (int j = i + 1; j < kCars; ++j) {
            SCOPED_TRACE("cars " + std::to_string(i + 1) + " and " + std::to_string(j + 1));
            const glm::vec3 d = glm::abs(meshes[i].bounds().size() - meshes[j].bounds().size());
            EXPECT_GT(std::max({d.x, d.y, d.z}), 0.05f) << "the same bounds";
            float apart = 0.0f;
            for (std::size_t k = 0; k < lines[i].size(); ++k)
                apart = std::max(apart, std::abs(lines[i][k] - lines[j][k]));
            EXPECT_GT(apart, 0.08f) << "the same side view, only scaled";
        }
}

// Each wheel stands in a well of its body: just under the arch's top and just inside its front
// and back (probed across the tyre's width), its outer face flush with the body's side and its
// inner face short of the well's inner wall, and nothing of the body over its outer face.
TEST(CarBodies, EveryWheelFillsItsArch) {
    for (int n = 1; n <= kCars; ++n) {
        const CarLook look = lookOf(n);
        const Mesh body = *makeProceduralMesh(look.body);
        const float halfWidth = look.body.size.x * 0.5f;
        for (const WheelLook& w : look.wheels) {
            SCOPED_TRACE("car " + std::to_string(n) + " wheel " + w.name);
            const glm::vec3 c = w.at - look.bodyAt;  // in the body mesh's space
            const float side = c.x > 0.0f ? 1.0f : -1.0f;
            EXPECT_LE(std::abs(c.x) + w.width * 0.5f, halfWidth + 0.01f) << "sticks out";
            EXPECT_GE(std::abs(c.x) - w.width * 0.5f,
                      halfWidth - kWheelWellDepth * look.body.size.x)
                << "reaches past the well";
            for (const float across : {-0.4f, 0.0f, 0.4f}) {
                const float x = c.x + across * w.width;
                struct Probe {
                    glm::vec3 from, dir;
                    const char* what;
                };
                for (const Probe& p :
                     {Probe{{x, c.y + w.radius, c.z}, {0, 1, 0}, "over the tyre"},
                      Probe{{x, c.y, c.z + w.radius}, {0, 0, 1}, "ahead of the tyre"},
                      Probe{{x, c.y, c.z - w.radius}, {0, 0, -1}, "behind the tyre"}}) {
                    const std::optional<Hit> hit = firstHit(body, p.from, p.dir);
                    ASSERT_TRUE(hit) << p.what << ": no body there, the wheel hangs out of it";
                    EXPECT_TRUE(hit->fromOutside) << p.what << ": the tyre is inside the body";
                    EXPECT_LE(hit->distance, kMaxArchGap) << p.what << ": a gap";
                }
            }
            const glm::vec3 outside(c.x + side * (w.width * 0.5f + 0.002f), c.y, c.z);
            EXPECT_FALSE(firstHit(body, outside, {side, 0, 0})) << "the body covers the wheel";
        }
    }
}

// On the start line (the car held at the spawn point before Play) every wheel stands on the road
// where its model is drawn in the car's file, so the showroom's model shows the car as it
// stands.
class CarBodiesAtRest : public GameTest {};

TEST_F(CarBodiesAtRest, AtTheStartEveryWheelStandsOnTheRoadWhereItsFileDrawsIt) {
    for (int n = 1; n <= kCars; ++n) {
        SCOPED_TRACE("car " + std::to_string(n));
        store().setInt("carselected", n);
        load("Level1");
        frames(25);
        SceneObject& car = tagged("Player");
        ASSERT_EQ(car.name(), "Car" + std::to_string(n));
        const auto* controller = car.getComponent<VTX_CarControllerV3>();
        ASSERT_NE(controller, nullptr);
        const CarLook look = lookOf(n);
        for (const WheelLook& w : look.wheels) {
            const Ref<SceneObject>& ref = w.name == "FL"   ? controller->FrontLeftWheelTransform
                                          : w.name == "FR" ? controller->FrontRightWheelTransform
                                          : w.name == "RL" ? controller->RearLeftWheelTransform
                                                           : controller->RearRightWheelTransform;
            const SceneObject* model = ref.get();
            ASSERT_NE(model, nullptr) << w.name;
            EXPECT_NEAR(model->position().y, w.radius, 0.01f) << w.name << " off the road";
            const glm::vec3 drawn = car.inverseTransformPoint(model->position());
            EXPECT_NEAR(glm::length(drawn - w.at), 0.0f, 0.01f) << w.name << " not where drawn";
        }
    }
}

}  // namespace
}  // namespace ts::game_testing
