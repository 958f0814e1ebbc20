#include "app/game_setup.h"

#include <algorithm>
#include <chrono>

#include "ads/register_ads_types.h"
#include "app/ad_probe.h"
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

}  // namespace ts::app
