// The undamaged body shape: a body mesh the car sets up at creation is built only when something
// first needs it, and everything read from it (the shown mesh, the kept original, dents, the
// repair) is bit for bit what building it at creation gave.
#include <cstring>
#include <optional>

#include "damage_fixture.h"
#include "platform/mesh/procedural.h"

namespace ts {
namespace {

using testing::DamageCar;

template <class T>
bool sameBits(std::span<const T> a, std::span<const T> b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size_bytes()) == 0);
}

bool sameBits(const Bounds& a, const Bounds& b) {
    return std::memcmp(&a.center, &b.center, sizeof a.center) == 0 &&
           std::memcmp(&a.extents, &b.extents, sizeof a.extents) == 0;
}

// What reaches the body first after creation.
enum class FirstReader { KeptOriginal, ShownMesh, WorldBounds, Dent };

struct Case {
    const char* name;
    ProceduralMeshParams body;
    FirstReader first;
};

class DamageOriginalShape : public DamageCar {
  protected:
    // The fixture's car with its "Body" authored as `p`.
    VehicleController& makeCarWithBody(const ProceduralMeshParams& p) {
        nlohmann::json tree = carTree(nlohmann::json::object());
        nlohmann::json& renderer = tree["children"][0]["components"][0];
        renderer["mesh"] = p.kind;
        renderer["size"] = {p.size.x, p.size.y, p.size.z};
        renderer["radius"] = p.radius;
        renderer["width"] = p.width;
        renderer["segments"] = p.segments;
        vtxSettingsStore(engine_).set(std::make_shared<VTX_Settings>(settings_));
        SceneObject* car =
            engine_.instantiateTree(tree, glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        EXPECT_NE(car, nullptr);
        auto* c = car->getComponent<VehicleController>();
        c->setEnabled(false);
        return *c;
    }

    // The same car as built at creation: the body mesh built at once and its vertices copied.
    VehicleController& makeBuiltCar(const ProceduralMeshParams& p) {
        VehicleController& car = makeCarWithBody(p);
        body(car).mesh = std::make_shared<Mesh>(*makeProceduralMesh(p));
        car.LoadOriginalMeshData();
        return car;
    }

    // One contact; the collision views the contact stored here.
    struct Hit {
        std::vector<ContactPoint> contacts;
        Collision collision;
    };
    static Hit hit(glm::vec3 relativeVelocity, glm::vec3 point, glm::vec3 normal) {
        Hit h;
        h.contacts.push_back({point, normal, nullptr, nullptr});
        h.collision.relativeVelocity = relativeVelocity;
        return h;
    }
    static const Collision& collision(Hit& h) {
        h.collision.contacts = h.contacts;
        return h.collision;
    }
};

TEST_F(DamageOriginalShape, DeferredBodyGivesTheSameMeshOriginalDentsAndRepairAsBuildingAtOnce) {
    const glm::vec3 carSize{1.8f, 1.3f, 4.2f};
    const Case cases[] = {
        {"car body, original first",
         {"carBody", carSize, 0.5f, 0.3f, 0},
         FirstReader::KeptOriginal},
        {"car body, mesh first", {"carBody", carSize, 0.5f, 0.3f, 0}, FirstReader::ShownMesh},
        {"car body, bounds first", {"carBody", carSize, 0.5f, 0.3f, 6}, FirstReader::WorldBounds},
        {"car body, dent first", {"carBody", carSize, 0.5f, 0.3f, 14}, FirstReader::Dent},
        {"box, dent first", {"box", {2.0f, 1.0f, 4.0f}, 0.5f, 0.3f, 0}, FirstReader::Dent},
        {"box, original first",
         {"box", {2.0f, 1.0f, 4.0f}, 0.5f, 0.3f, 0},
         FirstReader::KeptOriginal},
    };
    Hit front = hit({0.0f, 0.0f, -20.0f}, {0.8f, 0.4f, 1.9f}, {0.0f, 0.0f, -1.0f});
    Hit side = hit({-15.0f, 0.0f, 3.0f}, {0.9f, -0.3f, -1.8f}, {-1.0f, 0.0f, 0.0f});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VehicleController& built = makeBuiltCar(c.body);
        VehicleController& lazy = makeCarWithBody(c.body);
        ASSERT_NE(body(lazy).mesh, nullptr);
        EXPECT_FALSE(body(lazy).mesh->built()) << "the body was built at creation";
        ASSERT_EQ(lazy.originalMeshData.size(), 1u);
        // The shape is the one authored at creation: later edits of the parameters change
        // neither car.
        body(built).size *= 1.5f;
        body(lazy).size *= 1.5f;

        switch (c.first) {
            case FirstReader::KeptOriginal:
                EXPECT_FALSE(lazy.originalMeshData[0].take().empty());
                break;
            case FirstReader::ShownMesh:
                EXPECT_FALSE(body(lazy).mesh->vertices().empty());
                break;
            case FirstReader::WorldBounds:
                EXPECT_TRUE(sameBits(body(lazy).worldBounds(), body(built).worldBounds()));
                break;
            case FirstReader::Dent:
                break;
        }

        for (VehicleController* car : {&built, &lazy}) {
            car->CollisionHandler(collision(front));
            car->CollisionHandler(collision(side));
        }
        const Mesh& a = *body(built).mesh;
        const Mesh& b = *body(lazy).mesh;
        const Mesh fresh = *makeProceduralMesh(c.body);
        EXPECT_FALSE(sameBits(a.vertices(), fresh.vertices())) << "the hits dented nothing";
        EXPECT_TRUE(sameBits(a.vertices(), b.vertices()));
        EXPECT_TRUE(sameBits(a.normals(), b.normals()));
        EXPECT_TRUE(sameBits(a.triangles(), b.triangles()));
        EXPECT_TRUE(sameBits(a.bounds(), b.bounds()));
        EXPECT_EQ(a.version(), b.version());
        EXPECT_TRUE(sameBits<glm::vec3>(lazy.originalMeshData[0].take(), fresh.vertices()));
        EXPECT_TRUE(
            sameBits<glm::vec3>(lazy.originalMeshData[0].take(), built.originalMeshData[0].take()));

        // A few repair frames pull both back along the same path.
        built.repairNow = lazy.repairNow = true;
        for (int i = 0; i < 5; ++i) {
            engine_.frame(0.02f);
            built.Damage();
            lazy.Damage();
        }
        EXPECT_TRUE(sameBits(a.vertices(), b.vertices()));
        EXPECT_EQ(built.repaired, lazy.repaired);
    }
}

