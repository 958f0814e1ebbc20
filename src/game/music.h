#pragma once
// Music: one loop for the menus and one for runs ("Audio/music_menu", "Audio/music_run", made by
// the synthesiser like every clip of the game), cross-faded as a run starts and ends. Played as
// plain stereo (no place in the world), under the master volume, so muting the sound mutes it
// too; the player's switch ("music" in the data folder's settings.txt, the settings panel's
// MusicOFF/MusicON) turns it off. Changes nothing a run decides.
#include "platform/component.h"
#include "platform/fields.h"
#include "platform/ref.h"
#include "platform/scene_object.h"

namespace ts {

class Music : public Component {
  public:
    // --- settings (authored) ---
    Ref<SceneObject> MenuLoop;   // an object with the menus' looping AudioPlayer
    Ref<SceneObject> RunLoop;    // and the run's
    Ref<SceneObject> Hud;        // the RunHud, which says when a run is under way
    Ref<SceneObject> SwitchOn;   // the settings' turn-on button (shown while it is off)
    Ref<SceneObject> SwitchOff;  // the settings' turn-off button (shown while it is on)
    float volume = 0.3f;         // 0 … 1, of the loop playing alone
    float fadeSeconds = 1.2f;    // s of the cross-fade

    // --- state ---
    bool musicOn = true;    // the player's switch
    float runShare = 0.0f;  // 0 the menus' loop … 1 the run's

    void TurnOn();
    void TurnOff();

    void onFirstFrame() override;
    void onFrame() override;
    static void describe(TypeBuilder<Music>& t);

  private:
    void showSwitch();
};

}  // namespace ts
