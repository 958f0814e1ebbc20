/*
 * Turns the showroom's pages and opens cars through rewarded videos. A press goes through
 * forwardStep or backStep, which check the car number and start a coroutine that waits and then
 * switches the objects. An unlock press asks for a video, whose result arrives later in
 * resultunlock. Both paths meet in `locked`: onFirstFrame fills it from the store, resultunlock
 * updates it, and a page step picks the lock or the select button by it.
 */
#include "menus/showroom.h"

#include <algorithm>
#include <string>

#include "menus/menu_config.h"
#include "menus/paging.h"
#include "platform/engine.h"
#include "platform/store/key_value_store.h"

namespace ts {

namespace {

constexpr std::string_view kPlacement = "rewardedVideo";

std::string lockKey(int car) {
    return "locked" + std::to_string(car);
}

}  // namespace

Ref<SceneObject>* SelectCarPanel::picture(int k) {
    return paging::member(Car, k, 1);
}
Ref<SceneObject>* SelectCarPanel::select(int k) {
    return paging::member(Select, k, 1);
}
Ref<SceneObject>* SelectCarPanel::lock(int k) {
    return paging::member(Locked, k, 2);
}
Ref<SceneObject>* SelectCarPanel::next(int k) {
    return paging::member(Next, k, 2);
}
Ref<SceneObject>* SelectCarPanel::back(int k) {
    return k < entries() ? paging::member(Back, k, 1) : nullptr;
}
bool SelectCarPanel::unlocked(int k) const {
    if (k == 1) return true;
    return k >= 2 && k < static_cast<int>(locked.size()) &&
           locked[static_cast<std::size_t>(k)] == 1;
}
int SelectCarPanel::entries() const {
    // Index 0 is unused, so a vector of 6 holds 5 cars; max turns the −1 of an empty vector into
    // 0.
    return std::max(static_cast<int>(Car.size()) - 1, 0);
}

void SelectCarPanel::onFirstFrame() {
    adService(engine()).initialize(menuConfig(engine()).primaryGameId, false);
    locked.resize(std::max(locked.size(), static_cast<std::size_t>(entries()) + 1));
    for (int car = 2; car <= entries(); ++car)
        locked[static_cast<std::size_t>(car)] = engine().store().getInt(lockKey(car), 0);
}

void SelectCarPanel::forwardStep(int K) {
    if (K >= 2 && K <= entries()) start(carnext(K));
}

void SelectCarPanel::backStep(int K) {
    if (K >= 1 && K < entries()) start(carback(K));
}

Sequence SelectCarPanel::carnext(int K) {
    // The objects switch after the wait, so the lock flag that counts is the one at the page
    // change, not at the press.
    co_await wait(kStepDelay);
    paging::forwardStep(*this, K);
}

Sequence SelectCarPanel::carback(int K) {
    co_await wait(kStepDelay);
    paging::backStep(*this, K);
}

void SelectCarPanel::unlock(int N) {
    AdService& ads = adService(engine());
    if (!ads.isReady(kPlacement)) return;
    // The service drops the result once this panel is gone, so the handler may hold it.
    ads.show(kPlacement, AdShowOptions{[this, N](AdShowResult result) { resultunlock(N, result); },
                                       Ref<Component>(this)});
}

void SelectCarPanel::resultunlock(int N, AdShowResult result) {
    if (N < 2 || N > kMaxCars) return;
    if (result == AdShowResult::Finished) {
        // The vector may still end before car N, so it grows first; the new elements are 0, which
        // is locked.
        if (static_cast<int>(locked.size()) <= N) locked.resize(static_cast<std::size_t>(N) + 1);
        // The flag in memory and the stored key change together: page steps read the first, the
        // next onFirstFrame reads the second.
        locked[static_cast<std::size_t>(N)] = 1;
        engine().store().setInt(lockKey(N), 1);
        paging::setShown(lock(N), false);
        paging::setShown(select(N), true);
        paging::setShown(&OnSuccess, true);
    } else {
        // Any other result leaves the flag and the key as they were, so the car stays locked.
        paging::setShown(&OnFailed, true);
    }
}

void SelectCarPanel::describe(TypeBuilder<SelectCarPanel>& t) {
    using S = SelectCarPanel;
    paging::describePages(t, "Car", &S::Car, kMaxCars, kMaxCars);
    for (int k = 2; k <= kMaxCars; ++k)
        t.element(lockKey(k), &S::locked, static_cast<std::size_t>(k));
    t.field("OnSuccess", &S::OnSuccess).field("OnFailed", &S::OnFailed);
    for (int k = 2; k <= kMaxCars; ++k)
        t.op("Unlock" + std::to_string(k), [k](S& p) { p.unlock(k); });
}

}  // namespace ts
