#pragma once
// The run-and-economy layer of the player's car: the run from the play button to the finish
// line, its reward, the three upgrades bought with cash, free upgrade offers and nitro pickups.
// VTX_CarControllerV3 (game/car_controller.h) is the vehicle's parts and these two.
//
// The scene objects are looked up by tag when the car is created and belong to the scene. Money
// is whole cash units; speeds km/h; times s.
#include <cstdint>
#include <vector>

#include "platform/ad_service.h"
#include "platform/ref.h"
#include "platform/scene_object.h"

namespace ts {

struct RunEconomyObjects {
    Ref<SceneObject> SpeedEffect;  // speed streaks while the screen is held above 100 km/h
    Ref<SceneObject> NitroExh1;    // nitro exhaust effects
    Ref<SceneObject> NitroExh2;
    Ref<SceneObject> FinishPanel;  // finish panel, its chart (looked up, not used) and speed text
    Ref<SceneObject> FinishChart;
    Ref<SceneObject> FinishSpeed;
    Ref<SceneObject> Money;      // read or written by no behaviour
    Ref<SceneObject> Confetti1;  // finish confetti
    Ref<SceneObject> Confetti2;
    Ref<SceneObject> EngineUpgradeBut;  // the three upgrade buttons
    Ref<SceneObject> BoostUpgradeBut;
    Ref<SceneObject> EarningsUpgradeBut;
    Ref<SceneObject> EngineLevelText;  // level and price labels
    Ref<SceneObject> EngineUpgradeText;
    Ref<SceneObject> BoostLevelText;
    Ref<SceneObject> BoostUpgradeText;
    Ref<SceneObject> EarningsLevelText;
    Ref<SceneObject> EarningsUpgradeText;
    Ref<SceneObject> PlayerCam;  // the player camera whose field of view the speed effect sets
    Ref<SceneObject> PlayBut;    // the two play buttons
    Ref<SceneObject> PlayButdoi;
    Ref<SceneObject> RewardText;  // finish panel labels
    Ref<SceneObject> BonusText;
    Ref<SceneObject> RewardedText;
    Ref<SceneObject> CollectText;
    Ref<SceneObject> CollectCoinsBut;  // collect button
    Ref<SceneObject> CollectRewarded;  // collect ×4 button
    Ref<SceneObject> Cashtext;         // cash label
    Ref<SceneObject> EngineUpgFree;    // the free-upgrade badges
    Ref<SceneObject> BoostUpgFree;
    Ref<SceneObject> EarningsUpgFree;
    // The finish panel's next-level buttons NextLvl2But …, by the level they lead to (one per
    // level of the ladder after the first; [0] and [1] stay empty).
    std::vector<Ref<SceneObject>> nextLevelButtons;
};

struct RunEconomyState {
    // Authored: false for a car outside the level scenes (the vehicle tools' test car), which
    // then keeps its own torque and has no run, shop or cash.
    bool useGameLayer = true;
    float origtorque = 0.0f;   // N·m; engineTorque before the game layer replaced it at creation
    float caughtspeed = 0.0f;  // km/h when the car left the finish volume
    std::int32_t EngineLevel = 0;  // upgrade levels and prices (cash)
    std::int32_t EngineUpgradePrice = 350;
    std::int32_t BoostLevel = 0;
    std::int32_t BoostUpgradePrice = 250;
    std::int32_t EarningsLevel = 0;
    std::int32_t EarningsUpgradePrice = 220;  // the set-up's 230 differs on purpose
    float boost = 2.0f;     // boost upgrade value: seconds and extra torque of a nitro pickup
    float earnings = 0.0f;  // bonus factor of the run reward
    std::int32_t enginefirst = 0;  // 1 once that upgrade was bought at least once
    std::int32_t boostfirst = 0;
    std::int32_t earningsfirst = 0;
    float RewardInt = 0.0f;  // reward and bonus of the run
    float BonusInt = 0.0f;
    float total_coins = 0.0f;      // the run's total
    float rewarded_coins = 0.0f;   // four times it
    std::int32_t Cash = 0;         // the player's cash
    std::int32_t freeupgrade = 0;  // free in this scene: 0 engine, 1 boost, 2 earnings
    bool freeupg = true;  // false from the moment a free offer opens until an upgrade is had
    float t = 2.0f;       // blend of the field-of-view change; at 2 it is immediate
    std::int32_t levelreach = 0;  // not read or written by the controller
    // Internal: a way out of the run (collect, collect ×4, next level) has credited its cash and
    // asked for a scene load. A second credit before the load takes effect (a second finished
    // video answer, say) is refused, so a run's reward is never counted twice.
    bool runCredited = false;
};

}  // namespace ts
