/*
 * Ties the manager's car list to the engine's shared vehicle events: a spawn leads to
 * RegisterPlayer, a destruction to UnRegisterPlayer. Both subscriptions last from onEnable to
 * onDisable, while the list itself survives a disable. Instance searches the scene tree on every
 * call and caches nothing.
 */
#include "vehicle/scene_manager.h"

#include <algorithm>

#include "platform/engine.h"
#include "vehicle/car_controller.h"
#include "vehicle/vehicle_events.h"

namespace ts {

void VTX_SceneManager::onEnable() {
    VehicleEvents& events = vehicleEvents(engine());
    // The handlers hold a Ref and test it on each call, so they do nothing once it is empty.
    Ref<VTX_SceneManager> self(this);
    spawned_ = events.OnVTXPlayerSpawned.subscribe([self](VehicleController& car) {
        if (auto* m = self.get()) m->RegisterPlayer(car);
    });
    destroyed_ = events.OnVTXPlayerDestroyed.subscribe([self](VehicleController& car) {
        if (auto* m = self.get()) m->UnRegisterPlayer(car);
    });
}

void VTX_SceneManager::onDisable() {
    VehicleEvents& events = vehicleEvents(engine());
    events.OnVTXPlayerSpawned.unsubscribe(spawned_);
    events.OnVTXPlayerDestroyed.unsubscribe(destroyed_);
    spawned_ = destroyed_ = 0;
}

void VTX_SceneManager::RegisterPlayer(VehicleController& car) {
    const bool known = std::any_of(allVehicles.begin(), allVehicles.end(),
                                   [&](const Ref<VehicleController>& r) { return r == &car; });
    if (!known) allVehicles.emplace_back(&car);
    // Runs for a known car too, so registering it again adds no duplicate but still makes it
    // active.
    if (registerLastSpawnedVehicleAsPlayerVehicle) activePlayerVehicle.reset(&car);
}

void VTX_SceneManager::UnRegisterPlayer(VehicleController& car) {
    // Also sweeps out empty references, such as those of cars that went away unreported.
    std::erase_if(allVehicles, [&](const Ref<VehicleController>& r) { return !r || r == &car; });
    // No other car takes over; the active vehicle stays empty until one is set.
    if (activePlayerVehicle == &car) activePlayerVehicle.reset();
}

namespace {

// Depth-first, without building a list: the camera rig asks every frame.
VTX_SceneManager* findActive(const SceneObject& o) {
    // An inactive object ends the search for its whole subtree.
    if (!o.activeInHierarchy()) return nullptr;
    for (std::size_t i = 0; i < o.componentCount(); ++i)
        if (auto* m = dynamic_cast<VTX_SceneManager*>(&o.component(i)); m && m->isActive())
            return m;
    for (std::size_t i = 0; i < o.childCount(); ++i)
        if (auto* m = findActive(o.child(i))) return m;
    return nullptr;
}

}  // namespace

VTX_SceneManager* VTX_SceneManager::Instance(EngineContext& engine) {
    for (const auto& root : engine.roots())
        if (auto* m = findActive(*root)) return m;
    return nullptr;
}

void VTX_SceneManager::describe(TypeBuilder<VTX_SceneManager>& t) {
    t.field("registerLastSpawnedVehicleAsPlayerVehicle",
            &VTX_SceneManager::registerLastSpawnedVehicleAsPlayerVehicle);
}

}  // namespace ts
