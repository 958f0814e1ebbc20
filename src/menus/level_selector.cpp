/*
 * Pages through the levels and loads the chosen one, with tables of member pointers indexed by
 * level number standing in for a switch per level. onFirstFrame copies the lock flags from the
 * store; the button operations then go through forwardStep and backStep to the shared paging code,
 * which calls back into picture, select, lock, next, back and unlocked. describe walks the same
 * tables to register the fields, so a table entry serves both paging and binding.
 */
#include "menus/level_selector.h"

#include <string>
#include <utility>

#include "flow/levels.h"
#include "menus/paging.h"
#include "platform/engine.h"
#include "platform/store/key_value_store.h"

namespace ts {

namespace {

using ObjectMember = Ref<SceneObject> LevelSelector::*;
using FlagMember = std::int32_t LevelSelector::*;

// Index = level number; nullptr where the level has no such member.
constexpr ObjectMember kPicture[] = {nullptr,
                                     &LevelSelector::LevelImg1,
                                     &LevelSelector::LevelImg2,
                                     &LevelSelector::LevelImg3,
                                     &LevelSelector::LevelImg4,
                                     &LevelSelector::LevelImg5,
                                     &LevelSelector::LevelImg6};
constexpr ObjectMember kSelect[] = {nullptr,
                                    &LevelSelector::Select1,
                                    &LevelSelector::Select2,
                                    &LevelSelector::Select3,
                                    &LevelSelector::Select4,
                                    &LevelSelector::Select5,
                                    &LevelSelector::Select6};
constexpr ObjectMember kLock[] = {nullptr,
                                  nullptr,
                                  &LevelSelector::Locked2,
                                  &LevelSelector::Locked3,
                                  &LevelSelector::Locked4,
                                  &LevelSelector::Locked5,
                                  &LevelSelector::Locked6};
// Runs past kEntries so that describe registers Next7 to Next9 too; forwardStep and backStep stop
// at level 6.
constexpr ObjectMember kNext[] = {nullptr,
                                  nullptr,
                                  &LevelSelector::Next2,
                                  &LevelSelector::Next3,
                                  &LevelSelector::Next4,
                                  &LevelSelector::Next5,
                                  &LevelSelector::Next6,
                                  &LevelSelector::Next7,
                                  &LevelSelector::Next8,
                                  &LevelSelector::Next9};
// The last level has no entry, since no page follows it from which an arrow could lead back.
constexpr ObjectMember kBack[] = {nullptr,
                                  &LevelSelector::Back1,
                                  &LevelSelector::Back2,
                                  &LevelSelector::Back3,
                                  &LevelSelector::Back4,
                                  &LevelSelector::Back5,
                                  nullptr};
// Entries 2 to kEntries must stay non-null: onFirstFrame writes through them without a check.
constexpr FlagMember kFlag[] = {nullptr,
                                nullptr,
                                &LevelSelector::lockedlvl2,
                                &LevelSelector::lockedlvl3,
                                &LevelSelector::lockedlvl4,
                                &LevelSelector::lockedlvl5,
                                &LevelSelector::lockedlvl6};

template <class Table>
auto at(const Table& table, int k) {
    // Numbers outside the table count as "no such member". A step to level 2 asks for lock(1),
    // gets nullptr here, and paging::setShown skips it.
    return k >= 0 && k < static_cast<int>(std::size(table)) ? table[k] : nullptr;
}

// The pack turns indices 0 to 4 into "Next2c" to "Next6c", each bound to its own NextC instance.
template <std::size_t... I>
void addNumberedOps(TypeBuilder<LevelSelector>& t, std::index_sequence<I...>) {
    (t.op("Next" + std::to_string(I + 2) + "c", &LevelSelector::NextC<I + 2>), ...);
}
template <std::size_t... I>
void addBackOps(TypeBuilder<LevelSelector>& t, std::index_sequence<I...>) {
    (t.op("Back" + std::to_string(I + 1) + "c", &LevelSelector::BackC<I + 1>), ...);
}
template <std::size_t... I>
void addLoadOps(TypeBuilder<LevelSelector>& t, std::index_sequence<I...>) {
    (t.op("LoadLVL" + std::to_string(I + 1), &LevelSelector::LoadLVL<I + 1>), ...);
}

}  // namespace

// The pointer refers to a member of this selector, so it is valid only as long as the selector is.
Ref<SceneObject>* LevelSelector::picture(int k) {
    const ObjectMember m = at(kPicture, k);
    return m ? &(this->*m) : nullptr;
}
Ref<SceneObject>* LevelSelector::select(int k) {
    const ObjectMember m = at(kSelect, k);
    return m ? &(this->*m) : nullptr;
}
Ref<SceneObject>* LevelSelector::lock(int k) {
    const ObjectMember m = at(kLock, k);
    return m ? &(this->*m) : nullptr;
}
Ref<SceneObject>* LevelSelector::next(int k) {
    const ObjectMember m = at(kNext, k);
    return m ? &(this->*m) : nullptr;
}
Ref<SceneObject>* LevelSelector::back(int k) {
    const ObjectMember m = at(kBack, k);
    return m ? &(this->*m) : nullptr;
}
// Level 1 has no flag and needs none. For the others only the value 1 opens; a level without a
// flag, such as 7, counts as locked.
bool LevelSelector::unlocked(int k) const {
    if (k == 1) return true;
    const FlagMember m = at(kFlag, k);
    return m && this->*m == 1;
}

// A key not yet stored reads as 0, which means locked. The flags are read here and not again by
// the steps, so paging works on this copy.
void LevelSelector::onFirstFrame() {
    for (int level = 2; level <= kEntries; ++level)
        this->*kFlag[level] = engine().store().getInt("lockedlvl" + std::to_string(level), 0);
}

void LevelSelector::forwardStep(int K) {
    // Assumes the page of K − 1 is showing, as nothing checks it. forwardStep(3) hides Next3,
    // shows Next4, swaps picture 2 for 3, shows Back2, hides Back1, then shows Select3 or Locked3.
    if (K >= 2 && K <= kEntries) paging::forwardStep(*this, K);
}

void LevelSelector::backStep(int K) {
    // The last level is excluded because there is no page K + 1 to come back from.
    if (K >= 1 && K < kEntries) paging::backStep(*this, K);
}

// N is handed on without a range check; the registered operations supply 1 to 6.
void LevelSelector::loadLevel(int N) {
    engine().loadScene(levelSceneName(N));
}

void LevelSelector::describe(TypeBuilder<LevelSelector>& t) {
    // Builds each field name from the prefix and the table index, skipping empty entries, so the
    // locks start at "Locked2". Moving a table entry would bind a name to another level's object.
    auto objects = [&t](const char* prefix, const auto& table) {
        for (int k = 0; k < static_cast<int>(std::size(table)); ++k)
            if (table[k]) t.field(prefix + std::to_string(k), table[k]);
    };
    objects("LevelImg", kPicture);
    objects("Select", kSelect);
    objects("Locked", kLock);
    objects("Next", kNext);
    objects("Back", kBack);
    // Starts at 2 because the flag table is empty for 0 and 1.
    for (int k = 2; k <= kEntries; ++k) t.field("lockedlvl" + std::to_string(k), kFlag[k]);
    addNumberedOps(t, std::make_index_sequence<kEntries - 1>{});
    addBackOps(t, std::make_index_sequence<kEntries - 1>{});
    addLoadOps(t, std::make_index_sequence<kEntries>{});
}

}  // namespace ts
