#include "app/game_setup.h"

#include <algorithm>
#include <chrono>

#include "ads/register_ads_types.h"
#include "app/ad_probe.h"
// The page (the web build) has no threads and no balance runs: its garage shows no measured
// figures, as a run without a measurer does.
#if !defined(__EMSCRIPTEN__)
#include "app/measured_runs.h"
#endif
#include "app/probes.h"
#include "app/test_drive.h"
#include "flow/boot.h"
#include "flow/levels.h"
#include "game/register_game_types.h"
#include "menus/register_menu_types.h"
#include "platform/audio/audio_player.h"
#include "platform/audio/audio_system.h"
#include "platform/live_reload.h"
#include "platform/local_ad_service.h"
#include "platform/mesh/mesh_renderer.h"
#include "platform/physics/physics.h"
#include "platform/store/data_location.h"
#include "platform/store/sqlite_store.h"
#include "platform/widgets.h"
#include "scene/scene_helpers.h"
#include "vehicle/register_vehicle_types.h"

namespace ts::app {

void registerAllTypes(EngineContext& engine) {
    TypeRegistry& types = engine.types();
    // The numbered members and operations of the levels are registered from the ladder.
    const LevelTable& levels = levelTable(engine);
    registerWidgetTypes(types);
    registerMeshTypes(types);
    registerPhysicsTypes(types);
    registerAudioTypes(types);
    registerVehicleTypes(types);
    registerGameTypes(types, levels);
    registerAdsTypes(types);
    registerFlowTypes(types);
    registerMenuTypes(types, levels);
    registerSceneHelperTypes(types);
    registerProbeTypes(types);
    registerAdProbeTypes(types);
    registerTestDriveTypes(types);
}

bool loadSceneList(EngineContext& engine) {
    const auto* j = engine.resources().json("scenes");
    if (!j) return false;
    if (!j->is_object() || !j->contains("scenes") || !(*j)["scenes"].is_array()) {
        engine.resources().reportError(engine.resources().root().string() +
                                       "/scenes.json: expected {\"scenes\": [names...]}");
        return false;
    }
    // Names gather in a local list, so a bad entry leaves the engine's list untouched: ["Level1",
    // 2] reports an error and sets nothing. An empty array is accepted and gives an empty list.
    SceneList list;
    for (auto& n : (*j)["scenes"]) {
        if (!n.is_string()) {
            engine.resources().reportError(engine.resources().root().string() +
                                           "/scenes.json: /scenes: expected scene names (strings)");
            return false;
        }
        list.names.push_back(n.get<std::string>());
    }
    engine.setSceneList(std::move(list));
    return true;
}

GameContext::~GameContext() {
#if !defined(__EMSCRIPTEN__)
    // Before anything goes: a measuring thread may be playing a run.
    if (engine)
        if (auto* measured = engine->system<MeasuredRuns>()) measured->stop();
#endif
    if (!processExitsAfter) {
        if (engine) engine->destroyAllObjects();
        store.reset();
        engine.reset();
        return;
    }
    if (engine) engine->endAllObjects();
    store.reset();
    // Freeing a level's objects, meshes, parsed assets and physics world one by one takes
    // longer than the whole first frame; the operating system takes the memory back at once.
    static_cast<void>(engine.release());
}

GameContext makeGame(const AppOptions& options, const GameOptions& game) {
    GameContext g;
    g.processExitsAfter = options.processExitsAfter;
    EngineContext::Config config;
    config.assetsRoot = resolveAssetsDir(options);
    config.seed = options.seed.value_or(
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    g.engine = std::make_unique<EngineContext>(std::move(config));
    EngineContext& engine = *g.engine;
    engine.log().setEchoToStderr(game.echoLog);
    engine.web().settings().dryRun = !game.browser;
    if (game.memoryStore) {
        g.store = std::make_unique<MemoryStore>();
    } else {
        const std::filesystem::path dataDir = resolveDataDir(options);
        // A `store` tool finishes within moments: wait for it, not for another game.
        g.lock = DataFolderLock::take(dataDir, DataFolderLock::Kind::Game,
                                      std::chrono::milliseconds{1500});
        g.readOnly = !g.lock.held();
        if (g.readOnly)
            engine.log().warning(g.lock.problem() +
                                 ": this run starts from the saved progress and saves nothing");
        g.store = std::make_unique<SqliteProgressStore>(
            dataDir / "progress.db",
            [&engine](std::string_view message) { engine.log().error(message); },
            g.readOnly ? StoreAccess::ReadOnly : StoreAccess::ReadWrite, game.store);
    }
    engine.setStore(*g.store);
    KeyValueStore* store = g.store.get();
    engine.setBeforeSceneLoad([store] { store->flush(); });
    registerAllTypes(engine);
    engine.addSystem<PhysicsSystem>(engine);
    // Nobody reads the silent backend's mix in a game (only tests of the sound do).
    addAudioSystem(engine, game.audio).setMixUnread(true);
    auto& ads = engine.addSystem<LocalAdService>(engine);
    ads.apply(game.ads);
    ads.setVideoSeconds(game.adSeconds);
#if !defined(__EMSCRIPTEN__)
    // The garage's runs are the balance report's: its seed, whatever this run's is.
    balance::Settings measuring;
    measuring.app = options;
    measuring.app.seed = 1;
    engine.addSystem<MeasuredRuns>(
        engine, measuring,
        game.measureOffTheFrame ? MeasuredRuns::Mode::Background : MeasuredRuns::Mode::Immediate);
#endif
    if (game.liveReload != LiveReloadMode::None) {
        auto& reload = engine.addSystem<LiveReload>(engine);
        reload.setWatching(game.liveReload == LiveReloadMode::Watching);
        reload.onReloaded([&engine](std::span<const std::string> files) {
            if (std::binary_search(files.begin(), files.end(), std::string("scenes.json")))
                loadSceneList(engine);
        });
    }
    loadSceneList(engine);
    return g;
}

namespace {

// A level loaded for its picture, with the store its objects write while they go.
class StagedGame final : public render::StagedScene {
  public:
    explicit StagedGame(EngineContext::Config config)
        : engine_(std::make_unique<EngineContext>(std::move(config))) {}
    ~StagedGame() override {
        engine_->destroyAllObjects();
        engine_.reset();
    }
    EngineContext& engine() override { return *engine_; }
    MemoryStore& store() { return store_; }

  private:
    MemoryStore store_;  // declared first: it outlives the engine
    std::unique_ptr<EngineContext> engine_;
};

}  // namespace

render::SceneStager sceneStager(const AppOptions& options) {
    return [options](const std::string& scene,
                     std::string& error) -> std::unique_ptr<render::StagedScene> {
        EngineContext::Config config;
        config.assetsRoot = resolveAssetsDir(options);
        config.seed = 1;
        auto staged = std::make_unique<StagedGame>(std::move(config));
        EngineContext& engine = staged->engine();
        engine.log().setEchoToStderr(false);
        engine.web().settings().dryRun = true;
        engine.setStore(staged->store());
        registerAllTypes(engine);
        engine.addSystem<PhysicsSystem>(engine);
        addAudioSystem(engine, false);
        engine.addSystem<LocalAdService>(engine).apply(AdStartState::Off);
        loadSceneList(engine);
        if (!engine.loadSceneNow(scene)) {
            error = "cannot load scene \"" + scene + "\"";
            return nullptr;
        }
        constexpr double kStep = 0.02;
        for (double t = 0.0; t < kStageSeconds; t += kStep) engine.frame(kStep);
        return staged;
    };
}

}  // namespace ts::app
