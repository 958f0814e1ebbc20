#pragma once
// SelectCarPanel: the showroom, on which the player browses the garage's cars one at a time,
// unlocks cars 2 … by watching a rewarded video each, and picks the car to drive (each select
// button is bound in the scene to the car choice, which stores the car and reloads the level).
// Each page's card (name and figures) is the car's own, written by its ShowroomCard
// (menus/car_card.h) from the car's file.
//
// The panel only switches scene objects on and off. Every page step waits 0.1 s before it turns
// the page; presses in quick succession each start their own step, which run in the order of
// the presses. The scene starts on the page of car 1 (`Car1`, `Select1`, `Next2` shown, the rest
// hidden). Car 1 is always open; car N stays open for good once its video was watched to the end
// ("lockedN" = 1).
#include <cstdint>
#include <vector>

#include "game/car_numbers.h"
#include "platform/ad_service.h"
#include "platform/component.h"
#include "platform/fields.h"
#include "platform/ref.h"
#include "platform/scene_object.h"
#include "platform/sequence.h"

namespace ts {

class SelectCarPanel : public Component {
  public:
    static constexpr float kStepDelay = 0.1f;  // s from a press to its page change

    // The numbered members by car number, registered for car numbers 1 … kMaxCars (index 0, and
    // 1 where the car has none, empty): Car1 … (display model of car N), Select1 … (its select
    // button), Locked2 … (its lock), Next2 … (the forward arrow that leads to car N, on the page
    // of N − 1), Back1 … (the back arrow that leads to car N, on the page of N + 1) and the lock
    // flags locked2 … (1: unlocked), mirrors of the progress keys of the same names. The scene
    // sets those of as many cars as the garage has.
    std::vector<Ref<SceneObject>> Car;
    std::vector<Ref<SceneObject>> Select;
    std::vector<Ref<SceneObject>> Locked;
    std::vector<Ref<SceneObject>> Next;
    std::vector<Ref<SceneObject>> Back;
    std::vector<std::int32_t> locked;
    Ref<SceneObject> OnSuccess;  // shown after a car was unlocked
    Ref<SceneObject> OnFailed;   // shown after a skipped or failed unlock video

    // Initialises the ad service with the primary game identifier and reads the lock flags; sets
    // no page.
    void onFirstFrame() override;

    // Start the forward step to car K (2 … last) or the back step to car K (1 … last − 1).
    void forwardStep(int K);
    void backStep(int K);
    // carnext2c …, carback1 …: wait 0.1 s, then turn the page.
    Sequence carnext(int K);
    Sequence carback(int K);
    // Asks for the rewarded video that unlocks car N (2 …); nothing when none is ready.
    void unlock(int N);
    // resultunlock2 …: what the unlock video of car N ended with.
    void resultunlock(int N, AdShowResult result);

    // Members by car number; nullptr where the car has none.
    Ref<SceneObject>* picture(int k);
    Ref<SceneObject>* select(int k);
    Ref<SceneObject>* lock(int k);
    Ref<SceneObject>* next(int k);
    Ref<SceneObject>* back(int k);
    bool unlocked(int k) const;
    int entries() const;  // the cars whose pages the scene set

    // The numbered fields and the operations the scenes' buttons bind (Next2c …, Back1c …,
    // Unlock2 …), one per car number.
    static void describe(TypeBuilder<SelectCarPanel>& t);
};

}  // namespace ts
