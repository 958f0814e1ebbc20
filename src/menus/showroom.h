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
#include <array>
#include <cstdint>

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
    // One page per car of the garage, up to kMaxCars; the scene sets the members of as many as it
    // has cars, and the steps leave the members it does not set alone.
    static constexpr int kEntries = kMaxCars;
    static constexpr float kStepDelay = 0.1f;  // s from a press to its page change

    // The numbered members by car number: Car[k] is the member "Cark" (display model of car k),
    // Select[k] "Selectk" (its select button), Locked[k] "Lockedk" (its lock, k >= 2), Next[k]
    // "Nextk" (the forward arrow that leads to car k, k >= 2), Back[k] "Backk" (the back arrow
    // that leads to car k, k < kEntries) and locked[k] "lockedk" (1: car k is unlocked; mirror
    // of the progress key of that name, k >= 2). Index 0, and the indices a family skips, are
    // unused.
    using Members = std::array<Ref<SceneObject>, kEntries + 1>;
    Members Car;
    Members Select;
    Members Locked;
    Members Next;
    Members Back;
    std::array<std::int32_t, kEntries + 1> locked{};
    Ref<SceneObject> OnSuccess;  // shown after a car was unlocked
    Ref<SceneObject> OnFailed;   // shown after a skipped or failed unlock video

    // Initialises the ad service with the primary game identifier and reads the lock flags; sets
    // no page.
    void onFirstFrame() override;

    // Start the forward step to car K (2 … kEntries) or the back step to car K (1 … kEntries − 1).
    void forwardStep(int K);
    void backStep(int K);
    // carnext2c …, carback1 …: wait 0.1 s, then turn the page.
    Sequence carnext(int K);
    Sequence carback(int K);
    // Asks for the rewarded video that unlocks car N (2 …); nothing when none is ready.
    void unlock(int N);
    // resultunlock2 …: what the unlock video of car N ended with.
    void resultunlock(int N, AdShowResult result);

    // The numbered operations the scenes' buttons bind: Next2c …, Back1c …, Unlock2 ….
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

    static void describe(TypeBuilder<SelectCarPanel>& t);
};

}  // namespace ts
