#pragma once
// Building the engine the way every `trapspeed` subcommand needs it: component types
// registered, scene list read from the assets, the progress store attached.
#include <memory>

#include "app/app_options.h"
#include "platform/engine.h"
#include "platform/local_ad_service.h"
#include "platform/store/data_folder_lock.h"
#include "platform/store/sqlite_store.h"
#include "render/scene_pictures.h"

namespace ts {
class KeyValueStore;
}

namespace ts::app {

// Every component type scene and template files may name, into the engine's registry; the
// level ladder (assets/Config/Levels.json) is read for the numbered members of the levels.
void registerAllTypes(EngineContext& engine);

// Reads "scenes" (assets/scenes.json: {"scenes": ["Level1", ...]}) into the scene list.
bool loadSceneList(EngineContext& engine);

// The store and the engine point at each other (behaviours write progress while they are
// destroyed; the store reports write failures into the engine's log), so they are taken
// down in steps: the objects, then the store (its last write may still log), then the
// engine.
struct GameContext {
    GameContext() = default;
    GameContext(GameContext&&) = default;
    GameContext& operator=(GameContext&&) = delete;
    ~GameContext();

    // The data folder to this game alone while it runs (declared first: released last, after
    // the store's final write). Not held by a game in memory only.
    DataFolderLock lock;
    // Another process holds the data folder (or it could not be locked): this run starts from
    // the saved progress and writes nothing there, neither the store nor the folder's files.
    bool readOnly = false;
    std::unique_ptr<KeyValueStore> store;
    std::unique_ptr<EngineContext> engine;
    // The process exits once this context is gone: the objects still run their destroy steps
    // and the store is still flushed and closed, but nothing else is freed.
    bool processExitsAfter = false;
};

// Live reload of the assets (platform/live_reload.h): absent (headless runs, replays, tools),
// a switch that starts off (the window's developer overlay turns it on), or watching from the
// start (`play --watch`).
enum class LiveReloadMode { None, Switch, Watching };

struct GameOptions {
    bool audio = false;  // true: play through OpenAL Soft when a device exists; false: silent
    AdStartState ads = AdStartState::On;  // the local ad service's readiness and results
    double adSeconds = 0.0;               // game seconds a video stays open (0: one frame)
    // true: outside web addresses open in the browser; false: they are only logged, so
    // headless runs and tests never start one.
    bool browser = false;
    // true: the store lives in memory only and the data folder is not touched (replays start
    // from the store content their file holds and must not change the player's progress).
    bool memoryStore = false;
    // How the progress store writes behind the game (the browser build has no threads, and
    // copies the file into the browser's storage after each write).
    SqliteStoreOptions store{};
    // false: the log is only captured, never echoed to stderr (a tool reports the lines itself).
    bool echoLog = true;
    LiveReloadMode liveReload = LiveReloadMode::None;
    // The garage's and the tuning panel's measured runs (menus/measured_runs.h): false plays
    // them at once, inside the frame that asks (scripts, replays, tools: the same answer at the
    // same frame every time); true on a thread of their own, off the frame (the windowed game).
    bool measureOffTheFrame = false;
};

// An engine over the options' assets folder and seed, with the persistent progress
// store of the options' data folder (flushed before every scene load), physics, audio, the
// local ad service, the measured runs and, when asked, live reload (which reads the scene list
// again when it changes). When another process holds the data folder, the game runs read-only and
// says so in one warning line.
GameContext makeGame(const AppOptions& options, const GameOptions& game = {});

// What the level cards' pictures are made from: the scene loaded into an engine of its own (a
// fresh store in memory, silent, no videos ready) and run for kStageSeconds, so its player camera
// has settled behind the car at the start. Safe to call on another thread.
inline constexpr double kStageSeconds = 1.5;
render::SceneStager sceneStager(const AppOptions& options);

}  // namespace ts::app
