// A replay file, which players may pass around: the input as the file, read the way
// `play --replay` reads it, then played the way it plays (its store, its ad service, its start
// scene, every record fed in) on a fresh game each time, so no input leaves state for the next.
// The build and assets checks are made but not obeyed: a fuzzed file never carries this build's
// identity, and the point is what its records do to a game.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "app/game_setup.h"
#include "app/replay.h"
#include "platform/engine.h"
#include "platform/store/key_value_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("fuzz_replay_" + std::to_string(::getpid()));
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ts::app::ReplayFile replay;
    std::string error;
    if (!ts::app::readReplay(file, replay, error)) {
        if (error.find(file.string()) == std::string::npos)
            __builtin_trap();  // a refused file is always named in the message
        return 0;
    }
    (void)ts::app::replayRefusal(replay, "0000000000000000");

    ts::app::AppOptions options;
    options.assetsDir = TS_SOURCE_DIR "/assets";
    options.seed = replay.start.seed;
    ts::app::GameOptions game;
    game.memoryStore = true;  // as a replay: the file's store, in memory
    game.ads = ts::parseAdStartState(replay.start.ads).value_or(ts::AdStartState::On);
    game.adSeconds = replay.start.adSeconds;
    ts::app::GameContext context = ts::app::makeGame(options, game);
    ts::EngineContext& engine = *context.engine;
    engine.log().setEchoToStderr(false);
    for (const ts::StoreEntry& e : replay.start.store) {
        if (e.type == ts::ValueType::Int)
            engine.store().setInt(e.key, e.i);
        else
            engine.store().setFloat(e.key, e.f);
    }
    // A scene the file names that does not exist plays its records on an empty world.
    if (engine.sceneList().indexOf(replay.start.scene) >= 0)
        engine.loadSceneNow(replay.start.scene);
    ts::app::FinishWatch finishes;
    std::ostringstream err;
    const int rc = ts::app::playRecords(
        engine, replay, [&engine](double dt) { engine.frame(dt); }, finishes, err);
    if (rc != 0 && rc != 1) __builtin_trap();  // nothing here asks it to stop early
    if (rc == 1 && err.str().find(file.string()) == std::string::npos)
        __builtin_trap();  // a replay that went another way names the file and the record
    finishes.observe(engine);
    (void)ts::app::runLine(finishes.speeds(), ts::app::stateHash(engine));
    return 0;
}
