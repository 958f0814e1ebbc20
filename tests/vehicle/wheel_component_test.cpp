// VTX_WheelCollider on a running engine: a 1,400 kg rigid body with four physics wheels (and two
// extra rear wheels) on a ground plane, with the controller's values set by hand so each test
// sees exactly the inputs it names.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/math.h"
#include "core/vecmath.h"
#include "platform/audio/audio_player.h"
#include "platform/audio/audio_system.h"
#include "platform/engine.h"
#include "platform/mesh/mesh_renderer.h"
#include "platform/physics/physics.h"
#include "platform/widgets.h"
#include "vehicle/car_controller.h"
#include "vehicle/ground_materials.h"
#include "vehicle/register_vehicle_types.h"
#include "vehicle/skidmarks.h"
#include "vehicle/vtx_settings.h"
#include "vehicle/wheel_collider.h"
#include "vehicle_engine.h"

namespace ts {
namespace {

using nlohmann::json;

constexpr const char* kWheels[] = {"FL", "FR", "RL", "RR", "XL", "XR"};

struct CarOptions {
    glm::vec3 position{0.0f, 0.5f, 0.0f};  // wheels touch at once
    bool frontLeftModel = true;
    bool offCentreMesh = false;  // the rear-left model's mesh sits 0.1 m to the side
};

json wheelObject(const char* name, float x, float z) {
    return {{"name", name},
            {"position", {x, 0.0f, z}},
            {"components",
             {{{"type", "PhysicsWheel"},
               {"radius", 0.35},
               {"mass", 20},
               {"suspensionDistance", 0.2},
               {"spring", 70000},
               {"damper", 6000},
               {"forceAppPointDistance", 0.05},
               {"forwardFriction",
                {{"extremumSlip", 0.4},
                 {"extremumValue", 1.0},
                 {"asymptoteSlip", 0.8},
                 {"asymptoteValue", 0.5},
                 {"stiffness", 0.9}}},
               {"sidewaysFriction",
                {{"extremumSlip", 0.2},
                 {"extremumValue", 1.0},
                 {"asymptoteSlip", 0.5},
                 {"asymptoteValue", 0.75},
                 {"stiffness", 1.1}}}},
              {{"type", "VTX_WheelCollider"}}}}};
}

json modelObject(const std::string& name, float x, float z, bool offCentre) {
    json renderer = {
        {"type", "MeshRenderer"}, {"mesh", "cylinder"}, {"radius", 0.35}, {"width", 0.25}};
    json model = {{"name", name}, {"position", {x, 0.0f, z}}};
    if (offCentre)
        model["children"] = {
            {{"name", "Mesh"}, {"position", {0.1, 0, 0}}, {"components", {renderer}}}};
    else
        model["components"] = {renderer};
    return model;
}

json carTemplate(const CarOptions& o) {
    const float xs[] = {-0.8f, 0.8f, -0.8f, 0.8f, -0.8f, 0.8f};
    const float zs[] = {1.3f, 1.3f, -1.3f, -1.3f, -1.9f, -1.9f};
    json children = json::array();
    for (int i = 0; i < 6; ++i) {
        children.push_back(wheelObject(kWheels[i], xs[i], zs[i]));
        children.push_back(modelObject(std::string(kWheels[i]) + "Model", xs[i], zs[i],
                                       o.offCentreMesh && i == 2));
    }
    children.push_back({{"name", "COM"}, {"position", {0, 0.2, 0}}});
    json controller = {{"type", "VTX_CarControllerV3"},
                       {"FrontLeftWheelCollider", "FL"},
                       {"FrontRightWheelCollider", "FR"},
                       {"RearLeftWheelCollider", "RL"},
                       {"RearRightWheelCollider", "RR"},
                       {"FrontLeftWheelTransform", o.frontLeftModel ? json("FLModel") : json()},
                       {"FrontRightWheelTransform", "FRModel"},
                       {"RearLeftWheelTransform", "RLModel"},
                       {"RearRightWheelTransform", "RRModel"},
                       {"ExtraRearWheelsCollider", {"XL", "XR"}},
                       {"ExtraRearWheelsTransform", {"XLModel", "XRModel"}},
                       {"COM", "COM"},
                       {"useDamage", false}};
    return {{"name", "TestCar"},
            {"components",
             {{{"type", "RigidBody"}, {"mass", 1400}},
              {{"type", "BoxCollider"}, {"size", {1.8, 0.5, 4.2}}, {"center", {0, 0.35, 0}}},
              controller}},
            {"children", children}};
}

class WheelFixture : public ::testing::Test {
  protected:
    void SetUp() override { makeEngine(BehaviorType::Custom); }

