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

#include "render/image.h"
#include "render/window.h"

union SDL_Event;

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

    // Drains the window's events. With `devices` the keyboard, mouse and touch reach the
    // UI and the game; without, they are dropped (a scripted run: the script is the only
    // player). Returns false once the window was asked to close.
    bool pollEvents(bool devices);
    // One event through the path every device event takes: the UI, F3, the game's input.
    void dispatch(const SDL_Event& event);

    // Made-up device input, through dispatch() like the real devices'.
    // A key by its input-model name ("left", "space", "f3"); false when no keyboard key
    // has that name.
    bool key(std::string_view name, bool down);
    // The left mouse button at a point of the window (points, origin top left).
    void pointer(bool down, glm::vec2 at);
    glm::vec2 centre() const;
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
    // The frame last drawn: from the kept frame, else the current framebuffer (before
    // present()).
    Image capture() const;
    bool drawnAny() const { return drawnAny_; }

  private:
    struct MotionSpeed;

    EngineContext& engine_;
    Settings settings_;
    std::string error_, warning_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<Ui> ui_;
    std::unique_ptr<InputFeed> input_;
    std::unique_ptr<FrameTarget> target_;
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
