// `trapspeed play`: the kinds of run and what each sets up.
//
//   PlayArgs, addDataFolder, withSeed   the options, the data folder's files, the seed
//   RunRecording   --record: the start noted, the recorder attached, the run's line at the end
//   loadStartScene   the scene to start in
//   runHeadless, runWindowedGame, runWindowedScript, runReplay   one per kind of run
//   addPlayCommand   the command line, the checks made before any run (a --record target),
//                    and which kind of run it is
#include "app/play_command.h"

#include <chrono>
#include <iostream>
#include <memory>
#include <optional>

#include "app/game_setup.h"
#include "app/replay.h"
#include "app/script_driver.h"
#include "app/script_window.h"
#include "app/test_drive.h"
#include "core/format.h"
#include "platform/data_folder.h"
#include "platform/local_ad_service.h"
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
    bool realtime = false;  // windowed scripts: pace frames to the wall clock
    render::FrontEndOptions window;
    std::string ads = "on";           // the local ad service's start state
    std::optional<double> adSeconds;  // default: 0 headless (scripts), 5 in a window
    std::string record;               // write the run's replay file here
    std::string replay;               // play this replay file back
    bool ghost = false;               // headless runs: keep and show the best run's ghost
    bool photoFinish = false;         // scripts and replays: show the finish seen again
    std::string quality;              // "low", "high" or empty: the saved setting
    bool watch = false;               // live reload of the assets from the start
};

// The data folder's small files (the best runs' ghosts and their switch): windowed games and
// scripts keep them; headless runs only when asked, so tools and tests leave none behind.
void addDataFolder(const GameContext& game, const AppOptions& options) {
    game.engine->addSystem<DataFolder>(resolveDataDir(options), game.readOnly);
}

// A run's seed is always known, so a recording can name it: the one given, else the clock's.
AppOptions withSeed(const AppOptions& options) {
    AppOptions o = options;
    if (!o.seed)
        o.seed =
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return o;
}

// The recording of a run, when --record asked for one: started once the start scene is
// loaded (with the store as it was before), ended with the run's line.
class RunRecording {
  public:
    // Notes what the run starts from; call before the start scene is loaded.
    RunRecording(const PlayArgs& args, const AppOptions& options, const GameOptions& game,
                 EngineContext& engine)
        : engine_(engine) {
        if (args.record.empty()) return;
        start_.build = buildIdentity();
        start_.assets = assetsDigest(engine.resources().root());
        start_.seed = *options.seed;
        start_.ads = args.ads;
        start_.adSeconds = game.adSeconds;
        start_.store = engine.store().entries();
        recorder_ = std::make_unique<ReplayRecorder>(args.record);
    }
    // False (after saying why) when the file cannot be written.
    bool begin() {
        if (!recorder_) return true;
        if (!recorder_->ok()) {
            std::cerr << "trapspeed: " << recorder_->error() << "\n";
            return false;
        }
        start_.scene = engine_.activeSceneName();
        recorder_->start(engine_, start_);
        return true;
    }
    ReplayRecorder* recorder() { return recorder_.get(); }
    // Prints the run's line and closes the file with it; false when the file was not
    // written whole.
    bool end() {
        if (!recorder_) return true;
        recorder_->finishes().observe(engine_);
        const std::string line = runLine(recorder_->finishes().speeds(), stateHash(engine_));
        std::cout << line << "\n" << std::flush;
        recorder_->finish(line);
        if (!recorder_->ok()) {
            std::cerr << "trapspeed: " << recorder_->error() << "\n";
            return false;
        }
        return true;
    }

  private:
    EngineContext& engine_;
    ReplayStart start_;
    std::unique_ptr<ReplayRecorder> recorder_;
};

// The ad service as the options start it; a video lasts `defaultSeconds` unless told. Live
// reload watches with --watch; without it a window still has the switch (`reloadSwitch`).
GameOptions gameOptions(const PlayArgs& args, double defaultSeconds, bool audio,
                        bool reloadSwitch) {
    GameOptions game;
    game.audio = audio;
    game.liveReload = args.watch     ? LiveReloadMode::Watching
                      : reloadSwitch ? LiveReloadMode::Switch
                                     : LiveReloadMode::None;
    game.ads = parseAdStartState(args.ads).value_or(AdStartState::On);
    game.adSeconds = args.adSeconds.value_or(defaultSeconds);
    return game;
}

// The scripted run played when there is no display (and by `make play` on a server).
constexpr const char* kDemoScript = "Scripts/demo.txt";

bool loadStartScene(EngineContext& engine, const PlayArgs& args) {
    return app::loadStartScene(engine, args.scene, args.quality);
}

