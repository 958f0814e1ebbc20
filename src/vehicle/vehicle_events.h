#pragma once
// The controller's three events, shared by every car of the process.
//
// They live in the VehicleEvents engine system so that "global" means "one per engine", never a
// static: a test engine gets fresh, empty lists.
#include "core/events.h"
#include "platform/engine.h"

namespace ts {

class VehicleController;
struct Collision;

class VehicleEvents : public EngineSystem {
  public:
    // Raised at the end of the frame in which an externally controlled car was enabled.
    GlobalEvent<VehicleController&> OnVTXPlayerSpawned;
    // Raised when a car object is destroyed.
    GlobalEvent<VehicleController&> OnVTXPlayerDestroyed;
    // Raised for the active player vehicle when one of its collisions begins.
    GlobalEvent<VehicleController&, const Collision&> OnVTXPlayerCollision;
};

// The engine's vehicle events, added on first use.
inline VehicleEvents& vehicleEvents(EngineContext& engine) {
    if (auto* events = engine.system<VehicleEvents>()) return *events;
    return engine.addSystem<VehicleEvents>();
}

}  // namespace ts
