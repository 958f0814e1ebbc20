// The window front-end's frame loop and device plumbing.
//
// Index of this file:
// - Frame times: summarizeFrameTimes
// - The dashboard's speed from motion: FrontEnd::MotionSpeed
// - Construction and teardown: FrontEnd, ~FrontEnd, the pad and joystick closers
// - Device events: pollEvents, dispatch, onKey, padButtonOf / padAxisOf, onControllerEvent
// - What a script sends: key, pointer, windowSize, wheel, windowFocus, padConnect, padDisconnect,
//   virtualPadOpen, padButton, padAxis
// - What a script asks: centre, whereDrawn, pressedLastFrame
// - One frame: frame, draw, present, clearOnly, capture
// - The windowed run: runWindowed
#include "render/front_end.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include <SDL2/SDL.h>

#include "platform/audio/audio_system.h"
#include "platform/engine.h"
#include "platform/widgets.h"
#include "render/ad_panel.h"
#include "render/frame_target.h"
#include "render/hud.h"
#include "render/image.h"
#include "render/input_feed.h"
#include "render/renderer.h"
#include "render/scene_view.h"
#include "render/telemetry.h"
#include "render/ui.h"

namespace ts::render {

// Takes the list by value because the selection below reorders it. An empty list gives zeros,
// which also keeps rank - 1 from wrapping around.
FrameTimeSummary summarizeFrameTimes(std::vector<double> ms) {
    FrameTimeSummary s;
    if (ms.empty()) return s;
    s.mean = std::accumulate(ms.begin(), ms.end(), 0.0) / static_cast<double>(ms.size());
    // Nearest-rank percentile: the smallest value with at least 95 % of samples at or below.
    const auto rank = static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(ms.size())));
    // Puts the ranked sample in its sorted place without sorting the rest. With 10 samples, 9.5
    // rounds up to rank 10, index 9, which is the largest; with 100 it is index 94.
    std::nth_element(ms.begin(), ms.begin() + static_cast<std::ptrdiff_t>(rank - 1), ms.end());
    s.p95 = ms[rank - 1];
    return s;
}

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

}  // namespace

// Speed of the object tagged "Player" from its motion, for the dashboard until the
// vehicle reports its own telemetry.
struct FrontEnd::MotionSpeed {
    // False until a position is stored, and again after a gap, so that a speed is not computed
    // across a jump from a stale position.
    bool have = false;
    glm::vec3 last{0.0f};

    std::optional<TelemetrySample> sample(EngineContext& engine, float dt) {
        SceneObject* p = engine.findWithTag("Player");
        if (!p || dt <= 0.0f) {
            have = false;
            return std::nullopt;
        }
        const glm::vec3 pos = p->position();
        TelemetrySample s;
        // The first sample after a gap keeps the default speed. Later ones scale distance per
        // second by 3.6: moving 0.5 units in 0.1 s is 5 per second, giving 18.
        if (have) s.speed = glm::length(pos - last) / dt * 3.6f;
        last = pos;
        have = true;
        return s;
    }
};

FrontEnd::FrontEnd(EngineContext& engine, const Settings& settings)
    : engine_(engine),
      settings_(settings),
      history_(std::make_unique<TelemetryHistory>()),
      motion_(std::make_unique<MotionSpeed>()),
      frame_(std::make_unique<RenderFrame>()) {
    window_ = std::make_unique<Window>(settings.window);
    if (!window_->ok()) {
        error_ = window_->error();
        return;
    }
    renderer_ = std::make_unique<Renderer>();
    if (!renderer_->ok()) {
        error_ = "renderer shaders failed: " + renderer_->error();
        return;
    }
    ui_ = std::make_unique<Ui>(*window_, UiSettings{});
    warning_ = ui_->warning();
    // Pads already plugged in arrive as "added" events, like the ones plugged in later.
    padInit_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!padInit_)
        warning_ += (warning_.empty() ? "" : "; ") + std::string("no gamepads: ") + SDL_GetError();
    input_ = std::make_unique<InputFeed>(engine.input());
    if (settings.keepFrame) target_ = std::make_unique<FrameTarget>();
    if (settings.stageScene) {
        pictures_ =
            std::make_unique<ScenePictures>(settings.stageScene, settings.picturesOffTheFrame);
        ui_->setPictures(pictures_.get());
    }
    frameStart_ = Clock::now();
}

