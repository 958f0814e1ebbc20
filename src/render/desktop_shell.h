#pragma once
// What a player on a desktop expects of the game window, decided on the engine's objects
// alone (no window, no SDL), so unit tests and headless scripts reach the same decisions as
// the window: Esc closes the open panel or asks before quitting, the mouse wheel turns the
// open pager's pages, and a gamepad moves a focus over the buttons and presses them.
// The window's event translation (front_end.cpp) only maps devices onto these calls.
#include <span>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/ref.h"
#include "platform/visual_sources.h"
#include "platform/widgets.h"
#include "render/canvas.h"

namespace ts {
class EngineContext;
class SceneObject;
}  // namespace ts

namespace ts::render {

enum class Direction { Left, Right, Up, Down };

// Where the UI draws an object's widgets in a window of `window` points: at its UiRect, or
// at the default rectangle without one.
ScreenRect widgetRect(const SceneObject& object, glm::vec2 window);

// The button a press at `at` lands on: of the shown, enabled buttons under it, the one drawn
// last (hierarchy order), grey or not. While a modal panel is up (UiModal, platform/widgets.h)
// only its own buttons can be pressed. The UI's hit test and the focus both use it.
Button* buttonAt(EngineContext& engine, glm::vec2 at, glm::vec2 window);

// The buttons a focus can stop on, in hierarchy order: shown, enabled, interactable, with
// something to do when pressed (panel backdrops and cards have no actions), and not covered
// where they are pressed (a press at their centre reaches them).
std::vector<Button*> focusableButtons(EngineContext& engine, glm::vec2 window);
bool canTakeFocus(EngineContext& engine, const Button& button, glm::vec2 window);

// Of `candidates`, the nearest one whose centre lies in `direction` from `from`; the sideways
// offset counts double, so the next button in a row wins over a closer one a row away.
// Null when none lies that way.
Button* nearestInDirection(std::span<Button* const> candidates, glm::vec2 from, Direction direction,
                           glm::vec2 window);

// The Close button of the panel drawn on top: of the shown, interactable buttons that close
// their own panel (they bind PanelSwitch.Close on themselves), the last in hierarchy order;
// while a modal panel is up, the last of its own. Null when no panel is open.
Button* topmostPanelClose(EngineContext& engine);

// The arrow a wheel step presses: of the open pager ("Canvas/Garage", "Canvas/Levels"), its
// shown, interactable "NextK" (next) or "BackK". Null when no pager is open, it has no such
// arrow on the page shown, or a modal panel over it takes the presses.
Button* pagerArrow(EngineContext& engine, bool next);

// The quit confirm's panel and its two buttons, in window points (drawn and hit-tested by
// the UI from this one layout).
struct QuitLayout {
    ScreenRect panel, yes, no;
};
QuitLayout quitConfirmLayout(glm::vec2 window);

// The dashboard's place (bottom right, in the canvas's scale), and whether it is drawn: only
// where it covers no shown button or panel backdrop, and never under a covering modal.
ScreenRect dashboardRect(glm::vec2 window);
bool dashboardShown(EngineContext& engine, glm::vec2 window);

// The game's run as the pause needs it (platform/visual_sources.h): the first active component
// that offers it, or null (a scene with no run, the vehicle tools').
RunStateSource* runState(EngineContext& engine);

enum class PadButton { A, B, Up, Down, Left, Right };
enum class PadAxis { LeftX, LeftY, RightTrigger };

class DesktopShell {
  public:
    // Esc, or B on a pad: while the quit confirm is up it cancels; otherwise an open video
    // closes (skipped, as its Close does), else the topmost panel closes by its Close button,
    // else the quit confirm comes up; during a run it stops game time until it is answered.
    void back(EngineContext& engine);
    // The window lost its focus: a run under way pauses (the game's pause panel comes up).
    void focusLost(EngineContext& engine);
    // Game time stands still: the quit confirm asks over a run, or the pause panel is up.
    bool timeStopped(EngineContext& engine);
    // Enter: "Yes" while the quit confirm is up.
    void enter();
    // The confirm's buttons.
    void answer(bool yes);

    bool asking() const { return asking_; }
    bool yesChosen() const { return yesChosen_; }  // where the pad's focus is in the confirm
    bool quitConfirmed() const { return quit_; }

    // Mouse wheel, in notches: positive turns the open pager forward (wheel down), negative
    // back, one arrow press per notch. Fractions add up (trackpads).
    void wheel(EngineContext& engine, float notches);

    // A pad's buttons and axes (axes −1 … 1, triggers 0 … 1). A (with no focus) and the right
    // trigger hold the primary pointer; with a focus A presses the focused button instead;
    // the stick and d-pad move the focus; B is back().
    void padButton(EngineContext& engine, PadButton button, bool down, glm::vec2 window);
    void padAxis(EngineContext& engine, PadAxis axis, float value, glm::vec2 window);
    // The pad went away: nothing it held stays held.
    void padRemoved();
    bool padHolds() const { return aHolds_ || triggerHolds_; }

    // The focused button, while it can still take a press; when it cannot, the button now
    // drawn at its place takes the focus, and with none there the focus goes.
    Button* focus(EngineContext& engine, glm::vec2 window);
    // The mouse or a touch took over: the pad's focus goes.
    void dropFocus() {
        focus_ = {};
        hasFocus_ = false;
    }
    // Moves the focus (with none: from the middle of the window, or to the nearest button).
    void moveFocus(EngineContext& engine, Direction direction, glm::vec2 window);

  private:
    void stick(EngineContext& engine, glm::vec2 window);

    bool asking_ = false, yesChosen_ = true, quit_ = false;
    bool askingOverRun_ = false;  // the confirm came up during a run: game time stands
    bool pauseShown_ = false;     // the pause panel came up and was not seen closed since
    Ref<Button> focus_;
    bool hasFocus_ = false;
    glm::vec2 focusAt_{0.5f};  // the focus's centre, as a share of the window
    bool aHolds_ = false, triggerHolds_ = false;
    float wheelRest_ = 0.0f;  // a partial notch, kept for the next wheel event
    glm::vec2 stick_{0.0f};
    bool stickLatched_ = false;  // pushed past the step; must come back before the next
};

}  // namespace ts::render
