#include "render/front_end.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>

#include <SDL2/SDL.h>

#include "platform/engine.h"
#include "render/ad_panel.h"
#include "render/image.h"
#include "render/input_feed.h"
#include "render/renderer.h"
#include "render/scene_view.h"
#include "render/telemetry.h"
#include "render/ui.h"
#include "render/window.h"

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

// Speed of the object tagged "Player" from its motion, for the dashboard until the
// vehicle reports its own telemetry.
struct MotionSpeed {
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

}  // namespace

int runWindowed(EngineContext& engine, const FrontEndOptions& o) {
    Log& log = engine.log();
    WindowSettings ws;
    ws.width = o.width;
    ws.height = o.height;
    ws.fullscreen = o.fullscreen;
    ws.vsync = o.benchFrames <= 0;
    ws.videoDriver = o.videoDriver;
    if (ws.videoDriver.empty() && !o.screenshotPath.empty() && !probeDisplay().available) {
        log.info("no display found; rendering the screenshot offscreen");
        ws.videoDriver = "offscreen";
    }
    Window window(ws);
    if (!window.ok()) {
        log.error(window.error());
        return kFrontEndNoDisplay;
    }
    log.info("window: " + window.driver() + ", OpenGL " + window.glVersion());
    Renderer renderer;
    if (!renderer.ok()) {
        log.error("renderer shaders failed: " + renderer.error());
        return kFrontEndNoDisplay;
    }
    Ui ui(window, UiSettings{});
    if (!ui.warning().empty()) log.warning(ui.warning());
    InputFeed input(engine.input());
    TelemetryHistory history;
    MotionSpeed motion;
    RenderFrame frame;

    const bool benching = o.benchFrames > 0;
    std::vector<double> frameMs, clearMs;
    frameMs.reserve(static_cast<std::size_t>(std::max(o.benchFrames, 0)));
    clearMs.reserve(frameMs.capacity());

    auto last = Clock::now();
    float lastFrameMs = 0.0f;
    bool running = true;
    int exitCode = 0;
    while (running) {
        const auto start = Clock::now();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) running = false;
            const bool uiTook = ui.processEvent(e);
            if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.sym == SDLK_F3)
                ui.toggleTelemetry();
            // The pointer goes to the game even over a button: on the phone a touch on
            // the play button is a touch of the screen too.
            (void)uiTook;
            // While a video covers the game, the touches and keys are the video's.
            if (adVideoOpen(engine))
                input.releaseAll();
            else
                input.handle(e);
        }
        if (!running) break;

        // Real time, capped so a stall (window drag, breakpoint) is not one huge step.
        const float dt = benching ? 1.0f / 60.0f
                                  : static_cast<float>(std::min(
                                        std::chrono::duration<double>(start - last).count(), 0.1));
        last = start;
        engine.frame(dt);

        int w = 0, h = 0;
        window.drawableSize(w, h);
        collectFrame(engine, frame);
        renderer.render(frame, w, h);

        std::optional<TelemetrySample> sample = findTelemetry(engine);
        if (!sample) sample = motion.sample(engine, dt);
        if (sample) history.push(*sample);
        ui.frame(engine, w, h, sample, history, lastFrameMs);

        if (!o.screenshotPath.empty() && engine.time().time >= o.screenshotAfter) {
            const Image img = readFramebuffer(w, h);
            if (writePng(o.screenshotPath, img)) {
                log.info("screenshot written to " + o.screenshotPath);
            } else {
                log.error("cannot write the screenshot " + o.screenshotPath);
                exitCode = 1;
            }
            break;
        }
        window.swap();
        lastFrameMs = static_cast<float>(msSince(start));
        if (benching) {
            frameMs.push_back(lastFrameMs);
            if (static_cast<int>(frameMs.size()) >= o.benchFrames) break;
        }
    }

    if (benching && !frameMs.empty()) {
        // Same window, same swap: the clear-only baseline shows what the machine's
        // presentation costs by itself, so the ratio means something on a noisy host.
        for (int i = 0; i < o.benchFrames; ++i) {
            const auto start = Clock::now();
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
            }
            int w = 0, h = 0;
            window.drawableSize(w, h);
            renderer.clearOnly(w, h);
            window.swap();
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
