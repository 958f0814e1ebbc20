// Cost of one physics step of a 1,400 kg four-wheel car at full throttle on a plane: our physics
// wheels against Bullet's own btRaycastVehicle on the same ground, plus the heap allocations of
// steady-state steps. Prints one summary line with both times and their ratio.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>
#include "common/summary_reporter.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "core/vecmath.h"
#include "platform/physics/physics_world.h"

#include "common/alloc_counter.h"

namespace {

using namespace ts;
using namespace ts::phys;

// At 0.02 s a step, the loops of 50 steps below last one second and the loop of 150 lasts three.
constexpr float kDt = 0.02f;
constexpr float kMass = 1400.0f;
constexpr float kRadius = 0.35f;
constexpr float kTravel = 0.3f;
constexpr float kSpring = 35000.0f;
constexpr float kDamper = 4000.0f;
constexpr float kTorque = 800.0f;  // per wheel, full throttle
constexpr int kResetEvery = 1000;  // steps (20 s): keeps speeds in the game's range
// Half sizes, so the chassis box is 1.8 x 0.7 x 4.4 m.
const glm::vec3 kHalfExtents{0.9f, 0.35f, 2.2f};
// Read together with kWheelZ by wheel index: 0 and 1 are the front pair at z = 1.3, 2 and 3 the
// rear pair.
const float kWheelX[4] = {-0.8f, 0.8f, -0.8f, 0.8f};
const float kWheelZ[4] = {1.3f, 1.3f, -1.3f, -1.3f};

// Offers the same reset, throttle, step, speedKmh and touching as BulletCar, because runSteps is
// written once against those names. The wheels array points at wheels the world created, so it is
// usable only while this world lives.
struct OurCar {
    PhysicsWorld world;
    BodyId body;
    Wheel* wheels[4]{};

    OurCar() {
        ColliderDesc ground;
        ground.shape = PlaneShape{};
        // The empty body id ties the plane to no body, which makes it fixed ground; the chassis
        // box below passes the car's own id instead.
        world.createCollider({}, ground);
        BodyDesc bd;
        bd.mass = kMass;
        // Suspension travel plus radius, 0.3 + 0.35 = 0.65 m, puts the wheels just at the ground
        // with the springs fully extended, so the car must settle before it is measured.
        bd.pose.position = {0, kTravel + kRadius, 0};
        body = world.createBody(bd);
        ColliderDesc chassis;
        chassis.shape = BoxShape{kHalfExtents};
        // Lifts the box above the wheel mounts: its underside is at 0.3 - 0.35 = -0.05 m from the
        // body origin, about 0.5 m above the ground at ride height.
        chassis.pose.position = {0, 0.3f, 0};
        world.createCollider(body, chassis);
        WheelSettings ws;
        ws.radius = kRadius;
        ws.suspensionDistance = kTravel;
        ws.suspensionSpring = {kSpring, kDamper, 0.3f};
        ws.forwardFriction = {0.2f, 1.0f, 0.8f, 0.75f, 1.0f};
        ws.sidewaysFriction = {0.25f, 1.0f, 0.5f, 0.75f, 1.0f};
        for (int i = 0; i < 4; ++i) {
            Pose mount;
            mount.position = {kWheelX[i], 0, kWheelZ[i]};
            wheels[i] = &world.createWheel(body, ws, mount);
        }
    }
    // Starts 0.1 m lower than the constructor does, close to the loaded height: 1400 * 9.81 / 4 =
    // 3434 N per wheel on a 35000 N/m spring gives 0.098 m. Wheel spin is separate state from the
    // body's velocities and is cleared too. The motor torque is left alone, so a car at full
    // throttle drives off again without another throttle call.
    void reset() {
        world.setPose(body, {{0, kTravel + kRadius - 0.1f, 0}, {1, 0, 0, 0}});
        world.setVelocity(body, {});
        world.setAngularVelocity(body, {});
        for (Wheel* w : wheels) w->setAngularVelocity(0.0f);
    }
    void throttle(float t) {
        for (Wheel* w : wheels) w->motorTorque = t;
    }
    void step() { world.step(kDt); }
    float speedKmh() const { return glm::length(world.velocity(body)) * 3.6f; }
    int touching() const {
        int n = 0;
        for (const Wheel* w : wheels) n += w->isGrounded() ? 1 : 0;
        return n;
    }
};

struct BulletCar {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    // The world keeps pointers to the four objects above it, so they must be declared first to be
    // built before it and destroyed after it.
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btStaticPlaneShape groundShape{btVector3(0, 1, 0), 0};
    std::unique_ptr<btRigidBody> ground;  // the default raycaster only stands on rigid bodies
    btBoxShape chassisBox{btVector3(kHalfExtents.x, kHalfExtents.y, kHalfExtents.z)};
    btCompoundShape chassisShape;
    std::unique_ptr<btRigidBody> chassis;
    btRaycastVehicle::btVehicleTuning tuning;
    std::unique_ptr<btDefaultVehicleRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;

