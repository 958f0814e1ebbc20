// The run of the player's car: the play button, the finish display when the car leaves a finish
// volume (twice for a fast pass, which also unlocks the next level), the three ways out
// (collect, collect ×4 after a rewarded video, next level) and the nitro pickup.
//
// All arithmetic is single precision; shown amounts are "F0" (halves away from zero) while the
// credits use roundHalfEven, so a total of 100.5 shows 101 and credits 100.
#include <string>
#include <string_view>

#include "core/format.h"
#include "core/math.h"
#include "game/game_layer.h"
#include "game/hold_speed.h"
#include "platform/ad_service.h"
#include "platform/audio/audio_player.h"
#include "platform/physics/physics.h"
#include "platform/store/key_value_store.h"

namespace ts {

namespace {

using game_layer::button;
using game_layer::part;
using game_layer::setShown;
using game_layer::setText;
using C = VTX_CarControllerV3;

// One finish volume and what its fast pass unlocks.
struct FinishRow {
    const char* tag;
    float threshold;  // km/h, strictly above is a fast pass
    std::int32_t level;
    Ref<SceneObject> C::*nextButton;
    const char* unlockKey;
    void (C::*next)();
};

const FinishRow kFinishRows[5] = {
    {"Finish1", 210.0f, 2, &C::NextLvl2But, "lockedlvl2", &C::Nextlvl2},
    {"Finish2", 250.0f, 3, &C::NextLvl3But, "lockedlvl3", &C::Nextlvl3},
    {"Finish3", 285.0f, 4, &C::NextLvl4But, "lockedlvl4", &C::Nextlvl4},
    {"Finish4", 310.0f, 5, &C::NextLvl5But, "lockedlvl5", &C::Nextlvl5},
    {"Finish5", 340.0f, 6, &C::NextLvl6But, "lockedlvl6", &C::Nextlvl6},
};

void playEffect(const Ref<SceneObject>& o) {
    if (ParticleEffect* fx = part<ParticleEffect>(o)) fx->play();
}
void stopEffect(const Ref<SceneObject>& o) {
    if (ParticleEffect* fx = part<ParticleEffect>(o)) fx->stop();
}

void setF0(const Ref<SceneObject>& o, float value, std::string_view suffix = {}) {
    std::string text = formatF0(value);
    text += suffix;
    setText(o, text);
}

// Credits `amount` once per scene; false when a way out already credited this run.
bool credit(C& car, float amount) {
    if (car.runCredited) return false;
    car.runCredited = true;
    car.Cash = addSaturated(car.Cash, roundHalfEven(amount));  // cash near the limit stays there
    car.engine().store().setInt("Cash", car.Cash);
    return true;
}

Sequence reloadAfter(EngineContext& engine, float seconds) {
    co_await wait(seconds);
    engine.loadScene(engine.activeSceneIndex());
}

void finishDisplay(C& car) {
    car.caughtspeed = car.speed;
    setShown(car.FinishPanel, true);
    if (HoldSpeed* hold = car.object().getComponent<HoldSpeed>()) hold->setEnabled(false);
    setF0(car.FinishSpeed, car.caughtspeed, " km/h");
    car.RewardInt = car.caughtspeed * 1.53f;
    setF0(car.RewardText, car.RewardInt);
    car.BonusInt = car.caughtspeed * car.earnings;
    setF0(car.BonusText, car.BonusInt);
    car.total_coins = car.RewardInt + car.BonusInt;
    setF0(car.CollectText, car.total_coins);
    car.rewarded_coins = car.total_coins * 4.0f;
    setF0(car.RewardedText, car.rewarded_coins);
    if (ClipAnimation* clip = part<ClipAnimation>(car.CollectRewarded)) clip->play("RewBut");
    if (Button* b = button(car.CollectRewarded)) b->addAction(car, &C::CollectRew);
    playEffect(car.Confetti1);
    playEffect(car.Confetti2);
}

void fastPass(C& car, const FinishRow& row) {
    setShown(car.CollectCoinsBut, false);
    setShown(car.*row.nextButton, true);
    if (Button* b = button(car.*row.nextButton)) b->addAction(car, row.next);
    KeyValueStore& store = car.engine().store();
    store.setInt(row.unlockKey, 1);
    store.setInt("levelreach", row.level);
}

void nextLevel(C& car, std::int32_t level) {
    if (!credit(car, car.total_coins)) return;
    setShown(car.FinishPanel, false);
    car.engine().loadScene(level - 1);  // "Level2" … "Level6" stand at indices 1 … 5
}

}  // namespace

void VTX_CarControllerV3::Play() {
    HoldSpeed* hold = object().getComponent<HoldSpeed>();
    if (hold) hold->canpress = true;
    setShown(PlayBut, false);
    setShown(PlayButdoi, false);
    if (hold) hold->screenpressed = true;
}

void VTX_CarControllerV3::FinishTrigger(Collider& volume) {
    if (!useGameLayer) return;
    const std::string& tag = volume.object().tag();
    for (const FinishRow& row : kFinishRows) {
        if (tag == row.tag) {
            finishDisplay(*this);
            start(disani());
        }
    }
    for (const FinishRow& row : kFinishRows) {
        if (tag == row.tag && speed > row.threshold) {
            finishDisplay(*this);
            fastPass(*this, row);
            start(disani());
        }
    }
    if (tag == "NitroObj") start(nitro());
}

void VTX_CarControllerV3::CollectCoins() {
    if (!credit(*this, total_coins)) return;
    setShown(FinishPanel, false);
    start(reloadAfter(engine(), 0.1f));
}

void VTX_CarControllerV3::CollectRew() {
    AdService& ads = adService(engine());
    if (!ads.isReady("rewardedVideo")) return;
    Ref<C> self(this);
    ads.show("rewardedVideo", {[self](AdShowResult r) {
                                   if (C* c = self.get()) c->collectrewe(r);
                               },
                               Ref<Component>(this)});
}

void VTX_CarControllerV3::collectrewe(AdShowResult result) {
    if (result != AdShowResult::Finished) return;
    if (!credit(*this, rewarded_coins)) return;
    setShown(FinishPanel, false);
    engine().loadScene(engine().activeSceneIndex());
}

void VTX_CarControllerV3::Nextlvl2() {
    nextLevel(*this, 2);
}
void VTX_CarControllerV3::Nextlvl3() {
    nextLevel(*this, 3);
}
void VTX_CarControllerV3::Nextlvl4() {
    nextLevel(*this, 4);
}
void VTX_CarControllerV3::Nextlvl5() {
    nextLevel(*this, 5);
}
void VTX_CarControllerV3::Nextlvl6() {
    nextLevel(*this, 6);
}

Sequence VTX_CarControllerV3::disani() {
    co_await wait(1.1f);
    if (AnimatorController* animator = part<AnimatorController>(FinishPanel))
        animator->setEnabled(false);
}

// Extra torque for `boost` seconds. Each pickup takes back exactly the share it added, so
// overlapping pickups stack and unwind independently.
Sequence VTX_CarControllerV3::nitro() {
    const float share = boost;
    engineTorque = (engineTorque + 550.0f) + share;
    playEffect(NitroExh1);
    playEffect(NitroExh2);
    AudioPlayer* sound = object().getComponent<AudioPlayer>();
    if (sound) sound->play();
    co_await wait(share);
    stopEffect(NitroExh1);
    stopEffect(NitroExh2);
    if ((sound = object().getComponent<AudioPlayer>())) sound->stop();
    engineTorque = (engineTorque - 550.0f) - share;
}

}  // namespace ts
