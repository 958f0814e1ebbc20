#pragma once
// PhotoFinish: after the finish line, the last seconds of the run seen again in slow motion from
// a camera beside the line, with the speed trap's reading as the car breaks it, before the
// finish panel. It replays the poses the ghost's recorder kept at every physics step (Ghost,
// ghost.h) on a drawn-only copy of the car, with the best run's ghost beside it at the same
// steps; nothing is simulated again and nothing the run decided changes (the finish panel is
// already up underneath, and game time goes on as usual).
//
// It takes the screen while it plays (its overlay is a covering modal): any press (a tap, a
// click, space, the pad's A) skips it, and so does Esc, which puts the overlay away. It plays
// only where the engine allows such presentation (EngineSettings::cinematics: the windowed game,
// or `play --photo-finish`) and while the player's switch is on ("photo-finish" in the data
// folder's settings.txt, the settings panel's PhotoFinishOFF/PhotoFinishON).
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/ref.h"
#include "platform/scene_object.h"

namespace ts {

class Ghost;

class PhotoFinish : public Component {
  public:
    // --- settings (authored) ---
    Ref<SceneObject> Overlay;    // the screen over the replay (a covering UiModal)
    Ref<SceneObject> Reading;    // text: the speed trap's reading, once the car breaks the line
    Ref<SceneObject> Lens;       // the camera beside the line (a depth above the player's)
    Ref<SceneObject> GhostCar;   // the Ghost, whose recorder holds the run
    Ref<SceneObject> SwitchOn;   // the settings' turn-on button (shown while it is off)
    Ref<SceneObject> SwitchOff;  // the settings' turn-off button (shown while it is on)
    float seconds = 2.0f;        // of the run seen again, ending where the recorder's tail ends
    float slowdown = 0.25f;      // share of real speed it plays at
    float hold = 0.8f;           // s the last picture stays before the panel
    // Where the camera stands: to the right of the car's way, just past the finish line (so the
    // gate's posts and towers stand behind it as it looks back down the road), above the car.
    float side = 5.2f;    // m from the car's line
    float past = 1.2f;    // m past the finish line
    float height = 0.5f;  // m above the car's centre

    // --- state ---
    bool showReplay = true;  // the player's switch
    bool playing = false;
    bool done = false;     // played, skipped, or not to be played in this scene
    float clock = 0.0f;    // s of the run replayed so far
    bool crossed = false;  // the replayed car has broken the line: the reading is up

    // From the finish until it is over (or known not to play): the ending waits for it.
    bool busy();
    void Skip();
    void TurnOn();
    void TurnOff();

    void onFirstFrame() override;
    void onFrame() override;
    static void describe(TypeBuilder<PhotoFinish>& t);

  private:
    bool wanted();
    void start(Ghost& ghost);
    void pose(Ghost& ghost);
    void end();
    void showSwitch();

    Ref<Ghost> ghost_;
    Ref<SceneObject> car_, rival_;  // the copies
    std::vector<std::size_t> carIndex_, rivalIndex_;
    double first_ = 0.0;         // the track's sample the replay starts at
    glm::vec3 across_{1, 0, 0};  // from the car's line to the camera, level
    glm::vec3 along_{0, 0, 1};   // the way the car drove over the line
    glm::vec3 eye_{0.0f};
    float holdLeft_ = 0.0f;
    float line_ = 0.0f;      // km/h, for the reading's tenth
    std::string finishTag_;  // the level's finish volume's
};

}  // namespace ts
