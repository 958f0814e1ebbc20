#pragma once
// An engine over the repository's assets with every component type and system a car
// needs (physics, silent audio), as the game builds it. The car templates name the controller the
// game composes, VTX_CarControllerV3 (the vehicle's parts and the game layer); the tests here
// reach a car through its vehicle half, VehicleController.
#include <filesystem>
#include <memory>

#include "flow/levels.h"
#include "game/register_game_types.h"
#include "platform/audio/audio_player.h"
#include "platform/audio/audio_system.h"
#include "platform/engine.h"
#include "platform/mesh/mesh_renderer.h"
#include "platform/physics/physics.h"
#include "platform/widgets.h"
#include "vehicle/register_vehicle_types.h"

namespace ts::vehicle_testing {

// The vehicle package's types and the composed car controller.
inline void registerVehicleAndCarTypes(EngineContext& engine) {
    registerVehicleTypes(engine.types());
    registerGameTypes(engine.types(), levelTable(engine));
}

inline void registerCarTypes(EngineContext& engine) {
    TypeRegistry& types = engine.types();
    registerWidgetTypes(types);
    registerMeshTypes(types);
    registerPhysicsTypes(types);
    registerAudioTypes(types);
    registerVehicleAndCarTypes(engine);
}

inline std::unique_ptr<EngineContext> makeVehicleEngine() {
    EngineContext::Config config;
    config.assetsRoot = std::filesystem::path(TS_SOURCE_DIR) / "assets";
    auto engine = std::make_unique<EngineContext>(config);
    engine->log().setEchoToStderr(false);
    registerCarTypes(*engine);
    engine->addSystem<PhysicsSystem>(*engine);
    addAudioSystem(*engine, false);
    return engine;
}

}  // namespace ts::vehicle_testing
