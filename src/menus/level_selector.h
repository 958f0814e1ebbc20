#pragma once
// LevelSelector: the panel on which the player pages through the six levels, one picture each,
// and starts an unlocked one. Level 1 is always open; level N opens for good once a fast pass
// on level N − 1 stored 1 under "lockedlvlN". The selector only reads those keys.
//
// Every step acts at once, within the press. The scene starts on the page of level 1
// (`LevelImg1`, `Select1`, `Next2` shown, the rest hidden); the load operations do not look at
// the locks, since only an unlocked level's select button is shown.
#include <cstdint>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/ref.h"
#include "platform/scene_object.h"

namespace ts {

class LevelSelector : public Component {
  public:
    static constexpr int kEntries = 6;

    Ref<SceneObject> LevelImg1;
    Ref<SceneObject> LevelImg2;
    Ref<SceneObject> LevelImg3;
    Ref<SceneObject> LevelImg4;
    Ref<SceneObject> LevelImg5;
    Ref<SceneObject> LevelImg6;
    Ref<SceneObject> Select1;
    Ref<SceneObject> Select2;
    Ref<SceneObject> Select3;
    Ref<SceneObject> Select4;
    Ref<SceneObject> Select5;
    Ref<SceneObject> Select6;
    Ref<SceneObject> Locked2;
    Ref<SceneObject> Locked3;
    Ref<SceneObject> Locked4;
    Ref<SceneObject> Locked5;
    Ref<SceneObject> Locked6;
    // Next7 … Next9 are part of the scenes' panel but never switched.
    Ref<SceneObject> Next2;
    Ref<SceneObject> Next3;
    Ref<SceneObject> Next4;
    Ref<SceneObject> Next5;
    Ref<SceneObject> Next6;
    Ref<SceneObject> Next7;
    Ref<SceneObject> Next8;
    Ref<SceneObject> Next9;
    Ref<SceneObject> Back1;
    Ref<SceneObject> Back2;
    Ref<SceneObject> Back3;
    Ref<SceneObject> Back4;
    Ref<SceneObject> Back5;
    std::int32_t lockedlvl2;
    std::int32_t lockedlvl3;
    std::int32_t lockedlvl4;
    std::int32_t lockedlvl5;
    std::int32_t lockedlvl6;

    // Reads the lock flags; sets no page.
    void onFirstFrame() override;

    // Forward step to level K (2 … 6), back step to level K (1 … 5), load level N (1 … 6).
    void forwardStep(int K);
    void backStep(int K);
    void loadLevel(int N);

    // The numbered operations the scenes' buttons bind: Next2c … Next6c, Back1c … Back5c,
    // LoadLVL1 … LoadLVL6.
    template <int K>
    void NextC() {
        forwardStep(K);
    }
    template <int K>
    void BackC() {
        backStep(K);
    }
    template <int N>
    void LoadLVL() {
        loadLevel(N);
    }

    // Members by level number; nullptr where the level has none.
    Ref<SceneObject>* picture(int k);
    Ref<SceneObject>* select(int k);
    Ref<SceneObject>* lock(int k);
    Ref<SceneObject>* next(int k);
    Ref<SceneObject>* back(int k);
    bool unlocked(int k) const;

    static void describe(TypeBuilder<LevelSelector>& t);
};

}  // namespace ts
