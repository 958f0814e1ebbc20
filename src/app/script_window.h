#pragma once
// The window front-end as a script's player and camera (`trapspeed play --script`).
#include <chrono>
#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "app/script_driver.h"
#include "render/scene_pictures.h"

namespace ts::render {
class FrontEnd;
}

namespace ts::app {

// A windowed run: every frame goes through the window at the fixed step, input arrives as
// made-up device events, clicks land where the buttons are drawn, and screenshots are of
// the frame the window showed last.
class WindowScript : public ScriptWindow, public ScriptDesk {
  public:
    // `realtime`: frames are paced to the wall clock; otherwise they run as fast as the
    // machine draws them.
    WindowScript(EngineContext& engine, render::FrontEnd& front, int fps, bool realtime);

    void frame(double dt) override;
    std::string key(const std::string& name, bool down) override;
    void pointer(bool down) override;
    std::string press(const Button& button) override;
    void release() override;
    std::string pressResult(const Button& button) override;
    Shot screenshot(const std::string& path, std::string& message) override;
    ScriptDesk& desk() override { return *this; }

    // Keys take the window's key path (WindowScript::key), so nothing more to do here.
    void headlessKey(const std::string&, bool) override {}
    std::string wheel(float notches) override;
    std::string pad(const std::vector<std::string>& words) override;
    std::string resize(int width, int height) override;
    std::string focus(bool back) override;
    bool timeStopped() override;
    nlohmann::ordered_json state() override;
    // A confirmed quit closes the window: closed() tells.
    bool quit() const override { return false; }

    // The window was asked to close, or the player confirmed quitting (the run then stops
    // like on SIGINT).
    bool closed() const { return closed_; }

  private:
    EngineContext& engine_;
    render::FrontEnd& front_;
    double dt_;
    bool realtime_;
    bool closed_ = false;
    std::chrono::steady_clock::time_point next_{};
    glm::vec2 pressAt_{0.0f};  // where the click in progress pressed, window points
    std::string pressedPath_;  // the button it pressed, for the verdict's message
};

// A headless run's camera: renders the current state offscreen with the window's
// renderer and UI, on a hidden surface opened at the first picture.
class OffscreenCamera : public ScriptCamera {
  public:
    OffscreenCamera(EngineContext& engine, int width, int height, int fps);
    ~OffscreenCamera() override;

    Shot screenshot(const std::string& path, std::string& message) override;

    // What the interface's scene pictures are made from (none: the pictures show their tint).
    render::SceneStager stageScene;

  private:
    EngineContext& engine_;
    int width_, height_;
    float dt_;
    std::unique_ptr<render::FrontEnd> front_;
    std::string unavailable_;  // why no GL context could be had, once tried
};

}  // namespace ts::app
