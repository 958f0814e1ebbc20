#include "render/front_end.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include <SDL2/SDL.h>

#include "platform/engine.h"
#include "platform/widgets.h"
#include "render/frame_target.h"
#include "render/ad_panel.h"
#include "render/image.h"
#include "render/input_feed.h"
#include "render/renderer.h"
#include "render/scene_view.h"
#include "render/telemetry.h"
#include "render/ui.h"

namespace ts::render {

FrameTimeSummary summarizeFrameTimes(std::vector<double> ms) {
    FrameTimeSummary s;
    if (ms.empty()) return s;
    s.mean = std::accumulate(ms.begin(), ms.end(), 0.0) / static_cast<double>(ms.size());
    // Nearest-rank percentile: the smallest value with at least 95 % of samples at or below.
    const auto rank = static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(ms.size())));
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
    input_ = std::make_unique<InputFeed>(engine.input());
    if (settings.keepFrame) target_ = std::make_unique<FrameTarget>();
    frameStart_ = Clock::now();
}

// The GL objects go while the context still exists: the window goes last.
FrontEnd::~FrontEnd() {
    target_.reset();
    ui_.reset();
    renderer_.reset();
}

bool FrontEnd::pollEvents(bool devices) {
    bool open = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) open = false;
        if (devices) dispatch(e);
    }
    return open;
}

void FrontEnd::dispatch(const SDL_Event& e) {
    const bool uiTook = ui_->processEvent(e);
    if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.sym == SDLK_F3)
        ui_->toggleTelemetry();
    // The pointer goes to the game even over a button: on the phone a touch on
    // the play button is a touch of the screen too.
    (void)uiTook;
    // While a video covers the game, the touches and keys are the video's.
    if (adVideoOpen(engine_))
        input_->releaseAll();
    else
        input_->handle(e);
}

bool FrontEnd::key(std::string_view name, bool down) {
    const SDL_Keycode code = SDL_GetKeyFromName(std::string(name).c_str());
    // Only names the feed gives back unchanged: otherwise the game would see another key.
    if (code == SDLK_UNKNOWN || keyName(code) != name) return false;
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

glm::vec2 FrontEnd::centre() const {
    int w = 0, h = 0;
    window_->size(w, h);
    return glm::vec2(static_cast<float>(w), static_cast<float>(h)) * 0.5f;
}

std::optional<glm::vec2> FrontEnd::whereDrawn(const Button& button) const {
    if (!button.isActive()) return std::nullopt;
    int w = 0, h = 0;
    window_->size(w, h);
    return ui_->drawnRect(button.object(), glm::vec2(static_cast<float>(w), static_cast<float>(h)))
        .center();
}

bool FrontEnd::pressedLastFrame(const Button& button, std::vector<std::string>& instead) const {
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
    engine_.frame(dt);
    draw(static_cast<float>(dt));
}

void FrontEnd::draw(float dt) {
    int w = 0, h = 0;
    window_->drawableSize(w, h);
    // A minimised window has no pixels: nothing to keep, and no reason to give up the target.
    if (target_ && w > 0 && h > 0 && !target_->bind(w, h)) {
        engine_.log().error(target_->error() + "; drawing straight into the window");
        target_.reset();
    }
    collectFrame(engine_, *frame_);
    renderer_->render(*frame_, w, h);

    std::optional<TelemetrySample> sample = findTelemetry(engine_);
    if (!sample) sample = motion_->sample(engine_, dt);
    if (sample) history_->push(*sample);
    ui_->frame(engine_, w, h, sample, *history_, lastFrameMs_);
    drawnAny_ = true;
}

void FrontEnd::present() {
    if (target_) target_->copyToWindow();
    window_->swap();
    lastFrameMs_ = static_cast<float>(msSince(frameStart_));
}

void FrontEnd::clearOnly() {
    int w = 0, h = 0;
    window_->drawableSize(w, h);
    renderer_->clearOnly(w, h);
    window_->swap();
}

Image FrontEnd::capture() const {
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
    std::vector<double> frameMs, clearMs;
    frameMs.reserve(static_cast<std::size_t>(std::max(o.benchFrames, 0)));
    clearMs.reserve(frameMs.capacity());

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
        // Same window, same swap: the clear-only baseline shows what the machine's
        // presentation costs by itself, so the ratio means something on a noisy host.
        for (int i = 0; i < o.benchFrames; ++i) {
            const auto start = Clock::now();
            front.pollEvents(false);
            front.clearOnly();
            clearMs.push_back(msSince(start));
        }
        const auto f = summarizeFrameTimes(frameMs);
        const auto c = summarizeFrameTimes(clearMs);
        std::printf("frames: %zu\n", frameMs.size());
        std::printf("frame time: mean %.3f ms, p95 %.3f ms\n", f.mean, f.p95);
        std::printf("clear-only: mean %.3f ms, p95 %.3f ms\n", c.mean, c.p95);
        std::printf("ratio (mean): %.2f\n", c.mean > 0 ? f.mean / c.mean : 0.0);
        std::fflush(stdout);
    }
    return exitCode;
}

}  // namespace ts::render
