// Frame-loop overhead and sequence wait/resume cost.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "common/alloc_counter.h"
#include "platform/engine.h"

namespace {

// Measures two parts of a frame's cost: calling components whose callbacks do nothing, and
// resuming coroutines that wait zero seconds. Each benchmark builds its own engine and runs three
// untimed frames before it reads the allocation counter, so allocations made in set-up and warm-up
// stay out of allocs/frame.
struct Idle : ts::Component {
    void onFrame() override {}
    void onPhysicsStep() override {}
};

struct Waiter : ts::Component {
    ts::Sequence loop() {
        // The wait hands control back to the engine on each pass; without it the endless loop
        // would never return from its first resume.
        for (;;) co_await ts::wait(0.0f);
    }
};

ts::EngineContext::Config config() {
    ts::EngineContext::Config c;
    c.assetsRoot = TS_SOURCE_DIR "/assets";
    return c;
}

void BM_FrameWithIdleBehaviours(benchmark::State& state) {
    ts::EngineContext engine(config());
    engine.log().setEchoToStderr(false);
    for (int i = 0; i < state.range(0); ++i)
        engine.createObject("Idle" + std::to_string(i)).addComponent<Idle>();
    for (int i = 0; i < 3; ++i) engine.frame(0.02);
    const long long before = ts::bench::allocationCount();
    for (auto _ : state) engine.frame(0.02);  // one physics step and one per-frame pass each
    state.counters["allocs/frame"] = static_cast<double>(ts::bench::allocationCount() - before) /
                                     static_cast<double>(state.iterations());
    // An inverted rate gives time per item: with 1000 objects, a 50 us frame shows as 50 ns. The
    // whole frame is divided, fixed cost included, and Arg(0) shows that fixed cost alone. With no
    // objects there is nothing to divide by.
    if (state.range(0) > 0)
        state.counters["ns/behaviour"] = benchmark::Counter(
            static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()),
            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWithIdleBehaviours)->Arg(0)->Arg(1000);

void BM_SequenceWaitResume(benchmark::State& state) {
    ts::EngineContext engine(config());
    engine.log().setEchoToStderr(false);
    auto& w = engine.createObject("W").addComponent<Waiter>();
    // All the sequences run on one component, so the count of objects stays at one while the count
    // of coroutines grows.
    for (int i = 0; i < state.range(0); ++i) w.start(w.loop());
    for (int i = 0; i < 3; ++i) engine.frame(0.02);
    const long long before = ts::bench::allocationCount();
    for (auto _ : state) engine.frame(0.02);  // every sequence resumes and waits again
    state.counters["allocs/frame"] = static_cast<double>(ts::bench::allocationCount() - before) /
                                     static_cast<double>(state.iterations());
    state.counters["resumes"] = benchmark::Counter(
        static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SequenceWaitResume)->Arg(1)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
