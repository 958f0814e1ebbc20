#pragma once
// The windowed game: opens the window, runs the engine's frame loop in real time,
// draws the scene and the UI, feeds input, writes screenshots and measures frames.
// FrontEnd is one frame of that at a time, for the loop here and for scripted runs.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "render/desktop_shell.h"
#include "render/image.h"
#include "render/scene_pictures.h"
#include "render/window.h"

union SDL_Event;
struct _SDL_GameController;
struct _SDL_Joystick;

namespace ts {
class EngineContext;
class Button;
}  // namespace ts

namespace ts::render {

class Renderer;
class Ui;
class InputFeed;
class FrameTarget;
class TelemetryHistory;
struct RenderFrame;

struct FrontEndOptions {
    int width = 1280, height = 720;  // window size, pixels
    bool fullscreen = false;
    bool mute = false;             // for the audio backend; the renderer ignores it
    std::string screenshotPath;    // non-empty: write a PNG after `screenshotAfter` and exit
    float screenshotAfter = 0.0f;  // game seconds
    int benchFrames = 0;           // > 0: measure this many frames, print, exit
    // Empty: a real display ("x11,wayland"); when there is none and a screenshot is
    // asked for, "offscreen" is used. Set to force a driver.
    std::string videoDriver;
    // Stages scenes for the interface's scene pictures (the level cards); none: no pictures.
    SceneStager stageScene;
};

inline constexpr int kFrontEndNoDisplay = 3;  // exit code: no display / no GL context

// Runs until the window closes (0), a screenshot was written (0, 1 if it could not be
// written), or the bench finished (0). Messages go to the engine's log.
int runWindowed(EngineContext& engine, const FrontEndOptions& options);

// The window with its GL context, the renderer, the UI and the device feed, and the
// work of one frame between them.
class FrontEnd {
  public:
    struct Settings {
        WindowSettings window;
        // Draw into an offscreen target copied to the window, so the frame last shown
        // can be read back at any time (scripted screenshots).
        bool keepFrame = false;
        // Stages scenes for the interface's scene pictures; none: no pictures.
        SceneStager stageScene;
        // Pictures are made off the frame (the windowed game), or at once within the frame
        // that first shows them (scripted runs, whose pictures must not depend on timing).
        bool picturesOffTheFrame = false;
    };

    FrontEnd(EngineContext& engine, const Settings& settings);
    ~FrontEnd();
    FrontEnd(const FrontEnd&) = delete;
    FrontEnd& operator=(const FrontEnd&) = delete;

    // Empty when the window, its GL context and the renderer are ready; otherwise why not.
    const std::string& error() const { return error_; }
    // Start-up warnings of the UI (font missing...), for the log.
    const std::string& warning() const { return warning_; }
    Window& window() { return *window_; }

    // Drains the window's events. With `devices` the keyboard, mouse, touch and gamepads
    // reach the UI and the game; without, they are dropped (a scripted run: the script is
    // the only player). Returns false once the window was asked to close, or the player
    // confirmed quitting.
    bool pollEvents(bool devices);
    // One event through the path every device event takes: the UI, the window's own keys
    // (F3, Esc, F11, Alt+Enter), the wheel and gamepads, the game's input.
    void dispatch(const SDL_Event& event);
    // Esc, the wheel, the gamepad's focus and the quit confirm.
    DesktopShell& shell() { return shell_; }
    const DesktopShell& shell() const { return shell_; }
    // The window size in points, as the UI lays out.
    glm::vec2 windowSize() const;
    // Gamepads opened so far (plugged in before or while running).
    int padCount() const { return static_cast<int>(pads_.size()); }

    // Made-up device input, through dispatch() like the real devices'.
    // A key by its input-model name ("left", "space", "f3"); false when no keyboard key
    // has that name.
    bool key(std::string_view name, bool down);
    // The left mouse button at a point of the window (points, origin top left).
    void pointer(bool down, glm::vec2 at);
    glm::vec2 centre() const;
    // The mouse wheel at the window's middle, in notches (positive: towards the player).
    void wheel(float notches);
    // The window gains or loses its focus, as the window system says it.
    void windowFocus(bool gained);
    // A virtual gamepad for scripts: plugged in (it arrives as a real one does, through the
    // event queue, so it takes its buttons from the next frame on), its buttons and axes set
    // by SDL game controller names ("a", "dpleft", "leftx", "righttrigger"), then unplugged.
    // False with `error` saying why not.
    bool padConnect(std::string& error);
    bool padDisconnect(std::string& error);
    bool padButton(std::string_view name, bool down, std::string& error);
    bool padAxis(std::string_view name, float value, std::string& error);
    // The centre of the button as the UI draws it now; empty when it is not drawn
    // (hidden, disabled).
    std::optional<glm::vec2> whereDrawn(const Button& button) const;
    // Whether the UI's hit test completed a press of `button` in the last frame; when
    // not, `instead` lists the paths of the buttons it pressed.
    bool pressedLastFrame(const Button& button, std::vector<std::string>& instead) const;

    // engine.frame(dt), then draw(dt).
    void frame(double dt);
    // Draws the engine's current state: the scene, then the UI pass (its clicks run
    // after it).
    void draw(float dt);
    // Shows the drawn frame and counts its time.
    void present();
    // Clears the window only (the baseline of frame-time measurements).
    void clearOnly();
    void fullScreenPass();  // the measuring baseline (Renderer::fullScreenPass), then the swap
    // The frame last drawn: from the kept frame, else the current framebuffer (before
    // present()).
    Image capture() const;
    bool drawnAny() const { return drawnAny_; }

  private:
    struct MotionSpeed;

    void onControllerEvent(const SDL_Event& e);
    void onKey(const SDL_Event& e);
    bool virtualPadOpen(std::string& error) const;

    EngineContext& engine_;
    Settings settings_;
    DesktopShell shell_;
    bool padInit_ = false;
    struct PadCloser {
        void operator()(_SDL_GameController* c) const;
    };
    struct JoystickCloser {
        void operator()(_SDL_Joystick* j) const;
    };
    std::vector<std::unique_ptr<_SDL_GameController, PadCloser>> pads_;
    std::unique_ptr<_SDL_Joystick, JoystickCloser> virtualPad_;  // scripts' made-up pad
    int virtualId_ = -1;    // its joystick instance, kept for its "removed" event
    bool altHeld_ = false;  // for Alt+Enter from made-up key events too
    std::string error_, warning_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<Ui> ui_;
    std::unique_ptr<InputFeed> input_;
    std::unique_ptr<FrameTarget> target_;
    std::unique_ptr<ScenePictures> pictures_;
    std::unique_ptr<TelemetryHistory> history_;
    std::unique_ptr<MotionSpeed> motion_;
    std::unique_ptr<RenderFrame> frame_;
    std::chrono::steady_clock::time_point frameStart_;
    float lastFrameMs_ = 0.0f;
    bool drawnAny_ = false;
};

// Mean and 95th percentile of a list of frame times (milliseconds).
struct FrameTimeSummary {
    double mean = 0.0, p95 = 0.0;
};
FrameTimeSummary summarizeFrameTimes(std::vector<double> ms);

}  // namespace ts::render
