// The physics components on a running engine: templates author them, the system syncs objects
// and bodies, and trigger and collision hooks reach behaviours.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/vecmath.h"
#include "platform/engine.h"
#include "platform/physics/physics.h"

namespace ts {
namespace {

// Writes every physics hook it gets as "enter:<other object>", "leave:...", "hit:...".
class HookLog : public Component {
  public:
    // Entries stand in the order the hooks ran, so a test can compare the whole vector and catch a
    // repeated or missing call as well as a wrong one.
    std::vector<std::string> calls;
    std::vector<Collision> collisions;
    // Filled only when a collision carries contacts, so an index here matches the same index in
    // collisions only while none came with an empty list.
    std::vector<ContactPoint> firstContacts;
    void onTriggerEnter(Collider& other) override {
        calls.push_back("enter:" + other.object().name());
    }
    void onTriggerLeave(Collider& other) override {
        calls.push_back("leave:" + other.object().name());
    }
    // c.gameObject is the other side of the collision, as with the trigger hooks: the crate's log
    // reads "hit:Ground".
    void onCollisionBegin(const Collision& c) override {
        calls.push_back("hit:" + c.gameObject->name());
        collisions.push_back(c);
        if (!c.contacts.empty()) firstContacts.push_back(c.contacts[0]);
    }
};

// The scene helper that releases a parked prop when the player touches its trigger.
class ReleaseOnPlayer : public Component {
  public:
    // Runs on the object that owns the trigger. That object must also carry a RigidBody, because
    // the looked-up pointer is used directly.
    void onTriggerEnter(Collider& other) override {
        if (other.object().tag() == "Player")
            object().getComponent<RigidBody>()->setKinematic(false);
    }
};

class PhysicsSystemTest : public ::testing::Test {
  protected:
    PhysicsSystemTest() {
        EngineContext::Config config;
        config.assetsRoot = std::filesystem::temp_directory_path();
        engine_ = std::make_unique<EngineContext>(config);
        // Only the echo is silenced. The log still counts its entries, and build() reads that
        // count to notice a template that went wrong.
        engine_->log().setEchoToStderr(false);
        // Templates name their components by type string, so the physics types have to be
        // registered before the first build().
        registerPhysicsTypes(engine_->types());
        physics_ = &engine_->addSystem<PhysicsSystem>(*engine_);
        // kGround refers to this material by name, and the tests read the name back from contacts
        // and wheel hits.
        physics_->addMaterial({"Asphalt", 0.9f, 0.0f});
    }
    // Places the template's root at the given point with no rotation (glm's quaternion takes w
    // first). The checks are EXPECT because gtest's ASSERT macros need a function returning void.
    SceneObject& build(const char* json, const glm::vec3& at = {}) {
        SceneObject* o =
            engine_->instantiateTree(nlohmann::json::parse(json), at, glm::quat(1, 0, 0, 0));
        EXPECT_NE(o, nullptr);
        // The count is not reset between calls, so an error logged by an earlier build or frame
        // fails the next build() as well.
        EXPECT_EQ(engine_->log().count(LogLevel::Error), 0u);
        return *o;
    }
    // Each frame advances 0.02 s, so the counts in the tests convert directly: 150 frames are 3 s.
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine_->frame(0.02);
    }
    std::unique_ptr<EngineContext> engine_;
    // Borrowed from the engine, so it is good only as long as engine_ lives.
    PhysicsSystem* physics_ = nullptr;
};

// Two triangles: roads are meshes (ray tests against huge boxes lose centimetres).
constexpr const char* kGround = R"({
  "name": "Ground", "layer": 9,
  "components": [{"type": "MeshCollider", "material": "Asphalt",
                  "vertices": [[-200, 0, -200], [200, 0, -200], [-200, 0, 200], [200, 0, 200]],
                  "triangles": [0, 2, 1, 1, 2, 3]}]
})";

// A one-metre cube around its object's origin: standing on y = 0, its object is at y = 0.5.
constexpr const char* kCrate = R"({
  "name": "Crate",
  "components": [{"type": "RigidBody", "mass": 50},
                 {"type": "BoxCollider", "size": [1, 1, 1]}]
})";

