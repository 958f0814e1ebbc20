/*
 * Carries out a script's input, clicks, frames and screenshots, through the window's front end or
 * without a window. In a windowed run, commands become front-end events, and frame() polls, steps,
 * paces and presents. In a headless run, HeadlessDesk turns the same words into calls on its own
 * DesktopShell, while OffscreenCamera draws pictures with a hidden front end. Input commands
 * answer with an empty string on success and the reason otherwise. A click is press(), a frame,
 * then pressResult(), which relies on the point and path that press() stored.
 */
#include "app/script_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

#include "platform/engine.h"
#include "platform/widgets.h"
#include "render/desktop_shell.h"
#include "render/front_end.h"
#include "render/image.h"
#include "render/window.h"

namespace ts::app {

namespace {

using Clock = std::chrono::steady_clock;

// An image with no width or height is how a failed readback shows itself, so it is checked before
// the path is touched. `message` is set only on failure.
ScriptCamera::Shot writeShot(EngineContext& engine, const render::Image& image,
                             const std::string& path, std::string& message) {
    if (image.width <= 0 || image.height <= 0) {
        message = "the frame could not be read back";
        return ScriptCamera::Shot::Failed;
    }
    if (!render::writePng(path, image)) {
        message = "cannot write \"" + path + "\"";
        return ScriptCamera::Shot::Failed;
    }
    engine.log().info("screenshot " + path + " (" + std::to_string(image.width) + " x " +
                      std::to_string(image.height) + ") at frame " +
                      std::to_string(engine.time().frame));
    return ScriptCamera::Shot::Written;
}

// Rounds to whole points: (640.4, 360.7) prints as "(640, 361)". snprintf cuts a longer text to
// the buffer rather than overrunning it.
std::string pointText(glm::vec2 p) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "(%.0f, %.0f)", p.x, p.y);
    return buf;
}

// `v` keeps its old value when the text is not a number.
bool parseValue(const std::string& s, float& v) {
    double d = 0.0;
    if (!parseScriptNumber(s, d)) return false;
    v = static_cast<float>(d);
    return true;
}

constexpr const char* kPadUsage =
    "usage: pad connect|disconnect, pad button NAME down|up, pad axis NAME VALUE";

// The pad's names as SDL's game controller API spells them; the ones the game answers map to
// the shell's buttons and axes, the others are accepted and do nothing, as in the window.
struct PadName {
    // Compared exactly, case included: "a" is found, "A" is not.
    const char* name;
    std::optional<render::PadButton> button;
};
constexpr PadName kPadButtons[] = {
    {"a", render::PadButton::A},
    {"b", render::PadButton::B},
    {"x", {}},
    {"y", {}},
    {"back", {}},
    {"guide", {}},
    {"start", {}},
    {"leftstick", {}},
    {"rightstick", {}},
    {"leftshoulder", {}},
    {"rightshoulder", {}},
    {"dpup", render::PadButton::Up},
    {"dpdown", render::PadButton::Down},
    {"dpleft", render::PadButton::Left},
    {"dpright", render::PadButton::Right},
    {"misc1", {}},
    {"paddle1", {}},
    {"paddle2", {}},
    {"paddle3", {}},
    {"paddle4", {}},
    {"touchpad", {}},
};
struct PadAxisName {
    const char* name;
    std::optional<render::PadAxis> axis;
    // Chooses the lowest value accepted: 0 for a trigger, -1 for a stick axis. It counts for axes
    // without a mapping too, as the range is checked first.
    bool trigger;
};
constexpr PadAxisName kPadAxes[] = {
    {"leftx", render::PadAxis::LeftX, false},
    {"lefty", render::PadAxis::LeftY, false},
    {"rightx", {}, false},
    {"righty", {}, false},
    {"lefttrigger", {}, true},
    {"righttrigger", render::PadAxis::RightTrigger, true},
};

