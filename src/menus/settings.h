#pragma once
// The settings panel, the rating prompt and the outside links of the level scenes' menus.
//
// Settings restores the chosen sound and graphics when its scene is created ("graphics": 1 low =
// quality level 0, 2 high = quality level 1; "audioo": 1 on = master volume 1, 2 muted = 0; 0 or
// anything else: never chosen, nothing is touched), switches them on presses, begins the boot
// object's resume hold, and opens three outside pages. RateUs counts scene starts in "rate" and
// shows the rating panel once, on the fifth. Links opens four outside pages.
//
// Outside pages go through the engine's web opener (https only, an argument vector, never a
// shell); where no browser exists the failure is one log line and the menu carries on.
#include <cstdint>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/ref.h"
#include "platform/scene_object.h"
#include "platform/sequence.h"

namespace ts {

class Settings : public Component {
  public:
    std::int32_t graphics = 0;  // mirror of "graphics": 0 never chosen, 1 low, 2 high
    std::int32_t audioo = 0;    // mirror of "audioo": 0 never chosen, 1 sound on, 2 muted
    Ref<SceneObject> AudioON;   // the sound-on button (shown while muted)
    Ref<SceneObject> AudioOFF;  // the mute button (shown while the sound is on)
    Ref<SceneObject> High;      // the high-graphics button (shown while low is chosen)
    Ref<SceneObject> Low;       // the low-graphics button (shown while high is chosen)
    Ref<SceneObject> LoadLVL;   // the persistent boot object, looked up on creation

    void onCreate() override;

    // The four switches set the engine and the store; they leave the button objects alone.
    void Mute();
    void Sound();
    void LowGraphics();
    void HighGraphics();
    // Begins the boot object's 1.4 s resume hold; loads no scene itself.
    void Nextlvl();
    void YTB();
    void OpenFB();
    void OpenPrivacyPolicy();

    static void describe(TypeBuilder<Settings>& t);
};

class RateUs : public Component {
  public:
    Ref<SceneObject> RateUSPanel;  // the rating panel
    Ref<SceneObject> UIButtons;    // the menu's button bar, hidden while the panel is shown
    std::int32_t rate = 0;         // mirror of "rate": 0 … 4 counting, 5 shown once, 100 rated

    // A start counts once the scene has lived this long, s.
    static constexpr float kCountDelay = 0.5f;
    static constexpr std::int32_t kShownOnce = 5;
    static constexpr std::int32_t kRated = 100;

    void onFirstFrame() override;
    // Hides the panel, opens the game's store page, stops the prompt for good, shows the bar.
    void RateIT();

    static void describe(TypeBuilder<RateUs>& t);

  private:
    // rateunu … ratecinci: the count from `read` to read + 1, the panel with the last one.
    Sequence countStart(std::int32_t read);
};

class Links : public Component {
  public:
    void YTBLink();
    void MoreGamesGooglePlay();
    void FBLink();
    void PrivacyPolicy();

    static void describe(TypeBuilder<Links>& t);
};

}  // namespace ts
