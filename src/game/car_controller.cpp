// The composed controller's entry points (the vehicle's routines with the game layer's steps
// around them) and its whole field table.
#include "game/car_controller.h"

#include <string>

#include "flow/levels.h"

namespace ts {

void VTX_CarControllerV3::onCreate() {
    InitializeAds();
    VehicleController::onCreate();
    // Last: the game layer's engine torque replaces what the handling preset did to it.
    GameLayerCreate();
}

void VTX_CarControllerV3::onFrame() {
    VehicleController::onFrame();
    CashText();
    SpeedEffectStep();
    UpgradeButtons();
}

void VTX_CarControllerV3::onTriggerLeave(Collider& other) {
    FinishTrigger(other);
}

const LevelTable& VTX_CarControllerV3::levels() {
    return heldRecord<LevelTableStore>(engine(), levels_);
}

void VTX_CarControllerV3::describe(TypeBuilder<VTX_CarControllerV3>& t, const LevelTable& levels) {
    using C = VTX_CarControllerV3;
    t.include<VehicleController>()
        // Game layer values (the objects are looked up by tag at creation).
        .field("useGameLayer", &C::useGameLayer)
        .field("origtorque", &C::origtorque)
        .field("caughtspeed", &C::caughtspeed)
        .field("EngineLevel", &C::EngineLevel)
        .field("EngineUpgradePrice", &C::EngineUpgradePrice)
        .field("BoostLevel", &C::BoostLevel)
        .field("BoostUpgradePrice", &C::BoostUpgradePrice)
        .field("EarningsLevel", &C::EarningsLevel)
        .field("EarningsUpgradePrice", &C::EarningsUpgradePrice)
        .field("boost", &C::boost)
        .field("earnings", &C::earnings)
        .field("enginefirst", &C::enginefirst)
        .field("boostfirst", &C::boostfirst)
        .field("earningsfirst", &C::earningsfirst)
        .field("RewardInt", &C::RewardInt)
        .field("BonusInt", &C::BonusInt)
        .field("total_coins", &C::total_coins)
        .field("rewarded_coins", &C::rewarded_coins)
        .field("Cash", &C::Cash)
        .field("freeupgrade", &C::freeupgrade)
        .field("freeupg", &C::freeupg)
        .field("t", &C::t)
        .field("levelreach", &C::levelreach);
    // The next-level buttons NextLvl2But …, one per level of the ladder after the first: read back
    // by dumps and scripts (the set-up looks them up by the rows' tags).
    for (int level = 2; level <= levels.count(); ++level)
        t.element("NextLvl" + std::to_string(level) + "But", &C::nextLevelButtons,
                  static_cast<std::size_t>(level));
    // Operations for buttons and scripts.
    t.op("Play", &C::Play).op("CollectCoins", &C::CollectCoins).op("CollectRew", &C::CollectRew);
    for (int level = 2; level <= levels.count(); ++level)
        t.op("Nextlvl" + std::to_string(level), [level](C& car) { car.Nextlvl(level); });
    t.op("EngineUpg", &C::EngineUpg)
        .op("BoostUpg", &C::BoostUpg)
        .op("EarningsUpg", &C::EarningsUpg)
        .op("EngineUpgrade", &C::EngineUpgrade)
        .op("BoostUpgrade", &C::BoostUpgrade)
        .op("EarningsUpgrade", &C::EarningsUpgrade)
        .op("EngineFree", &C::EngineFree)
        .op("BoostFree", &C::BoostFree)
        .op("EarningsFree", &C::EarningsFree);
}

}  // namespace ts
