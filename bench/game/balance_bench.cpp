// The balance report's cost: one run of the grid (its own engine, the shop set-up, the held
// run to the finish) and a batch of runs spread over threads, the way `trapspeed balance`
// plays its 1500-run default grid.
//
// Counters:
//   runs_per_s     finished runs per wall-clock second;
//   game_x_real    game seconds played per wall-clock second, over all threads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "app/balance.h"

namespace {

using namespace ts::app::balance;

Settings settings() {
    Settings s;
    s.app.assetsDir = TS_SOURCE_DIR "/assets";
    s.app.seed = 1;
    return s;
}

void BM_BalanceRun(benchmark::State& state) {
    const Settings s = settings();
    double game = 0.0;
    long long runs = 0;
    for (auto _ : state) {
        const RunResult r = playRun(s, RunSpec{1, 1, 10, 10, 0});
        if (!r.finished || !r.error.empty()) state.SkipWithError("the run did not finish");
        game += r.runSeconds;
        ++runs;
        benchmark::DoNotOptimize(r.finishKmh);
    }
    state.counters["runs_per_s"] =
        benchmark::Counter(static_cast<double>(runs), benchmark::Counter::kIsRate);
    state.counters["game_x_real"] = benchmark::Counter(game, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BalanceRun)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every car on level 1 and level 5 with two engine levels, on all hardware threads.
void BM_BalanceBatch(benchmark::State& state) {
    const Settings s = settings();
    std::vector<RunSpec> specs;
    for (int car = 1; car <= kCars; ++car)
        for (int level : {1, 5})
            for (int engine : {0, 20}) specs.push_back({car, level, engine, 0, 0});
    const int jobs = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    double game = 0.0;
    long long runs = 0;
    for (auto _ : state) {
        std::vector<RunResult> results(specs.size());
        runParallel(
            static_cast<int>(specs.size()), jobs, [&](int i) { results[i] = playRun(s, specs[i]); },
            [](int) {});
        for (const RunResult& r : results) game += r.runSeconds;
        runs += static_cast<long long>(results.size());
    }
    state.counters["runs_per_s"] =
        benchmark::Counter(static_cast<double>(runs), benchmark::Counter::kIsRate);
    state.counters["game_x_real"] = benchmark::Counter(game, benchmark::Counter::kIsRate);
    state.counters["threads"] = jobs;
}
BENCHMARK(BM_BalanceBatch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