// The GL objects go while the context still exists: the window goes last.
FrontEnd::~FrontEnd() {
    target_.reset();
    if (ui_) ui_->setPictures(nullptr);
    pictures_.reset();
    ui_.reset();
    renderer_.reset();
    pads_.clear();
    virtualPad_.reset();
    if (padInit_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void FrontEnd::PadCloser::operator()(SDL_GameController* c) const {
    SDL_GameControllerClose(c);
}

void FrontEnd::JoystickCloser::operator()(SDL_Joystick* j) const {
    // The instance id has to be read before the close, because the handle is invalid afterwards.
    // Detaching needs a device index, which shifts as devices come and go, so the index is looked
    // up from the id.
    const SDL_JoystickID id = SDL_JoystickInstanceID(j);
    SDL_JoystickClose(j);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) {
            SDL_JoystickDetachVirtual(i);
            break;
        }
}

bool FrontEnd::pollEvents(bool devices) {
    bool open = true;
    SDL_Event e;
    // The queue is emptied even when devices are ignored, so old input cannot pile up and surface
    // later. A quit request counts in both modes.
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) open = false;
        // A script's own pad is a device of the script: it goes through like a real one.
        bool scripted = false;
        if (virtualId_ >= 0) {
            // For an "added" event `which` is a device index; for the other controller events it
            // is an instance id, hence the two comparisons. Reading it through cdevice works for
            // buttons and axes as well because the field sits at the same place in those event
            // structs.
            if (e.type == SDL_CONTROLLERDEVICEADDED)
                scripted = SDL_JoystickGetDeviceInstanceID(e.cdevice.which) == virtualId_;
            else if (e.type == SDL_CONTROLLERDEVICEREMOVED || e.type == SDL_CONTROLLERBUTTONDOWN ||
                     e.type == SDL_CONTROLLERBUTTONUP || e.type == SDL_CONTROLLERAXISMOTION)
                scripted = e.cdevice.which == virtualId_;
        }
        if (devices || scripted) dispatch(e);
    }
    return open && !shell_.quitConfirmed();
}

void FrontEnd::dispatch(const SDL_Event& e) {
    const bool uiTook = ui_->processEvent(e);
    // The pointer goes to the game even over a button: on the phone a touch on
    // the play button is a touch of the screen too.
    (void)uiTook;
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            onKey(e);
            break;
        case SDL_MOUSEWHEEL: {
            float y = e.wheel.preciseY;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
            shell_.wheel(engine_, -y);  // SDL's y grows away from the player: back a page
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_FINGERDOWN:
            shell_.dropFocus();  // the mouse or a finger took over from the pad
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                altHeld_ = false;
                shell_.focusLost(engine_);  // a run under way pauses
            }
            break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
        case SDL_CONTROLLERAXISMOTION:
            onControllerEvent(e);
            break;
        default:
            break;
    }
    // While a video covers the game, the touches and keys are the video's; while the quit
    // confirm asks or the run is paused, the game waits with nothing held.
    if (adVideoOpen(engine_) || shell_.asking() || shell_.timeStopped(engine_)) {
        input_->releaseAll();
    } else {
        input_->handle(e);
        input_->setPadHold(shell_.padHolds());
    }
}

void FrontEnd::onKey(const SDL_Event& e) {
    const SDL_Keycode k = e.key.keysym.sym;
    const bool down = e.type == SDL_KEYDOWN;
    // Tracked by hand because key() leaves the modifier bits at zero; a scripted Alt followed by
    // Enter would otherwise not be seen as a combination.
    if (k == SDLK_LALT || k == SDLK_RALT) altHeld_ = down;
    // Auto-repeat is dropped, or holding F11 would flip fullscreen back and forth. Releases matter
    // for Alt alone.
    if (!down || e.key.repeat) return;
    const bool alt = altHeld_ || (e.key.keysym.mod & KMOD_ALT) != 0;
    if (k == SDLK_F3) {
        ui_->toggleTelemetry();
    } else if (k == SDLK_F11 || (alt && (k == SDLK_RETURN || k == SDLK_KP_ENTER))) {
        // Tested ahead of plain Enter, so Alt+Enter does not also activate whatever the shell has
        // in focus.
        window_->setFullscreen(!window_->fullscreen());
    } else if (k == SDLK_ESCAPE) {
        shell_.back(engine_);
    } else if (k == SDLK_RETURN || k == SDLK_KP_ENTER) {
        shell_.enter();
    }
}

