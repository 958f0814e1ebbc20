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

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/game_setup.h"
#include "common/process.h"
#include "common/summary_reporter.h"
#include "platform/engine.h"
#include "platform/mesh/procedural.h"
#include "platform/store/key_value_store.h"

namespace {

namespace fs = std::filesystem;
using ts::bench::runProcess;

const char* const kScenes[] = {"TestDrive", "Level1"};

// The runs' progress store and their one-frame script.
struct Scratch : ts::bench::Scratch {
    fs::path script;
    Scratch() {
        if (dir.empty()) return;
        script = dir / "one.txt";
        std::ofstream(script) << "frames 1\n";
    }
};

int runQuietly(const std::vector<std::string>& args) {
    return runProcess(args);
}

void BM_FirstFrameProcess(benchmark::State& state) {
    const Scratch scratch;
    if (scratch.dir.empty()) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::vector<std::string> args = ts::bench::headlessPlay(
        scratch.dir / "data",
        {"--scene", kScenes[state.range(0)], "--script", scratch.script.string()});
    if (runQuietly(args) != 0) {
        state.SkipWithError("trapspeed did not run");
        return;
    }
    // The second argument 1: a first launch each time (no progress store yet, so the run makes
    // the database), 0: a later launch (the store is there and changes nothing).
    const bool firstLaunch = state.range(1) != 0;
    for (auto _ : state) {
        if (firstLaunch) {
            state.PauseTiming();
            std::filesystem::remove_all(scratch.dir / "data");
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(runQuietly(args));
    }
    state.SetLabel(std::string(kScenes[state.range(0)]) + (firstLaunch ? ", first launch" : ""));
}
BENCHMARK(BM_FirstFrameProcess)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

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

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    ts::bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // With repetitions each argument's median is kept under its own name.
    for (const char* launch : {"0", "1"}) {
        const auto* testDrive = reporter.find(std::string("BM_FirstFrameProcess/0/") + launch);
        const auto* level1 = reporter.find(std::string("BM_FirstFrameProcess/1/") + launch);
        if (testDrive && level1)
            std::printf(
                "first frame, whole process%s: TestDrive %.2f ms, Level1 %.2f ms; ratio to the "
                "goals (3 ms, 5 ms) %.2f, %.2f\n",
                launch[0] == '1' ? ", first launch" : "", testDrive->GetAdjustedRealTime(),
                level1->GetAdjustedRealTime(), testDrive->GetAdjustedRealTime() / 3.0,
                level1->GetAdjustedRealTime() / 5.0);
    }
    benchmark::Shutdown();
    return 0;
}
