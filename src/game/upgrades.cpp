// The game layer's upgrades: the three tracks as one table, paid upgrades, the free offer of the
// scene (opened by a timed sequence at creation, granted by a rewarded video) and the cash
// deductions. A purchase and a grant advance a track by the same routine.
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/math.h"
#include "game/game_layer.h"
#include "platform/ad_service.h"
#include "platform/store/key_value_store.h"

namespace ts {

namespace game_layer {

using C = VTX_CarControllerV3;

const UpgradeTrack kTracks[3] = {
    {.level = &C::EngineLevel,
     .levelKey = "EngineLevel",
     .price = &C::EngineUpgradePrice,
     .priceKey = "EngineUpgradePrice",
     .effect = &C::engineTorque,
     .effectKey = "engineTorque",
     .first = &C::enginefirst,
     .firstKey = "enginefirst",
     .firstPrice = 350,
     .priceStep = 350,
     .effectStep = 10.0f,   // N·m
     .baseEffect = 800.0f,  // every car drives with 800 N·m until the first engine upgrade
     .button = &C::EngineUpgradeBut,
     .levelText = &C::EngineLevelText,
     .priceText = &C::EngineUpgradeText,
     .badge = &C::EngineUpgFree,
     .buttonTag = "EngineUpgradeBut",
     .levelTag = "EngineLevel",
     .priceTag = "EngineUpgradePrice",
     .badgeTag = "EngineUpgFree",
     .paid = &C::EngineUpg,
     .deduct = &C::EngineUpgrade,
     .freeAction = &C::EngineFree,
     .grant = &C::enginfree,
     .placement = "RewardEngineFree",
     .clip = "EngineUpgBut",
     .gives = "+%g N\u00b7m"},
    {.level = &C::BoostLevel,
     .levelKey = "BoostLevel",
     .price = &C::BoostUpgradePrice,
     .priceKey = "BoostUpgradePrice",
     .effect = &C::boost,
     .effectKey = "Boost",
     .first = &C::boostfirst,
     .firstKey = "boostfirst",
     .firstPrice = 250,
     .priceStep = 250,
     .effectStep = 0.02f,         // s and N·m of a nitro pickup
     .baseEffect = std::nullopt,  // the car's own boost
     .button = &C::BoostUpgradeBut,
     .levelText = &C::BoostLevelText,
     .priceText = &C::BoostUpgradeText,
     .badge = &C::BoostUpgFree,
     .buttonTag = "BoostUpgradeBut",
     .levelTag = "BoostLevel",
     .priceTag = "BoostUpgradePrice",
     .badgeTag = "BoostUpgFree",
     .paid = &C::BoostUpg,
     .deduct = &C::BoostUpgrade,
     .freeAction = &C::BoostFree,
     .grant = &C::boostfree,
     .placement = "RewardBoostFree",
     .clip = "BoostUpgradeBut",
     .gives = "+%g s OF NITRO"},
    {.level = &C::EarningsLevel,
     .levelKey = "EarningsLevel",
     .price = &C::EarningsUpgradePrice,
     .priceKey = "EarningsUpgradePrice",
     .effect = &C::earnings,
     .effectKey = "earnings",
     .first = &C::earningsfirst,
     .firstKey = "earningsfirst",
     .firstPrice = 230,  // the record's 220 differs on purpose
     .priceStep = 250,
     .effectStep = 1.0f,          // bonus factor
     .baseEffect = std::nullopt,  // the stored factor, read with the cash (0 when absent)
     .button = &C::EarningsUpgradeBut,
     .levelText = &C::EarningsLevelText,
     .priceText = &C::EarningsUpgradeText,
     .badge = &C::EarningsUpgFree,
     .buttonTag = "EarningsUpgradeBut",
     .levelTag = "EarningsLevel",
     .priceTag = "EarningsUpgradePrice",
     .badgeTag = "EarningsUpgFree",
     .paid = &C::EarningsUpg,
     .deduct = &C::EarningsUpgrade,
     .freeAction = &C::EarningsFree,
     .grant = &C::earningsfree,
     .placement = "RewardEarningsFree",
     .clip = "EarningsUpgBut",
     .gives = "+%g $ PER km/h"},
};

namespace {

// Decimal digits of v into buf (an int32 fits in 11 characters).
std::string_view digits(char (&buf)[16], std::int32_t v) {
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;
    // The view points into the caller's buffer and has no terminating zero, so it holds only while
    // that buffer lives unchanged.
    return {buf, static_cast<std::size_t>(end - buf)};
}

}  // namespace

void showLevel(C& car, const UpgradeTrack& track) {
    char num[16];
    // The prefix fills 6 characters and the number starts at text + 6: level 12 gives "LEVEL 12",
    // length 8. The longest int32 ends at 17, inside the 32.
    char text[32] = "LEVEL ";
    const std::string_view d = digits(num, car.*track.level);
    std::copy(d.begin(), d.end(), text + 6);
    setText(car.*track.levelText, std::string_view(text, 6 + d.size()));
}

void showPrice(C& car, const UpgradeTrack& track) {
    char num[16];
    char text[32];
    const std::string_view d = digits(num, car.*track.price);
    std::copy(d.begin(), d.end(), text);
    // The sign goes right behind the last digit, so 350 becomes "350$" with length 4.
    text[d.size()] = '$';
    setText(car.*track.priceText, std::string_view(text, d.size() + 1));
}

std::string nextLevelGives(const UpgradeTrack& track) {
    char text[48];
    std::snprintf(text, sizeof text, track.gives, static_cast<double>(track.effectStep));
    return text;
}

void readTrack(C& car, const UpgradeTrack& track) {
    KeyValueStore& store = car.engine().store();
    car.*track.price = store.getInt(track.priceKey, 0);
    car.*track.first = store.getInt(track.firstKey, 0);
    if (car.*track.first == 1) {
        car.*track.effect = store.getFloat(track.effectKey, 0.0f);
        // A stored value no upgrade can have written (missing, of another type, not finite,
        // below the base) counts as not set: with a torque of 0 no run could ever finish.
        const float stored = car.*track.effect;
        if (track.baseEffect && !(std::isfinite(stored) && stored >= *track.baseEffect))
            car.*track.effect = *track.baseEffect;
    } else {
        if (track.baseEffect) car.*track.effect = *track.baseEffect;
        car.*track.price = track.firstPrice;
    }
    showPrice(car, track);
}

namespace {

// One step up the track, bought or granted alike: level, price and effect, each stored and the
// first two shown, and the first flag. Level and price stop at the int32 limit: a wrapped price
// would be negative, and every press would pay the player.
void advance(C& car, const UpgradeTrack& track) {
    KeyValueStore& store = car.engine().store();
    car.*track.level = addSaturated(car.*track.level, 1);
    store.setInt(track.levelKey, car.*track.level);
    showLevel(car, track);
    car.*track.price = addSaturated(car.*track.price, track.priceStep);
    store.setInt(track.priceKey, car.*track.price);
    showPrice(car, track);
    car.*track.effect += track.effectStep;
    store.setFloat(track.effectKey, car.*track.effect);
    car.*track.first = 1;
    store.setInt(track.firstKey, 1);
}

void paidUpgrade(C& car, const UpgradeTrack& track) {
    if (car.Cash < car.*track.price) return;
    (car.*track.deduct)();  // the price before this purchase
    advance(car, track);
    car.freeupg = true;
}

void deduct(C& car, const UpgradeTrack& track) {
    car.Cash = subtractSaturated(car.Cash, car.*track.price);
    car.engine().store().setInt("Cash", car.Cash);
}

// Turns an upgrade button from paid to free. Nothing happens until the wait is over, and the
// coroutine keeps car and track as references, so both must still exist when it resumes.
Sequence openFreeOffer(C& car, const UpgradeTrack& track, std::int32_t next) {
    co_await wait(0.1f);
    setShown(car.*track.priceText, false);
    car.freeupg = false;
    if (Button* b = button(car.*track.button)) {
        b->interactable = true;
        // Clears the paid action as well, so that a press asks for the video and does not also
        // charge cash. freeGrant puts the paid action back.
        b->removeAllActions();
    }
    setShown(car.*track.badge, true);
    if (Button* b = button(car.*track.button)) b->addAction(car, track.freeAction);
    if (ClipAnimation* clip = part<ClipAnimation>(car.*track.button)) clip->play(track.clip);
    // Stored as soon as the offer opens, whether or not the video is ever watched: 1 after the
    // engine offer, 2 after boost, 0 after earnings.
    car.freeupgrade = next;
    car.engine().store().setInt("freeupgrade", next);
}

void requestFree(C& car, const UpgradeTrack& track) {
    AdService& ads = adService(car.engine());
    // With no video ready the press has no effect; the button keeps its free action and can be
    // pressed again.
    if (!ads.isReady(track.placement)) return;
    // The service drops an answer whose requester is gone; the handler checks again, so a late
    // answer after a scene load can never reach a destroyed car.
    Ref<C> self(&car);
    // Copied out of the table so the callback holds just this member pointer and the Ref, not a
    // reference to the car.
    void (C::*grant)(AdShowResult) = track.grant;
    ads.show(track.placement, {[self, grant](AdShowResult r) {
                                   if (C* c = self.get()) (c->*grant)(r);
                               },
                               Ref<Component>(&car)});
}

void freeGrant(C& car, const UpgradeTrack& track, AdShowResult result) {
    if (result != AdShowResult::Finished) return;
    if (Button* b = button(car.*track.button)) {
        b->removeAction(car, track.freeAction);
        b->addAction(car, track.paid);
        b->interactable = false;
    }
    advance(car, track);  // no cash taken; the price still rises
    setShown(car.*track.badge, false);
    setShown(car.*track.priceText, true);
    car.freeupg = true;
}

}  // namespace
}  // namespace game_layer

using game_layer::kTracks;

void VTX_CarControllerV3::EngineUpg() {
    game_layer::paidUpgrade(*this, kTracks[game_layer::EngineTrack]);
}
void VTX_CarControllerV3::BoostUpg() {
    game_layer::paidUpgrade(*this, kTracks[game_layer::BoostTrack]);
}
void VTX_CarControllerV3::EarningsUpg() {
    game_layer::paidUpgrade(*this, kTracks[game_layer::EarningsTrack]);
}
// paidUpgrade reaches this through the table's deduct entry, before it raises the price.
void VTX_CarControllerV3::EngineUpgrade() {
    game_layer::deduct(*this, kTracks[game_layer::EngineTrack]);
}
void VTX_CarControllerV3::BoostUpgrade() {
    game_layer::deduct(*this, kTracks[game_layer::BoostTrack]);
}
void VTX_CarControllerV3::EarningsUpgrade() {
    game_layer::deduct(*this, kTracks[game_layer::EarningsTrack]);
}
void VTX_CarControllerV3::EngineFree() {
    game_layer::requestFree(*this, kTracks[game_layer::EngineTrack]);
}
void VTX_CarControllerV3::BoostFree() {
    game_layer::requestFree(*this, kTracks[game_layer::BoostTrack]);
}
void VTX_CarControllerV3::EarningsFree() {
    game_layer::requestFree(*this, kTracks[game_layer::EarningsTrack]);
}
// Called back through the table's grant entry with the video's result; freeGrant decides whether
// it counts.
void VTX_CarControllerV3::enginfree(AdShowResult result) {
    game_layer::freeGrant(*this, kTracks[game_layer::EngineTrack], result);
}
void VTX_CarControllerV3::boostfree(AdShowResult result) {
    game_layer::freeGrant(*this, kTracks[game_layer::BoostTrack], result);
}
void VTX_CarControllerV3::earningsfree(AdShowResult result) {
    game_layer::freeGrant(*this, kTracks[game_layer::EarningsTrack], result);
}
Sequence VTX_CarControllerV3::freeeng() {
    return game_layer::openFreeOffer(*this, kTracks[game_layer::EngineTrack], 1);
}
Sequence VTX_CarControllerV3::freeboost() {
    return game_layer::openFreeOffer(*this, kTracks[game_layer::BoostTrack], 2);
}
Sequence VTX_CarControllerV3::freeearnings() {
    return game_layer::openFreeOffer(*this, kTracks[game_layer::EarningsTrack], 0);
}

}  // namespace ts