TEST_F(PhysicsSystemTest, BodyFallsRestsAndReportsItsLandingOnce) {
    build(kGround);
    SceneObject& crate = build(kCrate, {0, 3, 0});
    // Added before the first frame runs, so the log cannot miss the landing.
    auto& log = crate.addComponent<HookLog>();
    // The 2.5 m fall takes about 0.71 s, which leaves more than two of the three seconds for the
    // crate to settle.
    frames(150);
    EXPECT_NEAR(crate.position().y, 0.5f, 0.02f) << "the object follows its body";
    // The crate has lain on the ground for two seconds by now, so a hook repeated for a lasting
    // contact would show here as extra entries.
    ASSERT_EQ(log.calls, std::vector<std::string>{"hit:Ground"});
    const Collision& c = log.collisions[0];
    EXPECT_EQ(c.layer, 9);
    // The ground has a collider but no RigidBody, so the other side is reported with a null body.
    EXPECT_EQ(c.rigidbody, nullptr);
    // Dropped from 2.5 m: impact at about sqrt(2 g h), the ground moving up relative to it.
    EXPECT_NEAR(c.relativeVelocity.y, std::sqrt(2.0f * 9.81f * 2.5f), 0.4f);
    ASSERT_FALSE(log.firstContacts.empty());
    // The normal points up, out of the ground and towards the crate: from the other collider to
    // this one.
    EXPECT_NEAR(log.firstContacts[0].normal.y, 1.0f, 1e-3f);
    EXPECT_EQ(log.firstContacts[0].thisCollider, crate.getComponent<BoxCollider>());
    // The crate's template names no material, so finding Asphalt shows that the other collider
    // really is the ground's.
    EXPECT_EQ(log.firstContacts[0].otherCollider->sharedMaterial()->name, "Asphalt");
}

TEST_F(PhysicsSystemTest, AColliderMovedUnderABodyJoinsThatBody) {
    SceneObject& crate = build(kCrate, {0, 3, 0});
    SceneObject& bumper = build(R"({"name": "Bumper",
        "components": [{"type": "BoxCollider", "size": [1, 0.2, 0.2]}]})",
                                {0, 3, 0.6f});
    // Attachment is checked only after a frame has run, here and after each setParent() below, so
    // that the system has had its chance to sync.
    frames(1);
    auto* collider = bumper.getComponent<BoxCollider>();
    EXPECT_EQ(collider->attachedRigidBody(), nullptr) << "a root collider is static";
    bumper.setParent(&crate, true);
    frames(1);
    EXPECT_EQ(collider->attachedRigidBody(), crate.getComponent<RigidBody>());
    // Detaching must undo the join: the collider goes back to static instead of keeping its former
    // body.
    bumper.setParent(nullptr, true);
    frames(1);
    EXPECT_EQ(collider->attachedRigidBody(), nullptr);
}

TEST_F(PhysicsSystemTest, TriggerCrossingReachesBothSidesOnce) {
    SceneObject& gate = build(R"({"name": "Finish1", "tag": "Finish",
        "components": [{"type": "BoxCollider", "size": [10, 4, 1], "isTrigger": true}]})");
    auto& gateLog = gate.addComponent<HookLog>();
    SceneObject& car = build(R"({"name": "Car", "tag": "Player",
        "components": [{"type": "RigidBody", "mass": 1400, "useGravity": false},
                       {"type": "BoxCollider", "size": [2, 1, 4]}]})",
                             {0, 0, -10});
    auto& carLog = car.addComponent<HookLog>();
    frames(1);
    // The gate reaches 0.5 m and the car 2 m either side of its centre, so they overlap while the
    // car is between z = -2.5 and 2.5. At 20 m/s it moves 0.4 m a frame: it enters after about 19
    // frames, leaves after about 31, and cannot jump over the gate between two frames.
    car.getComponent<RigidBody>()->setVelocity({0, 0, 20});
    frames(60);
    EXPECT_EQ(gateLog.calls, (std::vector<std::string>{"enter:Car", "leave:Car"}));
    // The gate has no body of its own, yet both objects get their hooks, each naming the other.
    EXPECT_EQ(carLog.calls, (std::vector<std::string>{"enter:Finish1", "leave:Finish1"}));
    EXPECT_GT(car.position().z, 5.0f);
}