    BulletCar() {
        world.setGravity(btVector3(0, -9.81f, 0));
        btRigidBody::btRigidBodyConstructionInfo gci(0.0f, nullptr, &groundShape);
        ground = std::make_unique<btRigidBody>(gci);
        world.addRigidBody(ground.get());
        // A rigid body's origin is its centre of mass in Bullet, so the compound exists to hold
        // the box 0.3 m above that point, as in OurCar.
        chassisShape.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.3f, 0)),
                                   &chassisBox);
        btVector3 inertia;
        // Without an inertia passed to the constructor, Bullet would treat it as zero and the
        // chassis could not rotate.
        chassisShape.calculateLocalInertia(kMass, inertia);
        btRigidBody::btRigidBodyConstructionInfo ci(kMass, nullptr, &chassisShape, inertia);
        chassis = std::make_unique<btRigidBody>(ci);
        chassis->setWorldTransform(
            btTransform(btQuaternion::getIdentity(), btVector3(0, kTravel + kRadius, 0)));
        // A chassis that fell asleep would make steps look cheap, and setting an engine force does
        // not wake it.
        chassis->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(chassis.get());
        // Bullet's suspension stiffness and damping are per unit of chassis mass.
        tuning.m_suspensionStiffness = kSpring / kMass;
        // Bullet damps extension and compression with separate values; both get 4000 / 1400 = 2.86
        // to match the single damper of our wheels.
        tuning.m_suspensionDamping = kDamper / kMass;
        tuning.m_suspensionCompression = kDamper / kMass;
        tuning.m_frictionSlip = 1.0f;
        tuning.m_maxSuspensionTravelCm = kTravel * 100.0f;
        // The default 6000 N cannot carry a 1,400 kg car through its transients.
        tuning.m_maxSuspensionForce = 50000.0f;
        raycaster = std::make_unique<btDefaultVehicleRaycaster>(&world);
        vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis.get(), raycaster.get());
        // Axis indices for right, up and forward: x, y and z.
        vehicle->setCoordinateSystem(0, 1, 2);
        // As an action of the world, the vehicle is updated inside stepSimulation, so its wheel
        // rays and forces are part of the timed step.
        world.addAction(vehicle.get());
        // addWheel copies the tuning values into the wheel, so they have to be set before this
        // loop.
        for (int i = 0; i < 4; ++i) {
            vehicle->addWheel(btVector3(kWheelX[i], 0, kWheelZ[i]), btVector3(0, -1, 0),
                              btVector3(-1, 0, 0), kTravel, kRadius, tuning, i < 2);
        }
    }
    // The vehicle, bodies and shapes are declared after the world and so are destroyed before it.
    // They must leave the world here, or its destructor would walk pointers to dead objects.
    ~BulletCar() {
        world.removeAction(vehicle.get());
        world.removeRigidBody(chassis.get());
        world.removeRigidBody(ground.get());
    }
    void reset() {
        chassis->setWorldTransform(
            btTransform(btQuaternion::getIdentity(), btVector3(0, kTravel + kRadius - 0.1f, 0)));
        chassis->setLinearVelocity(btVector3(0, 0, 0));
        chassis->setAngularVelocity(btVector3(0, 0, 0));
        vehicle->resetSuspension();
    }
    // Bullet takes a force at the contact, not a torque: 800 / 0.35 is about 2286 N per wheel. The
    // force stays set until the next call.
    void throttle(float t) {
        for (int i = 0; i < 4; ++i) vehicle->applyEngineForce(t / kRadius, i);
    }
    // Zero substeps makes Bullet advance once by exactly kDt. With substeps it would cut time into
    // its default 1/60 s pieces, and a call could do one or two steps of work.
    void step() { world.stepSimulation(kDt, 0); }
    float speedKmh() const { return chassis->getLinearVelocity().length() * 3.6f; }
    int touching() const {
        int n = 0;
        for (int i = 0; i < 4; ++i) n += vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact;
        return n;
    }
};

