// Cost of one physics step of the test car on the test track at full throttle:
//   BM_CarStep_Full                 the game's car: VTX_CarControllerV3, four VTX_WheelCollider,
//                                   physics, audio;
//   BM_CarStep_PhysicsOnly          the same bodies and wheels with fixed motor torques, no
//                                   behaviours;
//   BM_CarStep_BulletRaycastVehicle Bullet's own btRaycastVehicle, a car of the test car's mass,
//                                   size, wheels and springs, on the test track's colliders read
//                                   from the same scene file (the reference the full step is
//                                   held to);
//   BM_HeadlessDrive                a whole `trapspeed drive --gas 1 --seconds 25` inside the
//                                   process (engine, scene and car made, 1,250 frames), reported
//                                   as game seconds per wall second.
// Each timed step iteration is one engine frame of one physics step (0.02 s), so the full figure
// also carries the controller's and the wheels' per-frame routines. Allocations are counted at
// malloc over the timed steps only; each car is put back at the start every 10 s of game time,
// untimed. The program ends with the summary lines "car step: ..." and "headless drive: ...".
#include <benchmark/benchmark.h>

#include "common/summary_reporter.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/game_setup.h"
#include "app/vehicle_commands.h"

#include "platform/audio/audio_player.h"
#include "platform/audio/audio_system.h"
#include "platform/engine.h"
#include "platform/mesh/mesh_renderer.h"
#include "platform/physics/physics.h"
#include "platform/widgets.h"
#include "vehicle/car_controller.h"
#include "vehicle/fixed_pedal_driver.h"

#include "common/alloc_counter.h"

namespace {

using namespace ts;

// Shared by the engine frames and the Bullet steps, so an iteration of each car benchmark advances
// the same amount of game time.
constexpr float kDt = 0.02f;
// The count carries on from one timed iteration to the next, so a run of fewer than 500 iterations
// ends without a respawn.
constexpr int kRespawnEvery = 500;  // steps

std::unique_ptr<EngineContext> makeEngine() {
    EngineContext::Config config;
    config.assetsRoot = std::string(TS_SOURCE_DIR) + "/assets";
    auto engine = std::make_unique<EngineContext>(config);
    engine->log().setEchoToStderr(false);
    // The test car names the controller the game composes (its game layer is off).
    app::registerAllTypes(*engine);
    engine->addSystem<PhysicsSystem>(*engine);
    addAudioSystem(*engine, false);
    engine->loadSceneNow("TestTrack");
    // The engine stays at one heap address while its owner moves, which matters because the
    // physics system was built with a reference to it.
    return engine;
}

// The test car's template without the vehicle behaviours (components named VTX_...).
nlohmann::json physicsOnly(nlohmann::json node) {
    // The node came in by value, so only a copy is edited and the template held by the engine's
    // resources keeps its behaviours for the next full car.
    if (node.contains("components")) {
        nlohmann::json kept = nlohmann::json::array();
        // Searching backwards from position 0 can match only at the very start:
        // "VTX_WheelCollider" gives 0 and is dropped, "PhysicsWheel" gives npos and is kept. A
        // component without a type counts as "" and is kept too.
        for (auto& c : node["components"])
            if (c.value("type", "").rfind("VTX_", 0) != 0) kept.push_back(c);
        node["components"] = kept;
    }
    // Each child is replaced by its own filtered copy, so behaviours go at whatever depth they
    // sit.
    if (node.contains("children"))
        for (auto& ch : node["children"]) ch = physicsOnly(ch);
    return node;
}

// Owns an engine with the test scene and the one car under test. The engine is declared first, so
// it exists before the constructor spawns a car into it and outlives the reference to that car.
struct Track {
    std::unique_ptr<EngineContext> engine = makeEngine();
    Ref<SceneObject> car;
    bool full;

    explicit Track(bool fullCar) : full(fullCar) { spawn(); }

