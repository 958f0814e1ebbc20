/*
 * Drives a ten-page car showroom with one set of functions by looking up numbered members through
 * tables of member pointers. A button's numbered operation passes its number to a range check,
 * then to a coroutine that waits and hands the panel to the paging functions. An unlock runs from
 * the readiness check through the ad service to the result handler, which updates the flag in
 * memory, the stored copy and the visible objects. The first frame has to load the flags before
 * unlocked() can recognise an earlier unlock.
 */
#include "menus/showroom.h"

#include <string>
#include <utility>

#include "menus/menu_config.h"
#include "menus/paging.h"
#include "platform/engine.h"
#include "platform/store/key_value_store.h"

namespace ts {

namespace {

using ObjectMember = Ref<SceneObject> SelectCarPanel::*;
using FlagMember = std::int32_t SelectCarPanel::*;

// Index = car number; nullptr where the car has no such member.
constexpr ObjectMember kPicture[] = {nullptr,
                                     &SelectCarPanel::Car1,
                                     &SelectCarPanel::Car2,
                                     &SelectCarPanel::Car3,
                                     &SelectCarPanel::Car4,
                                     &SelectCarPanel::Car5,
                                     &SelectCarPanel::Car6,
                                     &SelectCarPanel::Car7,
                                     &SelectCarPanel::Car8,
                                     &SelectCarPanel::Car9,
                                     &SelectCarPanel::Car10};
constexpr ObjectMember kSelect[] = {nullptr,
                                    &SelectCarPanel::Select1,
                                    &SelectCarPanel::Select2,
                                    &SelectCarPanel::Select3,
                                    &SelectCarPanel::Select4,
                                    &SelectCarPanel::Select5,
                                    &SelectCarPanel::Select6,
                                    &SelectCarPanel::Select7,
                                    &SelectCarPanel::Select8,
                                    &SelectCarPanel::Select9,
                                    &SelectCarPanel::Select10};
constexpr ObjectMember kLock[] = {nullptr,
                                  nullptr,
                                  &SelectCarPanel::Locked2,
                                  &SelectCarPanel::Locked3,
                                  &SelectCarPanel::Locked4,
                                  &SelectCarPanel::Locked5,
                                  &SelectCarPanel::Locked6,
                                  &SelectCarPanel::Locked7,
                                  &SelectCarPanel::Locked8,
                                  &SelectCarPanel::Locked9,
                                  &SelectCarPanel::Locked10};
// A next button carries the number of the car it leads to: Next2 belongs on car 1's page. Nothing
// leads forward to car 1, hence the empty entry 1.
constexpr ObjectMember kNext[] = {nullptr,
                                  nullptr,
                                  &SelectCarPanel::Next2,
                                  &SelectCarPanel::Next3,
                                  &SelectCarPanel::Next4,
                                  &SelectCarPanel::Next5,
                                  &SelectCarPanel::Next6,
                                  &SelectCarPanel::Next7,
                                  &SelectCarPanel::Next8,
                                  &SelectCarPanel::Next9,
                                  &SelectCarPanel::Next10};
constexpr ObjectMember kBack[] = {nullptr,
                                  &SelectCarPanel::Back1,
                                  &SelectCarPanel::Back2,
                                  &SelectCarPanel::Back3,
                                  &SelectCarPanel::Back4,
                                  &SelectCarPanel::Back5,
                                  &SelectCarPanel::Back6,
                                  &SelectCarPanel::Back7,
                                  &SelectCarPanel::Back8,
                                  &SelectCarPanel::Back9,
                                  nullptr};
constexpr FlagMember kFlag[] = {nullptr,
                                nullptr,
                                &SelectCarPanel::locked2,
                                &SelectCarPanel::locked3,
                                &SelectCarPanel::locked4,
                                &SelectCarPanel::locked5,
                                &SelectCarPanel::locked6,
                                &SelectCarPanel::locked7,
                                &SelectCarPanel::locked8,
                                &SelectCarPanel::locked9,
                                &SelectCarPanel::locked10};

constexpr std::string_view kPlacement = "rewardedVideo";

// Turns a number outside the table into a null member pointer, so callers need no bounds test of
// their own. With eleven entries, k = -1 and k = 11 both give null.
template <class Table>
auto at(const Table& table, int k) {
    return k >= 0 && k < static_cast<int>(std::size(table)) ? table[k] : nullptr;
}

// Serves as both the store key and the registered field name, e.g. "locked7". Changing the format
// would orphan the unlocks that players have already saved.
std::string lockKey(int car) {
    return "locked" + std::to_string(car);
}

// The operations are template instances, so their numbers must be compile-time constants, which a
// plain loop can't supply. I = 0 … 8 gives Next2c … Next10c, Back1c … Back9c and Unlock2 …
// Unlock10.
template <std::size_t... I>
void addNumberedOps(TypeBuilder<SelectCarPanel>& t, std::index_sequence<I...>) {
    (t.op("Next" + std::to_string(I + 2) + "c", &SelectCarPanel::NextC<I + 2>), ...);
    (t.op("Back" + std::to_string(I + 1) + "c", &SelectCarPanel::BackC<I + 1>), ...);
    (t.op("Unlock" + std::to_string(I + 2), &SelectCarPanel::Unlock<I + 2>), ...);
}

}  // namespace

Ref<SceneObject>* SelectCarPanel::picture(int k) {
    const ObjectMember m = at(kPicture, k);
    return m ? &(this->*m) : nullptr;
}
Ref<SceneObject>* SelectCarPanel::select(int k) {
    const ObjectMember m = at(kSelect, k);
    return m ? &(this->*m) : nullptr;
}
Ref<SceneObject>* SelectCarPanel::lock(int k) {
    const ObjectMember m = at(kLock, k);
    return m ? &(this->*m) : nullptr;
}
Ref<SceneObject>* SelectCarPanel::next(int k) {
    const ObjectMember m = at(kNext, k);
    return m ? &(this->*m) : nullptr;
}
Ref<SceneObject>* SelectCarPanel::back(int k) {
    const ObjectMember m = at(kBack, k);
    return m ? &(this->*m) : nullptr;
}
std::int32_t* SelectCarPanel::flag(int k) {
    const FlagMember m = at(kFlag, k);
    return m ? &(this->*m) : nullptr;
}
// Despite the flag's name, 1 means open and any other value counts as locked. Car 1 is answered
// first because it has no flag and would otherwise come out as locked, as 0 and 11 do.
bool SelectCarPanel::unlocked(int k) const {
    if (k == 1) return true;
    const FlagMember m = at(kFlag, k);
    return m && this->*m == 1;
}

void SelectCarPanel::onFirstFrame() {
    adService(engine()).initialize(menuConfig(engine()).primaryGameId, false);
    // Starts at 2 because the entries are used here without a null test, and 0 and 1 are null. A
    // key that was never stored reads as 0, locked.
    for (int car = 2; car <= kEntries; ++car)
        this->*kFlag[car] = engine().store().getInt(lockKey(car), 0);
}

// K is the destination, so 1 and 11 are ignored. The car's lock is not consulted: locked cars can
// be browsed too.
void SelectCarPanel::forwardStep(int K) {
    if (K >= 2 && K <= kEntries) start(carnext(K));
}

void SelectCarPanel::backStep(int K) {
    if (K >= 1 && K < kEntries) start(carback(K));
}

// K is copied into the coroutine and so outlasts the call that started it. The page is turned from
// the panel's state after the wait, not from that at the press.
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
    // A result is owed only for a request made after a yes from isReady, so without this test a
    // press could wait for an answer that never comes.
    if (!ads.isReady(kPlacement)) return;
    // The service drops the result once this panel is gone, so the handler may hold it.
    ads.show(kPlacement, AdShowOptions{[this, N](AdShowResult result) { resultunlock(N, result); },
                                       Ref<Component>(this)});
}

