// The game's start-up, to its first frame. The goal is a whole process of at most 5 ms for a
// one-frame headless run of TestDrive (and as little as can be for Level1).
//
//   BM_FirstFrameProcess   the `trapspeed` executable started, loading the scene, playing one
//                          frame and exiting (store flush included); wall time per run, the
//                          dynamic loader and the kernel's mapping and page faults included;
//   BM_FirstFrameInProcess the same run inside this process: the engine built, the scene
//                          loaded, one frame, the game taken down (what the executable does
//                          between its start and its exit, without the exit's shortcut);
//   BM_CarBodyMesh         one car body built (what a headless run pays on the car's first
//                          dent or repair, when the undamaged vertices are first needed).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/game_setup.h"
#include "platform/engine.h"
#include "platform/mesh/procedural.h"
#include "platform/store/key_value_store.h"

namespace {

namespace fs = std::filesystem;

const char* const kScenes[] = {"TestDrive", "Level1"};

// A folder for the runs' progress store and their one-frame script, removed at exit.
struct Scratch {
    fs::path dir;
    fs::path script;
    Scratch() {
        std::string d = (fs::temp_directory_path() / "ts_startup_XXXXXX").string();
        if (!::mkdtemp(d.data())) return;
        dir = d;
        script = dir / "one.txt";
        std::ofstream(script) << "frames 1\n";
    }
    ~Scratch() {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
};

int runQuietly(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_FirstFrameProcess(benchmark::State& state) {
    const Scratch scratch;
    if (scratch.dir.empty()) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::vector<std::string> args = {TS_TRAPSPEED,
                                           "--data-dir",
                                           (scratch.dir / "data").string(),
                                           "--assets",
                                           TS_SOURCE_DIR "/assets",
                                           "play",
                                           "--headless",
                                           "--scene",
                                           kScenes[state.range(0)],
                                           "--script",
                                           scratch.script.string(),
                                           "--quiet"};
    if (runQuietly(args) != 0) {
        state.SkipWithError("trapspeed did not run");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(runQuietly(args));
    state.SetLabel(kScenes[state.range(0)]);
}
BENCHMARK(BM_FirstFrameProcess)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_FirstFrameInProcess(benchmark::State& state) {
    const Scratch scratch;
    if (scratch.dir.empty()) {
        state.SkipWithError("no scratch folder");
        return;
    }
    ts::app::AppOptions options;
    options.dataDir = (scratch.dir / "data").string();
    options.assetsDir = TS_SOURCE_DIR "/assets";
    options.seed = 1;
    for (auto _ : state) {
        ts::app::GameContext game = ts::app::makeGame(options);
        game.engine->log().setEchoInfo(false);
        game.engine->log().setEchoToStderr(false);
        if (!game.engine->loadSceneNow(kScenes[state.range(0)])) {
            state.SkipWithError("the scene did not load");
            break;
        }
        game.engine->frame(0.02);
        game.store->flush();
    }
    state.SetLabel(kScenes[state.range(0)]);
}
BENCHMARK(BM_FirstFrameInProcess)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CarBodyMesh(benchmark::State& state) {
    for (auto _ : state) {
        ts::Mesh body = ts::makeCarBody({1.8f, 1.3f, 4.2f}, 10);
        benchmark::DoNotOptimize(body.vertices().data());
    }
}
BENCHMARK(BM_CarBodyMesh)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