// The photo finish and whatever else takes the screen for a while: the windowed game shows it;
// scripts and replays only when asked, so the frames they were written for stay as they were.
void allowCinematics(EngineContext& engine, const PlayArgs& args, bool windowedGame) {
    engine.settings().cinematics = windowedGame || args.photoFinish;
}

int runHeadless(const AppOptions& appOptions, const PlayArgs& args) {
    const AppOptions options = withSeed(appOptions);
    const GameOptions gameOpts = gameOptions(args, 0.0f, false, false);
    auto game = makeGame(options, gameOpts);
    EngineContext& engine = *game.engine;
    engine.log().setEchoInfo(!args.quiet);
    allowCinematics(engine, args, false);
    if (args.ghost) addDataFolder(game, options);
    ExitSignalWatch signals;
    RunRecording recording(args, options, gameOpts, engine);
    if (!loadStartScene(engine, args)) return kAssetError;
    if (!recording.begin()) return kScriptError;
    ScriptDriver driver(engine, ScriptOptions{args.fps, args.window.width, args.window.height},
                        std::cout, std::cerr);
    driver.setRecorder(recording.recorder());
    // `screenshot` renders offscreen with the window's renderer when GL can be had.
    OffscreenCamera camera(engine, args.window.width, args.window.height, args.fps);
    camera.stageScene = sceneStager(options);
    driver.setCamera(&camera);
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
            if (const VehicleController* car = s->car())
                std::cout << "demo: the test car reached " << formatF0(s->topSpeed)
                          << " km/h, drove " << formatF0(s->distance) << " m and now stands at "
                          << formatF0(car->speed) << " km/h\n";
    }
    if (!recording.end() && rc == kScriptOk) rc = kScriptError;
    signals.flushIfExitRequested(*game.store);
    game.store->flush();
    return rc;
}

int runWindowedGame(const AppOptions& appOptions, const PlayArgs& args) {
    const AppOptions options = withSeed(appOptions);
    GameOptions gameOpts = gameOptions(args, 5.0f, !args.window.mute, true);
    gameOpts.browser = true;             // only the windowed game opens outside pages
    gameOpts.measureOffTheFrame = true;  // a card's run must not hold up a frame
    auto game = makeGame(options, gameOpts);
    EngineContext& engine = *game.engine;
    engine.log().setEchoInfo(!args.quiet);
    allowCinematics(engine, args, true);
    addDataFolder(game, options);
    RunRecording recording(args, options, gameOpts, engine);
    if (!loadStartScene(engine, args)) return kAssetError;
    if (!recording.begin()) return kScriptError;
    render::FrontEndOptions window = args.window;
    window.stageScene = sceneStager(options);
    int rc = render::runWindowed(engine, window);
    if (!recording.end() && rc == 0) rc = kScriptError;
    game.store->flush();
    return rc;
}

// The script played in the window: the same commands as headless, with every frame drawn
// and the input given as device events.
int runWindowedScript(const AppOptions& appOptions, const PlayArgs& args) {
    const AppOptions options = withSeed(appOptions);
    // Videos last as long as headless (0 s unless told), so a script ends the same either way.
    const GameOptions gameOpts = gameOptions(args, 0.0f, !args.window.mute, true);
    auto game = makeGame(options, gameOpts);
    EngineContext& engine = *game.engine;
    engine.log().setEchoInfo(!args.quiet);
    allowCinematics(engine, args, false);
    addDataFolder(game, options);
    ExitSignalWatch signals;
    RunRecording recording(args, options, gameOpts, engine);
    if (!loadStartScene(engine, args)) return kAssetError;
    render::FrontEnd::Settings settings;
    settings.window.width = args.window.width;
    settings.window.height = args.window.height;
    settings.window.fullscreen = args.window.fullscreen;
    settings.window.vsync = false;  // paced by the script's clock, or not at all
    settings.window.videoDriver = args.window.videoDriver;
    settings.keepFrame = true;
    settings.stageScene = sceneStager(options);
    render::FrontEnd front(engine, settings);
    if (!front.error().empty()) {
        std::cerr << "trapspeed: " << front.error() << "\n";
        return render::kFrontEndNoDisplay;
    }
    engine.log().info("window: " + front.window().driver() + ", OpenGL " +
                      front.window().glVersion());
    if (!front.warning().empty()) engine.log().warning(front.warning());
    WindowScript window(engine, front, args.fps, args.realtime);
    ScriptDriver driver(engine, ScriptOptions{args.fps, args.window.width, args.window.height},
                        std::cout, std::cerr);
    driver.setWindow(&window);
    if (!recording.begin()) return kScriptError;
    driver.setRecorder(recording.recorder());
    // Ctrl-C, SIGTERM or closing the window stop the run after the current frame.
    driver.setStopRequested(
        [&signals, &window] { return signals.exitRequested() || window.closed(); });
    int rc = driver.runFile(args.script);
    if (!recording.end() && rc == kScriptOk) rc = kScriptError;
    signals.flushIfExitRequested(*game.store);
    game.store->flush();
    return rc;
}

