// Steps of the controller whose behaviour comes later: driving aids, boosters, sounds, damage,
// the ad service call and the run-and-economy layer. Each is called from its place in the
// creation set-up, the frame routine or the physics-step routine, and does nothing yet.
#include "vehicle/car_controller.h"

namespace ts {

// Driving aids (driving_aids.cpp) and boosters (boosters.cpp) have their own files.
// Sounds (vehicle_sounds.cpp) and damage (damage.cpp) have their own files.

// Ad service.
void VTX_CarControllerV3::InitializeAds() {}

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
