// A whole headless run of Level1, as the game plays it: the play button, the screen held from
// the first frame, the AI driver down the course over the nitro pickups, until the finish panel
// shows. Each iteration loads the level afresh (untimed) and times the run's frames.
// BM_Level1DemoProcess times the whole `trapspeed play --headless` process playing the headless
// demo (assets/Scripts/demo.txt: one Level1 run, its prints, the coins collected and the level
// loaded again) on a fresh progress store, start-up and exit included.
//
// Counters:
//   game_x_real              game seconds per wall-clock second over the timed frames;
//   allocs_per_step          heap allocations per physics step over the whole run;
//   allocs_per_quiet_step    the same outside the frames of the sequences (a gear change, a
//                            nitro pickup, the free offer opening 0.1 s in) and of the finish
//                            display;
//   finish_kmh               the finish speed (the run is the same every time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "app/game_setup.h"
#include "game/car_controller.h"
#include "platform/audio/audio_system.h"
#include "platform/engine.h"
#include "platform/physics/physics.h"
#include "platform/store/key_value_store.h"
#include "platform/widgets.h"

#include "common/alloc_counter.h"
#include "common/process.h"
#include "common/summary_reporter.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace ts;

constexpr float kDt = 0.02f;

std::unique_ptr<EngineContext> makeEngine() {
    EngineContext::Config config;
    config.assetsRoot = std::filesystem::path(TS_SOURCE_DIR) / "assets";
    auto engine = std::make_unique<EngineContext>(config);
    engine->log().setEchoToStderr(false);
    app::registerAllTypes(*engine);
    engine->addSystem<PhysicsSystem>(*engine);
    addAudioSystem(*engine, false);
    app::loadSceneList(*engine);
    return engine;
}

void BM_Level1Run(benchmark::State& state) {
    auto engine = makeEngine();
    double gameSeconds = 0.0, wallSeconds = 0.0;
    long long allocations = 0, steps = 0, quietAllocations = 0, quietSteps = 0;
    float finish = 0.0f;
    for (auto _ : state) {
        state.PauseTiming();
        engine->store().clear();
        engine->input().setPointer(false);  // the last run's finger leaves the screen
        engine->loadSceneNow("Level1");
        engine->frame(kDt);
        auto* car = engine->findWithTag("Player")->getComponent<VTX_CarControllerV3>();
        engine->findWithTag("PlayBut")->getComponent<Button>()->click();
        engine->input().setPointer(true);
        SceneObject* panel = car->FinishPanel.get();
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        int frames = 0;
        while (!panel->shown() && frames < 50 * 120) {
            const bool changing = car->changingGear;
            const float torque = car->engineTorque;
            const bool offerClosed = car->freeupg;
            const long long before = ts::bench::allocationCount();
            engine->frame(kDt);
            const long long made = ts::bench::allocationCount() - before;
            ++frames;
            allocations += made;
            // A sequence's own frame (a gear change, a pickup, the free offer opening), or the
            // finish display's.
            if (!changing && !car->changingGear && car->engineTorque <= torque &&
                car->freeupg == offerClosed && !panel->shown()) {
                quietAllocations += made;
                ++quietSteps;
            }
        }
        wallSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        gameSeconds += frames * static_cast<double>(kDt);
        steps += frames;
        finish = car->caughtspeed;
    }
    state.counters["game_x_real"] = benchmark::Counter(gameSeconds / wallSeconds);
    state.counters["allocs_per_step"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(steps));
    state.counters["allocs_per_quiet_step"] = benchmark::Counter(
        static_cast<double>(quietAllocations) / static_cast<double>(std::max(1LL, quietSteps)));
    state.counters["finish_kmh"] = finish;
}

BENCHMARK(BM_Level1Run)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Level1DemoProcess(benchmark::State& state) {
    const ts::bench::Scratch scratch;
    if (scratch.dir.empty()) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string demo = std::string(TS_SOURCE_DIR) + "/assets/Scripts/demo.txt";
    const auto args = [&](const std::string& script) {
        return ts::bench::headlessPlay(scratch.dir / "data", {"--script", script});
    };
    // The game time the demo plays: once with its clock printed at the end.
    const std::filesystem::path timed = scratch.dir / "timed.txt";
    {
        std::ifstream in(demo);
        std::ofstream out(timed);
        out << in.rdbuf() << "\nprint /time\n";
    }
    const std::filesystem::path printed = scratch.dir / "out.txt";
    if (ts::bench::runProcess(args(timed.string()), printed.string()) != 0) {
        state.SkipWithError("the demo did not run");
        return;
    }
    double gameSeconds = 0.0;
    {
        std::ifstream in(printed);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("/time ", 0) == 0) gameSeconds = std::stod(line.substr(6));
    }
    const auto run = args(demo);
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(scratch.dir / "data");  // a first launch each time
        state.ResumeTiming();
        benchmark::DoNotOptimize(ts::bench::runProcess(run));
    }
    state.counters["game_s"] = gameSeconds;
}
BENCHMARK(BM_Level1DemoProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    ts::bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (const auto* demo = reporter.find("BM_Level1DemoProcess")) {
        const double ms = demo->GetAdjustedRealTime();
        const auto it = demo->counters.find("game_s");
        const double game = it == demo->counters.end() ? 0.0 : static_cast<double>(it->second);
        std::printf(
            "Level1 demo, whole process: %.1f s of game time in %.1f ms, %.0fx wall; ratio to "
            "the goal of 1500x %.2f\n",
            game, ms, game * 1000.0 / ms, game * 1000.0 / ms / 1500.0);
    }
    if (const auto* run = reporter.find("BM_Level1Run")) {
        const auto it = run->counters.find("game_x_real");
        if (it != run->counters.end())
            std::printf("Level1 run in the process: %.0fx wall\n", static_cast<double>(it->second));
    }
    benchmark::Shutdown();
    return 0;
}