TEST_F(PhysicsSystemTest, KinematicPropNoticesThePlayerAndIsReleased) {
    build(kGround);
    SceneObject& prop = build(R"({"name": "Barrel",
        "components": [{"type": "RigidBody", "mass": 20, "isKinematic": true},
                       {"type": "BoxCollider", "size": [1, 1, 1]},
                       {"type": "BoxCollider", "size": [3, 3, 3], "isTrigger": true}]})",
                              {0, 3, 0});
    prop.addComponent<ReleaseOnPlayer>();
    auto& propLog = prop.addComponent<HookLog>();
    SceneObject& other = build(R"({"name": "Ball", "tag": "Untagged",
        "components": [{"type": "RigidBody", "useGravity": false},
                       {"type": "SphereCollider", "radius": 0.3}]})",
                               {6, 3, 0});
    frames(1);
    // The ball's edge meets the trigger's face when its centre is at x = 1.8, after 4.2 m or 21
    // frames, so 30 frames are enough.
    other.getComponent<RigidBody>()->setVelocity({-10, 0, 0});
    frames(30);
    ASSERT_FALSE(propLog.calls.empty()) << "the kinematic prop's trigger noticed nothing";
    // Only the first entry is compared: the ball reaches the solid box at x = 0.8 after about 26
    // frames, so more entries may follow.
    EXPECT_EQ(propLog.calls.front(), "enter:Ball");
    EXPECT_NEAR(prop.position().y, 3.0f, 1e-5f) << "only the player releases it";

    // Prop and player are both kinematic when they meet, so the trigger has to be reported for a
    // pair in which neither body is driven by forces.
    SceneObject& player = build(R"({"name": "Player", "tag": "Player",
        "components": [{"type": "RigidBody", "isKinematic": true},
                       {"type": "BoxCollider", "size": [1, 1, 1]}]})",
                                {0, 3, -8});
    // The kinematic player is moved by code, as a car held by the speed hold would be.
    for (int i = 0; i < 60; ++i) {
        // At 0.2 m a frame the player's front face reaches the trigger at z = -1.5 after 30 steps;
        // the remaining 30 carry it on through to z = 4.
        player.setPosition(player.position() + glm::vec3(0, 0, 0.2f));
        frames(1);
    }
    EXPECT_FALSE(prop.getComponent<RigidBody>()->isKinematic);
    frames(100);
    // A one-metre cube rests with its centre at 0.5 m, and even balanced on a corner at only 0.87
    // m, so the limit holds however the prop lands.
    EXPECT_LT(prop.position().y, 1.0f) << "released props fall";
}

// FL writes one friction curve as an object and the other as an array of five numbers, so both
// spellings are parsed. The other wheels leave their curves out and take the defaults.
constexpr const char* kCar = R"({
  "name": "Car",
  "components": [{"type": "RigidBody", "mass": 1400, "angularDrag": 0},
                 {"type": "BoxCollider", "size": [1.8, 0.7, 4.4], "center": [0, 0.3, 0]}],
  "children": [
    {"name": "FL", "position": [-0.8, 0, 1.3], "components": [{"type": "PhysicsWheel",
      "radius": 0.35, "suspensionDistance": 0.3, "spring": 35000, "damper": 4000,
      "targetPosition": 0.3,
      "forwardFriction": {"extremumSlip": 0.2, "extremumValue": 1, "asymptoteSlip": 0.8,
                          "asymptoteValue": 0.75, "stiffness": 1},
      "sidewaysFriction": [0.25, 1, 0.5, 0.75, 1]}]},
    {"name": "FR", "position": [0.8, 0, 1.3], "components": [{"type": "PhysicsWheel",
      "radius": 0.35, "suspensionDistance": 0.3, "spring": 35000, "damper": 4000,
      "targetPosition": 0.3}]},
    {"name": "RL", "position": [-0.8, 0, -1.3], "components": [{"type": "PhysicsWheel",
      "radius": 0.35, "suspensionDistance": 0.3, "spring": 35000, "damper": 4000,
      "targetPosition": 0.3}]},
    {"name": "RR", "position": [0.8, 0, -1.3], "components": [{"type": "PhysicsWheel",
      "radius": 0.35, "suspensionDistance": 0.3, "spring": 35000, "damper": 4000,
      "targetPosition": 0.3}]}
  ]
})";

