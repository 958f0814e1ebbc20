// Cost of the audio system's frame: every player's mix computed and pushed, on the
// silent backend. A steady frame should allocate nothing. And the cost of opening the game's clips.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "platform/audio/audio_player.h"
#include "platform/audio/audio_system.h"
#include "platform/engine.h"

#include "common/alloc_counter.h"

namespace {

// A moving car's worth of players (a quarter with a filter) heard by a chase camera.
void BM_AudioFrame(benchmark::State& state) {
    ts::EngineContext::Config config;
    config.assetsRoot = TS_SOURCE_DIR "/assets";
    ts::EngineContext engine(config);
    engine.log().setEchoToStderr(false);
    auto& audio = engine.addSystem<ts::AudioSystem>(engine, std::make_unique<ts::SilentBackend>());
    auto clip = std::make_shared<ts::AudioClip>();
    clip->samples.assign(22050, 100);
    ts::SceneObject& car = engine.createObject("Car");
    ts::SceneObject& camera = engine.createObject("Camera");
    audio.setListener(&camera);
    for (int i = 0; i < state.range(0); ++i) {
        ts::SceneObject& o = engine.createObject("Player" + std::to_string(i), &car);
        auto& p = o.addComponent<ts::AudioPlayer>();
        p.clip = clip;
        p.loop = true;
        p.spatialBlend = 1.0f;
        p.minDistance = 5.0f;
        p.maxDistance = 50.0f;
        if (i % 4 == 0) o.addComponent<ts::LowPassFilter>().cutoffFrequency = 3000.0f;
        p.play();
    }
    float z = 0.0f;
    auto step = [&] {
        z += 0.5f;
        car.setPosition({0.0f, 0.0f, z});
        camera.setPosition({0.0f, 2.0f, z - 6.0f});
        engine.frame(0.02);
    };
    for (int i = 0; i < 3; ++i) step();
    const long before = ts::bench::allocationCount();
    for (auto _ : state) step();
    state.counters["allocs/frame"] = static_cast<double>(ts::bench::allocationCount() - before) /
                                     static_cast<double>(state.iterations());
    if (state.range(0) > 0)
        state.counters["ns/player"] = benchmark::Counter(
            static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()),
            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AudioFrame)->Arg(0)->Arg(20)->Arg(200);

// Opening every clip the game ships, as start-up does: Arg 0 reads each whole file and decodes
// it, Arg 1 reads the header only and leaves the samples for their first use.
void BM_OpenGameClips(benchmark::State& state) {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(TS_SOURCE_DIR "/assets/Audio"))
        if (e.path().extension() == ".wav") files.push_back(e.path());
    const bool headerOnly = state.range(0) == 1;
    for (auto _ : state)
        for (const auto& f : files) {
            ts::WavResult r = headerOnly ? ts::openWav(f) : ts::loadWav(f);
            benchmark::DoNotOptimize(r);
        }
    state.counters["clips"] = static_cast<double>(files.size());
}
BENCHMARK(BM_OpenGameClips)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
