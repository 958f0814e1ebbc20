#pragma once
// LoadLevel: the boot object of "Level1" (tagged "LoadLevel"). It makes itself persistent and,
// unless a resume hold is in force, loads the level recorded in "levelreach" (its scene from the
// ladder, flow/levels.h), so a player who reached level 3 lands in "Level3" at every launch.
//
// A resume hold (NextLVL) keeps the resume from firing for 1.4 s, so the settings panel can send
// the player back to "Level1" without being sent straight on. Its state lives in the store
// ("starts" 1 while the hold lasts, "resetint" 1 until its first wait is over), so a hold also
// outlives the game being closed.
//
// Every reload of "Level1" brings another copy along. That copy still runs its start steps
// once — it is what performs the resume after the reload — and removes itself at the end of
// that frame; the first copy stays and carries any running hold across scene loads.
#include <cstdint>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/sequence.h"

namespace ts {

class EngineContext;
class SceneObject;
class TypeRegistry;

class LoadLevel : public Component {
  public:
    std::int32_t starts = 0;    // mirror of "starts": 1 while a resume hold is in force
    std::int32_t resetint = 0;  // mirror of "resetint": 1 until the hold's first wait has passed

    static constexpr float kHoldFirstWait = 1.2f;   // s, until "resetint" clears
    static constexpr float kHoldSecondWait = 0.2f;  // s more, until "starts" clears

    // Start steps: persistence, duplicate removal, resume, and the end of a hold that was
    // running when the game was closed.
    void onFirstFrame() override;
    // Begins a resume hold. Loads no scene itself.
    void NextLVL();
    // Ends a resume hold: 1.2 s, "resetint" ← 0, 0.2 s, "starts" ← 0.
    Sequence ress();

    // True once this copy found another boot object and asked for its own removal.
    bool leaving() const { return leaving_; }

    static void describe(TypeBuilder<LoadLevel>& t);

  private:
    bool leaving_ = false;
};

// The boot object the menus talk to: of the shown objects tagged "LoadLevel", the persistent one
// that is staying. While a reloaded "Level1" holds its copy for one frame two objects carry the
// tag; this never yields the copy that is on its way out. nullptr when there is none.
SceneObject* findBootObject(EngineContext& engine);

// "LoadLevel".
void registerFlowTypes(TypeRegistry& types);

}  // namespace ts
