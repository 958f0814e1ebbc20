// The per-frame duties of the damage code: the repair over frames, the overturned-car reset and
// the steering-wheel model.
#include "core/vecmath.h"
#include "damage_fixture.h"

namespace ts {
namespace {

using testing::DamageCar;

class DamageFrames : public DamageCar {
  protected:
    // One engine frame of `dt` seconds (the controller is disabled, so only the engine's own
    // bookkeeping runs), then the routine under test.
    template <class F>
    void frame(float dt, F&& routine) {
        engine_.frame(dt);
        routine();
    }
};

TEST_F(DamageFrames, RepairHalvesTheGapEveryThirdOfASecondAndEndsWithin0002) {
    VehicleController& car = makeCar();
    Mesh& mesh = setBodyVertices(car, {{0, 0, 2}, {0, 0, -2}, {1, 0, -2}});
    const glm::vec3 u = mesh.vertices()[0];
    // A vertex dented by the full 0.5.
    std::vector<glm::vec3> dented = mesh.copyVertices();
    dented[0].z -= 0.5f;
    mesh.setVertices(dented);
    car.repaired = false;

    // No request, no repair.
    frame(0.02f, [&] { car.Damage(); });
    EXPECT_FLOAT_EQ(mesh.vertices()[0].z, u.z - 0.5f);

    car.repairNow = true;
    // Each 0.02 s frame closes 4 % of the gap: 0.5 × 0.96^n stays at or above 0.002 up to
    // n = 135 and drops below it at n = 136 (2.72 s).
    int frames = 0;
    while (!car.repaired && frames < 1000) {
        frame(0.02f, [&] { car.Damage(); });
        ++frames;
        if (frames == 1) {
            EXPECT_NEAR(u.z - mesh.vertices()[0].z, 0.48f, 1e-5f);
        }
    }
    EXPECT_EQ(frames, 136);
    EXPECT_TRUE(car.repaired);
    EXPECT_FALSE(car.repairNow);
    EXPECT_LT(glm::length(mesh.vertices()[0] - u), 0.002f);
    EXPECT_GT(glm::length(mesh.vertices()[0] - u), 0.0f);  // close enough, not snapped

    // Repaired: further frames leave the mesh alone.
    const std::uint64_t version = mesh.version();
    car.repairNow = true;
    frame(0.02f, [&] { car.Damage(); });
    EXPECT_EQ(mesh.version(), version);
}

TEST_F(DamageFrames, OverturnedSlowCarIsPutUprightThreeUnitsHigherAfterThreeSeconds) {
    VehicleController& car = makeCar();
    SceneObject& o = car.object();
    const glm::vec3 start{5.0f, 1.0f, -7.0f};
    o.setPosition(start);
    o.setRotation(quatFromEuler({0.0f, 30.0f, 90.0f}));  // heading 30, lying on its side
    car.speed = 2.0f;

    // 0.5 s frames: 3.0 s in total is not yet "more than 3 s".
    for (int i = 0; i < 6; ++i) frame(0.5f, [&] { car.ResetCar(); });
    EXPECT_FLOAT_EQ(car.resetTime, 3.0f);
    EXPECT_NEAR(o.eulerAngles().z, 90.0f, 1e-3f);

    frame(0.5f, [&] { car.ResetCar(); });
    EXPECT_EQ(car.resetTime, 0.0f);
    const glm::vec3 e = o.eulerAngles();
    EXPECT_NEAR(e.x, 0.0f, 1e-3f);
    EXPECT_NEAR(e.y, 30.0f, 1e-3f);
    EXPECT_NEAR(e.z, 0.0f, 1e-3f);
    EXPECT_NEAR(glm::length(o.position() - (start + glm::vec3(0, 3, 0))), 0.0f, 1e-5f);
}

TEST_F(DamageFrames, ResetNeedsAStrongRollLowSpeedADynamicBodyAndTheSetting) {
    struct Case {
        const char* what;
        float roll, speed;
        bool kinematic, autoReset;
        bool counts;
    };
    const Case cases[] = {
        {"roll 45", 45.0f, 0.0f, false, true, false},
        {"roll 59.5", 59.5f, 0.0f, false, true, false},
        {"roll 60.5", 60.5f, 0.0f, false, true, true},
        {"roll 299.5", 299.5f, 0.0f, false, true, true},
        {"roll 300.5", 300.5f, 0.0f, false, true, false},
        {"upside down", 180.0f, 4.9f, false, true, true},
        {"moving at 5", 180.0f, 5.0f, false, true, false},
        {"kinematic", 180.0f, 0.0f, true, true, false},
        {"setting off", 180.0f, 0.0f, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings_.autoReset = c.autoReset;
        VehicleController& car = makeCar();
        car.object().setRotation(quatFromEuler({0.0f, 0.0f, c.roll}));
        car.speed = c.speed;
        car.rigid->isKinematic = c.kinematic;
        frame(0.25f, [&] { car.ResetCar(); });
        EXPECT_FLOAT_EQ(car.resetTime, c.counts ? 0.25f : 0.0f);
    }
}

TEST_F(DamageFrames, OverturnedTimeAddsUpAcrossSeparateMoments) {
    VehicleController& car = makeCar();
    SceneObject& o = car.object();
    auto lieOnSide = [&] { o.setRotation(quatFromEuler({0.0f, 0.0f, 90.0f})); };
    lieOnSide();
    for (int i = 0; i < 4; ++i) frame(0.5f, [&] { car.ResetCar(); });  // 2 s
    o.setRotation(glm::quat(1, 0, 0, 0));                              // rights itself
    for (int i = 0; i < 4; ++i) frame(0.5f, [&] { car.ResetCar(); });
    EXPECT_FLOAT_EQ(car.resetTime, 2.0f);
    lieOnSide();
    const float y = o.position().y;
    frame(0.5f, [&] { car.ResetCar(); });
    frame(0.5f, [&] { car.ResetCar(); });  // 3.0 s: not yet
    EXPECT_FLOAT_EQ(o.position().y, y);
    frame(0.5f, [&] { car.ResetCar(); });
    EXPECT_FLOAT_EQ(o.position().y, y + 3.0f);
}

TEST_F(DamageFrames, SteeringWheelTurnsAboutItsAxisFromTheRestRotationCapturedOnce) {
    struct Case {
        const char* axisName;
        glm::vec3 axis;
        double restPitch;  // degrees; 0 is a model at rest with no rotation at all
    };
    for (const Case& c : {Case{"XAxis", kRight, -20.0}, Case{"YAxis", kUp, -20.0},
                          Case{"ZAxis", kForward, -20.0}, Case{"XAxis", kRight, 0.0}}) {
        SCOPED_TRACE(std::string(c.axisName) + " from " + std::to_string(c.restPitch));
        const nlohmann::json wheelNode = {
            {"name", "FLCollider"},
            {"components", {{{"type", "VTX_WheelCollider"}}, {{"type", "PhysicsWheel"}}}}};
        const nlohmann::json steering = {{"name", "SteeringWheel"},
                                         {"rotation", {c.restPitch, 0.0, 0.0}}};
        nlohmann::json tree = carTree({{"SteeringWheel", "SteeringWheel"},
                                       {"FrontLeftWheelCollider", "FLCollider"},
                                       {"steeringWheelRotateAround", c.axisName},
                                       {"steeringWheelAngleMultiplier", 3.0}});
        tree["children"].push_back(wheelNode);
        tree["children"].push_back(steering);
        vtxSettingsStore(engine_).set(std::make_shared<VTX_Settings>(settings_));
        SceneObject* root = engine_.instantiateTree(tree, glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
        ASSERT_NE(root, nullptr);
        auto& car = *root->getComponent<VehicleController>();
        car.setEnabled(false);
        SceneObject& model = *root->find("SteeringWheel");
        auto& physicsWheel = *root->find("FLCollider")->getComponent<PhysicsWheel>();
        const glm::quat rest = model.localRotation();

        physicsWheel.setSteerAngle(10.0f);
        car.OtherVisuals();
        EXPECT_NEAR(glm::length(glm::vec4(car.orgSteeringWheelRot.x, car.orgSteeringWheelRot.y,
                                          car.orgSteeringWheelRot.z, car.orgSteeringWheelRot.w) -
                                glm::vec4(rest.x, rest.y, rest.z, rest.w)),
                    0.0f, 1e-6f);
        const glm::quat expected = rest * angleAxis(30.0f, c.axis);
        EXPECT_NEAR(std::abs(glm::dot(model.localRotation(), expected)), 1.0f, 1e-6f);
        // The same steering again leaves the model where it is.
        car.OtherVisuals();
        EXPECT_NEAR(std::abs(glm::dot(model.localRotation(), expected)), 1.0f, 1e-6f);

        // The rest rotation stays; the model is set from it again, not turned further.
        physicsWheel.setSteerAngle(-5.0f);
        car.OtherVisuals();
        EXPECT_NEAR(std::abs(glm::dot(model.localRotation(), rest * angleAxis(-15.0f, c.axis))),
                    1.0f, 1e-6f);
    }
}

}  // namespace
}  // namespace ts
