// The desktop conventions as game logic on the engine's objects (no SDL, no window).
//
// Index of this file:
// - Walking the shown widgets: eachShown, liveButton, numbered
// - Where buttons are: widgetRect, buttonAt
// - The gamepad's focus targets: canTakeFocus, focusableButtons, nearestInDirection
// - What Esc and the wheel press: topmostPanelClose, pagerArrow
// - The quit confirm's layout: quitConfirmLayout
// - DesktopShell: back, enter, answer (Esc, Enter, the confirm); wheel; focus, moveFocus;
//   padButton, padAxis, stick, padRemoved (the gamepad); focusLost, timeStopped (the pause)
// - The dashboard's room: dashboardRect, dashboardShown; the run's state: runState
#include "render/desktop_shell.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "platform/engine.h"
#include "render/ad_panel.h"

namespace ts::render {

namespace {

// A stick counts as pushed past this deflection, and as back once under the lower one, so a
// stick resting near the threshold does not step again and again.
constexpr float kStickStep = 0.5f, kStickRest = 0.3f;
// The trigger holds from 0.5 and lets go at 0.3; a value between them, such as 0.4, keeps the
// state it had.
constexpr float kTriggerHold = 0.5f, kTriggerRelease = 0.3f;

// Visits a parent before its children and siblings in order, so a caller that keeps overwriting
// its result ends up with the last one. An inactive object cuts off its whole subtree.
template <class Fn>
void eachShown(const SceneObject& o, Fn& fn) {
    if (!o.activeInHierarchy()) return;
    fn(o);
    for (std::size_t i = 0; i < o.childCount(); ++i) eachShown(o.child(i), fn);
}

template <class Fn>
void eachShown(EngineContext& engine, Fn fn) {
    for (const auto& root : engine.roots()) eachShown(*root, fn);
}

// Does not look at whether the object is shown; callers check that themselves or come through
// eachShown.
Button* liveButton(const SceneObject& o) {
    auto* b = o.getComponent<Button>();
    return b && b->enabled() ? b : nullptr;
}

// Whether `name` is `prefix` followed by a page number.
bool numbered(std::string_view name, std::string_view prefix) {
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return false;
    int k = 0;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    const auto [end, ec] = std::from_chars(first, last, k);
    // The number must use up the rest of the name and be positive: "Next2" passes, "Next0",
    // "Next-1" and "Next2b" do not.
    return ec == std::errc{} && end == last && k > 0;
}

}  // namespace

ScreenRect widgetRect(const SceneObject& object, glm::vec2 window) {
    // An object without a UiRect gets the default one, 300 × 100 reference pixels in the middle of
    // the window.
    static const UiRect kDefault;
    const UiRect* r = object.getComponent<UiRect>();
    return placeOnScreen(r ? *r : kDefault, window);
}

Button* buttonAt(EngineContext& engine, glm::vec2 at, glm::vec2 window) {
    Button* top = nullptr;
    auto visit = [&](const SceneObject& o) {
        if (Button* b = liveButton(o); b && widgetRect(o, window).contains(at)) top = b;
    };
    if (const SceneObject* modal = topModal(engine))
        eachShown(*modal, visit);
    else
        eachShown(engine, visit);
    return top;
}

bool canTakeFocus(EngineContext& engine, const Button& b, glm::vec2 window) {
    const SceneObject& o = b.object();
    if (!o.activeInHierarchy() || !b.enabled() || !b.interactable || b.actionCount() == 0)
        return false;
    const ScreenRect r = widgetRect(o, window);
    if (r.size().x <= 0.0f || r.size().y <= 0.0f) return false;
    // A button under another one's face cannot be pressed where the focus shows it.
    return buttonAt(engine, r.center(), window) == &b;
}

// Each live button that passes the cheap checks costs a further walk over the shown objects in
// buttonAt, so the work grows with buttons times objects.
std::vector<Button*> focusableButtons(EngineContext& engine, glm::vec2 window) {
    std::vector<Button*> out;
    eachShown(engine, [&](const SceneObject& o) {
        if (Button* b = liveButton(o); b && canTakeFocus(engine, *b, window)) out.push_back(b);
    });
    return out;
}

// The score is the squared distance along the direction plus four times the squared sideways
// distance. Going right, a button at (300, 0) scores 90000 and one at (150, 150) scores 112500, so
// the one in the row wins. On a tie the earlier candidate stays.
Button* nearestInDirection(std::span<Button* const> candidates, glm::vec2 from, Direction direction,
                           glm::vec2 window) {
    glm::vec2 axis{0.0f};
    switch (direction) {
        case Direction::Left:
            axis = {-1, 0};
            break;
        case Direction::Right:
            axis = {1, 0};
            break;
        case Direction::Up:
            axis = {0, -1};
            break;  // window y grows downwards
        case Direction::Down:
            axis = {0, 1};
            break;
    }
    Button* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (Button* b : candidates) {
        const glm::vec2 d = widgetRect(b->object(), window).center() - from;
        const float along = d.x * axis.x + d.y * axis.y;
        // This also drops the button the move starts from, so callers need not take it out of the
        // candidates.
        if (along < 1.0f) continue;  // not that way (a point is under a pixel)
        // The axis has length 1, so this cross product is the distance sideways from the line of
        // travel.
        const float side = std::abs(d.x * axis.y - d.y * axis.x);
        const float score = along * along + 4.0f * side * side;
        if (score < bestScore) {
            bestScore = score;
            best = b;
        }
    }
    return best;
}

Button* topmostPanelClose(EngineContext& engine) {
    Button* top = nullptr;
    auto visit = [&](const SceneObject& o) {
        Button* b = liveButton(o);
        if (!b || !b->interactable) return;
        for (const auto& a : b->authored)
            if (a.type == "PanelSwitch" && a.op == "Close" && a.target.get() == &o) top = b;
    };
    if (const SceneObject* modal = topModal(engine))
        eachShown(*modal, visit);
    else
        eachShown(engine, visit);
    return top;
}

Button* pagerArrow(EngineContext& engine, bool next) {
    Button* found = nullptr;
    for (const char* path : {"Canvas/Garage", "Canvas/Levels"}) {
        const SceneObject* pager = engine.find(path);
        if (!pager || !reachableUnderModal(engine, *pager)) continue;
        for (std::size_t i = 0; i < pager->childCount(); ++i) {
            const SceneObject& c = pager->child(i);
            if (!c.activeInHierarchy() || !numbered(c.name(), next ? "Next" : "Back")) continue;
            if (Button* b = liveButton(c); b && b->interactable) found = b;
        }
    }
    return found;
}

QuitLayout quitConfirmLayout(glm::vec2 window) {
    QuitLayout l;
    l.panel = placeOnScreen({0.5f, 0.5f}, {0.0f, 0.0f}, {760.0f, 380.0f}, window);
    // On a phone the answers are a fingertip tall (the canvas's scale there, kCompactSide).
    const glm::vec2 answer =
        compactWindow(window) ? glm::vec2(300.0f, 140.0f) : glm::vec2(280.0f, 110.0f);
    l.yes = placeOnScreen({0.5f, 0.5f}, {-170.0f, 70.0f}, answer, window);
    l.no = placeOnScreen({0.5f, 0.5f}, {170.0f, 70.0f}, answer, window);
    return l;
}

ScreenRect dashboardRect(glm::vec2 window) {
    return placeOnScreen({1.0f, 1.0f}, {-240.0f, -125.0f}, {420.0f, 190.0f}, window);
}

bool dashboardShown(EngineContext& engine, glm::vec2 window) {
    const SceneObject* modal = topModal(engine);
    if (const UiModal* m = modal ? modal->getComponent<UiModal>() : nullptr; m && m->covers)
        return false;
    const ScreenRect dash = dashboardRect(window);
    bool clear = true;
    eachShown(engine, [&](const SceneObject& o) {
        if (!clear || !liveButton(o)) return;
        const ScreenRect r = widgetRect(o, window);
        if (r.min.x < dash.max.x && dash.min.x < r.max.x && r.min.y < dash.max.y &&
            dash.min.y < r.max.y)
            clear = false;
    });
    return clear;
}

RunStateSource* runState(EngineContext& engine) {
    RunStateSource* found = nullptr;
    eachShown(engine, [&](const SceneObject& o) {
        for (std::size_t i = 0; i < o.componentCount() && !found; ++i) {
            Component& c = o.component(i);
            if (c.destroyed() || !c.enabled()) continue;
            found = dynamic_cast<RunStateSource*>(&c);
        }
    });
    return found;
}

void DesktopShell::back(EngineContext& engine) {
    if (asking_) {
        asking_ = false;
        askingOverRun_ = false;
        return;
    }
    if (adVideoOpen(engine)) {
        closeAdVideo(engine);
        return;
    }
    if (Button* close = topmostPanelClose(engine)) {
        close->click();
        return;
    }
    // A covering modal without a Close of its own (the photo finish) is put away.
    if (SceneObject* modal = topModal(engine)) {
        if (const UiModal* m = modal->getComponent<UiModal>(); m && m->covers) {
            modal->setShown(false);
            return;
        }
    }
    asking_ = true;
    yesChosen_ = true;
    // The pad's hold ends with the question: the game waits underneath, and a run stands still
    // until the player answers.
    aHolds_ = triggerHolds_ = false;
    const RunStateSource* run = runState(engine);
    askingOverRun_ = run && run->runUnderWay();
}

void DesktopShell::focusLost(EngineContext& engine) {
    aHolds_ = triggerHolds_ = false;
    RunStateSource* run = runState(engine);
    if (run && run->runUnderWay() && !run->pausePanelShown()) run->showPausePanel();
    pauseShown_ = run && run->pausePanelShown();
}

bool DesktopShell::timeStopped(EngineContext& engine) {
    if (asking_ && askingOverRun_) return true;
    // Asked every frame: the scene is walked only while a pause it showed may still be up.
    if (!pauseShown_) return false;
    const RunStateSource* run = runState(engine);
    pauseShown_ = run && run->pausePanelShown();
    return pauseShown_;
}

void DesktopShell::enter() {
    if (asking_) answer(true);
}

void DesktopShell::answer(bool yes) {
    if (!asking_) return;
    asking_ = false;
    askingOverRun_ = false;
    quit_ = yes;
}

void DesktopShell::wheel(EngineContext& engine, float notches) {
    // Movement while something covers the game is dropped, not saved for later. NaN or infinity
    // would stay in the running sum and spoil later events.
    if (asking_ || adVideoOpen(engine) || !std::isfinite(notches)) return;
    wheelRest_ += notches;
    // 2.4 notches press twice and leave 0.4; -1.3 presses back once and leaves -0.3. The arrow is
    // looked up anew for each notch because a click may turn the page. A notch without an arrow is
    // used up all the same.
    while (std::abs(wheelRest_) >= 1.0f) {
        const bool next = wheelRest_ > 0.0f;
        wheelRest_ -= next ? 1.0f : -1.0f;
        if (Button* arrow = pagerArrow(engine, next)) arrow->click();
    }
}

// Not a plain getter: it can move the focus to another button or drop it.
Button* DesktopShell::focus(EngineContext& engine, glm::vec2 window) {
    if (!hasFocus_) return nullptr;
    if (Button* b = focus_.get(); b && canTakeFocus(engine, *b, window)) {
        // Refreshed while the button is live, so its last place is known once it goes. As a share
        // of the window it survives a resize: (0.75, 0.5) means (960, 360) at 1280 × 720.
        focusAt_ = widgetRect(b->object(), window).center() / window;
        return b;
    }
    const auto live = focusableButtons(engine, window);
    // The focused button went (a page turned, its panel closed): the one now drawn where it
    // was takes the focus, as the next page's arrow stands where the last one did.
    const glm::vec2 at = focusAt_ * window;
    for (Button* b : live)
        if (widgetRect(b->object(), window).contains(at)) {
            focus_ = Ref<Button>(b);
            return b;
        }
    dropFocus();
    return nullptr;
}

void DesktopShell::moveFocus(EngineContext& engine, Direction direction, glm::vec2 window) {
    if (asking_) {
        // Left picks Yes and Right picks No; up and down do nothing here.
        if (direction == Direction::Left || direction == Direction::Right)
            yesChosen_ = direction == Direction::Left;
        return;
    }
    if (adVideoOpen(engine)) return;
    const auto live = focusableButtons(engine, window);
    if (live.empty()) return;
    // This may hand the focus to a replacement first, so the move starts from the button focused
    // now.
    Button* from = focus(engine, window);
    const glm::vec2 start = from ? widgetRect(from->object(), window).center() : window * 0.5f;
    Button* to = nearestInDirection(live, start, direction, window);
    // With a focus and nothing that way, the focus stays put. Without one, this also reaches a
    // button exactly in the middle, which lies in no direction from the start.
    if (!to && !from) {
        // Nothing that way from the middle: the button nearest to it.
        float best = std::numeric_limits<float>::max();
        for (Button* b : live) {
            const glm::vec2 d = widgetRect(b->object(), window).center() - start;
            if (const float dd = d.x * d.x + d.y * d.y; dd < best) {
                best = dd;
                to = b;
            }
        }
    }
    if (to) {
        focus_ = Ref<Button>(to);
        hasFocus_ = true;
        focusAt_ = widgetRect(to->object(), window).center() / window;
    }
}

void DesktopShell::padButton(EngineContext& engine, PadButton button, bool down, glm::vec2 window) {
    switch (button) {
        case PadButton::A:
            // Releasing A ends the hold in every state, so a press that began before a question or
            // video cannot stick.
            if (!down) {
                aHolds_ = false;
                return;
            }
            if (asking_) {
                answer(yesChosen_);
            } else if (adVideoOpen(engine)) {
                // The video covers the buttons and takes the touches: nothing to press or hold.
            } else if (Button* b = focus(engine, window)) {
                b->click();
            } else {
                // Only a press that found no focused button becomes a hold.
                aHolds_ = true;
            }
            return;
        case PadButton::B:
            if (down) back(engine);
            return;
        case PadButton::Up:
        case PadButton::Down:
        case PadButton::Left:
        case PadButton::Right:
            // The d-pad steps once per press; its release means nothing.
            if (!down) return;
            moveFocus(engine,
                      button == PadButton::Up     ? Direction::Up
                      : button == PadButton::Down ? Direction::Down
                      : button == PadButton::Left ? Direction::Left
                                                  : Direction::Right,
                      window);
            return;
    }
}

void DesktopShell::padAxis(EngineContext& engine, PadAxis axis, float value, glm::vec2 window) {
    if (!std::isfinite(value)) return;
    switch (axis) {
        // The two stick axes arrive separately, so both are stored and judged together.
        case PadAxis::LeftX:
            stick_.x = value;
            stick(engine, window);
            return;
        case PadAxis::LeftY:
            stick_.y = value;
            stick(engine, window);
            return;
        case PadAxis::RightTrigger:
            // While the question is up a pull cannot start a hold. If the trigger is still down
            // after a cancel, the next value of 0.5 or more starts it again.
            if (value >= kTriggerHold && !asking_)
                triggerHolds_ = true;
            else if (value <= kTriggerRelease)
                triggerHolds_ = false;
            return;
    }
}

// One push makes one step: 0.6 moves, a drop to 0.4 keeps the latch, 0.2 releases it, and the next
// 0.6 moves again. On an equal diagonal the horizontal axis wins.
void DesktopShell::stick(EngineContext& engine, glm::vec2 window) {
    const float mx = std::abs(stick_.x), my = std::abs(stick_.y);
    if (std::max(mx, my) <= kStickRest) {
        stickLatched_ = false;
        return;
    }
    if (stickLatched_ || std::max(mx, my) < kStickStep) return;
    // Set even when the move finds no button, so a held stick does not keep trying.
    stickLatched_ = true;
    // The axis pushed further decides; stick y grows downwards, as the window's.
    const Direction d = mx >= my ? (stick_.x > 0 ? Direction::Right : Direction::Left)
                                 : (stick_.y > 0 ? Direction::Down : Direction::Up);
    moveFocus(engine, d, window);
}

// A pad that is gone sends no releases, so they are made up for here. Clearing the latch lets the
// first push of the next pad count. The focus and an open question stay.
void DesktopShell::padRemoved() {
    aHolds_ = triggerHolds_ = false;
    stick_ = glm::vec2(0.0f);
    stickLatched_ = false;
}

}  // namespace ts::render