    // Replaces the car instead of moving it back, so gears, wheels and suspension start afresh.
    // Component pointers taken from the previous car must be fetched again after this call.
    void spawn() {
        if (car) engine->destroy(*car);
        const glm::vec3 at(0.0f, 0.6f, 0.0f);
        // glm takes w first, so this is the identity rotation. The choice of driven wheels below
        // relies on it.
        const glm::quat rot(1.0f, 0.0f, 0.0f, 0.0f);
        if (full) {
            car.reset(engine->instantiate("Cars/TestCar", at, rot));
            car->addComponent<FixedPedalDriver>().gas = 1.0f;
        } else {
            car.reset(engine->instantiateTree(
                physicsOnly(*engine->resources().json("Cars/TestCar")), at, rot));
            // With the car unrotated, a smaller z than the car's own means a rear wheel. The
            // torque is set on every spawn because the wheels are new objects each time.
            for (PhysicsWheel* w : car->getComponentsInChildren<PhysicsWheel>())
                if (w->object().position().z < car->position().z) w->setMotorTorque(900.0f);
        }
        // 50 frames of 0.02 s are one game second. Throttle or torque is already on, so timing
        // begins with a car that has been driven for a second.
        for (int i = 0; i < 50; ++i) engine->frame(kDt);  // settle and warm every cache
    }
};

void runSteps(benchmark::State& state, bool full) {
    // Built before the loop, so loading the scene and settling the car stay out of the measured
    // time.
    Track track(full);
    long long allocations = 0, steps = 0, quietAllocations = 0, quietSteps = 0;
    int sinceSpawn = 0;
    // Null for the physics-only car, which has no controller; each of its steps then counts as a
    // quiet one.
    auto* car = full ? track.car->getComponent<VehicleController>() : nullptr;
    for (auto _ : state) {
        // The flag is read on both sides of the frame, because a change can begin or end inside
        // it. A step is quiet only if no change was under way at either moment.
        const bool changingBefore = car && car->changingGear;
        const long long before = ts::bench::allocationCount();
        track.engine->frame(kDt);
        // Taken straight after the frame, so the allocations of a later respawn never enter the
        // totals.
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
            // The spawn destroyed the object the old pointer belonged to, so the next iteration
            // would otherwise read a dead controller.
            car = full ? track.car->getComponent<VehicleController>() : nullptr;
            sinceSpawn = 0;
            state.ResumeTiming();
        }
    }
    state.counters["allocs_per_step"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(steps));
    // The floor of 1 avoids dividing by zero when every step fell in a gear change; the figure is
    // then 0.
    state.counters["allocs_per_step_outside_gear_changes"] = benchmark::Counter(
        static_cast<double>(quietAllocations) / static_cast<double>(std::max(1LL, quietSteps)));
    // This is the speed at the end of the run, not the peak. If the last iteration triggered a
    // respawn, it is the speed one second after the start.
    if (full && track.car)
        state.counters["kmh"] = track.car->getComponent<VehicleController>()->speed;
}

void BM_CarStep_Full(benchmark::State& state) {
    runSteps(state, true);
}
void BM_CarStep_PhysicsOnly(benchmark::State& state) {
    runSteps(state, false);
}

// --- Bullet's raycast vehicle on the test track -------------------------------------------------

btVector3 vec3(const nlohmann::json& j, float fallback = 0.0f) {
    // A missing key arrives here as null and gives the fallback on all three axes: a box without a
    // size becomes 1 × 1 × 1, a node without a position sits at its parent's origin.
    if (!j.is_array() || j.size() != 3) return btVector3(fallback, fallback, fallback);
    return btVector3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
}

// Euler degrees as the scene files mean them: roll (z), then pitch (x), then yaw (y).
btQuaternion rotationOf(const nlohmann::json& node) {
    const btVector3 e = vec3(node.value("rotation", nlohmann::json()));
    const btScalar k = SIMD_PI / 180.0f;
    btQuaternion q;
    // Bullet expects yaw, pitch, roll in radians, hence the order y, x, z. A scene rotation of [0,
    // 90, 0] becomes a yaw of π/2 with no pitch or roll.
    q.setEuler(e.y() * k, e.x() * k, e.z() * k);
    return q;
}

// Every static mesh and box collider of a scene file, as static Bullet bodies (the default
// vehicle raycaster stands on rigid bodies only).
struct BulletGround {
    // Bullet keeps plain pointers from body to shape and from shape to triangle mesh, so this
    // struct owns all three. Members are destroyed in reverse order, bodies first and meshes last,
    // so nothing outlives what it points to; keep the order.
    std::vector<std::unique_ptr<btTriangleMesh>> meshes;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> objects;

