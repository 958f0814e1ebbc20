#include "app/play_command.h"

#include <iostream>
#include <memory>

#include "app/game_setup.h"
#include "app/script_driver.h"
#include "platform/store/key_value_store.h"
#include "platform/store/signal_flush.h"

namespace ts::app {

namespace {

struct PlayArgs {
    bool headless = false;
    std::string script;
    std::string scene;
    int fps = 50;
    bool quiet = false;
};

int runHeadless(const AppOptions& options, const PlayArgs& args) {
    auto game = makeGame(options);
    Engine& engine = *game.engine;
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
    int rc = kScriptOk;
    if (!args.script.empty()) {
        rc = driver.runFile(args.script);
    } else {
        driver.advanceSeconds(5.0);
        rc = engine.resources().errorCount() > 0 ? kAssetError : kScriptOk;
    }
    signals.flushIfExitRequested(*game.store);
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
    play->callback([args, &options, &exitCode] {
        if (!args->headless) {
            std::cerr
                << "trapspeed: the game window is not built yet; use --headless --script FILE\n";
            exitCode = 2;
            return;
        }
        exitCode = runHeadless(options, *args);
    });
}

}  // namespace ts::app