void SelectCarPanel::resultunlock(int N, AdShowResult result) {
    std::int32_t* lockFlag = flag(N);
    // Car 1 and numbers outside 2 … 10 have no flag, so a result for them touches neither the
    // store nor the message objects.
    if (!lockFlag) return;
    if (result == AdShowResult::Finished) {
        *lockFlag = 1;
        // The field set above serves unlocked() while this panel lives; the stored 1 is what
        // onFirstFrame reads the next time.
        engine().store().setInt(lockKey(N), 1);
        paging::setShown(lock(N), false);
        paging::setShown(select(N), true);
        paging::setShown(&OnSuccess, true);
    } else {
        paging::setShown(&OnFailed, true);
    }
}

void SelectCarPanel::describe(TypeBuilder<SelectCarPanel>& t) {
    // Null entries are skipped but still counted, so registered names keep the car numbers: kLock
    // yields "Locked2" first and no "Locked1".
    auto objects = [&t](const char* prefix, const auto& table) {
        for (int k = 0; k < static_cast<int>(std::size(table)); ++k)
            if (table[k]) t.field(prefix + std::to_string(k), table[k]);
    };
    objects("Car", kPicture);
    objects("Select", kSelect);
    objects("Locked", kLock);
    objects("Next", kNext);
    objects("Back", kBack);
    for (int k = 2; k <= kEntries; ++k) t.field(lockKey(k), kFlag[k]);
    t.field("OnSuccess", &SelectCarPanel::OnSuccess).field("OnFailed", &SelectCarPanel::OnFailed);
    addNumberedOps(t, std::make_index_sequence<kEntries - 1>{});
}

}  // namespace ts
