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
#include "flow/levels.h"
#include "game/car_controller.h"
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

// The fast pass into `level`: its button on the panel, its unlock and the resume at it.
void fastPass(C& car, int level) {
    const LevelRow& row = *car.levels().level(level);
    const std::size_t i = static_cast<std::size_t>(level);
    const Ref<SceneObject> next =
        i < car.nextLevelButtons.size() ? car.nextLevelButtons[i] : nullptr;
    setShown(car.CollectCoinsBut, false);
    setShown(next, true);
    // Skipped, like a method's action, once the car is gone.
    if (Button* b = button(next))
        b->addAction([car = Ref<C>(&car), level] {
            if (C* c = car.get()) c->Nextlvl(level);
        });
    KeyValueStore& store = car.engine().store();
    if (!row.unlockKey.empty()) store.setInt(row.unlockKey, 1);
    store.setInt("levelreach", level);
}

}  // namespace

void VTX_CarControllerV3::Play() {
    HoldSpeed* hold = object().getComponent<HoldSpeed>();
    if (hold) hold->canpress = true;
    setShown(PlayBut, false);
    setShown(PlayButdoi, false);
    if (hold) hold->screenpressed = true;
}

// The finish of level N opens level N + 1, so every level but the last has a finish line of its
// own; the last one's volume may carry the tag of an earlier one (Level6 carries "Finish5").
void VTX_CarControllerV3::FinishTrigger(Collider& volume) {
    if (!useGameLayer) return;
    const std::string& tag = volume.object().tag();
    const LevelTable& ladder = levels();
    const auto ends = [&](int level) {
        const std::string& finish = ladder.level(level)->finishTag;
        return !finish.empty() && tag == finish;
    };
    for (int level = 1; level < ladder.count(); ++level) {
        if (ends(level)) {
            finishDisplay(*this);
            start(disani());
        }
    }
    for (int level = 1; level < ladder.count(); ++level) {
        if (ends(level) && speed > ladder.level(level)->fastPass) {
            finishDisplay(*this);
            fastPass(*this, level + 1);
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

void VTX_CarControllerV3::Nextlvl(int level) {
    if (!credit(*this, total_coins)) return;
    setShown(FinishPanel, false);
    engine().loadScene(level - 1);  // level N stands at scene-list index N − 1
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