// Steady-state stepping: settle, throttle on, then the timed steps. Reports allocations per step.
template <class Car>
void runSteps(benchmark::State& state) {
    Car car;
    // One second to settle, then one under throttle, also lets working buffers grow before
    // allocations are counted.
    for (int i = 0; i < 50; ++i) car.step();
    car.throttle(kTorque);
    for (int i = 0; i < 50; ++i) car.step();
    const float speedBefore = car.speedKmh();
    long long steps = 0;
    long long allocations = 0;
    for (auto _ : state) {
        // Read right around the step, so allocations by the reset branch stay out of the count.
        const long long before = ts::bench::allocationCount();
        car.step();
        allocations += ts::bench::allocationCount() - before;
        if (++steps % kResetEvery == 0) {
            state.PauseTiming();
            car.reset();
            // These steps run with the throttle still on and enter neither the time, the step
            // count nor the allocations.
            for (int i = 0; i < 50; ++i) car.step();
            state.ResumeTiming();
        }
    }
    state.counters["allocs_per_step"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(steps));
    // Evidence that the car really drives: wheels on the ground, speed rising under throttle.
    Car check;
    // A second car is used because the timed one's speed depends on how many iterations ran; this
    // one has always done the same 200 steps.
    for (int i = 0; i < 50; ++i) check.step();
    check.throttle(kTorque);
    const float v0 = check.speedKmh();
    for (int i = 0; i < 150; ++i) check.step();
    state.counters["touching_wheels"] = check.touching();
    state.counters["kmh_after_3s"] = check.speedKmh();
    state.counters["kmh_start"] = v0;
    benchmark::DoNotOptimize(speedBefore);
}

void BM_PhysicsStep_OurWheels(benchmark::State& state) {
    runSteps<OurCar>(state);
}
void BM_PhysicsStep_BulletRaycastVehicle(benchmark::State& state) {
    runSteps<BulletCar>(state);
}
// main finds these two results by function name and prints their times as microseconds, so a
// changed name or unit must be changed there too.
BENCHMARK(BM_PhysicsStep_OurWheels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStep_BulletRaycastVehicle)->Unit(benchmark::kMicrosecond);

// The first steps of a freshly built world, as after a level load: static ground boxes and
// pickup triggers, the car on them. Heap allocations are counted over those steps (building
// the world is untimed and may allocate). Bullet's working arrays still grow here and each new
// touching pair allocates its algorithm's lists (docs/physics.md), but moving the resting static
// objects into Bullet's tree of still ones must not add to them.
void BM_PhysicsStep_FirstStepsOfANewWorld(benchmark::State& state) {
    // One iteration is all ten steps, so the reported time is for ten, while the allocation
    // counter is divided down to one.
    constexpr int kSteps = 10;
    long long allocations = 0, steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto car = std::make_unique<OurCar>();
        for (int i = 0; i < 12; ++i) {
            ColliderDesc box;
            // Box 0 is a 120 x 3000 m slab whose top lies at -0.52 + 0.5 = -0.02 m, just under the
            // plane; the others are 4 m squares beside the road, 20 m apart.
            box.shape = BoxShape{{i == 0 ? 60.0f : 2.0f, 0.5f, i == 0 ? 1500.0f : 2.0f}};
            box.pose.position = {i == 0 ? 0.0f : 8.0f, -0.52f, 20.0f * static_cast<float>(i)};
            car->world.createCollider({}, box);
            ColliderDesc pickup = box;
            pickup.shape = BoxShape{{6.0f, 1.5f, 1.0f}};
            pickup.pose.position = {0.0f, 1.5f, 15.0f + 20.0f * static_cast<float>(i)};
            pickup.isTrigger = true;
            car->world.createCollider({}, pickup);
        }
        // No settling steps here, unlike runSteps: the growth they would hide is what is measured.
        car->throttle(kTorque);
        state.ResumeTiming();
        const long long before = ts::bench::allocationCount();
        for (int i = 0; i < kSteps; ++i) car->step();
        allocations += ts::bench::allocationCount() - before;
        steps += kSteps;
        state.PauseTiming();
        // This is unique_ptr's reset, not OurCar::reset: it destroys the whole world, while the
        // timer is paused.
        car.reset();
        state.ResumeTiming();
    }
    state.counters["allocs_per_step"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(steps));
}
BENCHMARK(BM_PhysicsStep_FirstStepsOfANewWorld)->Unit(benchmark::kMicrosecond);