// Plays a replay file back, headless or in the window, from the start it records (seed, scene,
// store content, ad service) and prints the run's line; the data folder is not touched.
int runReplay(const AppOptions& appOptions, PlayArgs args) {
    ReplayFile file;
    std::string error;
    if (!readReplay(args.replay, file, error)) {
        std::cerr << "trapspeed: " << error << "\n";
        return kScriptError;
    }
    AppOptions options = appOptions;
    options.seed = file.start.seed;
    if (const std::string why = replayRefusal(file, assetsDigest(resolveAssetsDir(options)));
        !why.empty()) {
        std::cerr << "trapspeed: " << why << "\n";
        return kScriptError;
    }
    args.scene = file.start.scene;
    args.ads = file.start.ads;
    args.adSeconds = file.start.adSeconds;
    GameOptions gameOpts =
        gameOptions(args, file.start.adSeconds, !args.headless && !args.window.mute, false);
    gameOpts.memoryStore = true;
    auto game = makeGame(options, gameOpts);
    EngineContext& engine = *game.engine;
    engine.log().setEchoInfo(!args.quiet);
    allowCinematics(engine, args, false);
    for (const StoreEntry& e : file.start.store) {
        if (e.type == ValueType::Int)
            engine.store().setInt(e.key, e.i);
        else
            engine.store().setFloat(e.key, e.f);
    }
    ExitSignalWatch signals;
    if (!loadStartScene(engine, args)) return kAssetError;

    std::unique_ptr<render::FrontEnd> front;
    std::unique_ptr<WindowScript> window;
    std::function<void(double)> frame = [&engine](double dt) { engine.frame(dt); };
    if (!args.headless) {
        render::FrontEnd::Settings settings;
        settings.window.width = args.window.width;
        settings.window.height = args.window.height;
        settings.window.fullscreen = args.window.fullscreen;
        settings.window.vsync = false;
        settings.window.videoDriver = args.window.videoDriver;
        settings.stageScene = sceneStager(options);
        front = std::make_unique<render::FrontEnd>(engine, settings);
        if (!front->error().empty()) {
            std::cerr << "trapspeed: " << front->error() << "\n";
            return render::kFrontEndNoDisplay;
        }
        engine.log().info("window: " + front->window().driver() + ", OpenGL " +
                          front->window().glVersion());
        // The window only shows the run: its keys and clicks do not reach the game.
        window = std::make_unique<WindowScript>(engine, *front, args.fps, args.realtime);
        frame = [&window](double dt) { window->frame(dt); };
    }
    FinishWatch finishes;
    int rc = playRecords(engine, file, frame, finishes, std::cerr, [&signals, &window] {
        return signals.exitRequested() || (window && window->closed());
    });
    finishes.observe(engine);
    const std::string line = runLine(finishes.speeds(), stateHash(engine));
    std::cout << line << "\n" << std::flush;
    if (rc == 0 && !file.records.empty() && file.records.back().kind == ReplayRecord::Kind::End &&
        file.records.back().name != line) {
        std::cerr << file.path << ":" << file.records.back().line
                  << ": the replay went another way: recorded \"" << file.records.back().name
                  << "\", replayed \"" << line << "\"\n";
        rc = kExpectationFailed;
    }
    return rc;
}

}  // namespace

bool loadStartScene(EngineContext& engine, const std::string& sceneName,
                    const std::string& quality) {
    std::string scene = sceneName;
    if (scene.empty() && !engine.sceneList().names.empty())
        scene = engine.sceneList().names.front();
    if (scene.empty()) {
        std::cerr << "trapspeed: no scene given and the scene list is empty\n";
        return false;
    }
    if (!engine.loadSceneNow(scene)) {
        std::cerr << "trapspeed: cannot load scene \"" << scene << "\"\n";
        return false;
    }
    // After the scene's settings panel restored the saved choice: the option wins for the run
    // (until the player picks again in the menu).
    if (!quality.empty()) engine.settings().qualityLevel = quality == "low" ? 0 : 1;
    return true;
}