// Shared by both desks, so a script reads the same keys whether or not there is a window. The size
// loses its fraction: 1279.9 is reported as 1279.
nlohmann::ordered_json deskState(EngineContext& engine, render::DesktopShell& shell, glm::vec2 size,
                                 bool fullscreen, int pads) {
    nlohmann::ordered_json j;
    j["size"] = {static_cast<int>(size.x), static_cast<int>(size.y)};
    j["fullscreen"] = fullscreen;
    j["quitConfirm"] = shell.asking();
    j["paused"] = shell.timeStopped(engine);
    const Button* focus = shell.focus(engine, size);
    // Wrapping the path makes both branches JSON, so having no focus is reported as null and not
    // as some text.
    j["focus"] = focus ? nlohmann::ordered_json(focus->object().path()) : nullptr;
    j["pads"] = pads;
    return j;
}

// Headless: the same decisions as the window's, with the script's words for the devices.
class HeadlessDesk : public ScriptDesk {
  public:
    HeadlessDesk(EngineContext& engine, int width, int height)
        : engine_(engine), size_(static_cast<float>(width), static_cast<float>(height)) {}

    void headlessKey(const std::string& name, bool down) override {
        // Must come before the early return below, or the release of Alt would be missed and
        // Escape and Enter would stay ignored.
        if (name == "left alt" || name == "right alt") alt_ = down;
        if (!down || alt_) return;  // Alt+Enter is the window's full screen: none here
        if (name == "escape") shell_.back(engine_);
        if (name == "return" || name == "keypad enter") shell_.enter();
        syncHold();
    }

    std::string wheel(float notches) override {
        shell_.wheel(engine_, notches);
        return {};
    }

    std::string pad(const std::vector<std::string>& w) override {
        // There is one pad at most, so connecting twice is an error and state() reports 0 or 1.
        if (w.size() == 1 && w[0] == "connect") {
            if (connected_) return "a pad is plugged in already";
            connected_ = true;
            return {};
        }
        if (w.size() == 1 && w[0] == "disconnect") {
            if (!connected_) return "no pad is plugged in";
            connected_ = false;
            // The shell hears of the removal before its hold is read, so a hold that ends with the
            // pad also lifts the pointer within this call.
            shell_.padRemoved();
            syncHold();
            return {};
        }
        // The form is checked before the connection: a malformed command gets the usage text even
        // with no pad plugged in.
        if (w.size() != 3 || (w[0] != "button" && w[0] != "axis")) return kPadUsage;
        if (!connected_) return "no pad is plugged in (pad connect)";
        if (w[0] == "button") {
            if (w[2] != "down" && w[2] != "up") return kPadUsage;
            const auto* it = std::find_if(std::begin(kPadButtons), std::end(kPadButtons),
                                          [&](const PadName& p) { return w[1] == p.name; });
            if (it == std::end(kPadButtons)) return "no pad button is called \"" + w[1] + "\"";
            if (it->button) shell_.padButton(engine_, *it->button, w[2] == "down", size_);
        } else {
            const auto* it = std::find_if(std::begin(kPadAxes), std::end(kPadAxes),
                                          [&](const PadAxisName& p) { return w[1] == p.name; });
            if (it == std::end(kPadAxes)) return "no pad axis is called \"" + w[1] + "\"";
            float v = 0.0f;
            // -0.5 passes for "leftx" but is refused for "righttrigger"; 1.5 is refused for both.
            if (!parseValue(w[2], v) || v < (it->trigger ? 0.0f : -1.0f) || v > 1.0f)
                return std::string("pad axis values are ") + (it->trigger ? "0" : "-1") + " … 1";
            if (it->axis) shell_.padAxis(engine_, *it->axis, v, size_);
        }
        syncHold();
        return {};
    }

    std::string resize(int width, int height) override {
        // Each side is raised to its minimum on its own, and a size that is too small is not
        // reported as an error.
        size_ = glm::vec2(static_cast<float>(std::max(width, render::kMinWindowWidth)),
                          static_cast<float>(std::max(height, render::kMinWindowHeight)));
        return {};
    }