namespace {

// Buttons without a match are ignored by the shell, but dispatch() still hands their events to the
// input feed.
std::optional<PadButton> padButtonOf(int sdlButton) {
    switch (sdlButton) {
        case SDL_CONTROLLER_BUTTON_A:
            return PadButton::A;
        case SDL_CONTROLLER_BUTTON_B:
            return PadButton::B;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return PadButton::Up;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return PadButton::Down;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return PadButton::Left;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return PadButton::Right;
        default:
            return std::nullopt;
    }
}

std::optional<PadAxis> padAxisOf(int sdlAxis) {
    switch (sdlAxis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            return PadAxis::LeftX;
        case SDL_CONTROLLER_AXIS_LEFTY:
            return PadAxis::LeftY;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            return PadAxis::RightTrigger;
        default:
            return std::nullopt;
    }
}

}  // namespace

// Keeps the list of open pads up to date and translates buttons and axes for the shell. Presses
// and releases both go through, as do axis changes of any size; thresholds are not applied here.
void FrontEnd::onControllerEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
                // The added event can come twice for one pad (at start and from the queue).
                const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
                // Opening an already open pad returns the same handle with one more reference.
                // Closing it drops that extra reference, and the entry in pads_ keeps the handle
                // valid for the name lookup in the log line.
                const bool known = std::any_of(pads_.begin(), pads_.end(), [&](const auto& p) {
                    return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(p.get())) == id;
                });
                if (known)
                    SDL_GameControllerClose(c);
                else
                    pads_.emplace_back(c);
                engine_.log().info(
                    std::string("gamepad: ") +
                    (SDL_GameControllerName(c) ? SDL_GameControllerName(c) : "unnamed") +
                    (known ? " (already open)" : " plugged in"));
            }
            return;
        case SDL_CONTROLLERDEVICEREMOVED:
            // Erasing the entry closes the controller through PadCloser. Here `which` is the
            // instance id, so the comparison holds even though device indices have moved.
            std::erase_if(pads_, [&](const auto& p) {
                return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(p.get())) ==
                       e.cdevice.which;
            });
            shell_.padRemoved();
            return;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (const auto b = padButtonOf(e.cbutton.button))
                shell_.padButton(engine_, *b, e.type == SDL_CONTROLLERBUTTONDOWN, windowSize());
            return;
        case SDL_CONTROLLERAXISMOTION:
            // Raw values run from -32768 to 32767, so the lowest one divides to slightly below -1
            // and is clamped; 16384 becomes about 0.5.
            if (const auto a = padAxisOf(e.caxis.axis))
                shell_.padAxis(engine_, *a, std::max(-1.0f, e.caxis.value / 32767.0f),
                               windowSize());
            return;
        default:
            return;
    }
}

bool FrontEnd::key(std::string_view name, bool down) {
    const SDL_Keycode code = keyFromName(name);
    if (code == SDLK_UNKNOWN) return false;
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.windowID = SDL_GetWindowID(window_->sdl());
    e.key.keysym.sym = code;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(code);
    dispatch(e);
    return true;
}

