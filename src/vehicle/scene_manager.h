#pragma once
// VTX_SceneManager: the scene's registry of vehicles. It listens to the controller's spawn and
// destroy events, keeps the list of live cars and, when configured to, makes a newly spawned car
// the active player vehicle.
#include <vector>

#include "core/events.h"
#include "platform/component.h"
#include "platform/fields.h"
#include "platform/ref.h"

namespace ts {

class EngineContext;
class VehicleController;

class VTX_SceneManager : public Component {
  public:
    bool registerLastSpawnedVehicleAsPlayerVehicle = true;
    Ref<VehicleController> activePlayerVehicle;
    std::vector<Ref<VehicleController>> allVehicles;  // spawn order, each car once

    void onEnable() override;
    void onDisable() override;

    void RegisterPlayer(VehicleController& car);
    void UnRegisterPlayer(VehicleController& car);
    void SetActivePlayerVehicle(VehicleController* car) { activePlayerVehicle.reset(car); }

    // The scene's manager (the first active one), or nullptr.
    static VTX_SceneManager* Instance(EngineContext& engine);

    static void describe(TypeBuilder<VTX_SceneManager>& t);

  private:
    SubscriptionId spawned_ = 0;
    SubscriptionId destroyed_ = 0;
};

}  // namespace ts
