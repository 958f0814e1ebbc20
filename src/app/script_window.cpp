#include "app/script_window.h"

#include <cstdio>
#include <thread>

#include "platform/engine.h"
#include "platform/widgets.h"
#include "render/front_end.h"
#include "render/image.h"

namespace ts::app {

namespace {

using Clock = std::chrono::steady_clock;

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

std::string pointText(glm::vec2 p) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "(%.0f, %.0f)", p.x, p.y);
    return buf;
}

}  // namespace

WindowScript::WindowScript(EngineContext& engine, render::FrontEnd& front, int fps, bool realtime)
    : engine_(engine), front_(front), dt_(1.0 / fps), realtime_(realtime) {}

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

std::string WindowScript::click(const Button& button) {
    const std::string path = button.object().path();
    const auto at = front_.whereDrawn(button);
    if (!at) return "\"" + path + "\" is not drawn in the window";
    // Down in one frame, up in the next, as a finger does; the UI decides what was hit.
    front_.pointer(true, *at);
    frame(dt_);
    front_.pointer(false, *at);
    frame(dt_);
    std::vector<std::string> instead;
    if (front_.pressedLastFrame(button, instead)) return {};
    std::string why = "the press at " + pointText(*at) + ", where \"" + path + "\" is drawn, ";
    if (instead.empty()) return why + "pressed no button";
    why += "pressed";
    for (const auto& p : instead) why += " \"" + p + "\"";
    return why + " instead";
}

ScriptCamera::Shot WindowScript::screenshot(const std::string& path, std::string& message) {
    if (!front_.drawnAny()) {
        // Nothing shown yet: show the state as it is before the first frame.
        front_.draw(static_cast<float>(dt_));
        front_.present();
    }
    return writeShot(engine_, front_.capture(), path, message);
}

OffscreenCamera::OffscreenCamera(EngineContext& engine, int width, int height, int fps)
    : engine_(engine), width_(width), height_(height), dt_(1.0f / static_cast<float>(fps)) {}

OffscreenCamera::~OffscreenCamera() = default;

ScriptCamera::Shot OffscreenCamera::screenshot(const std::string& path, std::string& message) {
    if (!front_ && unavailable_.empty()) {
        render::FrontEnd::Settings s;
        s.window.width = width_;
        s.window.height = height_;
        s.window.hidden = true;
        s.window.vsync = false;
        s.window.videoDriver = "offscreen";
        s.keepFrame = true;
        front_ = std::make_unique<render::FrontEnd>(engine_, s);
        if (!front_->error().empty()) {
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
    front_->draw(dt_);
    return writeShot(engine_, front_->capture(), path, message);
}

}  // namespace ts::app
