#pragma once
// RunHud: what the screen tells the player around the run's rules, none of which it changes
// (it reads the car, its speed hold and the ghost, and writes only its own texts and files):
//
//   - before the first hold of a run, a cue saying what to do ("HOLD TO GO FASTER");
//   - before and during the run, the level's line ("FAST PASS 210 km/h"), and during it a bar
//     from start to finish with the car and the ghost of the best run on it;
//   - on the finish panel, beside the finish display's own texts, the speed trap's reading to a
//     tenth, how it stands against the line ("0.6 km/h short of 210", "FAST PASS! Level 2
//     unlocked") and "NEW BEST" against the level's record (records.txt, run_records.h);
//   - after a fast pass on the ladder's last level, once the photo finish is over, the ending:
//     "LADDER COMPLETE" with each level's best speed and the runs it took;
//   - what each upgrade's next level gives, on its button ("+10 N·m"), from the upgrade table;
//   - for the window: whether a run is under way and the pause panel (RunStateSource), and the
//     shake and ground speed that make the view feel fast (ViewEffectSource).
//
// The texts it shows and hides are the interface's (LevelInterface), found by path; the car by
// its tag. A scene without a car shows none of it.
#include <string>

#include <glm/vec3.hpp>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/ref.h"
#include "platform/scene_object.h"
#include "platform/visual_sources.h"

namespace ts {

class VTX_CarControllerV3;
class Ghost;
class PhotoFinish;
class HoldSpeed;

class RunHud : public Component, public RunStateSource, public ViewEffectSource {
  public:
    // --- settings (authored) ---
    Ref<SceneObject> HoldCue;     // shown from the play button to the first hold
    Ref<SceneObject> Goal;        // text: the level's line, before and during the run
    Ref<SceneObject> Progress;    // ProgressBar, during the run
    Ref<SceneObject> Exact;       // finish panel text: the trap's reading to a tenth
    Ref<SceneObject> Verdict;     // finish panel text: against the line
    Ref<SceneObject> Best;        // finish panel text: "NEW BEST" or the level's best
    Ref<SceneObject> Ending;      // the ending panel: "Level K/Best", "Level K/Runs", "Total"
    Ref<SceneObject> PausePanel;  // shown by the window when the run pauses
    Ref<SceneObject> Replay;      // the photo finish (PhotoFinish), which the ending waits for
    Ref<SceneObject> GhostCar;    // the ghost of the best run (Ghost)
    float shakeFrom = 0.85f;      // share of the level's line where the view starts to shake

    // --- state ---
    bool running = false;    // from the play button to the finish line
    bool finished = false;   // the finish display ran
    float line = 0.0f;       // km/h, the line this level's finish is judged by
    float progress = 0.0f;   // 0 … 1 from the start to the finish line
    bool passed = false;     // the finish was a fast pass
    bool newBest = false;    // and faster than the level's record (with records kept)
    bool endingDue = false;  // a fast pass on the last level: the ending comes after the replay

    bool runUnderWay() const override { return running; }
    void showPausePanel() override;
    bool pausePanelShown() const override;
    ViewEffects viewEffects() const override;

    void onFirstFrame() override;
    void onFrame() override;
    static void describe(TypeBuilder<RunHud>& t);

  private:
    void findRun();
    void showGives();
    void finish(VTX_CarControllerV3& car);
    void showEnding();
    void updateProgress(const VTX_CarControllerV3& car);

    Ref<VTX_CarControllerV3> car_;
    int level_ = 0;      // the active scene's place in the ladder; 0 for another scene
    int lineLevel_ = 0;  // the level whose line the finish is judged by (finishRowOf)
    std::string finishTag_;
    bool haveStart_ = false;
    glm::vec3 start_{0.0f}, finishAt_{0.0f};
    bool haveFinish_ = false;
    ViewEffects effects_;
};

}  // namespace ts
