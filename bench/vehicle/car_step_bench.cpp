// Cost of one physics step of the test car on the test track at full throttle:
//   BM_CarStep_Full         the game's car: VTX_CarControllerV3, four VTX_WheelCollider, physics;
//   BM_CarStep_PhysicsOnly  the same bodies and wheels with fixed motor torques, no behaviours.
// Each timed iteration is one engine frame of one physics step (0.02 s), so the full figure also
// carries the controller's and the wheels' per-frame routines. Allocations are counted over the
// timed steps only; the car is put back at the start every 10 s of game time, untimed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/audio/audio_player.h"
#include "platform/audio/audio_system.h"
#include "platform/engine.h"
#include "platform/mesh/mesh_renderer.h"
#include "platform/physics/physics.h"
#include "platform/widgets.h"
#include "vehicle/car_controller.h"
#include "vehicle/register_vehicle_types.h"

#include "common/alloc_counter.h"

namespace {

using namespace ts;

constexpr float kDt = 0.02f;
constexpr int kRespawnEvery = 500;  // steps

// A car of the behaviours' own kind: pedals fed every physics step, as the AI driver does.
struct FullGas : Component {
    void onFirstFrame() override {
        object().getComponent<VTX_CarControllerV3>()->externalController = true;
    }
    void onPhysicsStep() override {
        auto* car = object().getComponent<VTX_CarControllerV3>();
        car->gasInput = car->direction == 1 ? 1.0f : 0.0f;
        car->brakeInput = car->direction == 1 ? 0.0f : 1.0f;
    }
};

std::unique_ptr<EngineContext> makeEngine() {
    EngineContext::Config config;
    config.assetsRoot = std::string(TS_SOURCE_DIR) + "/assets";
    auto engine = std::make_unique<EngineContext>(config);
    engine->log().setEchoToStderr(false);
    registerWidgetTypes(engine->types());
    registerMeshTypes(engine->types());
    registerPhysicsTypes(engine->types());
    registerAudioTypes(engine->types());
    registerVehicleTypes(engine->types());
    engine->addSystem<PhysicsSystem>(*engine);
    addAudioSystem(*engine, false);
    engine->loadSceneNow("TestTrack");
    return engine;
}

// The test car's template without the vehicle behaviours (components named VTX_...).
nlohmann::json physicsOnly(nlohmann::json node) {
    if (node.contains("components")) {
        nlohmann::json kept = nlohmann::json::array();
        for (auto& c : node["components"])
            if (c.value("type", "").rfind("VTX_", 0) != 0) kept.push_back(c);
        node["components"] = kept;
    }
    if (node.contains("children"))
        for (auto& ch : node["children"]) ch = physicsOnly(ch);
    return node;
}

struct Track {
    std::unique_ptr<EngineContext> engine = makeEngine();
    Ref<SceneObject> car;
    bool full;

    explicit Track(bool fullCar) : full(fullCar) { spawn(); }

    void spawn() {
        if (car) engine->destroy(*car);
        const glm::vec3 at(0.0f, 0.6f, 0.0f);
        const glm::quat rot(1.0f, 0.0f, 0.0f, 0.0f);
        if (full) {
            car.reset(engine->instantiate("Cars/TestCar", at, rot));
            car->addComponent<FullGas>();
        } else {
            car.reset(engine->instantiateTree(
                physicsOnly(*engine->resources().json("Cars/TestCar")), at, rot));
            for (PhysicsWheel* w : car->getComponentsInChildren<PhysicsWheel>())
                if (w->object().position().z < car->position().z) w->setMotorTorque(900.0f);
        }
        for (int i = 0; i < 50; ++i) engine->frame(kDt);  // settle and warm every cache
    }
};

void runSteps(benchmark::State& state, bool full) {
    Track track(full);
    long long allocations = 0, steps = 0, quietAllocations = 0, quietSteps = 0;
    int sinceSpawn = 0;
    auto* car = full ? track.car->getComponent<VTX_CarControllerV3>() : nullptr;
    for (auto _ : state) {
        const bool changingBefore = car && car->changingGear;
        const long long before = ts::bench::allocationCount();
        track.engine->frame(kDt);
        const long long made = ts::bench::allocationCount() - before;
        allocations += made;
        ++steps;
        // A gear change starts a sequence and makes its one-shot sound object; every other
        // step must allocate nothing.
        if (!car || (!changingBefore && !car->changingGear)) {
            quietAllocations += made;
            ++quietSteps;
        }
        if (++sinceSpawn == kRespawnEvery) {
            state.PauseTiming();
            track.spawn();
            car = full ? track.car->getComponent<VTX_CarControllerV3>() : nullptr;
            sinceSpawn = 0;
            state.ResumeTiming();
        }
    }
    state.counters["allocs_per_step"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(steps));
    state.counters["allocs_per_step_outside_gear_changes"] = benchmark::Counter(
        static_cast<double>(quietAllocations) / static_cast<double>(std::max(1LL, quietSteps)));
    if (full && track.car)
        state.counters["kmh"] = track.car->getComponent<VTX_CarControllerV3>()->speed;
}

void BM_CarStep_Full(benchmark::State& state) {
    runSteps(state, true);
}
void BM_CarStep_PhysicsOnly(benchmark::State& state) {
    runSteps(state, false);
}

BENCHMARK(BM_CarStep_Full)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CarStep_PhysicsOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
