// Impacts: the handler's gating order, the dent around the contact point, the spark pool and
// the crash sound.
#include <cmath>

#include "damage_fixture.h"
#include "vehicle/scene_manager.h"
#include "vehicle/vehicle_events.h"

namespace ts {
namespace {

using testing::DamageCar;

// One contact, seen from the car.
struct Hit {
    Hit(glm::vec3 relVel, glm::vec3 at, glm::vec3 n, int onLayer = 0)
        : relativeVelocity(relVel), point(at), normal(n), layer(onLayer) {}

    glm::vec3 relativeVelocity;
    glm::vec3 point;
    glm::vec3 normal;
    int layer = 0;
    Collider* thisCollider = nullptr;
    std::vector<ContactPoint> contacts;

    Collision collision() {
        if (contacts.empty()) contacts.push_back({point, normal, thisCollider, nullptr});
        Collision c;
        c.relativeVelocity = relativeVelocity;
        c.contacts = contacts;
        c.layer = layer;
        return c;
    }
};

// A car driving at 20 m/s (+z) into a wall ahead: the wall's normal points back at the car.
Hit headOn(glm::vec3 point = {0.0f, 0.0f, 2.0f}) {
    return {{0.0f, 0.0f, -20.0f}, point, {0.0f, 0.0f, -1.0f}};
}

class Damage : public DamageCar {
  protected:
    // The scene's registry with `car` as its active player vehicle, and a listener counting
    // collision events.
    void makeActivePlayer(VehicleController& car) {
        if (!manager_) {
            manager_ = &engine_.createObject("SceneManager").addComponent<VTX_SceneManager>();
            vehicleEvents(engine_).OnVTXPlayerCollision.subscribe(
                [this](VehicleController&, const Collision&) { ++events_; });
        }
        manager_->SetActivePlayerVehicle(&car);
    }

    static std::vector<ParticleEffect*> sparks(VehicleController& car) {
        std::vector<ParticleEffect*> out;
        for (auto& ref : car.contactSparkeList) out.push_back(ref.get());
        return out;
    }
    static AudioPlayer* crashPlayer(VehicleController& car) {
        SceneObject* o = car.object().find("All Audio Sources/Crash Sound AudioSource");
        return o ? o->getComponent<AudioPlayer>() : nullptr;
    }