    // Asphalt (with the skid clip), grass and sand; the terrain's material picks by weights.
    std::shared_ptr<VTX_GroundMaterials> surfaces() {
        auto table = std::make_shared<VTX_GroundMaterials>();
        table->frictions = {
            {"Asphalt", 1.0f, 1.0f, 0.25f, 1.0f, {}, loadClip(engine_->resources(), "Audio/skid")},
            {"Grass", 0.6f, 0.55f, 0.35f, 8.0f, {}, nullptr},
            {"Sand", 0.45f, 0.45f, 0.4f, 12.0f, {}, nullptr},
        };
        table->useTerrainSplatMapForGroundFrictions = true;
        table->terrainPhysicMaterial = "Terrain";
        return table;
    }

    void makeEngine(BehaviorType behaviour, std::shared_ptr<VTX_GroundMaterials> table = nullptr,
                    bool sharedSkidSound = false) {
        EngineContext::Config config;
        config.assetsRoot = std::filesystem::path(TS_SOURCE_DIR) / "assets";
        engine_ = std::make_unique<EngineContext>(config);
        engine_->log().setEchoToStderr(false);
        registerWidgetTypes(engine_->types());
        registerMeshTypes(engine_->types());
        registerAudioTypes(engine_->types());
        registerPhysicsTypes(engine_->types());
        vehicle_testing::registerVehicleAndCarTypes(*engine_);
        physics_ = &engine_->addSystem<PhysicsSystem>(*engine_);
        engine_->addSystem<AudioSystem>(*engine_, std::make_unique<SilentBackend>());
        // Sand is left out on purpose: a surface the physics world does not know still counts
        // by the name its collider was authored with.
        for (const char* m : {"Asphalt", "Grass", "Terrain", "Ice"})
            physics_->addMaterial({m, 0.9f, 0.0f});

        auto settings = std::make_shared<VTX_Settings>();
        settings->behaviorType = behaviour;
        settings->overrideFixedTimeStep = false;
        settings->useSharedAudioSources = sharedSkidSound;
        settings->useFixedWheelColliders = false;
        vtxSettingsStore(*engine_).set(settings);
        vtxGroundMaterialsStore(*engine_).set(table ? std::move(table) : surfaces());
    }

    void ground(const char* material) {
        json g = {{"name", "Ground"},
                  {"components",
                   {{{"type", "MeshCollider"},
                     {"material", material},
                     {"vertices", {{-200, 0, -200}, {200, 0, -200}, {-200, 0, 200}, {200, 0, 200}}},
                     {"triangles", {0, 2, 1, 1, 2, 3}}}}}};
        ASSERT_NE(engine_->instantiateTree(g, glm::vec3(0.0f), glm::quat(1, 0, 0, 0)), nullptr);
    }

    SceneObject& car(const CarOptions& o = {}) {
        SceneObject* c =
            engine_->instantiateTree(carTemplate(o), o.position, glm::quat(1, 0, 0, 0));
        EXPECT_NE(c, nullptr);
        car_ = c;
        return *c;
    }

    VehicleController& controller() { return *car_->getComponent<VehicleController>(); }
    VTX_WheelCollider& wheel(const char* name) {
        return *car_->find(name)->getComponent<VTX_WheelCollider>();
    }
    PhysicsWheel& physicsWheel(const char* name) {
        return *car_->find(name)->getComponent<PhysicsWheel>();
    }
    RigidBody& body() { return *car_->getComponent<RigidBody>(); }

    // First-frame steps (wheel start-up) without any physics step.
    void startUp() { engine_->frame(0.0); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine_->frame(0.02);
    }

    // Inputs as an external controller would leave them, with a flat torque curve so the drive
    // share reaches the motor unshaped: gas 1, clutch engaged, engine on, no aids.
    void driveInputs() {
        VehicleController& c = controller();
        c.externalController = true;
        c.engineRunning = true;
        c.fuelInput = 1.0f;
        c.gasInput = 1.0f;
        c.brakeInput = 0.0f;
        c.handbrakeInput = 0.0f;
        c.clutchInput = 0.0f;
        c.changingGear = false;
        c.cutGas = false;
        c.currentGear = 0;
        c.direction = 1;
        c.speed = 0.0f;
        c.maxspeed = 220.0f;
        c.engineTorque = 2000.0f;
        c.brakeTorque = 2000.0f;
        c.ABS = c.TCS = c.ESP = false;
        c.isSleeping = false;
        c.engineTorqueCurve.assign(6, KeyedCurve{});
        for (KeyedCurve& k : c.engineTorqueCurve) {
            k.addKey(-1000.0f, 1.0f);
            k.addKey(1000.0f, 1.0f);
        }
    }

    // One physics-step routine of every wheel, without a physics step in between (the ground
    // contact stays that of the latest world step).
    void stepWheels() {
        for (const char* n : kWheels) wheel(n).onPhysicsStep();
    }