TEST_F(PhysicsSystemTest, TemplateCarStandsOnItsWheelsAndDrives) {
    SceneObject& ground = build(kGround);
    SceneObject& car = build(kCar, {0, 0.7f, 0});
    frames(150);
    auto wheels = car.getComponentsInChildren<PhysicsWheel>();
    ASSERT_EQ(wheels.size(), 4u);
    // wheels[0] is FL, the first child and the only one with curves in its template. The 0.25
    // checked next is the first number of its array form.
    EXPECT_FLOAT_EQ(wheels[0]->forwardFriction.asymptoteValue, 0.75f);
    EXPECT_FLOAT_EQ(wheels[0]->sidewaysFriction.extremumSlip, 0.25f);
    for (PhysicsWheel* w : wheels) {
        WheelHit hit;
        ASSERT_TRUE(w->getGroundHit(hit)) << w->object().name();
        EXPECT_EQ(hit.collider, ground.getComponent<MeshCollider>());
        ASSERT_NE(hit.material, nullptr);
        EXPECT_EQ(hit.material->name, "Asphalt");
        // The wheels stand symmetrically about the body's centre, so each carries a quarter of the
        // weight, 3433.5 N; the tolerance is about one percent.
        EXPECT_NEAR(hit.force, 1400.0f * 9.81f / 4.0f, 35.0f);
        glm::vec3 p;
        glm::quat q;
        w->getWorldPose(p, q);
        EXPECT_NEAR(p.y, 0.35f, 0.002f) << "wheel centre one radius above the road";
    }
    const float parkedZ = car.position().z;
    for (PhysicsWheel* w : wheels) w->setMotorTorque(300.0f);
    frames(100);
    // 4 × 300 N·m at 0.35 m on 1,440 kg (wheel inertia included): 2.4 m/s² for 2 s.
    EXPECT_NEAR(car.getComponent<RigidBody>()->velocity().z, 4.76f, 0.15f);
    // From rest the distance is half of a t squared, 0.5 × 2.38 × 2² = 4.76 m, which equals the
    // speed only because t is 2 s.
    EXPECT_NEAR(car.position().z - parkedZ, 4.76f, 0.3f);
    // A wheel of 0.35 m rolling at 4.76 m/s turns at 13.6 rad/s, about 130 rpm.
    for (PhysicsWheel* w : wheels) EXPECT_GT(w->rpm(), 100.0f);
    // Taken off its body, a wheel reports the all-zero contact.
    wheels[0]->setEnabled(false);
    WheelHit hit;
    // Set to a non-zero value first, so that the zero below proves the call cleared the struct and
    // did not just leave it alone.
    hit.force = 1.0f;
    EXPECT_FALSE(wheels[0]->getGroundHit(hit));
    EXPECT_EQ(hit.point, glm::vec3(0.0f));
    EXPECT_EQ(hit.force, 0.0f);
}