    VTX_SceneManager* manager_ = nullptr;
    int events_ = 0;
};

TEST_F(Damage, InitTakesTheShownBodyMeshesButNotTheWheelsAndBuildsAnIdleSparkPool) {
    VehicleController& car = makeCar({{"maximumContactSparkle", 4}});
    ASSERT_EQ(car.deformableMeshFilters.size(), 1u);
    EXPECT_EQ(car.deformableMeshFilters[0].get(), &body(car));
    ASSERT_EQ(car.originalMeshData.size(), 1u);
    ASSERT_NE(body(car).mesh, nullptr);
    const auto verts = body(car).mesh->vertices();
    ASSERT_FALSE(verts.empty());
    EXPECT_EQ(car.originalMeshData[0].take(), std::vector<glm::vec3>(verts.begin(), verts.end()));

    ASSERT_EQ(car.contactSparkeList.size(), 4u);
    for (ParticleEffect* s : sparks(car)) {
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(s->emission);
        EXPECT_FALSE(s->playing());
        EXPECT_EQ(s->object().parent(), car.allContactParticles.get());
    }
    EXPECT_EQ(car.object().find("All Contact Particles")->childCount(), 4u);
}

TEST_F(Damage, NoSparkTemplateMeansNoPool) {
    settings_.contactParticles = TemplateRef{};
    VehicleController& car = makeCar();
    EXPECT_TRUE(car.contactSparkeList.empty());
    Hit h = headOn();
    car.CollisionHandler(h.collision());  // still dents, no crash
    EXPECT_FALSE(car.repaired);
}

TEST_F(Damage, HeadOnDentFallsOffLinearlyAndStopsAtTheRadius) {
    VehicleController& car = makeCar();
    // Contact at (0, 0, 2): a vertex on it, one 0.25 away, one exactly at damageRadius, one
    // just inside, one far away.
    Mesh& mesh = setBodyVertices(
        car, {{0, 0, 2}, {0, 0.25f, 2}, {0, 0.5f, 2}, {0.4999f, 0, 2}, {0, 0, -2}, {1, 0, -2}});
    const std::vector<glm::vec3> before = mesh.copyVertices();
    const std::uint64_t version = mesh.version();

    Hit h = headOn();
    car.CollisionHandler(h.collision());

    // 20 m/s × 1/50 along the car's backward axis.
    EXPECT_NEAR(glm::length(car.localVector), 0.4f, 1e-5f);
    EXPECT_NEAR(car.localVector.z, -0.4f, 1e-5f);
    EXPECT_FALSE(car.repaired);

    const auto after = mesh.vertices();
    const float jitter = 1.0f / 500.0f;
    EXPECT_NEAR(glm::length(after[0] - before[0]), 0.4f, jitter + 1e-5f);
    EXPECT_NEAR(before[0].z - after[0].z, 0.4f, jitter + 1e-5f);
    EXPECT_NEAR(glm::length(after[1] - before[1]), 0.2f, jitter + 1e-5f);
    EXPECT_EQ(after[2], before[2]);  // exactly at the radius: untouched
    EXPECT_GT(glm::length(after[3] - before[3]), 0.0f);
    EXPECT_EQ(after[4], before[4]);
    EXPECT_EQ(after[5], before[5]);

    // Normals and bounds follow the new shape.
    EXPECT_GT(mesh.version(), version);
    Mesh fresh;
    fresh.assign(mesh.copyVertices(),
                 std::vector<std::uint32_t>(mesh.triangles().begin(), mesh.triangles().end()));
    fresh.recalculateNormals();
    fresh.recalculateBounds();
    ASSERT_EQ(mesh.normals().size(), fresh.normals().size());
    for (std::size_t i = 0; i < fresh.normals().size(); ++i)
        EXPECT_NEAR(glm::length(mesh.normals()[i] - fresh.normals()[i]), 0.0f, 1e-5f) << i;
    EXPECT_NEAR(glm::length(mesh.bounds().min() - fresh.bounds().min()), 0.0f, 1e-6f);
    EXPECT_NEAR(glm::length(mesh.bounds().max() - fresh.bounds().max()), 0.0f, 1e-6f);
}

TEST_F(Damage, RepeatedHitsAreCappedAtMaximumDamageUnlessItIsZero) {
    for (float maximum : {0.5f, 0.0f}) {
        SCOPED_TRACE(maximum);
        VehicleController& car = makeCar({{"maximumDamage", maximum}});
        Mesh& mesh = setBodyVertices(car, {{0, 0, 2}, {0, 0, -2}, {1, 0, -2}});
        const glm::vec3 u = mesh.vertices()[0];
        for (int i = 0; i < 2; ++i) {
            // Each hit lands on the vertex where it now is, so each pushes a full 0.4.
            Hit h = headOn(mesh.vertices()[0]);
            car.CollisionHandler(h.collision());
        }
        const float moved = glm::length(mesh.vertices()[0] - u);
        if (maximum > 0.0f)
            EXPECT_NEAR(moved, 0.5f, 1e-5f);
        else
            EXPECT_NEAR(moved, 0.8f, 2.0f / 500.0f + 1e-5f);
    }
}

TEST_F(Damage, DentIsAppliedInTheCarsFrameAndScaledByTheMultiplier) {
    // The car faces +x (yaw 90): driving into a wall ahead gives a relative velocity along −x
    // in the world, which is the car's own backward axis.
    VehicleController& car = makeCar({{"damageMultiplier", 2.0}});
    car.object().setRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    Mesh& mesh = setBodyVertices(car, {{0, 0, 2}, {0, 0, -2}, {1, 0, -2}});
    const glm::vec3 world = car.object().transformPoint({0, 0, 2});
    Hit h{{-10.0f, 0.0f, 0.0f}, world, {-1.0f, 0.0f, 0.0f}};
    car.CollisionHandler(h.collision());
    // 10 m/s × 2/50 backwards in the car's frame.
    EXPECT_NEAR(car.localVector.z, -0.4f, 1e-5f);
    EXPECT_NEAR(car.localVector.x, 0.0f, 1e-5f);
    EXPECT_NEAR(mesh.vertices()[0].z, 1.6f, 1.0f / 500.0f + 1e-5f);
}

TEST_F(Damage, GatingOrderDecidesEventSparksSoundAndDent) {
    struct Case {
        const char* what;
        Hit hit;
        bool useDamage = true;
        std::uint32_t filter = 0xFFFFFFFFu;
        bool noContacts = false;
        bool event, sparks, sound, dent;
    };
    const Case cases[] = {
        {"no contact", headOn(), true, 0xFFFFFFFFu, true, false, false, false, false},
        {"too slow",
         {{0, 0, -4.9f}, {0, 0, 2}, {0, 0, -1}},
         true,
         0xFFFFFFFFu,
         false,
         false,
         false,
         false,
         false},
        {"damage off", headOn(), false, 0xFFFFFFFFu, false, true, false, false, false},
        {"layer filtered",
         {{0, 0, -20}, {0, 0, 2}, {0, 0, -1}, 3},
         true,
         ~(1u << 3),
         false,
         true,
         false,
         false,
         false},
        // A landing: the impact is all along the car's up axis, so no dent.
        {"vertical landing",
         {{0, 10, 0}, {0, -0.5f, 0}, {0, 1, 0}},
         true,
         0xFFFFFFFFu,
         false,
         true,
         true,
         true,
         false},
        // Sliding along a side wall: the contact normal is across the impact.
        {"glancing",
         {{0, 0, -20}, {1, 0, 0}, {-1, 0, 0}},
         true,
         0xFFFFFFFFu,
         false,
         true,
         true,
         true,
         false},
        {"head on", headOn(), true, 0xFFFFFFFFu, false, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VehicleController& car = makeCar();
        car.useDamage = c.useDamage;
        car.damageFilter = c.filter;
        makeActivePlayer(car);
        events_ = 0;
        Mesh& mesh = setBodyVertices(car, {{0, 0, 2}, {1, 0, 0}, {0, -0.5f, 0}, {0, 0, -2}});
        const std::vector<glm::vec3> before = mesh.copyVertices();

        Hit hit = c.hit;
        Collision collision = hit.collision();
        if (c.noContacts) collision.contacts = {};
        car.CollisionHandler(collision);

        EXPECT_EQ(events_, c.event ? 1 : 0);
        EXPECT_EQ(sparks(car)[0]->playing(), c.sparks);
        EXPECT_EQ(crashPlayer(car) != nullptr, c.sound);
        EXPECT_EQ(mesh.copyVertices() != before, c.dent);
        EXPECT_EQ(car.repaired, !c.dent);
    }
}

TEST_F(Damage, EventIsOnlyForTheActivePlayerVehicle) {
    VehicleController& other = makeCar();
    VehicleController& car = makeCar();
    makeActivePlayer(other);
    Hit h = headOn();
    car.CollisionHandler(h.collision());
    EXPECT_EQ(events_, 0);
    EXPECT_FALSE(car.repaired);  // the rest of the handling goes on
}

TEST_F(Damage, IdleSparksAllFireAtTheFirstContactAndTheWalkStopsAtTheFirstBusyOne) {
    VehicleController& car = makeCar();
    Hit h = headOn({0.3f, 0.1f, 2.0f});
    h.contacts = {{{0.3f, 0.1f, 2.0f}, {0, 0, -1}, nullptr, nullptr},
                  {{-0.3f, 0.1f, 2.0f}, {0, 0, -1}, nullptr, nullptr}};
    car.CollisionHandler(h.collision());
    ASSERT_EQ(car.contactSparkeList.size(), 5u);
    for (ParticleEffect* s : sparks(car)) {
        EXPECT_TRUE(s->playing());
        EXPECT_TRUE(s->emission);
        EXPECT_NEAR(glm::length(s->object().position() - glm::vec3(0.3f, 0.1f, 2.0f)), 0.0f, 1e-5f);
    }
    Hit second = headOn({0.0f, 0.0f, -2.0f});
    car.CollisionHandler(second.collision());
    for (ParticleEffect* s : sparks(car))
        EXPECT_NEAR(glm::length(s->object().position() - glm::vec3(0.3f, 0.1f, 2.0f)), 0.0f, 1e-5f);

    // Once the first has finished, the walk fires it and stops at the next busy one.
    sparks(car)[0]->stop();
    car.CollisionHandler(second.collision());
    EXPECT_NEAR(glm::length(sparks(car)[0]->object().position() - glm::vec3(0, 0, -2)), 0.0f,
                1e-5f);
    EXPECT_NEAR(glm::length(sparks(car)[1]->object().position() - glm::vec3(0.3f, 0.1f, 2.0f)),
                0.0f, 1e-5f);

    // The walk stops at the first busy spark even when an idle one follows it.
    sparks(car)[2]->stop();
    Hit third = headOn({0.0f, 0.5f, 2.0f});
    car.CollisionHandler(third.collision());
    EXPECT_FALSE(sparks(car)[2]->playing());
    EXPECT_NEAR(glm::length(sparks(car)[2]->object().position() - glm::vec3(0.3f, 0.1f, 2.0f)),
                0.0f, 1e-5f);
}

TEST_F(Damage, CrashSoundIsAOneShotFromTheSettingsList) {
    VehicleController& car = makeCar();
    Hit h = headOn();
    car.CollisionHandler(h.collision());
    AudioPlayer* crash = crashPlayer(car);
    ASSERT_NE(crash, nullptr);
    EXPECT_EQ(car.crashSound.get(), crash);
    EXPECT_FLOAT_EQ(crash->volume, 0.8f);
    EXPECT_EQ(crash->minDistance, 5.0f);
    EXPECT_EQ(crash->maxDistance, 20.0f);
    EXPECT_FALSE(crash->loop);
    EXPECT_TRUE(crash->clip == settings_.crashClips[0] || crash->clip == settings_.crashClips[1]);
    EXPECT_TRUE(crash->isPlaying());
    // It removes itself once its clip has played.
    const float length = crash->clipLength();
    ASSERT_GT(length, 0.0f);
    for (float t = 0.0f; t < length + 0.2f; t += 0.05f) engine_.frame(0.05);
    EXPECT_EQ(crashPlayer(car), nullptr);

    // No clips: no crash sound.
    settings_.crashClips.clear();
    VehicleController& quiet = makeCar();
    Hit q = headOn();
    quiet.CollisionHandler(q.collision());
    EXPECT_EQ(crashPlayer(quiet), nullptr);
    EXPECT_FALSE(quiet.repaired);
}

TEST_F(Damage, ACarCarriedByTheCollidingBodyMakesNoCrashSound) {
    SceneObject& carrier = engine_.createObject("Transporter");
    auto& deck = carrier.addComponent<BoxCollider>();
    VehicleController& car = makeCar();
    car.object().setParent(&carrier, true);
    Hit h = headOn();
    h.thisCollider = &deck;
    car.CollisionHandler(h.collision());
    EXPECT_EQ(crashPlayer(car), nullptr);
    EXPECT_FALSE(car.repaired);
}

}  // namespace
}  // namespace ts
