#include "app/play_command.h"

#include <iostream>
#include <memory>

#include "app/game_setup.h"
#include "app/script_driver.h"
#include "app/test_drive.h"
#include "core/format.h"
#include "platform/store/key_value_store.h"
#include "platform/store/signal_flush.h"
#include "render/front_end.h"
#include "render/window.h"
#include "vehicle/car_controller.h"

namespace ts::app {

namespace {

struct PlayArgs {
    bool headless = false;
    std::string script;
    std::string scene;
    int fps = 50;
    bool quiet = false;
    render::FrontEndOptions window;
};

// The scripted run played when there is no display (and by `make play` on a server).
constexpr const char* kDemoScript = "Scripts/demo.txt";

int runHeadless(const AppOptions& options, const PlayArgs& args) {
    auto game = makeGame(options);
    EngineContext& engine = *game.engine;
    engine.log().setEchoInfo(!args.quiet);
    ExitSignalWatch signals;
    std::string scene = args.scene;
    if (scene.empty() && !engine.sceneList().names.empty())
        scene = engine.sceneList().names.front();
    if (scene.empty()) {
        std::cerr << "trapspeed: no scene given and the scene list is empty\n";
        return kAssetError;
    }
    if (!engine.loadSceneNow(scene)) {
        std::cerr << "trapspeed: cannot load scene \"" << scene << "\"\n";
        return kAssetError;
    }
    ScriptDriver driver(engine, ScriptOptions{args.fps}, std::cout, std::cerr);
    // Ctrl-C or SIGTERM stops the run after the current frame; progress is saved below.
    driver.setStopRequested([&signals] { return signals.exitRequested(); });
    int rc = kScriptOk;
    if (!args.script.empty()) {
        rc = driver.runFile(args.script);
    } else if (auto demo = engine.resources().resolve(kDemoScript, "")) {
        rc = driver.runFile(demo->string());
        std::cout << "demo: " << (rc == kScriptOk ? "finished" : "FAILED") << " after "
                  << engine.time().time << " s of game time in scene \"" << engine.activeSceneName()
                  << "\"\n";
        for (const TestCarSpawner* s : engine.findComponents<TestCarSpawner>())
            if (const VTX_CarControllerV3* car = s->car())
                std::cout << "demo: the test car reached " << formatF0(s->topSpeed)
                          << " km/h, drove " << formatF0(s->distance) << " m and now stands at "
                          << formatF0(car->speed) << " km/h\n";
    }
    signals.flushIfExitRequested(*game.store);
    game.store->flush();
    return rc;
}

int runWindowedGame(const AppOptions& options, const PlayArgs& args) {
    auto game = makeGame(options, GameOptions{.audio = !args.window.mute, .browser = true});
    EngineContext& engine = *game.engine;
    engine.log().setEchoInfo(!args.quiet);
    std::string scene = args.scene;
    if (scene.empty() && !engine.sceneList().names.empty())
        scene = engine.sceneList().names.front();
    if (scene.empty() || !engine.loadSceneNow(scene)) {
        std::cerr << "trapspeed: cannot load scene \"" << scene << "\"\n";
        return kAssetError;
    }
    const int rc = render::runWindowed(engine, args.window);
    game.store->flush();
    return rc;
}

}  // namespace

void addPlayCommand(CLI::App& app, const AppOptions& options, int& exitCode) {
    auto args = std::make_shared<PlayArgs>();
    auto* play =
        app.add_subcommand("play", "Play the game (in a window, or headless from a script)");
    play->add_flag("--headless", args->headless, "Run without a window");
    play->add_option("--script", args->script, "Script to drive a headless run (docs/scripting.md)")
        ->check(CLI::ExistingFile);
    play->add_option("--scene", args->scene,
                     "Scene to start in (default: the first of the scene list)");
    play->add_option("--fps", args->fps, "Frames per game second in headless runs")
        ->check(CLI::Range(1, 1000));
    play->add_flag("--quiet", args->quiet, "Do not echo info log lines to stderr");
    play->add_option("--width", args->window.width, "Window width in pixels")
        ->check(CLI::Range(64, 16384));
    play->add_option("--height", args->window.height, "Window height in pixels")
        ->check(CLI::Range(64, 16384));
    play->add_flag("--fullscreen", args->window.fullscreen, "Full-screen window");
    play->add_flag("--mute", args->window.mute, "No sound");
    play->add_option("--screenshot", args->window.screenshotPath,
                     "Write a PNG of the window and exit");
    play->add_option("--after", args->window.screenshotAfter, "Game seconds before the screenshot")
        ->check(CLI::NonNegativeNumber);
    play->add_option("--bench-frames", args->window.benchFrames,
                     "Measure this many frames, print mean and 95th-percentile times, exit")
        ->check(CLI::PositiveNumber);
    play->callback([args, &options, &exitCode] {
        // Screenshots and frame benches can render offscreen; a plain play needs a display.
        const bool offscreenOk =
            !args->window.screenshotPath.empty() || args->window.benchFrames > 0;
        if (!args->headless && !offscreenOk && !render::probeDisplay().available) {
            std::cout
                << "no display found; running a headless demo — use --headless to silence this\n";
            args->headless = true;
        }
        exitCode = args->headless ? runHeadless(options, *args) : runWindowedGame(options, *args);
    });
}

}  // namespace ts::app