using ts::bench::SummaryReporter;

// Wheel rays over the test track's ground: the road and verge pieces are two-triangle meshes
// the world answers itself. Four rays a step, the car driving down the road.
void BM_WheelRays_TestTrackMeshes(benchmark::State& state) {
    PhysicsWorld world;
    struct Quad {
        glm::vec3 position;
        float hx, hz;
    };
    // The pieces meet edge to edge: the road spans x -6 to 6 and z -50 to 2950, the verges fill x
    // out to 60 on both sides, and two short pieces close the ends at z -100 and 3000.
    const Quad pieces[] = {{{0, 0, 1450}, 6, 1500},
                           {{-33, -0.02f, 1450}, 27, 1550},
                           {{33, -0.02f, 1450}, 27, 1550},
                           {{0, -0.02f, -75}, 6, 25},
                           {{0, -0.02f, 2975}, 6, 25}};
    for (const Quad& q : pieces) {
        ColliderDesc cd;
        // Two triangles share the diagonal between corners 1 and 2, both wound so that their
        // normals point up, towards the rays.
        cd.shape = TriangleMeshShape{
            {{-q.hx, 0, -q.hz}, {q.hx, 0, -q.hz}, {-q.hx, 0, q.hz}, {q.hx, 0, q.hz}},
            {0, 2, 1, 1, 2, 3}};
        cd.pose = Pose{q.position};
        world.createCollider({}, cd);
    }
    const glm::vec3 wheels[] = {
        {-0.8f, 0.45f, 1.3f}, {0.8f, 0.45f, 1.3f}, {-0.8f, 0.45f, -1.3f}, {0.8f, 0.45f, -1.3f}};
    float z = 0.0f;
    int hits = 0;
    for (auto _ : state) {
        for (const glm::vec3& w : wheels) {
            RaycastHit hit;
            // A ray starts at y = 0.45 and is 0.65 m long, so it ends at -0.2 and meets the road
            // after 0.45 m.
            hits += world.raycast(w + glm::vec3(0, 0, z), {0, -1, 0}, kRadius + kTravel, hit);
        }
        // Wraps at 2900 so that the front wheels, at most at z = 2901.3, stay over the road piece.
        z = z < 2900.0f ? z + 0.5f : 0.0f;
    }
    // Uses the sum, so the compiler cannot drop the raycasts.
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_WheelRays_TestTrackMeshes);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ours = reporter.runs.find("BM_PhysicsStep_OurWheels");
    const auto bullet = reporter.runs.find("BM_PhysicsStep_BulletRaycastVehicle");
    // A benchmark filter can leave out either one; the comparison is printed only when both ran.
    if (ours != reporter.runs.end() && bullet != reporter.runs.end()) {
        const double a = ours->second.GetAdjustedRealTime();
        const double b = bullet->second.GetAdjustedRealTime();
        auto counter = [](const benchmark::BenchmarkReporter::Run& r, const char* name) {
            const auto it = r.counters.find(name);
            // -1 in the printed line means the run had no such counter.
            return it == r.counters.end() ? -1.0 : static_cast<double>(it->second);
        };
        std::printf(
            "physics step: our wheels %.2f us, Bullet btRaycastVehicle (raycast reference) %.2f "
            "us, "
            "ratio ours/Bullet %.2f (goal 0.6); allocations per step: ours %.3f, Bullet %.3f; "
            "Bullet wheels touching %.0f/4, speed %.0f -> %.0f km/h in 3 s (ours %.0f -> %.0f)\n",
            a, b, a / b, counter(ours->second, "allocs_per_step"),
            counter(bullet->second, "allocs_per_step"), counter(bullet->second, "touching_wheels"),
            counter(bullet->second, "kmh_start"), counter(bullet->second, "kmh_after_3s"),
            counter(ours->second, "kmh_start"), counter(ours->second, "kmh_after_3s"));
    }
    benchmark::Shutdown();
    return 0;
}
