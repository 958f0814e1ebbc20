#include "menus/showroom.h"

#include <string>
#include <utility>

#include "menus/menu_config.h"
#include "menus/paging.h"
#include "platform/engine.h"
#include "platform/store/key_value_store.h"

namespace ts {

namespace {

constexpr std::string_view kPlacement = "rewardedVideo";

// The members a family has: car numbers `first` … `last`.
Ref<SceneObject>* member(SelectCarPanel::Members& family, int k, int first, int last) {
    return k >= first && k <= last ? &family[static_cast<std::size_t>(k)] : nullptr;
}

std::string lockKey(int car) {
    return "locked" + std::to_string(car);
}

template <std::size_t... I>
void addNumberedOps(TypeBuilder<SelectCarPanel>& t, std::index_sequence<I...>) {
    (t.op("Next" + std::to_string(I + 2) + "c", &SelectCarPanel::NextC<I + 2>), ...);
    (t.op("Back" + std::to_string(I + 1) + "c", &SelectCarPanel::BackC<I + 1>), ...);
    (t.op("Unlock" + std::to_string(I + 2), &SelectCarPanel::Unlock<I + 2>), ...);
}

}  // namespace

Ref<SceneObject>* SelectCarPanel::picture(int k) {
    return member(Car, k, 1, kEntries);
}
Ref<SceneObject>* SelectCarPanel::select(int k) {
    return member(Select, k, 1, kEntries);
}
Ref<SceneObject>* SelectCarPanel::lock(int k) {
    return member(Locked, k, 2, kEntries);
}
Ref<SceneObject>* SelectCarPanel::next(int k) {
    return member(Next, k, 2, kEntries);
}
Ref<SceneObject>* SelectCarPanel::back(int k) {
    return member(Back, k, 1, kEntries - 1);
}
bool SelectCarPanel::unlocked(int k) const {
    if (k == 1) return true;
    return k >= 2 && k <= kEntries && locked[static_cast<std::size_t>(k)] == 1;
}

void SelectCarPanel::onFirstFrame() {
    adService(engine()).initialize(menuConfig(engine()).primaryGameId, false);
    for (int car = 2; car <= kEntries; ++car)
        locked[static_cast<std::size_t>(car)] = engine().store().getInt(lockKey(car), 0);
}

void SelectCarPanel::forwardStep(int K) {
    if (K >= 2 && K <= kEntries) start(carnext(K));
}

void SelectCarPanel::backStep(int K) {
    if (K >= 1 && K < kEntries) start(carback(K));
}

Sequence SelectCarPanel::carnext(int K) {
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
    if (N < 2 || N > kEntries) return;
    if (result == AdShowResult::Finished) {
        locked[static_cast<std::size_t>(N)] = 1;
        engine().store().setInt(lockKey(N), 1);
        paging::setShown(lock(N), false);
        paging::setShown(select(N), true);
        paging::setShown(&OnSuccess, true);
    } else {
        paging::setShown(&OnFailed, true);
    }
}

void SelectCarPanel::describe(TypeBuilder<SelectCarPanel>& t) {
    using S = SelectCarPanel;
    auto family = [&t](const char* prefix, Members S::*members, int first, int last) {
        for (int k = first; k <= last; ++k) t.field(prefix + std::to_string(k), members, k);
    };
    family("Car", &S::Car, 1, kEntries);
    family("Select", &S::Select, 1, kEntries);
    family("Locked", &S::Locked, 2, kEntries);
    family("Next", &S::Next, 2, kEntries);
    family("Back", &S::Back, 1, kEntries - 1);
    for (int k = 2; k <= kEntries; ++k) t.field(lockKey(k), &S::locked, k);
    t.field("OnSuccess", &S::OnSuccess).field("OnFailed", &S::OnFailed);
    addNumberedOps(t, std::make_index_sequence<kEntries - 1>{});
}

}  // namespace ts