void addPlayCommand(CLI::App& app, const AppOptions& options, int& exitCode) {
    auto args = std::make_shared<PlayArgs>();
    auto* play = app.add_subcommand(
        "play", "Play the game in a window, or from a script (windowed or headless)");
    play->add_flag("--headless", args->headless, "Run without a window");
    auto* script = play->add_option("--script", args->script,
                                    "Script to play (docs/scripting.md): in the window, or "
                                    "without one with --headless")
                       ->check(CLI::ExistingFile);
    play->add_option("--scene", args->scene,
                     "Scene to start in (default: the first of the scene list)");
    play->add_option("--fps", args->fps, "Frames per game second in scripted and headless runs")
        ->check(CLI::Range(1, 1000));
    play->add_flag("--realtime", args->realtime,
                   "Windowed scripts: pace frames to the wall clock (to watch a run)");
    play->add_flag("--ghost", args->ghost,
                   "Headless runs: keep the best run of each level in the data folder and show "
                   "it as a ghost car (windowed runs always do)");
    play->add_flag("--photo-finish", args->photoFinish,
                   "Scripts and replays: after the finish line, show the last 2 s again in slow "
                   "motion, as the windowed game does (it changes nothing the run decides)");
    play->add_flag("--quiet", args->quiet, "Do not echo info log lines to stderr");
    play->add_option("--ads", args->ads,
                     "Start state of the local ad service: on (videos ready, watched to the "
                     "end), off (none ready), fail, skip")
        ->check(CLI::IsMember({"on", "off", "fail", "skip"}));
    play->add_option("--ad-length", args->adSeconds,
                     "Game seconds a video stays open (default 0 headless, 5 in a window)")
        ->check(CLI::Range(0.0, 3600.0));
    auto* record = play->add_option("--record", args->record,
                                    "Write what the player does to a replay file "
                                    "(docs/replays.md)");
    auto* replay = play->add_option("--replay", args->replay,
                                    "Play a replay file back (headless with --headless) and "
                                    "print the run's finish speeds and state hash")
                       ->check(CLI::ExistingFile)
                       ->excludes(script)
                       ->excludes(record);
    // A reloaded file changes the run under the recording, which its replay could not repeat.
    play->add_flag("--watch", args->watch,
                   "Live reload: watch the assets folder, and read the changed cars, levels, "
                   "scenes and configuration files again at the next scene load (F5 loads the "
                   "current scene again)")
        ->excludes(record)
        ->excludes(replay);
    play->add_option("--width", args->window.width, "Window width in pixels")
        ->check(CLI::Range(64, 16384));
    play->add_option("--height", args->window.height, "Window height in pixels")
        ->check(CLI::Range(64, 16384));
    play->add_flag("--fullscreen", args->window.fullscreen, "Full-screen window");
    play->add_flag("--mute", args->window.mute, "No sound");
    play->add_option("--quality", args->quality,
                     "Graphics quality for this run: low (no shadows, fewer particles) or high")
        ->check(CLI::IsMember({"low", "high"}));
    play->add_option("--screenshot", args->window.screenshotPath,
                     "Write a PNG of the window and exit")
        ->excludes(script);
    play->add_option("--after", args->window.screenshotAfter, "Game seconds before the screenshot")
        ->check(CLI::NonNegativeNumber);
    play->add_option("--bench-frames", args->window.benchFrames,
                     "Measure this many frames, print mean and 95th-percentile times, exit")
        ->check(CLI::PositiveNumber)
        ->excludes(script);
    play->callback([args, &options, &exitCode] {
        // Screenshots and frame benches can render offscreen; a plain play needs a display.
        const bool offscreenOk =
            !args->window.screenshotPath.empty() || args->window.benchFrames > 0;
        if (!args->headless && !offscreenOk && !render::probeDisplay().available) {
            std::cout << (!args->replay.empty()  ? "no display found; running the replay headless"
                          : args->script.empty() ? "no display found; running a headless demo"
                                                 : "no display found; running the script headless")
                      << " — use --headless to silence this\n";
            args->headless = true;
        }
        // A recording replaces its file only at the end, and only a file it may replace.
        if (!args->record.empty()) {
            const RecordGuard guard{
                resolveDataDir(options), resolveAssetsDir(options), {args->script}};
            if (const std::string why = recordTargetProblem(args->record, guard); !why.empty()) {
                std::cerr << "trapspeed: --record " << args->record << ": " << why << "\n";
                exitCode = kScriptError;
                return;
            }
        }
        if (!args->replay.empty())
            exitCode = runReplay(options, *args);
        else if (args->headless)
            exitCode = runHeadless(options, *args);
        else if (!args->script.empty())
            exitCode = runWindowedScript(options, *args);
        else
            exitCode = runWindowedGame(options, *args);
    });
}

}  // namespace ts::app