    void add(const nlohmann::json& node, const btTransform& parent) {
        const btTransform local(rotationOf(node), vec3(node.value("position", nlohmann::json())));
        // Frames accumulate down the tree: the parent's transform is applied after the node's own,
        // and the result is handed on to the children.
        const btTransform frame = parent * local;
        for (const auto& c : node.value("components", nlohmann::json::array())) {
            const std::string type = c.value("type", "");
            std::unique_ptr<btCollisionShape> shape;
            btTransform at = frame;
            if (type == "MeshCollider") {
                auto mesh = std::make_unique<btTriangleMesh>();
                const auto& v = c["vertices"];
                const auto& t = c["triangles"];
                // Indices are taken three at a time and an incomplete tail is ignored: 7 indices
                // give triangles at 0 and 3. Adding 2 to the index, not subtracting it from the
                // unsigned size, keeps short lists from wrapping round.
                for (std::size_t i = 0; i + 2 < t.size(); i += 3)
                    mesh->addTriangle(vec3(v[t[i].get<int>()]), vec3(v[t[i + 1].get<int>()]),
                                      vec3(v[t[i + 2].get<int>()]));
                shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
                // Moving the owner leaves the mesh where it is on the heap, so the pointer the
                // shape just took stays valid.
                meshes.push_back(std::move(mesh));
            } else if (type == "BoxCollider") {
                // The scene gives full edge lengths and Bullet wants half extents, hence the
                // factor: a size of 4 becomes 2 either side of the centre.
                shape =
                    std::make_unique<btBoxShape>(vec3(c.value("size", nlohmann::json()), 1) * 0.5f);
                // Multiplied on the right, so the centre offset is turned along with the node.
                at = frame * btTransform(btQuaternion::getIdentity(),
                                         vec3(c.value("center", nlohmann::json())));
            }
            if (!shape) continue;
            // Mass 0 makes the body static. There is no motion state to supply a pose, so the
            // transform is set directly.
            auto object = std::make_unique<btRigidBody>(
                btRigidBody::btRigidBodyConstructionInfo(0.0f, nullptr, shape.get()));
            object->setWorldTransform(at);
            shapes.push_back(std::move(shape));
            objects.push_back(std::move(object));
        }
        for (const auto& ch : node.value("children", nlohmann::json::array())) add(ch, frame);
    }
};

// The test car's layout for Bullet: mass, chassis box, wheel mounts, radius, travel and springs
// from its template; rear-wheel drive at the physics-only figure's 900 N·m per wheel.
struct BulletTrackCar {
    // The world holds pointers to the four objects above it and is used by those declared below
    // it, so the declaration order is also a safe order of construction and teardown.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    BulletGround ground;
    std::unique_ptr<btBoxShape> chassisBox;
    btCompoundShape chassisShape;
    std::unique_ptr<btRigidBody> chassis;
    btRaycastVehicle::btVehicleTuning tuning;
    std::unique_ptr<btDefaultVehicleRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
    float radius = 0.34f;
    // The same start point as the engine's car in Track::spawn.
    btVector3 spawn{0, 0.6f, 0};

