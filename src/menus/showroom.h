#pragma once
// SelectCarPanel: the showroom, on which the player browses the ten cars one at a time, unlocks
// cars 2 … 10 by watching a rewarded video each, and picks the car to drive (each select button
// is bound in the scene to the car choice, which stores the car and reloads the level).
//
// The panel only switches scene objects on and off. Every page step waits 0.1 s before it turns
// the page; presses in quick succession each start their own step, which run in the order of
// the presses. The scene starts on the page of car 1 (`Car1`, `Select1`, `Next2` shown, the rest
// hidden). Car 1 is always open; car N stays open for good once its video was watched to the end
// ("lockedN" = 1).
#include <cstdint>

#include "platform/ad_service.h"
#include "platform/component.h"
#include "platform/fields.h"
#include "platform/ref.h"
#include "platform/scene_object.h"
#include "platform/sequence.h"

namespace ts {

class SelectCarPanel : public Component {
  public:
    static constexpr int kEntries = 10;
    static constexpr float kStepDelay = 0.1f;  // s from a press to its page change

    Ref<SceneObject> Car1;
    Ref<SceneObject> Car2;
    Ref<SceneObject> Car3;
    Ref<SceneObject> Car4;
    Ref<SceneObject> Car5;
    Ref<SceneObject> Car6;
    Ref<SceneObject> Car7;
    Ref<SceneObject> Car8;
    Ref<SceneObject> Car9;
    Ref<SceneObject> Car10;
    Ref<SceneObject> Select1;
    Ref<SceneObject> Select2;
    Ref<SceneObject> Select3;
    Ref<SceneObject> Select4;
    Ref<SceneObject> Select5;
    Ref<SceneObject> Select6;
    Ref<SceneObject> Select7;
    Ref<SceneObject> Select8;
    Ref<SceneObject> Select9;
    Ref<SceneObject> Select10;
    Ref<SceneObject> Locked2;
    Ref<SceneObject> Locked3;
    Ref<SceneObject> Locked4;
    Ref<SceneObject> Locked5;
    Ref<SceneObject> Locked6;
    Ref<SceneObject> Locked7;
    Ref<SceneObject> Locked8;
    Ref<SceneObject> Locked9;
    Ref<SceneObject> Locked10;
    Ref<SceneObject> Next2;
    Ref<SceneObject> Next3;
    Ref<SceneObject> Next4;
    Ref<SceneObject> Next5;
    Ref<SceneObject> Next6;
    Ref<SceneObject> Next7;
    Ref<SceneObject> Next8;
    Ref<SceneObject> Next9;
    Ref<SceneObject> Next10;
    Ref<SceneObject> Back1;
    Ref<SceneObject> Back2;
    Ref<SceneObject> Back3;
    Ref<SceneObject> Back4;
    Ref<SceneObject> Back5;
    Ref<SceneObject> Back6;
    Ref<SceneObject> Back7;
    Ref<SceneObject> Back8;
    Ref<SceneObject> Back9;
    std::int32_t locked2;
    std::int32_t locked3;
    std::int32_t locked4;
    std::int32_t locked5;
    std::int32_t locked6;
    std::int32_t locked7;
    std::int32_t locked8;
    std::int32_t locked9;
    std::int32_t locked10;
    Ref<SceneObject> OnSuccess;  // shown after a car was unlocked
    Ref<SceneObject> OnFailed;   // shown after a skipped or failed unlock video

    // Initialises the ad service with the primary game identifier and reads the lock flags; sets
    // no page.
    void onFirstFrame() override;

    // Start the forward step to car K (2 … 10) or the back step to car K (1 … 9).
    void forwardStep(int K);
    void backStep(int K);
    // carnext2c … carnext10c, carback1 … carback9: wait 0.1 s, then turn the page.
    Sequence carnext(int K);
    Sequence carback(int K);
    // Asks for the rewarded video that unlocks car N (2 … 10); nothing when none is ready.
    void unlock(int N);
    // resultunlock2 … resultunlock10: what the unlock video of car N ended with.
    void resultunlock(int N, AdShowResult result);

    // The numbered operations the scenes' buttons bind: Next2c … Next10c, Back1c … Back9c,
    // Unlock2 … Unlock10.
    template <int K>
    void NextC() {
        forwardStep(K);
    }
    template <int K>
    void BackC() {
        backStep(K);
    }
    template <int N>
    void Unlock() {
        unlock(N);
    }

    // Members by car number; nullptr where the car has none.
    Ref<SceneObject>* picture(int k);
    Ref<SceneObject>* select(int k);
    Ref<SceneObject>* lock(int k);
    Ref<SceneObject>* next(int k);
    Ref<SceneObject>* back(int k);
    bool unlocked(int k) const;
    static constexpr int entries() { return kEntries; }

    static void describe(TypeBuilder<SelectCarPanel>& t);

  private:
    std::int32_t* flag(int k);
};

}  // namespace ts