TEST_F(PhysicsSystemTest, ActiveTerrainAndQueriesReturnComponents) {
    EXPECT_EQ(physics_->activeTerrain(), nullptr);
    SceneObject& land = build(R"({"name": "Terrain", "components": [{"type": "TerrainCollider",
        "size": [100, 10, 100], "resolutionX": 2, "resolutionZ": 2, "heights": [0, 0, 0, 0],
        "alphamapWidth": 2, "alphamapHeight": 1, "textureCount": 2,
        "alphamaps": [1, 0, 0, 1]}]})",
                              {-50, 1, -50});
    TerrainCollider* t = physics_->activeTerrain();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t, land.getComponent<TerrainCollider>());
    const TerrainData d = t->data();
    EXPECT_EQ(d.position, glm::vec3(-50, 1, -50));
    // One row of two cells with two textures makes four values; row 0, column 1, texture 1 is the
    // last of them.
    EXPECT_EQ(d.alphamap(0, 1, 1), 1.0f);
    RaycastHit hit;
    // No frame has run since build(), so the query must already see the new collider. Its flat
    // surface lies at the object's height, y = 1.
    ASSERT_TRUE(physics_->raycast({10, 20, 10}, {0, -1, 0}, 50.0f, hit));
    EXPECT_EQ(hit.collider, t);
    EXPECT_NEAR(hit.point.y, 1.0f, 1e-3f);
    // The template names no layer, so the terrain is on layer 0, and a mask of everything but that
    // layer has to miss it.
    EXPECT_FALSE(physics_->raycast({10, 20, 10}, {0, -1, 0}, 50.0f, hit, ~phys::layerBit(0)));
    // Again no frame follows: hiding the object must take effect on activeTerrain() at once.
    land.setShown(false);
    EXPECT_EQ(physics_->activeTerrain(), nullptr);
}

// The components read the world's records under their own collider reference: every other
// field must come across unchanged (and not swapped with a neighbour of the same type).
TEST(PhysicsRecordsTest, ChangingTheColliderReferenceKeepsEveryOtherField) {
    // Made-up addresses that the test only compares and never follows. They differ so that swapped
    // colliders show up.
    auto* a = reinterpret_cast<Collider*>(uintptr_t{0x1000});
    auto* b = reinterpret_cast<Collider*>(uintptr_t{0x2000});
    const phys::PhysicsMaterial asphalt{"Asphalt", 0.9f, 0.1f};

    // Neighbouring fields of one type hold different values (three different axes, then 4, 0.25
    // and -0.5), so a swap fails a check.
    const phys::WheelHit w{{1, 2, 3}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0},
                           4.0f,      0.25f,     -0.5f,     phys::ColliderId{7, 8},
                           &asphalt,  0x1000};
    const WheelHit cw = w.withCollider(a);
    EXPECT_EQ(cw.point, w.point);
    EXPECT_EQ(cw.normal, w.normal);
    EXPECT_EQ(cw.forwardDir, w.forwardDir);
    EXPECT_EQ(cw.sidewaysDir, w.sidewaysDir);
    EXPECT_EQ(cw.force, w.force);
    EXPECT_EQ(cw.forwardSlip, w.forwardSlip);
    EXPECT_EQ(cw.sidewaysSlip, w.sidewaysSlip);
    EXPECT_EQ(cw.collider, a);
    EXPECT_EQ(cw.material, &asphalt);
    EXPECT_EQ(cw.colliderUser, w.colliderUser);

    // The body id differs from the collider id, so a mix-up of the two pairs of numbers would be
    // seen.
    const phys::RaycastHit r{
        {1, 2, 3}, {0, 0, -1}, 6.5f, phys::ColliderId{7, 8}, phys::BodyId{3, 4}};
    const RaycastHit cr = r.withCollider(a);
    EXPECT_EQ(cr.point, r.point);
    EXPECT_EQ(cr.normal, r.normal);
    EXPECT_EQ(cr.distance, r.distance);
    EXPECT_EQ(cr.collider, a);
    EXPECT_EQ(cr.body, r.body);

    const phys::ContactPoint c{
        {1, 2, 3}, {0, 1, 0}, phys::ColliderId{1, 1}, phys::ColliderId{2, 1}};
    // Both references have the same type, so the order of the arguments matters: the first becomes
    // thisCollider, the second otherCollider.
    const ContactPoint cc = c.withColliders(a, b);
    EXPECT_EQ(cc.point, c.point);
    EXPECT_EQ(cc.normal, c.normal);
    EXPECT_EQ(cc.thisCollider, a);
    EXPECT_EQ(cc.otherCollider, b);
}

}  // namespace
}  // namespace ts
