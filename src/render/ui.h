#pragma once
// The game's interface over the 3D view, with Dear ImGui: the scene's text widgets and
// buttons at their authored rectangles (bold font, large rounded buttons), the
// dashboard, the telemetry overlay (F3, with the live reload switch) and live reload's error
// line.
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/ref.h"
#include "platform/visual_sources.h"
#include "platform/widgets.h"
#include "render/canvas.h"
#include "render/telemetry.h"

union SDL_Event;
struct ImFont;
struct ImDrawList;

namespace ts {
class EngineContext;
class Button;
class SceneObject;
}  // namespace ts

namespace ts::render {

class Window;
class DesktopShell;
class ScenePictures;

struct UiSettings {
    std::string fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    bool showDashboard = true;
    bool showTelemetry = false;
};

class Ui {
  public:
    Ui(Window& window, UiSettings settings);
    ~Ui();
    Ui(const Ui&) = delete;
    Ui& operator=(const Ui&) = delete;

    bool ok() const { return ok_; }
    // Warnings from start-up (font missing...), for the log.
    const std::string& warning() const { return warning_; }

    // Returns true when the UI wants the event for itself.
    bool processEvent(const SDL_Event& event);
    void toggleTelemetry() { settings_.showTelemetry = !settings_.showTelemetry; }
    bool telemetryShown() const { return settings_.showTelemetry; }

    // Builds and draws one UI frame over what the renderer drew. Clicked buttons run
    // their actions after the UI pass (an action may load a scene or destroy objects).
    // With a `shell`, its gamepad focus is drawn, and while it asks before quitting the
    // scene's buttons take no presses and the confirm's Yes/No answer it.
    void frame(EngineContext& engine, int width, int height,
               const std::optional<TelemetrySample>& sample, const TelemetryHistory& history,
               float frameMs, DesktopShell* shell = nullptr);

    // Where a widget's object is drawn in a window of `window` points: at its UiRect, or
    // at the default rectangle without one.
    ScreenRect drawnRect(const SceneObject& object, glm::vec2 window) const;

    // The buttons whose press the hit test completed in the last frame, as they were
    // before their actions ran (an action may destroy its button: compare, never follow).
    struct Pressed {
        const Button* button = nullptr;
        std::string path;
    };
    const std::vector<Pressed>& pressedLastFrame() const { return pressed_; }

    // Where the ScenePicture widgets' pictures come from; none: they show their tint only.
    void setPictures(ScenePictures* pictures) { pictures_ = pictures; }

  private:
    void drawWidgets(EngineContext& engine, int width, int height, DesktopShell* shell);
    void drawQuitConfirm(const DesktopShell& shell, ImDrawList* dl, glm::vec2 window);
    void drawDashboard(const TelemetrySample& sample, int width, int height);
    void drawTelemetry(EngineContext& engine, const TelemetryHistory& history, float frameMs);
    void drawReloadError(EngineContext& engine, glm::vec2 window);

    UiSettings settings_;
    Window& window_;
    bool ok_ = false;
    std::string warning_;
    ImFont* small_ = nullptr;  // overlay text
    ImFont* large_ = nullptr;  // widgets, scaled to their authored sizes
    ScenePictures* pictures_ = nullptr;
    std::vector<Ref<Button>> clicked_;
    std::vector<Pressed> pressed_;
    Ref<Button> held_;            // where the press in progress began
    int quitPress_ = 0;           // the quit confirm's button it began on: 1 Yes, 2 No
    bool adClosePress_ = false;   // it began on the video's Close
    std::optional<bool> answer_;  // the quit confirm's Yes/No pressed this frame
    // The primary pointer as the UI sees it, tracked from events (mouse and touch):
    // the backend's own polling misses touches and unfocused windows. A press and
    // release within one frame still shows as down for one frame.
    float pointerX_ = -1.0f, pointerY_ = -1.0f;  // window points
    bool pointerDown_ = false, releasePending_ = false, downShown_ = false;
    bool downThisFrame_ = false, downLastFrame_ = false;  // as the frames saw it
};

}  // namespace ts::render
