/*
 * Turns button presses into page steps and scene loads for the levels of the ladder. The accessors
 * hand the shared paging templates a pointer to a numbered member, or nullptr, and a step switches
 * the scene's objects through them. onFirstFrame copies the stored unlock keys into lockedlvl, and
 * unlocked() goes by that copy, so a key that changes later is not seen here.
 */
#include "menus/level_selector.h"

#include <algorithm>
#include <string>

#include "flow/levels.h"
#include "menus/paging.h"
#include "platform/engine.h"
#include "platform/store/key_value_store.h"

namespace ts {

Ref<SceneObject>* LevelSelector::picture(int k) {
    return paging::member(LevelImg, k, 1);
}
Ref<SceneObject>* LevelSelector::select(int k) {
    return paging::member(Select, k, 1);
}
Ref<SceneObject>* LevelSelector::lock(int k) {
    return paging::member(Locked, k, 2);
}
Ref<SceneObject>* LevelSelector::next(int k) {
    return paging::member(Next, k, 2);
}
Ref<SceneObject>* LevelSelector::back(int k) {
    // The last level has no back arrow leading to it: with 5 levels, back(5) is nullptr whatever
    // the vector holds.
    return k < entries() ? paging::member(Back, k, 1) : nullptr;
}
bool LevelSelector::unlocked(int k) const {
    if (k == 1) return true;
    return k >= 2 && k < static_cast<int>(lockedlvl.size()) &&
           lockedlvl[static_cast<std::size_t>(k)] == 1;
}
int LevelSelector::entries() {
    return levels().count();
}

const LevelTable& LevelSelector::levels() {
    return heldRecord<LevelTableStore>(engine(), levels_);
}

void LevelSelector::onFirstFrame() {
    const LevelTable& ladder = levels();
    // Index 0 stays unused, so 5 levels need 6 elements; max keeps a longer vector from being cut.
    lockedlvl.resize(std::max(lockedlvl.size(), static_cast<std::size_t>(ladder.count()) + 1));
    for (int level = 2; level <= ladder.count(); ++level) {
        const std::string& key = ladder.level(level)->unlockKey;
        // A level without an unlock key gets 0 and so counts as locked.
        lockedlvl[static_cast<std::size_t>(level)] =
            key.empty() ? 0 : engine().store().getInt(key, 0);
    }
}

void LevelSelector::forwardStep(int K) {
    if (K >= 2 && K <= entries()) paging::forwardStep(*this, K);
}

void LevelSelector::backStep(int K) {
    if (K >= 1 && K < entries()) paging::backStep(*this, K);
}

void LevelSelector::loadLevel(int N) {
    if (const LevelRow* level = levels().level(N)) engine().loadScene(level->scene);
}

void LevelSelector::describe(TypeBuilder<LevelSelector>& t, const LevelTable& levels) {
    using S = LevelSelector;
    const int count = levels.count();
    // With 5 levels this registers the fields Next2 to Next9 but only the operations Next2c to
    // Next5c.
    paging::describePages(t, "LevelImg", &S::LevelImg, count, kAuthoredForwardArrows);
    // The lock flags carry the names of their progress keys.
    for (int k = 2; k <= count; ++k)
        if (const std::string& key = levels.level(k)->unlockKey; !key.empty())
            t.element(key, &S::lockedlvl, static_cast<std::size_t>(k));
    for (int N = 1; N <= count; ++N)
        t.op("LoadLVL" + std::to_string(N), [N](S& s) { s.loadLevel(N); });
}

}  // namespace ts