    std::string focus(bool back) override {
        // Only losing the focus has an effect; getting it back changes nothing here.
        if (!back) {
            shell_.focusLost(engine_);
            syncHold();
        }
        return {};
    }
    bool timeStopped() override { return shell_.timeStopped(engine_); }

    nlohmann::ordered_json state() override {
        return deskState(engine_, shell_, size_, false, connected_ ? 1 : 0);
    }
    bool quit() const override { return shell_.quitConfirmed(); }

  private:
    // The pad's hold is the primary pointer, as the window's feed makes it.
    void syncHold() {
        const bool held = shell_.padHolds();
        // Passes on changes only: holds of true, true, false give one setPointer(true) and one
        // setPointer(false). Repeating an unchanged hold would overwrite a pointer state set
        // elsewhere in the meantime.
        if (held != held_) engine_.input().setPointer(held);
        held_ = held;
    }

    EngineContext& engine_;
    render::DesktopShell shell_;
    glm::vec2 size_;
    // held_ is the hold last passed to the engine, not necessarily the shell's current one.
    bool connected_ = false, held_ = false, alt_ = false;
};

}  // namespace

std::unique_ptr<ScriptDesk> makeHeadlessDesk(EngineContext& engine, int width, int height) {
    return std::make_unique<HeadlessDesk>(engine, width, height);
}

// 60 frames per second give a step of about 0.0167 s; `fps` must not be zero. Only a screenshot
// before the first frame uses dt_, as frame() is given its own step.
WindowScript::WindowScript(EngineContext& engine, render::FrontEnd& front, int fps, bool realtime)
    : engine_(engine), front_(front), dt_(1.0 / fps), realtime_(realtime) {}

// closed_ is never cleared again, and the frame in which it is set is still drawn. The wait sits
// between drawing and presenting, so drawing time counts towards the step and the picture appears
// when it is due.
void WindowScript::frame(double dt) {
    // Only the window's own events: the script is the one player of a scripted run.
    if (!front_.pollEvents(false)) closed_ = true;
    front_.frame(dt);
    if (realtime_) {
        const auto now = Clock::now();
        // The first frame, or far behind (a stall): start the clock again instead of
        // racing through the missed frames.
        if (next_ == Clock::time_point{} || now - next_ > std::chrono::milliseconds(250))
            next_ = now;
        // Counted from the previous due time and not from now, so small delays do not add up:
        // after a frame 5 ms late, the next wait is about 5 ms shorter. A due time already past
        // means no wait at all.
        next_ += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(dt));
        std::this_thread::sleep_until(next_);
    }
    front_.present();
}

std::string WindowScript::key(const std::string& name, bool down) {
    if (front_.key(name, down)) return {};
    return "no keyboard key is called \"" + name +
           "\" (the window gives keys by their lower-case SDL names)";
}

void WindowScript::pointer(bool down) {
    // A touch of the screen away from any particular widget: the middle of the window.
    front_.pointer(down, front_.centre());
}

// The path is stored before the check so that the message can name the button. If it is not drawn,
// no event is sent and pressAt_ keeps its earlier value.
std::string WindowScript::press(const Button& button) {
    const auto at = front_.whereDrawn(button);
    pressedPath_ = button.object().path();
    if (!at) return "\"" + pressedPath_ + "\" is not drawn in the window";
    pressAt_ = *at;
    front_.pointer(true, pressAt_);
    return {};
}

// Lifts at the stored point, since the button may have moved or vanished after the press.
void WindowScript::release() {
    front_.pointer(false, pressAt_);
}

std::string WindowScript::pressResult(const Button& button) {
    // The button may be gone by now (its press loaded a scene): compared, never followed.
    std::vector<std::string> instead;
    if (front_.pressedLastFrame(button, instead)) return {};
    // Uses the stored path because the button itself may no longer exist. A full message reads:
    // the press at (400, 300), where "Menu/Play" is drawn, pressed "Menu/Quit" instead.
    std::string why =
        "the press at " + pointText(pressAt_) + ", where \"" + pressedPath_ + "\" is drawn, ";
    if (instead.empty()) return why + "pressed no button";
    why += "pressed";
    for (const auto& p : instead) why += " \"" + p + "\"";
    return why + " instead";
}

