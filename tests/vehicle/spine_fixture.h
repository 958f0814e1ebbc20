#pragma once
// A car made from template JSON on an engine with the game's types, the physics and a silent
// audio system, and settings chosen by the test.
#include <gtest/gtest.h>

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
#include "vehicle/register_vehicle_types.h"
#include "vehicle/vtx_settings.h"
#include "vehicle_engine.h"

namespace ts::spine_test {

using nlohmann::json;

class SpineTest : public ::testing::Test {
  protected:
    static constexpr float kDt = 0.02f;  // one physics step per frame

    SpineTest() {
        engine_ = vehicle_testing::makeVehicleEngine();
        settings_.runEngineAtAwake = false;
        settings_.behaviorType = BehaviorType::Custom;
        settings_.overrideFixedTimeStep = false;
    }

    // Publishes the test's settings; every car made afterwards reads them.
    void useSettings() {
        vtxSettingsStore(*engine_).set(std::make_shared<const VTX_Settings>(settings_));
    }

    // A car root with a rigid body, a controller (extra fields from `controller`) and the four
    // wheel models and components. `shown` false keeps the controller from being enabled.
    VehicleController& makeCar(const json& controller = json::object(), bool shown = true) {
        useSettings();
        json c = {{"type", "VTX_CarControllerV3"},
                  {"FrontLeftWheelTransform", "Models/FL"},
                  {"FrontRightWheelTransform", "Models/FR"},
                  {"RearLeftWheelTransform", "Models/RL"},
                  {"RearRightWheelTransform", "Models/RR"},
                  {"FrontLeftWheelCollider", "Wheels/FL"},
                  {"FrontRightWheelCollider", "Wheels/FR"},
                  {"RearLeftWheelCollider", "Wheels/RL"},
                  {"RearRightWheelCollider", "Wheels/RR"},
                  {"COM", "COM"},
                  {"chassis", "Body"}};
        for (auto& [k, v] : controller.items()) c[k] = v;
        json wheels = json::array(), models = json::array();
        const char* names[4] = {"FL", "FR", "RL", "RR"};
        const float xs[4] = {-0.8f, 0.8f, -0.8f, 0.8f}, zs[4] = {1.3f, 1.3f, -1.3f, -1.3f};
        for (int i = 0; i < 4; ++i) {
            models.push_back({{"name", names[i]}, {"position", {xs[i], -0.15f, zs[i]}}});
            wheels.push_back({{"name", names[i]},
                              {"position", {xs[i], 0.0f, zs[i]}},
                              {"components",
                               {{{"type", "PhysicsWheel"},
                                 {"radius", 0.34},
                                 {"suspensionDistance", 0.3},
                                 {"spring", 45000},
                                 {"damper", 4000},
                                 {"targetPosition", 0.2}},
                                {{"type", "VTX_WheelCollider"}}}}});
        }
        json tree = {
            {"name", "Car"},
            {"shown", shown},
            {"components", {{{"type", "RigidBody"}, {"mass", 1400}, {"useGravity", false}}, c}},
            {"children",
             {{{"name", "Body"}},
              {{"name", "COM"}, {"position", {0.0f, 0.1f, 0.2f}}},
              {{"name", "Models"}, {"children", models}},
              {{"name", "Wheels"}, {"children", wheels}}}}};
        SceneObject* root =
            engine_->instantiateTree(tree, glm::vec3(0.0f, 5.0f, 0.0f), glm::quat(1, 0, 0, 0));
        EXPECT_NE(root, nullptr);
        return *root->getComponent<VehicleController>();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine_->frame(kDt);
    }

    std::unique_ptr<EngineContext> engine_;
    VTX_Settings settings_;
};

}  // namespace ts::spine_test