TEST_F(DamageOriginalShape, ACopyOfTheUndentedBodyIsTheUndamagedShapeWhicheverIsBuiltFirst) {
    const ProceduralMeshParams p{"carBody", {1.8f, 1.3f, 4.2f}, 0.5f, 0.3f, 0};
    const Mesh fresh = *makeProceduralMesh(p);
    // A copy taken before anything was built (a ghost car copies the body this way) builds on
    // its own first read, and a dent on the car afterwards leaves the copy alone.
    VehicleController& car = makeCarWithBody(p);
    const Mesh copy = *body(car).mesh;
    Hit front = hit({0.0f, 0.0f, -20.0f}, {0.8f, 0.4f, 1.9f}, {0.0f, 0.0f, -1.0f});
    car.CollisionHandler(collision(front));
    EXPECT_FALSE(sameBits(body(car).mesh->vertices(), fresh.vertices()));
    EXPECT_TRUE(sameBits(copy.vertices(), fresh.vertices()));
    EXPECT_TRUE(sameBits(copy.normals(), fresh.normals()));
    EXPECT_TRUE(sameBits<glm::vec3>(car.originalMeshData[0].take(), fresh.vertices()));
}

TEST_F(DamageOriginalShape, AnUnknownBodyKindIsReportedAndLeavesNoMeshOrShape) {
    VehicleController& car = makeCarWithBody({"hovercraft", glm::vec3(1.0f), 0.5f, 0.3f, 0});
    EXPECT_EQ(body(car).mesh, nullptr);
    ASSERT_EQ(car.originalMeshData.size(), 1u);
    EXPECT_TRUE(car.originalMeshData[0].take().empty());
}

}  // namespace
}  // namespace ts
