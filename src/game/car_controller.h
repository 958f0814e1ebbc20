#pragma once
// VTX_CarControllerV3: the controller every car template names, composed of the vehicle's parts
// and routines (VehicleController, vehicle/car_controller.h) and the game's run-and-economy layer
// (game/run_economy.h): the run from the play button to the finish line and its reward, the
// upgrade shop with its free offers, and the nitro pickups of the player's car.
//
// The game layer runs first and last in the creation set-up (the ad service before the vehicle's
// steps; the cash, the level's objects and the shop after them) and last in the frame routine.
// It runs only when `useGameLayer` is set, the default; a car outside the level scenes (the
// vehicle tools' test car, the finish view's parade) turns it off and is the vehicle alone.
//
//   car_controller.cpp   the composed entry points and the whole field table
//   run_economy.cpp      the ad service call, the game layer's creation and per-frame steps
//   run_finish.cpp       run start, finish display, the ways out, nitro pickup
//   upgrades.cpp         paid upgrades, free offers and grants
#include "game/run_economy.h"
#include "platform/ad_service.h"
#include "platform/fields.h"
#include "platform/sequence.h"
#include "vehicle/car_controller.h"

namespace ts {

class Collider;
struct LevelTable;

class VTX_CarControllerV3 final : public VehicleController,
                                  public RunEconomyObjects,
                                  public RunEconomyState {
  public:
    // ================================================================ engine entry points
    void onCreate() override;                       // ads, the vehicle's set-up, game layer
    void onFrame() override;                        // the vehicle's frame routine, game layer
    void onTriggerLeave(Collider& other) override;  // FinishTrigger

    // ---- ad service (creation set-up step 1; run_economy.cpp)
    void InitializeAds();

    // ---- game layer (run_economy.cpp): creation steps, per-frame steps, run and finish
    void GameLayerCreate();  // creation set-up step 11
    void CashText();         // per frame: cash label
    void SpeedEffectStep();  // per frame: speed lines and camera field of view
    void UpgradeButtons();   // per frame: upgrade buttons
    void Play();
    void FinishTrigger(Collider& volume);  // the car left a trigger volume
    void CollectCoins();
    void CollectRew();
    void collectrewe(AdShowResult result);
    // Next level after a fast pass (Nextlvl2 … by name): credit, then load the level's scene.
    void Nextlvl(int level);
    Sequence disani();

    // ---- game layer: upgrades (upgrades.cpp)
    void EngineUpg();
    void BoostUpg();
    void EarningsUpg();
    void EngineUpgrade();
    void BoostUpgrade();
    void EarningsUpgrade();
    void EngineFree();
    void BoostFree();
    void EarningsFree();
    void enginfree(AdShowResult result);
    void boostfree(AdShowResult result);
    void earningsfree(AdShowResult result);
    Sequence freeeng();
    Sequence freeboost();
    Sequence freeearnings();

    // ---- game layer: nitro pickup (run_finish.cpp)
    Sequence nitro();

    // The ladder of levels (content), fetched on first use and then held.
    const LevelTable& levels();

    // Field table and operations: the vehicle's, then the game layer's, and one next-level
    // operation per level of the ladder after the first.
    static void describe(TypeBuilder<VTX_CarControllerV3>& t, const LevelTable& levels);

  private:
    std::shared_ptr<const LevelTable> levels_;
};

}  // namespace ts
