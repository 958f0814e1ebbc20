#pragma once
// An engine over the repository's assets with every component type and system a car
// needs (physics, silent audio), as the game builds it.
#include <filesystem>
#include <memory>

#include "platform/audio/audio_player.h"
#include "platform/audio/audio_system.h"
#include "platform/engine.h"
#include "platform/mesh/mesh_renderer.h"
#include "platform/physics/physics.h"
#include "platform/widgets.h"
#include "vehicle/register_vehicle_types.h"

namespace ts::vehicle_testing {

inline void registerCarTypes(TypeRegistry& types) {
    registerWidgetTypes(types);
    registerMeshTypes(types);
    registerPhysicsTypes(types);
    registerAudioTypes(types);
    registerVehicleTypes(types);
}

inline std::unique_ptr<EngineContext> makeVehicleEngine() {
    EngineContext::Config config;
    config.assetsRoot = std::filesystem::path(TS_SOURCE_DIR) / "assets";
    auto engine = std::make_unique<EngineContext>(config);
    engine->log().setEchoToStderr(false);
    registerCarTypes(engine->types());
    engine->addSystem<PhysicsSystem>(*engine);
    addAudioSystem(*engine, false);
    return engine;
}

}  // namespace ts::vehicle_testing
