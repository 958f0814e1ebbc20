// The run-and-economy routines of the player's car: the ad service call of the creation
// set-up, and the game layer's creation steps and per-frame steps. They are members of the
// composed controller (their state is its RunEconomyObjects and RunEconomyState parts) and are
// called from its creation set-up and frame routine (car_controller.cpp). The run and its finish
// are in run_finish.cpp, the upgrades in upgrades.cpp.
#include <string>

#include "core/format.h"
#include "core/math.h"
#include "flow/levels.h"
#include "game/car_controller.h"
#include "game/game_layer.h"
#include "game/hold_speed.h"
#include "platform/game_config.h"
#include "platform/store/key_value_store.h"

namespace ts {

// Ad service.
void VTX_CarControllerV3::InitializeAds() {
    adService(engine()).initialize(gameConfig(engine()).primaryGameId, false);
}

// Game layer: creation steps, in this order (the tags are the level scene's).
void VTX_CarControllerV3::GameLayerCreate() {
    using namespace game_layer;
    if (!useGameLayer) return;
    EngineContext& e = engine();
    KeyValueStore& store = e.store();

    Cash = store.getInt("Cash", Cash);
    runCredited = false;

    Cashtext = lookup(e, "CashText");
    SpeedEffect = lookup(e, "SpeedEffect");
    for (const UpgradeTrack& track : kTracks) this->*track.badge = lookup(e, track.badgeTag);
    for (const UpgradeTrack& track : kTracks) setShown(this->*track.badge, false);

    earnings = store.getFloat("earnings", 0.0f);

    RewardText = lookup(e, "RewardText");
    BonusText = lookup(e, "BonusText");
    CollectCoinsBut = lookup(e, "CollectCoinsButton");
    if (Button* b = button(CollectCoinsBut))
        b->addAction(*this, &VTX_CarControllerV3::CollectCoins);
    RewardedText = lookup(e, "RewardedText");
    CollectText = lookup(e, "CollectText");
    CollectRewarded = lookup(e, "CollectRewardedButton");
    // A next-level button for every level after the first ("nextdoi" leads to level 2 …).
    const LevelTable& ladder = levels();
    nextLevelButtons.assign(static_cast<std::size_t>(ladder.count()) + 1, {});
    for (int level = 2; level <= ladder.count(); ++level)
        if (const std::string& tag = ladder.level(level)->nextButtonTag; !tag.empty())
            nextLevelButtons[static_cast<std::size_t>(level)] = lookup(e, tag);
    for (const Ref<SceneObject>& next : nextLevelButtons) setShown(next, false);

    NitroExh1 = lookup(e, "NitroExh1");
    NitroExh2 = lookup(e, "NitroExh2");

    FinishPanel = lookup(e, "FinishPanel");
    FinishSpeed = lookup(e, "FinishSpeed");
    setShown(FinishPanel, false);

    for (const UpgradeTrack& track : kTracks) {
        this->*track.button = lookup(e, track.buttonTag);
        if (Button* b = button(this->*track.button)) b->addAction(*this, track.paid);
    }
    for (const UpgradeTrack& track : kTracks) {
        this->*track.levelText = lookup(e, track.levelTag);
        this->*track.priceText = lookup(e, track.priceTag);
    }
    for (const UpgradeTrack& track : kTracks) {
        this->*track.level = store.getInt(track.levelKey, 0);
        showLevel(*this, track);
    }

    // Until the first engine upgrade every car drives with the engine track's base torque,
    // whatever its own; afterwards with the stored one.
    origtorque = engineTorque;
    for (const UpgradeTrack& track : kTracks) readTrack(*this, track);

    PlayBut = lookup(e, "PlayBut");
    PlayButdoi = lookup(e, "PlayButdoi");
    for (auto* play : {&PlayBut, &PlayButdoi})
        if (Button* b = button(*play)) b->addAction(*this, &VTX_CarControllerV3::Play);

    PlayerCam = lookup(e, "PlayerCam");
    Confetti1 = lookup(e, "Confetti1");
    Confetti2 = lookup(e, "Confetti2");

    // The offer rotates at every level scene load. A stored number outside the rotation starts it
    // again at the engine: opening none would end the free offers for good.
    freeupgrade = store.getInt("freeupgrade", 0);
    if (freeupgrade < 0 || freeupgrade > 2) freeupgrade = 0;
    Sequence (VTX_CarControllerV3::*const offers[])() = {&VTX_CarControllerV3::freeeng,
                                                         &VTX_CarControllerV3::freeboost,
                                                         &VTX_CarControllerV3::freeearnings};
    start((this->*offers[freeupgrade])());
}

// Per frame: the cash text, stored every frame (the store keeps it in memory).
void VTX_CarControllerV3::CashText() {
    markStep(CarStep::CashText);
    if (!useGameLayer) return;
    if (TextWidget* text = game_layer::part<TextWidget>(Cashtext)) {
        text->text = formatN0(Cash);
        text->text += " $";
    }
    engine().store().setInt("Cash", Cash);
}

// Per frame: speed lines and a wider view above 100 km/h while the screen is held.
void VTX_CarControllerV3::SpeedEffectStep() {
    markStep(CarStep::SpeedEffect);
    if (!useGameLayer) return;
    const HoldSpeed* hold = object().getComponent<HoldSpeed>();
    ParticleEffect* lines = game_layer::part<ParticleEffect>(SpeedEffect);
    Camera* camera = game_layer::part<Camera>(PlayerCam);
    if (hold && hold->screenpressed) {
        if (speed > 100.0f) {
            // Playing lines keep playing: a restart every frame would never let them build up.
            if (lines && !lines->playing()) lines->play();
            if (camera) camera->fieldOfView = lerpClamped(camera->fieldOfView, 70.0f, t);
        } else if (speed < 100.0f) {
            if (lines) lines->stop();
            if (camera) camera->fieldOfView = lerpClamped(camera->fieldOfView, 60.0f, t);
        }
    } else if (lines) {
        lines->stop();
    }
}

// Per frame: affordable upgrades are pressable; unaffordable ones are greyed once anything was
// obtained in this scene, and left alone while a free offer is open and nothing was.
void VTX_CarControllerV3::UpgradeButtons() {
    markStep(CarStep::UpgradeButtons);
    if (!useGameLayer) return;
    using namespace game_layer;
    for (const UpgradeTrack& track : kTracks) {
        SceneObject* o = (this->*track.button).get();
        if (!o) continue;
        Button* b = o->getComponent<Button>();
        ClipAnimation* clip = o->getComponent<ClipAnimation>();
        if (Cash >= this->*track.price) {
            if (b) b->interactable = true;
            if (clip) clip->play(track.clip);
        } else if (freeupg) {
            if (b) b->interactable = false;
            if (clip) clip->stop();
            o->setRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        }
    }
}

}  // namespace ts