void FrontEnd::pointer(bool down, glm::vec2 at) {
    SDL_Event e{};
    // The move is sent before the button, so the UI and the game already have the pointer at the
    // target when the press or release arrives.
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(window_->sdl());
    e.motion.x = static_cast<int>(std::lround(at.x));
    e.motion.y = static_cast<int>(std::lround(at.y));
    dispatch(e);
    e = SDL_Event{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = SDL_GetWindowID(window_->sdl());
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<int>(std::lround(at.x));
    e.button.y = static_cast<int>(std::lround(at.y));
    dispatch(e);
}

glm::vec2 FrontEnd::windowSize() const {
    int w = 0, h = 0;
    window_->size(w, h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

void FrontEnd::wheel(float notches) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = SDL_GetWindowID(window_->sdl());
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    // The sign is turned here and back in dispatch(): one notch towards the player is sent as -1
    // and reaches the shell as +1. The whole-number field is rounded, so 0.4 notches leaves it at
    // 0 while preciseY keeps -0.4.
    e.wheel.preciseY = -notches;  // SDL's y grows away from the player
    e.wheel.y = static_cast<Sint32>(std::lround(-notches));
    const glm::vec2 at = centre();
    e.wheel.mouseX = static_cast<Sint32>(at.x);
    e.wheel.mouseY = static_cast<Sint32>(at.y);
    dispatch(e);
}

void FrontEnd::windowFocus(bool gained) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(window_->sdl());
    e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    dispatch(e);
}

// Attaches the device and opens a joystick handle for setting its state. The game controller
// handle is opened separately, when the "added" event passes through pollEvents(). The returns use
// the comma operator: they fill `error` and yield false.
bool FrontEnd::padConnect(std::string& error) {
    if (!padInit_) return error = "this window has no gamepad support", false;
    if (virtualPad_) return error = "a pad is plugged in already", false;
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Script pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) return error = std::string("cannot plug in a pad: ") + SDL_GetError(), false;
    virtualPad_.reset(SDL_JoystickOpen(index));
    if (!virtualPad_) return error = std::string("cannot open the pad: ") + SDL_GetError(), false;
    // From here on pollEvents() recognises this pad's events and lets them through even when real
    // devices are ignored.
    virtualId_ = SDL_JoystickInstanceID(virtualPad_.get());
    // Triggers rest at the bottom of their range; the mapping reads the raw middle as half.
    SDL_JoystickSetVirtualAxis(virtualPad_.get(), SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    SDL_JoystickSetVirtualAxis(virtualPad_.get(), SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    SDL_JoystickUpdate();
    return true;
}

bool FrontEnd::padDisconnect(std::string& error) {
    if (!virtualPad_) return error = "no pad is plugged in", false;
    // Resetting closes and detaches the device. The id must outlast it, or a scripted run would
    // drop the "removed" event and the pad would stay in pads_.
    virtualPad_.reset();  // its "removed" event still names virtualId_
    return true;
}

bool FrontEnd::virtualPadOpen(std::string& error) const {
    if (!virtualPad_) return error = "no pad is plugged in (pad connect)", false;
    // Its events exist only once the window picked it up, as a real pad's: from its "added"
    // event in the next frame.
    const bool open = std::any_of(pads_.begin(), pads_.end(), [&](const auto& p) {
        return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(p.get())) == virtualId_;
    });
    if (!open)
        error = "the window has not picked the pad up yet: let a frame pass after pad connect";
    return open;
}

bool FrontEnd::padButton(std::string_view name, bool down, std::string& error) {
    if (!virtualPadOpen(error)) return false;
    const SDL_GameControllerButton b =
        SDL_GameControllerGetButtonFromString(std::string(name).c_str());
    if (b == SDL_CONTROLLER_BUTTON_INVALID)
        return error = "no pad button is called \"" + std::string(name) + "\"", false;
    // Sets the state on the device itself; the shell and the game learn of it when pollEvents()
    // next drains the queue.
    SDL_JoystickSetVirtualButton(virtualPad_.get(), b, down ? SDL_PRESSED : SDL_RELEASED);
    // Queue its event now: a press and release before the next frame are two events, not a
    // state that never changed.
    SDL_JoystickUpdate();
    return true;
}

bool FrontEnd::padAxis(std::string_view name, float value, std::string& error) {
    if (!virtualPadOpen(error)) return false;
    const SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(std::string(name).c_str());
    if (a == SDL_CONTROLLER_AXIS_INVALID)
        return error = "no pad axis is called \"" + std::string(name) + "\"", false;
    const bool trigger =
        a == SDL_CONTROLLER_AXIS_TRIGGERLEFT || a == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    const float lo = trigger ? 0.0f : -1.0f;
    // Written as a negated range test so that NaN, which fails every comparison, is refused too.
    if (!(value >= lo && value <= 1.0f))
        return error = std::string("pad axis values are ") + (trigger ? "0" : "-1") + " … 1", false;
    // Triggers span the raw range from rest (-32768) to full (32767).
    const double raw = trigger ? -32768.0 + value * 65535.0 : value * 32767.0;
    // The range check above keeps the result within 16 bits. A trigger at 0 gives -32768, at 0.5
    // gives -0.5, rounded to -1, and at 1 gives 32767; a stick at -1 gives -32767.
    SDL_JoystickSetVirtualAxis(virtualPad_.get(), a, static_cast<Sint16>(std::lround(raw)));
    SDL_JoystickUpdate();
    return true;
}

glm::vec2 FrontEnd::centre() const {
    int w = 0, h = 0;
    window_->size(w, h);
    return glm::vec2(static_cast<float>(w), static_cast<float>(h)) * 0.5f;
}

std::optional<glm::vec2> FrontEnd::whereDrawn(const Button& button) const {
    // An inactive button has no place on screen, so the caller gets an empty result instead of a
    // point that would hit something else.
    if (!button.isActive()) return std::nullopt;
    int w = 0, h = 0;
    window_->size(w, h);
    return ui_->drawnRect(button.object(), glm::vec2(static_cast<float>(w), static_cast<float>(h)))
        .center();
}

bool FrontEnd::pressedLastFrame(const Button& button, std::vector<std::string>& instead) const {
    // Cleared first, so paths from an earlier call do not linger. Buttons are compared by address,
    // and other presses are listed even when the wanted one was hit.
    instead.clear();
    bool hit = false;
    for (const Ui::Pressed& p : ui_->pressedLastFrame()) {
        if (p.button == &button)
            hit = true;
        else
            instead.push_back(p.path);
    }
    return hit;
}

void FrontEnd::frame(double dt) {
    frameStart_ = Clock::now();
    // Paused (the quit confirm over a run, the pause panel): the frame runs, so the UI answers
    // and a press goes on, but no game time passes and nothing is heard.
    const bool stopped = shell_.timeStopped(engine_);
    if (AudioSystem* audio = engine_.system<AudioSystem>()) audio->setPaused(stopped);
    engine_.frame(stopped ? 0.0 : dt);
    draw(static_cast<float>(dt));
}

void FrontEnd::draw(float dt) {
    // Pictures for the interface first: they draw into targets of their own.
    if (pictures_) pictures_->update(engine_, *renderer_);
    int w = 0, h = 0;
    window_->drawableSize(w, h);
    // A minimised window has no pixels: nothing to keep, and no reason to give up the target.
    if (target_ && w > 0 && h > 0 && !target_->bind(w, h)) {
        engine_.log().error(target_->error() + "; drawing straight into the window");
        target_.reset();
    }
    collectFrame(engine_, *frame_);
    applyViewEffects(engine_, frame_->camera);
    renderer_->render(*frame_, w, h);

    std::optional<TelemetrySample> sample = findTelemetry(engine_);
    if (!sample) sample = motion_->sample(engine_, dt);
    if (sample) history_->push(*sample);
    ui_->frame(engine_, w, h, sample, *history_, lastFrameMs_, &shell_);
    drawnAny_ = true;
}

void FrontEnd::present() {
    // The copy has to come before the swap, as it fills the back buffer that the swap shows.
    if (target_) target_->copyToWindow();
    window_->swap();
    lastFrameMs_ = static_cast<float>(msSince(frameStart_));
}

void FrontEnd::clearOnly() {
    int w = 0, h = 0;
    window_->drawableSize(w, h);
    // Goes straight to the window and bypasses the kept target, so a later capture() from that
    // target still returns the last drawn frame.
    renderer_->clearOnly(w, h);
    window_->swap();
}

void FrontEnd::fullScreenPass() {
    int w = 0, h = 0;
    window_->drawableSize(w, h);
    renderer_->fullScreenPass(w, h);
    window_->swap();
}

Image FrontEnd::capture() const {
    // The target uses the size it was bound with, so the image stays correct if the window has
    // been resized since the last draw.
    if (target_) return target_->read();
    int w = 0, h = 0;
    window_->drawableSize(w, h);
    return readFramebuffer(w, h);
}

int runWindowed(EngineContext& engine, const FrontEndOptions& o) {
    Log& log = engine.log();
    FrontEnd::Settings settings;
    WindowSettings& ws = settings.window;
    ws.width = o.width;
    ws.height = o.height;
    ws.fullscreen = o.fullscreen;
    ws.vsync = o.benchFrames <= 0;
    ws.videoDriver = o.videoDriver;
    settings.stageScene = o.stageScene;
    settings.picturesOffTheFrame = true;  // the game runs in real time: never hold up a frame
    if (ws.videoDriver.empty() && !o.screenshotPath.empty() && !probeDisplay().available) {
        log.info("no display found; rendering the screenshot offscreen");
        ws.videoDriver = "offscreen";
    }
    FrontEnd front(engine, settings);
    if (!front.error().empty()) {
        log.error(front.error());
        return kFrontEndNoDisplay;
    }
    log.info("window: " + front.window().driver() + ", OpenGL " + front.window().glVersion());
    if (!front.warning().empty()) log.warning(front.warning());

    const bool benching = o.benchFrames > 0;
    std::vector<double> frameMs, clearMs, passMs;
    frameMs.reserve(static_cast<std::size_t>(std::max(o.benchFrames, 0)));
    clearMs.reserve(frameMs.capacity());
    passMs.reserve(frameMs.capacity());

    auto last = Clock::now();
    int exitCode = 0;
    while (true) {
        const auto start = Clock::now();
        if (!front.pollEvents(true)) break;

        // Real time, capped so a stall (window drag, breakpoint) is not one huge step.
        const float dt = benching ? 1.0f / 60.0f
                                  : static_cast<float>(std::min(
                                        std::chrono::duration<double>(start - last).count(), 0.1));
        last = start;
        front.frame(dt);

        if (!o.screenshotPath.empty() && engine.time().time >= o.screenshotAfter) {
            if (writePng(o.screenshotPath, front.capture())) {
                log.info("screenshot written to " + o.screenshotPath);
            } else {
                log.error("cannot write the screenshot " + o.screenshotPath);
                exitCode = 1;
            }
            break;
        }
        front.present();
        if (benching) {
            frameMs.push_back(msSince(start));
            if (static_cast<int>(frameMs.size()) >= o.benchFrames) break;
        }
    }

    if (benching && !frameMs.empty()) {
        // Same window, same swap. The clear-only baseline shows what the machine's presentation
        // costs by itself; the full-screen pass what shading every pixel once costs, which on a
        // software rasteriser is most of a frame: the fair yardstick of the frame's own work.
        for (int i = 0; i < o.benchFrames; ++i) {
            const auto start = Clock::now();
            front.pollEvents(false);
            front.clearOnly();
            clearMs.push_back(msSince(start));
        }
        for (int i = 0; i < o.benchFrames; ++i) {
            const auto start = Clock::now();
            front.pollEvents(false);
            front.fullScreenPass();
            passMs.push_back(msSince(start));
        }
        const auto f = summarizeFrameTimes(frameMs);
        const auto c = summarizeFrameTimes(clearMs);
        const auto p = summarizeFrameTimes(passMs);
        std::printf("frames: %zu, quality %s\n", frameMs.size(),
                    engine.settings().qualityLevel >= 1 ? "high" : "low");
        std::printf("frame time: mean %.3f ms, p95 %.3f ms\n", f.mean, f.p95);
        std::printf("clear-only: mean %.3f ms, p95 %.3f ms\n", c.mean, c.p95);
        std::printf("ratio (mean): %.2f\n", c.mean > 0 ? f.mean / c.mean : 0.0);
        std::printf("full-screen pass: mean %.3f ms, p95 %.3f ms\n", p.mean, p.p95);
        std::printf("frame: ours %.3f ms, full-screen pass %.3f ms, ratio %.2f\n", f.mean, p.mean,
                    p.mean > 0 ? f.mean / p.mean : 0.0);
        std::fflush(stdout);
    }
    return exitCode;
}

}  // namespace ts::render
