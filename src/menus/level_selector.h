#pragma once
// LevelSelector: the panel on which the player pages through the levels of the ladder
// (flow/levels.h), one picture each, and starts an unlocked one. Level 1 is always open; level N
// opens for good once a fast pass on level N − 1 stored 1 under its unlock key ("lockedlvlN").
// The selector only reads those keys.
//
// Every step acts at once, within the press. The scene starts on the page of level 1
// (`LevelImg1`, `Select1`, `Next2` shown, the rest hidden); the load operations do not look at
// the locks, since only an unlocked level's select button is shown.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/ref.h"
#include "platform/scene_object.h"

namespace ts {

struct LevelTable;

class LevelSelector : public Component {
  public:
    // The scenes' panel has forward arrows Next2 … Next9, more than the ladder has levels; the
    // ones beyond the last level are never switched.
    static constexpr int kAuthoredForwardArrows = 9;

    // The numbered members, by level number (index 0, and 1 where the level has none, empty):
    // LevelImg1 …, Select1 … (bound in the scene to LoadLVL1 …), Locked2 …, Next2 … (the
    // forward arrow that leads to level N, on the page of N − 1), Back1 … (the back arrow that
    // leads to level N, on the page of N + 1), and the lock flags lockedlvl2 … (1: unlocked),
    // mirrors of the progress keys of the same names.
    std::vector<Ref<SceneObject>> LevelImg;
    std::vector<Ref<SceneObject>> Select;
    std::vector<Ref<SceneObject>> Locked;
    std::vector<Ref<SceneObject>> Next;
    std::vector<Ref<SceneObject>> Back;
    std::vector<std::int32_t> lockedlvl;

    // Reads the lock flags; sets no page.
    void onFirstFrame() override;

    // Forward step to level K (2 … last), back step to level K (1 … last − 1), load level N.
    void forwardStep(int K);
    void backStep(int K);
    void loadLevel(int N);

    // Members by level number; nullptr where the level has none.
    Ref<SceneObject>* picture(int k);
    Ref<SceneObject>* select(int k);
    Ref<SceneObject>* lock(int k);
    Ref<SceneObject>* next(int k);
    Ref<SceneObject>* back(int k);
    bool unlocked(int k) const;
    int entries();  // the levels of the ladder

    // The numbered fields and the operations the scenes' buttons bind (Next2c …, Back1c …,
    // LoadLVL1 …), one per level of `levels`.
    static void describe(TypeBuilder<LevelSelector>& t, const LevelTable& levels);

  private:
    const LevelTable& levels();
    std::shared_ptr<const LevelTable> levels_;
};

}  // namespace ts
