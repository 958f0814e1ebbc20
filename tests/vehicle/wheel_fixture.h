#pragma once
// A car for the wheel component's tests on a running engine: a 1,400 kg rigid body with four
// physics wheels (and two extra rear wheels) on a ground plane, with the controller's values set
// by hand so each test sees exactly the inputs it names; and that car sliding on locked wheels.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/audio/audio_player.h"
#include "platform/audio/audio_system.h"
#include "platform/engine.h"
#include "platform/mesh/mesh_renderer.h"
#include "platform/physics/physics.h"
#include "platform/widgets.h"
#include "vehicle/car_controller.h"
#include "vehicle/ground_materials.h"
#include "vehicle/register_vehicle_types.h"
#include "vehicle/vtx_settings.h"
#include "vehicle/wheel_collider.h"
#include "vehicle_engine.h"

namespace ts::testing {

using nlohmann::json;

inline constexpr const char* kWheels[] = {"FL", "FR", "RL", "RR", "XL", "XR"};

struct CarOptions {
    glm::vec3 position{0.0f, 0.5f, 0.0f};  // wheels touch at once
    bool frontLeftModel = true;
    bool offCentreMesh = false;  // the rear-left model's mesh sits 0.1 m to the side
};

inline json wheelObject(const char* name, float x, float z) {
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

inline json modelObject(const std::string& name, float x, float z, bool offCentre) {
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

inline json carTemplate(const CarOptions& o) {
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

}  // namespace ts::testing