    explicit BulletTrackCar(EngineContext& engine) {
        world.setGravity(btVector3(0, -9.81f, 0));
        const nlohmann::json* scene = engine.resources().json("Scenes/TestTrack");
        const nlohmann::json* car = engine.resources().json("Cars/TestCar");
        if (scene)
            for (const auto& o : (*scene)["objects"]) ground.add(o, btTransform::getIdentity());
        for (auto& o : ground.objects) world.addRigidBody(o.get());

        float mass = 1400.0f;
        btVector3 half(0.88f, 0.31f, 2.15f), centre(0, 0.42f, 0);
        std::vector<btVector3> mounts;
        nlohmann::json wheel;
        // A depth-first walk with its own stack. The stack holds a single null when the template
        // did not load, and the loop condition tests for that before anything is read.
        std::vector<const nlohmann::json*> todo{car};
        while (car && !todo.empty()) {
            const nlohmann::json& n = *todo.back();
            todo.pop_back();
            for (const auto& c : n.value("components", nlohmann::json::array())) {
                const std::string type = c.value("type", "");
                if (type == "RigidBody") mass = c.value("mass", mass);
                // Comparing addresses restricts this to the template's root node; boxes on child
                // nodes do not change the chassis.
                if (type == "BoxCollider" && &n == car) {
                    half = vec3(c["size"]) * 0.5f;
                    centre = vec3(c.value("center", nlohmann::json()));
                }
                if (type == "PhysicsWheel") {
                    // Copied, because the loop runs over a temporary array. If several wheels are
                    // found, the last one visited sets radius, travel and springs for all.
                    wheel = c;
                    mounts.push_back(vec3(n.value("position", nlohmann::json())));
                }
            }
            // Children are reached through find, not value(): value() would return a copy, and the
            // pointers pushed here would dangle once it was gone.
            if (const auto it = n.find("children"); it != n.end())
                for (const auto& ch : *it) todo.push_back(&ch);
        }
        radius = wheel.value("radius", radius);
        const float travel = wheel.value("suspensionDistance", 0.3f);

        chassisBox = std::make_unique<btBoxShape>(half);
        // The compound shape lets the box sit off the body's origin, which is its centre of mass.
        // With the fallback numbers the box spans y from 0.42 - 0.31 = 0.11 to 0.42 + 0.31 = 0.73.
        chassisShape.addChildShape(btTransform(btQuaternion::getIdentity(), centre),
                                   chassisBox.get());
        btVector3 inertia;
        chassisShape.calculateLocalInertia(mass, inertia);
        chassis = std::make_unique<btRigidBody>(
            btRigidBody::btRigidBodyConstructionInfo(mass, nullptr, &chassisShape, inertia));
        // Keeps Bullet from putting the chassis to sleep, which would make later steps cheaper
        // than a real one.
        chassis->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(chassis.get());
        // Bullet's suspension stiffness and damping are per unit of chassis mass.
        tuning.m_suspensionStiffness = wheel.value("spring", 35000.0f) / mass;
        // With the fallback spring, damper and mass this gives a stiffness of 35000 / 1400 = 25
        // and a damping of about 2.86.
        tuning.m_suspensionDamping = wheel.value("damper", 4000.0f) / mass;
        tuning.m_suspensionCompression = tuning.m_suspensionDamping;
        tuning.m_frictionSlip = 1.5f;
        // Bullet takes this one in centimetres: 0.3 m becomes 30.
        tuning.m_maxSuspensionTravelCm = travel * 100.0f;
        tuning.m_maxSuspensionForce = 50000.0f;
        raycaster = std::make_unique<btDefaultVehicleRaycaster>(&world);
        vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis.get(), raycaster.get());
        // Axis indices for right, up and forward: x, y and z.
        vehicle->setCoordinateSystem(0, 1, 2);
        world.addAction(vehicle.get());
        // Each wheel copies the tuning as it is added, so the values above must be set by now. A
        // mount ahead of the origin counts as a front wheel, which reset() leaves undriven.
        for (const btVector3& m : mounts)
            vehicle->addWheel(m, btVector3(0, -1, 0), btVector3(-1, 0, 0), travel, radius, tuning,
                              m.z() > 0);
        // Comes last, since it drives the wheels and steps the finished world.
        reset();
    }
    // The vehicle, chassis and ground are destroyed before the world, as they are declared after
    // it. They are taken out first so the world's own teardown does not touch freed bodies.
    ~BulletTrackCar() {
        world.removeAction(vehicle.get());
        world.removeRigidBody(chassis.get());
        for (auto& o : ground.objects) world.removeRigidBody(o.get());
    }
    void reset() {
        chassis->setWorldTransform(btTransform(btQuaternion::getIdentity(), spawn));
        chassis->setLinearVelocity(btVector3(0, 0, 0));
        chassis->setAngularVelocity(btVector3(0, 0, 0));
        vehicle->resetSuspension();
        // Bullet takes a force, not a torque, so the torque is divided by the radius: 900 / 0.34
        // is about 2,647 N per rear wheel. It stays in effect until set again.
        for (int i = 0; i < vehicle->getNumWheels(); ++i)
            vehicle->applyEngineForce(
                vehicle->getWheelInfo(i).m_bIsFrontWheel ? 0.0f : 900.0f / radius, i);
        // The same settling second as the engine's car gets, also under power.
        for (int i = 0; i < 50; ++i) step();
    }
    // With 0 substeps Bullet advances once by exactly kDt. Its default fixed step of 1/60 s would
    // make some calls do two steps and others one.
    void step() { world.stepSimulation(kDt, 0); }
    float speedKmh() const { return chassis->getLinearVelocity().length() * 3.6f; }
};