std::string WindowScript::wheel(float notches) {
    front_.wheel(notches);
    return {};
}

// Checks only the form of the command and that the value is a number; whether a pad is connected
// and which names and values count is left to the front end, whose error text is returned.
std::string WindowScript::pad(const std::vector<std::string>& w) {
    std::string error;
    bool ok = false;
    if (w.size() == 1 && w[0] == "connect") {
        ok = front_.padConnect(error);
    } else if (w.size() == 1 && w[0] == "disconnect") {
        ok = front_.padDisconnect(error);
    } else if (w.size() == 3 && w[0] == "button" && (w[2] == "down" || w[2] == "up")) {
        ok = front_.padButton(w[1], w[2] == "down", error);
    } else if (w.size() == 3 && w[0] == "axis") {
        float v = 0.0f;
        if (!parseValue(w[2], v)) return "pad axis: expected a number";
        ok = front_.padAxis(w[1], v, error);
    } else {
        return kPadUsage;
    }
    return ok ? std::string() : error;
}

std::string WindowScript::resize(int width, int height) {
    front_.window().setSize(width, height);
    return {};
}

std::string WindowScript::focus(bool back) {
    front_.windowFocus(back);
    return {};
}

bool WindowScript::timeStopped() {
    return front_.shell().timeStopped(engine_);
}

nlohmann::ordered_json WindowScript::state() {
    return deskState(engine_, front_.shell(), front_.windowSize(), front_.window().fullscreen(),
                     front_.padCount());
}

ScriptCamera::Shot WindowScript::screenshot(const std::string& path, std::string& message) {
    // Later pictures read back what was drawn last and draw nothing themselves. This first one
    // uses draw() and not frame(), so no events are polled and no pacing starts.
    if (!front_.drawnAny()) {
        // Nothing shown yet: show the state as it is before the first frame.
        front_.draw(static_cast<float>(dt_));
        front_.present();
    }
    return writeShot(engine_, front_.capture(), path, message);
}

OffscreenCamera::OffscreenCamera(EngineContext& engine, int width, int height, int fps)
    : engine_(engine), width_(width), height_(height), dt_(1.0f / static_cast<float>(fps)) {}

// Defined here because destroying the unique_ptr needs the complete FrontEnd, which the header
// only declares.
OffscreenCamera::~OffscreenCamera() = default;

ScriptCamera::Shot OffscreenCamera::screenshot(const std::string& path, std::string& message) {
    // Opening is tried once. After a failure unavailable_ is not empty, so later calls skip this
    // block and give the same reason again.
    if (!front_ && unavailable_.empty()) {
        render::FrontEnd::Settings s;
        s.window.width = width_;
        s.window.height = height_;
        s.window.hidden = true;
        s.window.vsync = false;
        s.window.videoDriver = "offscreen";
        s.keepFrame = true;
        // Read only while opening, so stageScene has to be set before the first screenshot.
        s.stageScene = stageScene;
        front_ = std::make_unique<render::FrontEnd>(engine_, s);
        if (!front_->error().empty()) {
            // Copied before the reset below destroys the front end that owns the error. After
            // that, a null front_ with a reason means there is no renderer.
            unavailable_ = "no OpenGL context for offscreen rendering (" + front_->error() + ")";
            front_.reset();
        } else {
            engine_.log().info("screenshots: rendering offscreen, OpenGL " +
                               front_->window().glVersion());
        }
    }
    if (!front_) {
        message = unavailable_;
        return Shot::NoRenderer;
    }
    // Drawn anew for each picture, because no frames are shown in between that could be read back.
    front_->draw(dt_);
    return writeShot(engine_, front_->capture(), path, message);
}

}  // namespace ts::app
