#include "menus/level_selector.h"

#include <algorithm>
#include <string>

#include "flow/levels.h"
#include "menus/paging.h"
#include "platform/engine.h"
#include "platform/store/key_value_store.h"

namespace ts {

namespace {

using Members = std::vector<Ref<SceneObject>> LevelSelector::*;

// Member k of a numbered family, from level `first` on; nullptr outside it.
Ref<SceneObject>* member(LevelSelector& s, Members family, int k, int first) {
    std::vector<Ref<SceneObject>>& v = s.*family;
    return k >= first && k < static_cast<int>(v.size()) ? &v[static_cast<std::size_t>(k)] : nullptr;
}

}  // namespace

Ref<SceneObject>* LevelSelector::picture(int k) {
    return member(*this, &LevelSelector::LevelImg, k, 1);
}
Ref<SceneObject>* LevelSelector::select(int k) {
    return member(*this, &LevelSelector::Select, k, 1);
}
Ref<SceneObject>* LevelSelector::lock(int k) {
    return member(*this, &LevelSelector::Locked, k, 2);
}
Ref<SceneObject>* LevelSelector::next(int k) {
    return member(*this, &LevelSelector::Next, k, 2);
}
Ref<SceneObject>* LevelSelector::back(int k) {
    return k < entries() ? member(*this, &LevelSelector::Back, k, 1) : nullptr;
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
    lockedlvl.resize(std::max(lockedlvl.size(), static_cast<std::size_t>(ladder.count()) + 1));
    for (int level = 2; level <= ladder.count(); ++level) {
        const std::string& key = ladder.level(level)->unlockKey;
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
    auto family = [&t](const char* prefix, Members members, int from, int to) {
        for (int k = from; k <= to; ++k)
            t.element(prefix + std::to_string(k), members, static_cast<std::size_t>(k));
    };
    family("LevelImg", &S::LevelImg, 1, count);
    family("Select", &S::Select, 1, count);
    family("Locked", &S::Locked, 2, count);
    family("Next", &S::Next, 2, std::max(count, kAuthoredForwardArrows));
    family("Back", &S::Back, 1, count - 1);
    // The lock flags carry the names of their progress keys.
    for (int k = 2; k <= count; ++k)
        if (const std::string& key = levels.level(k)->unlockKey; !key.empty())
            t.element(key, &S::lockedlvl, static_cast<std::size_t>(k));
    for (int K = 2; K <= count; ++K)
        t.op("Next" + std::to_string(K) + "c", [K](S& s) { s.forwardStep(K); });
    for (int K = 1; K < count; ++K)
        t.op("Back" + std::to_string(K) + "c", [K](S& s) { s.backStep(K); });
    for (int N = 1; N <= count; ++N)
        t.op("LoadLVL" + std::to_string(N), [N](S& s) { s.loadLevel(N); });
}

}  // namespace ts