void BM_CarStep_BulletRaycastVehicle(benchmark::State& state) {
    auto engine = makeEngine();
    BulletTrackCar car(*engine);
    long long allocations = 0, steps = 0;
    int sinceSpawn = 0;
    int touching = 0;
    for (auto _ : state) {
        const long long before = ts::bench::allocationCount();
        car.step();
        allocations += ts::bench::allocationCount() - before;
        ++steps;
        if (++sinceSpawn == kRespawnEvery) {
            state.PauseTiming();
            // Cleared first, so the counter shows the wheels on the ground just before the latest
            // respawn, not a sum over respawns. It stays 0 in a run too short to respawn.
            touching = 0;
            for (int i = 0; i < car.vehicle->getNumWheels(); ++i)
                touching += car.vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact ? 1 : 0;
            car.reset();
            sinceSpawn = 0;
            state.ResumeTiming();
        }
    }
    state.counters["allocs_per_step"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(steps));
    state.counters["kmh"] = car.speedKmh();
    state.counters["touching_wheels"] = touching;
}

// --- the whole headless drive -----------------------------------------------------------------

void BM_HeadlessDrive(benchmark::State& state) {
    app::AppOptions options;
    options.assetsDir = std::string(TS_SOURCE_DIR) + "/assets";
    options.seed = 1;
    app::DriveArgs args;
    args.seconds = 25.0f;
    double gameSeconds = 0.0;
    float topSpeed = 0.0f;
    for (auto _ : state) {
        // Made inside the timed loop on purpose: the cost of the engine, scene and car is part of
        // this figure.
        auto engine = app::makeToolEngine(options);
        engine->log().setEchoToStderr(false);
        app::DriveResult result;
        std::ostringstream err;
        if (!app::runDrive(*engine, args, result, err)) {
            state.SkipWithError(err.str().c_str());
            return;
        }
        // Counts the time of the last recorded sample, not the time asked for, so only driving
        // that was sampled adds to the rate.
        gameSeconds += result.samples.empty() ? 0.0 : result.samples.back().t;
        topSpeed = result.topSpeed;
    }
    // The library divides the sum by the run's measured time: three drives add up to about 75 game
    // seconds, set against the time of all three.
    state.counters["game_s_per_wall_s"] =
        benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
    state.counters["top_kmh"] = topSpeed;
}

BENCHMARK(BM_CarStep_Full)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CarStep_PhysicsOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CarStep_BulletRaycastVehicle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HeadlessDrive)->Unit(benchmark::kMillisecond)->MinTime(1.0);

using ts::bench::SummaryReporter;

double counter(const benchmark::BenchmarkReporter::Run& r, const char* name) {
    const auto it = r.counters.find(name);
    // -1 marks a counter that was not reported, as real counts and rates here are not negative.
    return it == r.counters.end() ? -1.0 : static_cast<double>(it->second);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto* ours = reporter.find("BM_CarStep_Full");
    const auto* bullet = reporter.find("BM_CarStep_BulletRaycastVehicle");
    // Either result can be absent, for example when a command-line filter leaves a benchmark out;
    // no ratio is printed then.
    if (ours && bullet) {
        // These times come in the unit each benchmark was registered with, so the "us" and "ms" in
        // the printed lines must change along with the Unit calls. Here a ratio above 1 means
        // slower than Bullet: 12 against 10 gives 1.20.
        const double a = ours->GetAdjustedRealTime();
        const double b = bullet->GetAdjustedRealTime();
        std::printf(
            "car step: ours %.2f us, Bullet raycast vehicle %.2f us, ratio %.2f (goal 1.0; test "
            "track; allocations per step outside gear changes: ours %.3f, Bullet %.3f)\n",
            a, b, a / b, counter(*ours, "allocs_per_step_outside_gear_changes"),
            counter(*bullet, "allocs_per_step"));
    }
    if (const auto* drive = reporter.find("BM_HeadlessDrive")) {
        // This ratio reads the other way from the step's, higher being better: a rate of 9,000
        // prints 1.50.
        const double rate = counter(*drive, "game_s_per_wall_s");
        std::printf(
            "headless drive: 25 s of game time in %.1f ms, %.0f game seconds per wall second; "
            "ratio to the goal of 6000 %.2f\n",
            drive->GetAdjustedRealTime(), rate, rate / 6000.0);
    }
    benchmark::Shutdown();
    // The goals are only printed; missing one does not change the exit code.
    return 0;
}