    std::unique_ptr<EngineContext> engine_;
    PhysicsSystem* physics_ = nullptr;
    SceneObject* car_ = nullptr;
};

constexpr float kUntouched = -12345.0f;

// Motor torque per wheel (FL, FR, RL, RR, XL, XR); kUntouched where the wheel makes no call.
struct LayoutCase {
    const char* name;
    WheelType type;
    float biased;
    bool driveExtras;
    float expected[6];
};

TEST_F(WheelFixture, DriveSharesReachThePhysicsWheels) {
    ground("Asphalt");
    car();
    startUp();
    const LayoutCase cases[] = {
        {"FWD",
         WheelType::FWD,
         100.0f,
         false,
         {2000, 2000, kUntouched, kUntouched, kUntouched, kUntouched}},
        // Driven extra rear wheels get the full torque whatever the layout.
        {"FWD with extras",
         WheelType::FWD,
         100.0f,
         true,
         {2000, 2000, kUntouched, kUntouched, 2000, 2000}},
        {"RWD with extras",
         WheelType::RWD,
         100.0f,
         true,
         {kUntouched, kUntouched, 2000, 2000, 2000, 2000}},
        {"RWD, extras not driven",
         WheelType::RWD,
         100.0f,
         false,
         {kUntouched, kUntouched, 2000, 2000, kUntouched, kUntouched}},
        {"AWD, extras not flagged",
         WheelType::AWD,
         100.0f,
         false,
         {2000, 2000, 2000, 2000, 2000, 2000}},
        {"BIASED 30", WheelType::BIASED, 30.0f, true, {1400, 1400, 600, 600, 2000, 2000}},
        {"BIASED 100",
         WheelType::BIASED,
         100.0f,
         false,
         {0, 0, 2000, 2000, kUntouched, kUntouched}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        driveInputs();
        controller()._wheelTypeChoise = c.type;
        controller().biasedWheelTorque = c.biased;
        controller().applyEngineTorqueToExtraRearWheelColliders = c.driveExtras;
        for (const char* n : kWheels) physicsWheel(n).setMotorTorque(kUntouched);
        stepWheels();
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(physicsWheel(kWheels[i]).motorTorque(), c.expected[i], 0.01f) << kWheels[i];
    }
}

TEST_F(WheelFixture, MotorTorqueFollowsGasClutchDirectionAndTheSpeedLimit) {
    ground("Asphalt");
    car();
    startUp();
    driveInputs();
    VehicleController& c = controller();
    c._wheelTypeChoise = WheelType::RWD;
    c.applyEngineTorqueToExtraRearWheelColliders = false;

    c.gasInput = 0.5f;
    c.clutchInput = 0.25f;
    wheel("RL").onPhysicsStep();
    EXPECT_NEAR(physicsWheel("RL").motorTorque(), 2000.0f * 0.75f * 0.5f, 0.01f);

    // Above maxspeed, or with the engine off, the driven wheels get nothing; back below, it
    // returns at once.
    c.clutchInput = 0.0f;
    c.gasInput = 1.0f;
    c.speed = 220.5f;
    wheel("RL").onPhysicsStep();
    EXPECT_EQ(physicsWheel("RL").motorTorque(), 0.0f);
    c.speed = 219.5f;
    wheel("RL").onPhysicsStep();
    EXPECT_NEAR(physicsWheel("RL").motorTorque(), 2000.0f, 0.01f);
    c.engineRunning = false;
    wheel("RL").onPhysicsStep();
    EXPECT_EQ(physicsWheel("RL").motorTorque(), 0.0f);

    // Reverse flips the sign (the automatic box drives with the brake pedal in reverse).
    c.engineRunning = true;
    c.direction = -1;
    c.gasInput = 0.0f;
    c.brakeInput = 1.0f;
    wheel("RL").onPhysicsStep();
    EXPECT_NEAR(physicsWheel("RL").motorTorque(), -2000.0f, 0.01f);
}

TEST_F(WheelFixture, ServiceBrakeAndHandbrakeReachThePhysicsWheels) {
    ground("Asphalt");
    car();
    startUp();
    struct Case {
        const char* name;
        float brake, handbrake;
        float expected[6];  // FL, FR, RL, RR, XL, XR
    };
    const Case cases[] = {
        {"service brake 1", 1.0f, 0.0f, {2000, 2000, 1000, 1000, 1000, 1000}},
        {"service brake 0.5", 0.5f, 0.0f, {1000, 1000, 500, 500, 500, 500}},
        {"handbrake 0.8", 1.0f, 0.8f, {kUntouched, kUntouched, 1600, 1600, kUntouched, kUntouched}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        driveInputs();
        controller().engineRunning = false;
        controller().brakeInput = c.brake;
        controller().handbrakeInput = c.handbrake;
        for (const char* n : kWheels) physicsWheel(n).setBrakeTorque(kUntouched);
        stepWheels();
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(physicsWheel(kWheels[i]).brakeTorque(), c.expected[i], 0.01f) << kWheels[i];
    }
}

TEST_F(WheelFixture, StabilityPulseReplacesTheOrdinaryBrakeCall) {
    ground("Asphalt");
    car();
    startUp();
    driveInputs();
    VehicleController& c = controller();
    c.engineRunning = false;
    c.brakeInput = 1.0f;
    c.ESP = true;
    c.ESPStrength = 0.5f;
    c.underSteering = true;
    c.rearSlip = 0.4f;  // brakes the front-right wheel
    stepWheels();
    EXPECT_NEAR(physicsWheel("FL").brakeTorque(), 0.0f, 0.01f);
    EXPECT_NEAR(physicsWheel("FR").brakeTorque(), 2000.0f * 0.5f * 0.4f, 0.01f);
    EXPECT_NEAR(physicsWheel("RL").brakeTorque(), 1000.0f, 0.01f);  // ordinary call stays
    // With the handbrake at 0.5 or more the pulses stop.
    c.handbrakeInput = 0.5f;
    stepWheels();
    EXPECT_NEAR(physicsWheel("FR").brakeTorque(), 2000.0f, 0.01f);
}

TEST_F(WheelFixture, SteeringClampsToTheCurrentLock) {
    ground("Asphalt");
    car();
    startUp();
    driveInputs();
    controller().steerAngle = 30.0f;
    controller().applyCounterSteering = false;
    controller().steerInput = 0.5f;
    stepWheels();
    EXPECT_FLOAT_EQ(physicsWheel("FL").steerAngle(), 15.0f);
    EXPECT_FLOAT_EQ(physicsWheel("FR").steerAngle(), 15.0f);
    EXPECT_FLOAT_EQ(physicsWheel("RL").steerAngle(), 0.0f);  // rear wheels never steer
    controller().steerInput = -1.6f;
    stepWheels();
    EXPECT_FLOAT_EQ(physicsWheel("FL").steerAngle(), -30.0f);
}

// A car sliding forward at 20 m/s with every wheel locked (controller switched off so the wheels
// hold the commands given here).
class SlidingCar : public WheelFixture {
  protected:
    void SetUp() override {
        WheelFixture::SetUp();
        ground("Asphalt");
        car();
        startUp();
        controller().setEnabled(false);
        frames(25);  // settle on the springs
        body().setVelocity(glm::vec3(0.0f, 0.0f, 20.0f));
        for (const char* n : kWheels) {
            physicsWheel(n).setMotorTorque(0.0f);
            physicsWheel(n).setBrakeTorque(1e5f);
        }
        frames(5);
        controller().setEnabled(true);
        driveInputs();
        controller().engineRunning = false;
    }
    float forwardSlip(const char* n) {
        WheelHit hit;
        physicsWheel(n).getGroundHit(hit);
        return hit.forwardSlip;
    }
};

TEST_F(SlidingCar, AntiLockReleasesALockedWheel) {
    ASSERT_LT(forwardSlip("FL"), -0.5f) << "the front-left wheel should be locked and sliding";
    VehicleController& c = controller();
    c.ABS = true;
    c.ABSThreshold = 0.35f;
    c.brakeInput = 1.0f;
    c.ABSAct = false;
    wheel("FL").onPhysicsStep();
    EXPECT_TRUE(c.ABSAct);
    EXPECT_EQ(physicsWheel("FL").brakeTorque(), 0.0f);

    // A light pedal: |slip| × brake stays under the threshold, so the brake goes on.
    c.brakeInput = 0.3f;
    ASSERT_LT(std::abs(forwardSlip("FL")) * 0.3f, 0.35f);
    wheel("FL").onPhysicsStep();
    EXPECT_FALSE(c.ABSAct);
    EXPECT_NEAR(physicsWheel("FL").brakeTorque(), 600.0f, 0.01f);

    // The handbrake above 0.1 switches anti-lock off (and leaves ABSAct as it was).
    c.brakeInput = 1.0f;
    c.handbrakeInput = 0.3f;
    c.ABSAct = true;
    wheel("FL").onPhysicsStep();
    EXPECT_TRUE(c.ABSAct);
    EXPECT_NEAR(physicsWheel("FL").brakeTorque(), 2000.0f, 0.01f);
}

TEST_F(SlidingCar, SlidingWheelLaysOneJoinedStripAndStopsWhenItGrips) {
    VTX_WheelCollider& rl = wheel("RL");
    ASSERT_NE(rl.skidmarkRenderer(), nullptr);
    EXPECT_EQ(rl.skidmarkRenderer(), wheel("FL").skidmarkRenderer()) << "one renderer per scene";
    EXPECT_EQ(engine_->findComponents<VTX_Skidmarks>(true).size(), 1u);

    rl.onPhysicsStep();
    const std::int32_t first = rl.lastSkidmarkIndex();
    ASSERT_GE(first, 0);
    EXPECT_GT(rl.slipForward(), 0.5f);
    rl.onPhysicsStep();
    const std::int32_t second = rl.lastSkidmarkIndex();
    ASSERT_GE(second, 0);
    EXPECT_NE(second, first);
    EXPECT_EQ(rl.skidmarkRenderer()->marks()[static_cast<std::size_t>(second)].lastIndex, first);

    // The car comes to rest: no slip, the next mark starts a new strip.
    controller().setEnabled(false);
    for (const char* n : kWheels) physicsWheel(n).setBrakeTorque(0.0f);
    body().setVelocity(glm::vec3(0.0f));
    frames(3);
    controller().setEnabled(true);
    controller().isSleeping = false;
    rl.onPhysicsStep();
    EXPECT_LT(rl.slipForward() + rl.slipSideways(), 0.25f);
    EXPECT_EQ(rl.lastSkidmarkIndex(), -1);
}

TEST_F(WheelFixture, TractionControlCutsASpinningWheelAndIgnoresAStillOne) {
    ground("Asphalt");
    car();
    startUp();
    controller().setEnabled(false);
    frames(25);
    // Rear wheels spin up against braked front wheels.
    physicsWheel("RL").setMotorTorque(4000.0f);
    physicsWheel("RR").setMotorTorque(4000.0f);
    physicsWheel("FL").setBrakeTorque(1e5f);
    physicsWheel("FR").setBrakeTorque(1e5f);
    frames(10);
    controller().setEnabled(true);
    driveInputs();

    WheelHit hit;
    physicsWheel("RL").getGroundHit(hit);
    ASSERT_GT(hit.forwardSlip, 0.25f) << "the rear-left wheel should be spinning";
    ASSERT_GE(std::abs(physicsWheel("RL").rpm()), 100.0f);

    VehicleController& c = controller();
    c._wheelTypeChoise = WheelType::AWD;
    c.applyEngineTorqueToExtraRearWheelColliders = false;
    c.TCS = true;
    c.TCSStrength = 1.0f;
    c.TCSAct = false;
    wheel("RL").onPhysicsStep();
    EXPECT_TRUE(c.TCSAct);
    const float cut = std::min(2000.0f * hit.forwardSlip, 2000.0f);
    EXPECT_NEAR(physicsWheel("RL").motorTorque(), 2000.0f - cut, 1.0f);

    // The braked front wheel turns below 100 rpm: full torque, and the flag clears.
    ASSERT_LT(std::abs(physicsWheel("FL").rpm()), 100.0f);
    wheel("FL").onPhysicsStep();
    EXPECT_FALSE(c.TCSAct);
    EXPECT_NEAR(physicsWheel("FL").motorTorque(), 2000.0f, 0.01f);
}

TEST_F(WheelFixture, GroundMaterialFromTheTouchedCollider) {
    struct Case {
        const char* material;
        std::int32_t index;
    };
    // Ice is in no entry: entry 0.
    const Case cases[] = {{"Asphalt", 0}, {"Grass", 1}, {"Sand", 2}, {"Ice", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.material);
        makeEngine(BehaviorType::Custom);
        ground(c.material);
        car();
        startUp();
        frames(3);
        ASSERT_TRUE(physicsWheel("FL").isGrounded());
        for (const char* n : kWheels) EXPECT_EQ(wheel(n).groundMaterialIndex(), c.index) << n;

        // The surface's damping reaches the physics wheel in the next physics step.
        driveInputs();
        wheel("FL").onPhysicsStep();
        EXPECT_FLOAT_EQ(physicsWheel("FL").dampingRate, surfaces()->frictions[c.index].damp);
        EXPECT_FLOAT_EQ(physicsWheel("FL").forwardFriction.stiffness,
                        surfaces()->frictions[c.index].forwardStiffness);
    }
}

// A handbrake pulled past three quarters takes a quarter of the rear wheels' sideways grip, which
// is what lets the tail come round in a handbrake turn; the front wheels keep theirs.
TEST_F(WheelFixture, FullHandbrakeCutsOnlyTheRearSidewaysGrip) {
    struct Case {
        float handbrake;
        float rearFactor;
    };
    const Case cases[] = {{0.0f, 1.0f}, {0.75f, 1.0f}, {0.8f, 0.75f}, {1.0f, 0.75f}};
    ground("Grass");
    car();
    startUp();
    frames(3);
    ASSERT_TRUE(physicsWheel("RL").isGrounded());
    const float base = surfaces()->frictions[1].sidewaysStiffness;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handbrake);
        driveInputs();
        controller().handbrakeInput = c.handbrake;
        stepWheels();
        for (const char* n : {"FL", "FR"})
            EXPECT_FLOAT_EQ(physicsWheel(n).sidewaysFriction.stiffness,
                            base * wheel(n).tractionHelpedSidewaysStiffness)
                << n;
        for (const char* n : {"RL", "RR"})
            EXPECT_FLOAT_EQ(physicsWheel(n).sidewaysFriction.stiffness,
                            c.rearFactor * base * wheel(n).tractionHelpedSidewaysStiffness)
                << n;
    }
}

// The brake loop's volume is the front wheels' share of the brake torque, faded in over the first
// 50 rpm of the front-left wheel so a car braking to a stop goes quiet as it stops.
TEST_F(WheelFixture, BrakeSoundFollowsTheBrakeShareAndFadesInOverTheFirst50Rpm) {
    auto settings = std::make_shared<VTX_Settings>(*vtxSettingsStore(*engine_).get(*engine_));
    settings->brakeClip = loadClip(engine_->resources(), "Audio/brake");
    settings->maxBrakeSoundVolume = 0.4f;
    vtxSettingsStore(*engine_).set(settings);
    struct Case {
        float speed;           // m/s the car rolls at
        float minRpm, maxRpm;  // where that puts the front-left wheel
        float brakeShare;      // of brakeTorque on each front wheel
    };
    // 0.9 m/s turns a 0.35 m wheel at about 25 rpm, 6 m/s at about 160.
    const Case cases[] = {
        {0.9f, 15.0f, 40.0f, 0.5f}, {6.0f, 120.0f, 200.0f, 0.5f}, {6.0f, 120.0f, 200.0f, 1.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        makeEngine(BehaviorType::Custom);
        vtxSettingsStore(*engine_).set(settings);
        ground("Asphalt");
        car();
        startUp();
        frames(20);  // settle on the springs
        driveInputs();
        VehicleController& ctl = controller();
        ctl.gasInput = 0.0f;
        body().setVelocity(glm::vec3(0.0f, 0.0f, c.speed));
        frames(10);  // the free wheels roll up to the ground speed
        const float rpm = physicsWheel("FL").rpm();
        ASSERT_GT(rpm, c.minRpm);
        ASSERT_LT(rpm, c.maxRpm);

        for (const char* n : {"FL", "FR"})
            physicsWheel(n).setBrakeTorque(c.brakeShare * ctl.brakeTorque);
        ctl.direction = 1;
        ctl.Sounds();
        ASSERT_NE(ctl.brakeSound.get(), nullptr);
        const float share = std::min(1.0f, c.brakeShare);  // both wheels over twice the torque
        EXPECT_NEAR(ctl.brakeSound->volume, 0.4f * share * std::min(1.0f, rpm / 50.0f), 1e-4f);
    }
}

TEST_F(WheelFixture, GroundMaterialFromTheTerrainTextureWeights) {
    // A flat 40 m terrain with 2 × 2 cells of three texture weights; the car's four wheels stand
    // on four different cells. The entry is the LAST texture with any weight, not the heaviest.
    const std::vector<float> weights = {
        1.0f, 0.0f, 0.0f,  // z cell 0, x cell 0: rear left
        0.7f, 0.3f, 0.0f,  // z 0, x 1: rear right
        0.0f, 0.0f, 1.0f,  // z 1, x 0: front left
        0.0f, 0.6f, 0.0f,  // z 1, x 1: front right
    };
    for (bool useTerrain : {true, false}) {
        SCOPED_TRACE(useTerrain ? "terrain lookup on" : "terrain lookup off");
        auto table = surfaces();
        table->useTerrainSplatMapForGroundFrictions = useTerrain;
        makeEngine(BehaviorType::Custom, table);
        json terrain = {{"name", "Terrain"},
                        {"components",
                         {{{"type", "TerrainCollider"},
                           {"material", "Terrain"},
                           {"size", {40, 10, 40}},
                           {"resolutionX", 2},
                           {"resolutionZ", 2},
                           {"heights", {0, 0, 0, 0}},
                           {"alphamapWidth", 2},
                           {"alphamapHeight", 2},
                           {"textureCount", 3},
                           {"alphamaps", weights}}}}};
        ASSERT_NE(engine_->instantiateTree(terrain, glm::vec3(-20, 0, -20), glm::quat(1, 0, 0, 0)),
                  nullptr);
        car();
        startUp();
        frames(3);
        ASSERT_TRUE(physicsWheel("RR").isGrounded());
        EXPECT_EQ(wheel("RL").groundMaterialIndex(), 0);
        EXPECT_EQ(wheel("RR").groundMaterialIndex(), useTerrain ? 1 : 0);
        EXPECT_EQ(wheel("FL").groundMaterialIndex(), useTerrain ? 2 : 0);
        EXPECT_EQ(wheel("FR").groundMaterialIndex(), useTerrain ? 1 : 0);
    }
}

TEST_F(WheelFixture, InTheAirTheContactIsAllZero) {
    ground("Grass");
    CarOptions high;
    high.position = glm::vec3(0.0f, 20.0f, 0.0f);
    car(high);
    startUp();
    frames(2);
    driveInputs();
    controller().brakeInput = 1.0f;
    controller().ABS = controller().TCS = true;
    stepWheels();

    WheelHit hit;
    EXPECT_FALSE(physicsWheel("FL").getGroundHit(hit));
    EXPECT_EQ(hit.point, glm::vec3(0.0f));
    // A zero contact: entry 0 (though grass is below), no slip, no mark, no anti-lock release.
    EXPECT_EQ(wheel("FL").groundMaterialIndex(), 0);
    EXPECT_EQ(wheel("FL").slipForward(), 0.0f);
    EXPECT_EQ(wheel("FL").slipSideways(), 0.0f);
    EXPECT_EQ(wheel("FL").lastSkidmarkIndex(), -1);
    EXPECT_EQ(wheel("FL").skidmarkRenderer()->markCount(), 0u);
    EXPECT_FALSE(controller().ABSAct);
    EXPECT_NEAR(physicsWheel("FL").brakeTorque(), 2000.0f, 0.01f);
}

class FrictionPresetTest : public WheelFixture,
                           public ::testing::WithParamInterface<BehaviorType> {};

TEST_P(FrictionPresetTest, StartUpShapesBothCurvesAndClampsTheForcePoint) {
    const BehaviorType type = GetParam();
    makeEngine(type);
    ground("Asphalt");
    car();
    controller()._wheelTypeChoise = WheelType::RWD;
    startUp();
    const auto preset = wheelrules::frictionPreset(type);
    for (const char* n : kWheels) {
        SCOPED_TRACE(n);
        const PhysicsWheel& w = physicsWheel(n);
        // Authored: forward 0.4 / 1 / 0.8 / 0.5 stiffness 0.9, sideways 0.2 / 1 / 0.5 / 0.75
        // stiffness 1.1, force point 0.05.
        const wheelrules::CurveShape f =
            preset ? preset->forward : wheelrules::CurveShape{0.4f, 1.0f, 0.8f, 0.5f};
        const wheelrules::CurveShape s =
            preset ? preset->sideways : wheelrules::CurveShape{0.2f, 1.0f, 0.5f, 0.75f};
        EXPECT_FLOAT_EQ(w.forwardFriction.extremumSlip, f.extremumSlip);
        EXPECT_FLOAT_EQ(w.forwardFriction.extremumValue, f.extremumValue);
        EXPECT_FLOAT_EQ(w.forwardFriction.asymptoteSlip, f.asymptoteSlip);
        EXPECT_FLOAT_EQ(w.forwardFriction.asymptoteValue, f.asymptoteValue);
        EXPECT_FLOAT_EQ(w.forwardFriction.stiffness, 0.9f);
        EXPECT_FLOAT_EQ(w.sidewaysFriction.extremumSlip, s.extremumSlip);
        EXPECT_FLOAT_EQ(w.sidewaysFriction.extremumValue, s.extremumValue);
        EXPECT_FLOAT_EQ(w.sidewaysFriction.asymptoteSlip, s.asymptoteSlip);
        EXPECT_FLOAT_EQ(w.sidewaysFriction.asymptoteValue, s.asymptoteValue);
        EXPECT_FLOAT_EQ(w.sidewaysFriction.stiffness, 1.1f);
        const float fap = preset ? clamp(0.05f, preset->forceAppPointMin, 1.0f) : 0.05f;
        EXPECT_FLOAT_EQ(w.forceAppPointDistance, fap);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryBehaviour, FrictionPresetTest,
                         ::testing::Values(BehaviorType::Simulator, BehaviorType::Racing,
                                           BehaviorType::SemiArcade, BehaviorType::Drift,
                                           BehaviorType::Fun, BehaviorType::Custom));

TEST_F(WheelFixture, DriftPresetSwitchesAFrontDriveCarToRearDriveWithOneWarning) {
    makeEngine(BehaviorType::Drift);
    ground("Asphalt");
    SceneObject& c = car();
    controller()._wheelTypeChoise = WheelType::FWD;
    startUp();
    EXPECT_EQ(controller()._wheelTypeChoise, WheelType::RWD);
    const std::string expected = "Current behavior mode is ''Drift'', but your vehicle named " +
                                 c.name() +
                                 " was FWD. You have to use RWD, AWD, or BIASED to rear wheels. "
                                 "Setting it to *RWD* now. ";
    int found = 0;
    for (const LogLine& line : engine_->log().captured())
        if (line.level == LogLevel::Warning && line.text == expected) ++found;
    EXPECT_EQ(found, 1);
}

TEST_F(WheelFixture, MissingWheelModelLogsOnceAndDisablesOnlyThatWheel) {
    ground("Asphalt");
    CarOptions o;
    o.frontLeftModel = false;
    SceneObject& c = car(o);
    startUp();
    frames(5);
    const std::string expected =
        "FL wheel of the " + c.name() + " is missing wheel model. This wheel is disabled";
    int found = 0;
    for (const LogLine& line : engine_->log().captured())
        if (line.level == LogLevel::Error && line.text == expected) ++found;
    EXPECT_EQ(found, 1);
    EXPECT_FALSE(wheel("FL").enabled());
    for (const char* n : {"FR", "RL", "RR", "XL", "XR"}) {
        EXPECT_TRUE(wheel(n).enabled()) << n;
        EXPECT_NE(wheel(n).wheelModel.get(), nullptr) << n;
    }
}

TEST_F(WheelFixture, ModelsHangOnPivotsAtTheirVisualCentreAndTakeCamber) {
    ground("Asphalt");
    CarOptions o;
    o.offCentreMesh = true;
    SceneObject& c = car(o);
    startUp();

    SceneObject* pivot = c.find("Pivot_RLModel");
    ASSERT_NE(pivot, nullptr);
    ASSERT_NE(c.find("Pivot_RLModel/RLModel"), nullptr) << "the model hangs under its pivot";
    EXPECT_EQ(wheel("RL").wheelModel.get(), pivot);
    // The mesh sits 0.1 m to the side of the model's origin; the pivot was put at the mesh's
    // centre, so wherever the pivot is moved and turned the mesh stays on its origin.
    const SceneObject* mesh = c.find("Pivot_RLModel/RLModel/Mesh");
    ASSERT_NE(mesh, nullptr);
    EXPECT_NEAR(glm::length(pivot->position() - mesh->position()), 0.0f, 1e-4f);
    EXPECT_GT(glm::length(c.find("Pivot_RLModel/RLModel")->position() - mesh->position()), 0.09f);

    for (const char* n : kWheels) wheel(n).camber = 3.0f;
    frames(2);  // the second frame places the models along the cambered wheel axes
    // Left wheels tilt by -camber about the forward axis, right wheels by +camber.
    const glm::quat left = angleAxis(-3.0f, kForward);
    const glm::quat right = angleAxis(3.0f, kForward);
    EXPECT_NEAR(std::abs(glm::dot(car_->find("FL")->localRotation(), left)), 1.0f, 1e-5f);
    EXPECT_NEAR(std::abs(glm::dot(car_->find("FR")->localRotation(), right)), 1.0f, 1e-5f);
    // The visible model follows its wheel: placed along the wheel's up within the travel.
    const glm::vec3 offset = pivot->position() - car_->find("RL")->position();
    EXPECT_LT(glm::length(glm::cross(offset, car_->find("RL")->up())), 1e-3f);
    EXPECT_LE(glm::length(offset), 0.2f + 1e-3f);
}

TEST_F(SlidingCar, SkidSoundRisesWithTheSlipAndStopsWhenTheWheelGrips) {
    // Each wheel has its own player, made at its wheel.
    VTX_WheelCollider& rl = wheel("RL");
    AudioPlayer* player = rl.skidSound();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->object().name(), "Skid Sound AudioSource");
    EXPECT_NE(wheel("RR").skidSound(), player);
    EXPECT_TRUE(player->loop);
    EXPECT_EQ(player->volume, 0.0f);

    const AudioClipPtr skid = loadClip(engine_->resources(), "Audio/skid");
    ASSERT_NE(skid, nullptr);

    // The smoothed slip needs a few steps to pass the 0.25 threshold.
    int steps = 0;
    while (rl.totalSlip <= 0.25f && steps < 50) {
        rl.onPhysicsStep();
        ++steps;
    }
    ASSERT_GT(rl.totalSlip, 0.25f);
    rl.onPhysicsStep();
    EXPECT_EQ(player->clip, skid);  // asphalt's clip
    EXPECT_TRUE(player->isPlaying());
    EXPECT_NEAR(player->volume, rl.totalSlip, 1e-5f);
    EXPECT_NEAR(player->pitch, 1.0f - 0.2f * player->volume, 1e-5f);

    // Brought to rest and gripping: the slip decays below the threshold and the sound stops.
    controller().setEnabled(false);
    for (const char* n : kWheels) physicsWheel(n).setBrakeTorque(0.0f);
    body().setVelocity(glm::vec3(0.0f));
    frames(3);
    controller().setEnabled(true);
    controller().isSleeping = false;
    steps = 0;
    while (rl.totalSlip > 0.25f && steps < 200) {
        rl.onPhysicsStep();
        ++steps;
    }
    rl.onPhysicsStep();
    EXPECT_EQ(player->volume, 0.0f);
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(WheelFixture, SharedSkidSoundIsOnePlayerForTheWholeCar) {
    makeEngine(BehaviorType::Custom, nullptr, true);
    ground("Asphalt");
    SceneObject& c = car();
    startUp();
    SceneObject* shared = c.find("All Audio Sources/Skid Sound AudioSource");
    ASSERT_NE(shared, nullptr);
    for (const char* n : kWheels)
        EXPECT_EQ(wheel(n).skidSound(), shared->getComponent<AudioPlayer>()) << n;
    int players = 0;
    for (AudioPlayer* p : c.getComponentsInChildren<AudioPlayer>(true))
        if (p->object().name() == "Skid Sound AudioSource") ++players;
    EXPECT_EQ(players, 1);
}

}  // namespace
}  // namespace ts
