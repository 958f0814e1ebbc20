// The run-and-economy routines of the player's car: the ad service call of the creation
// set-up, the game layer's creation steps and per-frame steps, the run from the play button to
// the finish, collecting the reward, the upgrades and the nitro pickup. They are members of the
// car controller (their state is its RunEconomyObjects and RunEconomyState parts) and are
// called from its creation set-up, frame routine and trigger handler.
//
// Not built yet: each routine keeps its place in the controller's order and does nothing
// beyond marking the step.
#include "platform/game_config.h"
#include "vehicle/car_controller.h"

namespace ts {

// Ad service.
void VTX_CarControllerV3::InitializeAds() {
    adService(engine()).initialize(gameConfig(engine()).primaryGameId, false);
}

// Run and economy: creation steps, per-frame steps, run start and finish.
void VTX_CarControllerV3::GameLayerCreate() {}
void VTX_CarControllerV3::CashText() {
    markStep(CarStep::CashText);
}
void VTX_CarControllerV3::SpeedEffectStep() {
    markStep(CarStep::SpeedEffect);
}
void VTX_CarControllerV3::UpgradeButtons() {
    markStep(CarStep::UpgradeButtons);
}
void VTX_CarControllerV3::Play() {}
void VTX_CarControllerV3::FinishTrigger(Collider& /*volume*/) {}
void VTX_CarControllerV3::CollectCoins() {}
void VTX_CarControllerV3::CollectRew() {}
void VTX_CarControllerV3::collectrewe(AdShowResult /*result*/) {}
Sequence VTX_CarControllerV3::disani() {
    co_return;
}

// Upgrades.
void VTX_CarControllerV3::EngineUpg() {}
void VTX_CarControllerV3::BoostUpg() {}
void VTX_CarControllerV3::EarningsUpg() {}
void VTX_CarControllerV3::EngineUpgrade() {}
void VTX_CarControllerV3::BoostUpgrade() {}
void VTX_CarControllerV3::EarningsUpgrade() {}
void VTX_CarControllerV3::EngineFree() {}
void VTX_CarControllerV3::BoostFree() {}
void VTX_CarControllerV3::EarningsFree() {}
void VTX_CarControllerV3::enginfree(AdShowResult /*result*/) {}
void VTX_CarControllerV3::boostfree(AdShowResult /*result*/) {}
void VTX_CarControllerV3::earningsfree(AdShowResult /*result*/) {}
Sequence VTX_CarControllerV3::freeeng() {
    co_return;
}
Sequence VTX_CarControllerV3::freeboost() {
    co_return;
}
Sequence VTX_CarControllerV3::freeearnings() {
    co_return;
}

// Nitro pickup.
Sequence VTX_CarControllerV3::nitro() {
    co_return;
}

}  // namespace ts
