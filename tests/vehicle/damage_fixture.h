#pragma once
// A car for the damage tests: a controller over a plain body mesh and four wheel models, with
// the contact-spark template and crash clips in the settings, made from a template tree so the
// authored fields are in place before the creation set-up runs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/audio/audio_clip.h"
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

namespace ts::testing {

class DamageCar : public ::testing::Test {
  protected:
    DamageCar() : engine_(config()) {
        registerWidgetTypes(engine_.types());
        registerAudioTypes(engine_.types());
        registerMeshTypes(engine_.types());
        registerPhysicsTypes(engine_.types());
        vehicle_testing::registerVehicleAndCarTypes(engine_);
        addAudioSystem(engine_, false);
        engine_.addSystem<PhysicsSystem>(engine_);
        settings_.runEngineAtAwake = true;
        settings_.autoReset = true;
        settings_.contactParticles = TemplateRef{"VTX Assets/Particles/ContactSparks"};
        settings_.crashClips = {loadClip(engine_.resources(), "Audio/crash_1"),
                                loadClip(engine_.resources(), "Audio/crash_2")};
        settings_.maxCrashSoundVolume = 0.8f;
    }

    static EngineContext::Config config() {
        EngineContext::Config c;
        c.assetsRoot = TS_SOURCE_DIR "/assets";
        return c;
    }

    static nlohmann::json meshNode(std::string name, std::string kind,
                                   nlohmann::json children = nlohmann::json::array()) {
        return {{"name", std::move(name)},
                {"components", {{{"type", "MeshRenderer"}, {"mesh", std::move(kind)}}}},
                {"children", std::move(children)}};
    }

    // The car tree: "Body" (a box), wheel models "FL" (with a hub mesh below it), "FR", "RL",
    // "RR", and a hidden "Spoiler" mesh.
    static nlohmann::json carTree(const nlohmann::json& fields) {
        nlohmann::json controller = {
            {"type", "VTX_CarControllerV3"},   {"audioType", "Off"},
            {"FrontLeftWheelTransform", "FL"}, {"FrontRightWheelTransform", "FR"},
            {"RearLeftWheelTransform", "RL"},  {"RearRightWheelTransform", "RR"}};
        controller.update(fields);
        nlohmann::json spoiler = meshNode("Spoiler", "box");
        spoiler["shown"] = false;
        return {{"name", "Car"},
                {"components",
                 {controller, {{"type", "RigidBody"}, {"mass", 1200.0}, {"useGravity", false}}}},
                {"children",
                 {meshNode("Body", "box"), meshNode("FL", "cylinder", {meshNode("Hub", "box")}),
                  meshNode("FR", "cylinder"), meshNode("RL", "cylinder"),
                  meshNode("RR", "cylinder"), spoiler}}};
    }

    // Disabled after creation: the tests call the damage routines themselves.
    VehicleController& makeCar(const nlohmann::json& fields = nlohmann::json::object()) {
        vtxSettingsStore(engine_).set(std::make_shared<VTX_Settings>(settings_));
        SceneObject* car = engine_.instantiateTree(carTree(fields), glm::vec3(0.0f),
                                                   glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        EXPECT_NE(car, nullptr);
        auto* c = car ? car->getComponent<VehicleController>() : nullptr;
        EXPECT_NE(c, nullptr);
        c->setEnabled(false);
        return *c;
    }

    static MeshRenderer& body(VehicleController& car) {
        return *car.object().find("Body")->getComponent<MeshRenderer>();
    }

    // Replaces the body mesh with `vertices` (one fan of triangles) and stores it as undamaged.
    static Mesh& setBodyVertices(VehicleController& car, std::vector<glm::vec3> vertices) {
        std::vector<std::uint32_t> tris;
        for (std::uint32_t i = 1; i + 1 < vertices.size(); ++i)
            tris.insert(tris.end(), {0, i, i + 1});
        auto mesh = std::make_shared<Mesh>();
        mesh->assign(std::move(vertices), std::move(tris));
        body(car).mesh = mesh;
        car.LoadOriginalMeshData();
        return *mesh;
    }

    EngineContext engine_;
    VTX_Settings settings_;
};

}  // namespace ts::testing
