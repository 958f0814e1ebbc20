// Physics wheel against analytic references: sag, holding still, rolling, launch, braking,
// top speed, frame-rate independence, airborne behaviour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/math.h"
#include "physics/car_fixture.h"
#include "platform/physics/wheel_solver.h"

namespace ts::phys::test {
namespace {

float run(PhysicsWorld& world, float seconds, float dt) {
    const int steps = static_cast<int>(std::lround(seconds / dt));
    for (int i = 0; i < steps; ++i) world.step(dt);
    return static_cast<float>(steps) * dt;
}

float forwardSpeed(PhysicsWorld& world, const TestCar& car) {
    return glm::dot(world.velocity(car.body), world.pose(car.body).rotation * kForward);
}

// --- friction curve -------------------------------------------------------------------------

TEST(FrictionCurve, RisesToExtremumThenBlendsToAsymptoteAndStaysFlat) {
    const FrictionCurve c{0.2f, 1.0f, 0.8f, 0.6f, 1.5f};
    struct Case {
        float slip, expected;
    } cases[] = {
        {0.0f, 0.0f},        {0.1f, 0.5f * 1.5f}, {0.2f, 1.0f * 1.5f},  {0.5f, 0.8f * 1.5f},
        {0.8f, 0.6f * 1.5f}, {3.0f, 0.6f * 1.5f}, {-0.1f, 0.5f * 1.5f},  // the curve is taken at
                                                                         // |slip|
    };
    for (const Case& k : cases) {
        EXPECT_NEAR(c.evaluate(k.slip), k.expected, 1e-5f) << "slip " << k.slip;
    }
    EXPECT_NEAR(c.peak(), 1.5f, 1e-6f);
}

// The tyre impulse in closed form against a plain numeric root: scan g(p) = p − dtLoad ×
// curve(slip(p)) finely from 0 for its first sign change, then bisect. Cases cover each
// denominator (sliding speed, wheel speed, the low-speed floor), sign changes of both lines
// inside the range, every curve segment, and the stick and bound answers.
TEST(TyreImpulse, ClosedFormMatchesTheFirstRootOfTheImplicitEquation) {
    const FrictionCurve fwd{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    const FrictionCurve side{0.2f, 1.0f, 0.5f, 0.75f, 1.2f};
    const FrictionCurve flatStart{0.0f, 0.9f, 0.6f, 0.4f, 1.0f};
    struct Case {
        const char* what;
        TyreImpulse t;
        float pStick, pPeak, dtLoad;
        const FrictionCurve* curve;
    };
    auto tyre = [](float u0, float a, float a0, float a1, float b0, float b1) {
        TyreImpulse t;
        t.u0 = u0;
        t.a = a;
        t.alpha0 = a0;
        t.alpha1 = a1;
        t.beta0 = b0;
        t.beta1 = b1;
        return t;
    };
    const Case cases[] = {
        {"held wheel sliding fast", tyre(20.0f, 1e-3f, -20.0f, 1e-3f, 0, 0), 2e4f, 70.0f, 70.0f,
         &fwd},
        {"held wheel creeping below the floor", tyre(0.004f, 1e-3f, -0.004f, 1e-3f, 0, 0), 4.0f,
         70.0f, 70.0f, &fwd},
        {"free wheel spinning up at speed", tyre(3.0f, 0.101f, 30.0f, -1e-3f, 33.0f, -0.1f),
         3.0f / 0.101f, 70.0f, 70.0f, &fwd},
        {"free wheel spinning on the spot", tyre(2.0f, 0.101f, 0.0f, 1e-3f, 2.0f, -0.1f),
         2.0f / 0.101f, 70.0f, 70.0f, &fwd},
        {"free wheel, both lines change sign", tyre(1.0f, 0.3f, -0.2f, 0.2f, 0.8f, -0.1f),
         1.0f / 0.3f, 10.0f, 3.0f, &fwd},
        {"low load, falling part of the curve", tyre(5.0f, 0.101f, 10.0f, -1e-3f, 15.0f, -0.1f),
         5.0f / 0.101f, 1.0f, 1.0f, &fwd},
        {"sideways sliding at speed", tyre(4.0f, 1e-3f, 30.0f, 0, 0, 0), 4e3f, 84.0f, 70.0f, &side},
        {"sideways at walking pace", tyre(0.5f, 2e-3f, 1.2f, 0, 0, 0), 250.0f, 84.0f, 70.0f, &side},
        {"curve starting at its extremum", tyre(2.0f, 0.05f, 5.0f, -0.01f, 3.0f, -0.05f), 40.0f,
         45.0f, 50.0f, &flatStart},
    };
    for (const Case& c : cases) {
        const float p = solveTyreImpulse(c.t, c.pStick, c.pPeak, c.dtLoad, *c.curve, false);
        const float pMax = std::min(c.pStick, c.pPeak);
        auto g = [&](double q) {
            return q - c.dtLoad * c.curve->evaluate(c.t.slipAt(static_cast<float>(q)));
        };
        double ref = pMax;
        if (g(0.0) >= 0.0) {
            ref = 0.0;
        } else {
            constexpr int kScan = 200000;
            for (int i = 1; i <= kScan; ++i) {
                const double hi = pMax * i / kScan, lo = pMax * (i - 1) / kScan;
                if (g(hi) < 0.0) continue;
                double a = lo, b = hi;
                for (int k = 0; k < 60; ++k) (g(0.5 * (a + b)) < 0.0 ? a : b) = 0.5 * (a + b);
                ref = 0.5 * (a + b);
                break;
            }
        }
        EXPECT_NEAR(p, ref, 1e-5 * pMax + 1e-6) << c.what;
        EXPECT_GE(p, 0.0f) << c.what;
        EXPECT_LE(p, pMax) << c.what;
    }
    // Static friction takes the whole sticking impulse when the curve's peak allows it; above
    // the peak it does not stick.
    const TyreImpulse creep = tyre(0.05f, 0.01f, -0.05f, 0.01f, 0, 0);
    EXPECT_FLOAT_EQ(solveTyreImpulse(creep, 5.0f, 70.0f, 70.0f, fwd, true), 5.0f);
    EXPECT_LT(solveTyreImpulse(creep, 5.0f, 70.0f, 70.0f, fwd, false), 5.0f);
    EXPECT_LE(solveTyreImpulse(creep, 5.0f, 2.0f, 2.0f, fwd, true), 2.0f);
    // No load, no slip: nothing.
    EXPECT_EQ(solveTyreImpulse(creep, 5.0f, 70.0f, 0.0f, fwd, false), 0.0f);
    EXPECT_EQ(solveTyreImpulse(tyre(0, 0.01f, 0, 0.01f, 0, 0), 0.0f, 70.0f, 70.0f, fwd, false),
              0.0f);
}

// --- suspension -----------------------------------------------------------------------------

TEST(WheelSuspension, StaticSagMatchesWeightOverFourSprings) {
    for (float k : {20000.0f, 35000.0f, 60000.0f}) {
        PhysicsWorld world;
        const ColliderId ground = addGroundPlane(world);
        CarParams params;
        params.spring = k;
        TestCar car = TestCar::spawn(world, params);
        run(world, 6.0f, 0.02f);
        const float expected = params.mass * kG / (4.0f * k);
        const float travel = params.suspensionDistance;
        for (const Wheel* w : car.wheels) {
            ASSERT_TRUE(w->isGrounded());
            // Compression past the spring's zero-force point.
            const float sag = (travel - w->centreOffset()) - params.targetPosition * travel;
            EXPECT_NEAR(sag, expected, 0.03f * expected) << "k " << k;
            EXPECT_NEAR(w->groundHit().force, params.mass * kG / 4.0f, 0.02f * params.mass * kG / 4)
                << "k " << k;
            // The ray starts inside the chassis box and still finds the ground.
            EXPECT_EQ(w->groundHit().collider, ground);
        }
    }
}

// --- holding still --------------------------------------------------------------------------

TEST(WheelRest, ParkedCarHoldsStill) {
    struct Case {
        const char* name;
        float slopeDegrees;
        float brake;
        float maxMove;  // m over 10 s
    } cases[] = {
        {"flat, brakes off", 0.0f, 0.0f, 0.01f},
        {"flat, brakes on", 0.0f, 2000.0f, 0.01f},
        {"10 degree slope, brakes on", 10.0f, 2000.0f, 0.05f},
    };
    for (const Case& c : cases) {
        PhysicsWorld world;
        // Slope rises towards +z: the car faces uphill, gravity pulls it back.
        const glm::quat tilt = angleAxis(-c.slopeDegrees, kRight);
        addGroundPlane(world, tilt * kUp);
        TestCar car = TestCar::spawn(world, CarParams{}, {}, tilt);
        car.setBrake(c.brake);
        const glm::vec3 start = world.pose(car.body).position;
        float maxRpm = 0.0f;
        glm::vec3 settled{0.0f};
        for (int i = 0; i < 500; ++i) {
            world.step(0.02f);
            for (const Wheel* w : car.wheels) maxRpm = std::max(maxRpm, std::fabs(w->rpm()));
            if (i == 99) settled = world.pose(car.body).position;
        }
        const glm::vec3 end = world.pose(car.body).position;
        // After the springs have settled (2 s) it does not creep at all.
        EXPECT_LT(glm::length(end - settled), 1e-3f) << c.name;
        const glm::vec3 along = tilt * kForward;
        EXPECT_LT(std::fabs(glm::dot(end - start, along)), c.maxMove) << c.name;
        EXPECT_LT(std::fabs(glm::dot(end - start, kRight)), c.maxMove) << c.name;
        // Settled, not jittering.
        EXPECT_LT(glm::length(world.velocity(car.body)), 1e-3f) << c.name;
        if (c.brake > 0.0f) {
            EXPECT_LT(maxRpm, 0.5f) << c.name;
        }
    }
}

TEST(WheelRest, UnbrakedCarRollsDownTheSlopeAtGSinTheta) {
    PhysicsWorld world;
    const float theta = 10.0f;
    const glm::quat tilt = angleAxis(-theta, kRight);
    addGroundPlane(world, tilt * kUp);
    CarParams params;
    TestCar car = TestCar::spawn(world, params, {}, tilt);
    run(world, 1.0f, 0.02f);
    const float v1 = forwardSpeed(world, car);
    run(world, 2.0f, 0.02f);
    const float v2 = forwardSpeed(world, car);
    // Rolling: the four wheels' spin inertia (½ m r² each) adds m_w/2 per wheel.
    const float massEff = params.mass + 4.0f * 0.5f * params.wheelMass;
    const float expected = -kG * std::sin(degToRad(theta)) * params.mass / massEff;
    EXPECT_NEAR((v2 - v1) / 2.0f, expected, 0.03f * std::fabs(expected));
}

// --- rolling --------------------------------------------------------------------------------

TEST(WheelRolling, FreeRollingRpmMatchesGroundSpeed) {
    // The damping rate needs a little tyre force to keep the wheel turning, hence a little slip;
    // at 100 m/s a 0.25 damping rate alone costs about 1 % on this soft tyre, so that case runs
    // undamped.
    struct Case {
        float speed, dampingRate;
    } cases[] = {{3.0f, 0.25f}, {30.0f, 0.25f}, {100.0f, 0.0f}};
    for (const Case& c : cases) {
        PhysicsWorld world;
        addGroundPlane(world);
        CarParams params;
        params.dampingRate = c.dampingRate;
        TestCar car = TestCar::spawn(world, params);
        run(world, 1.0f, 0.02f);
        // Body moving, wheels not turning: the tyres must spin them up.
        world.setVelocity(car.body, kForward * c.speed);
        run(world, 2.0f, 0.02f);
        const float v = forwardSpeed(world, car);
        ASSERT_GT(v, 0.5f * c.speed);
        for (const Wheel* w : car.wheels) {
            const float rolling = w->rpm() * 2.0f * kPi * params.radius / 60.0f;
            EXPECT_NEAR(rolling, v, 0.01f * v) << "speed " << c.speed;
            EXPECT_NEAR(w->groundHit().forwardSlip, 0.0f, 0.01f) << "speed " << c.speed;
        }
    }
}

// --- traction and braking -------------------------------------------------------------------

TEST(WheelTraction, FrictionLimitedLaunchAcceleratesAtGripTimesG) {
    struct Case {
        float extremum, asymptote, expectedMu;
    } cases[] = {
        {1.0f, 1.0f, 1.0f},  // flat after the peak: the peak
        {0.8f, 0.8f, 0.8f},
        {1.0f, 0.6f, 0.6f},  // wheelspin slides on the asymptote
    };
    for (const Case& c : cases) {
        PhysicsWorld world;
        addGroundPlane(world);
        CarParams params;
        params.forward = {0.2f, c.extremum, 0.8f, c.asymptote, 1.0f};
        TestCar car = TestCar::spawn(world, params);
        run(world, 1.0f, 0.02f);
        car.setMotor(3000.0f);  // far more than the tyres can pass on
        run(world, 1.0f, 0.02f);
        const float v1 = forwardSpeed(world, car);
        run(world, 2.0f, 0.02f);
        const float v2 = forwardSpeed(world, car);
        EXPECT_NEAR((v2 - v1) / 2.0f, c.expectedMu * kG, 0.04f * c.expectedMu * kG)
            << "extremum " << c.extremum << " asymptote " << c.asymptote;
        for (const Wheel* w : car.wheels) {
            EXPECT_GT(w->groundHit().forwardSlip, 0.2f) << "wheelspin is positive slip";
        }
    }
}

TEST(WheelTraction, BelowTheGripLimitTheTorqueReachesTheGround) {
    PhysicsWorld world;
    addGroundPlane(world);
    CarParams params;
    TestCar car = TestCar::spawn(world, params);
    run(world, 1.0f, 0.02f);
    const float torque = 200.0f;  // per wheel
    car.setMotor(torque);
    run(world, 1.0f, 0.02f);
    const float v1 = forwardSpeed(world, car);
    run(world, 1.0f, 0.02f);
    const float v2 = forwardSpeed(world, car);
    const float massEff = params.mass + 4.0f * 0.5f * params.wheelMass;
    const float expected = 4.0f * torque / params.radius / massEff;
    EXPECT_NEAR(v2 - v1, expected, 0.03f * expected);
    for (const Wheel* w : car.wheels) {
        EXPECT_GT(w->groundHit().forwardSlip, 0.0f);
        EXPECT_LT(w->groundHit().forwardSlip, 0.2f);
    }
}

TEST(WheelBraking, LockedWheelsStopInVSquaredOverTwoMuG) {
    for (float mu : {0.7f, 1.0f}) {
        PhysicsWorld world;
        addGroundPlane(world);
        CarParams params;
        params.forward = {0.2f, mu, 0.8f, mu, 1.0f};
        TestCar car = TestCar::spawn(world, params);
        run(world, 1.0f, 0.02f);
        const float v0 = 100.0f / 3.6f;
        car.launch(world, v0);
        world.step(0.02f);
        const glm::vec3 start = world.pose(car.body).position;
        car.setBrake(20000.0f);
        float minSlip = 0.0f;
        float maxRpm = 0.0f;
        int steps = 0;
        while (forwardSpeed(world, car) > 0.01f && steps < 1000) {
            world.step(0.02f);
            ++steps;
            for (const Wheel* w : car.wheels) {
                minSlip = std::min(minSlip, w->groundHit().forwardSlip);
                maxRpm = std::max(maxRpm, std::fabs(w->rpm()));
            }
        }
        const float distance = horizontalDistance(world.pose(car.body).position, start);
        const float expected = v0 * v0 / (2.0f * mu * kG);
        EXPECT_NEAR(distance, expected, 0.03f * expected) << "mu " << mu;
        EXPECT_LT(minSlip, -0.95f) << "a locked wheel reports slip near -1";
        EXPECT_LT(maxRpm, 1e-3f) << "locked means not turning at all";
        // Stopped for good: the brake does not push it backwards.
        run(world, 2.0f, 0.02f);
        EXPECT_LT(glm::length(world.velocity(car.body)), 1e-3f);
    }
}

// --- top speed ------------------------------------------------------------------------------

TEST(WheelHighSpeed, FourHundredKmhStaysOnTheGroundWithoutOscillation) {
    enum class Road { Plane, ThinMesh };
    for (Road road : {Road::Plane, Road::ThinMesh}) {
        PhysicsWorld world;
        if (road == Road::Plane) {
            addGroundPlane(world);
        } else {
            // A zero-thickness strip of 20 m triangles, 3 km long.
            TriangleMeshShape mesh;
            for (int i = 0; i <= 150; ++i) {
                const float z = -100.0f + 20.0f * static_cast<float>(i);
                mesh.vertices.push_back({-6.0f, 0.0f, z});
                mesh.vertices.push_back({6.0f, 0.0f, z});
            }
            for (uint32_t i = 0; i < 150; ++i) {
                const uint32_t a = 2 * i;
                mesh.indices.insert(mesh.indices.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
            }
            ColliderDesc cd;
            cd.shape = mesh;
            world.createCollider({}, cd);
        }
        CarParams params;
        params.dampingRate = 0.0f;  // hold the speed without a throttle
        TestCar car = TestCar::spawn(world, params);
        run(world, 1.0f, 0.02f);
        const float v0 = 400.0f / 3.6f;
        car.launch(world, v0);
        std::vector<float> offsets;
        int airborne = 0;
        float maxVy = 0.0f;
        for (int i = 0; i < 300; ++i) {  // 6 s, 667 m
            world.step(0.02f);
            if (!car.allGrounded()) ++airborne;
            if (i >= 50) {
                offsets.push_back(car.wheels[0]->centreOffset());
                maxVy = std::max(maxVy, std::fabs(world.velocity(car.body).y));
            }
        }
        const char* name = road == Road::Plane ? "plane" : "thin mesh";
        EXPECT_EQ(airborne, 0) << name;
        float mean = 0.0f;
        for (float o : offsets) mean += o;
        mean /= static_cast<float>(offsets.size());
        float var = 0.0f;
        for (float o : offsets) var += (o - mean) * (o - mean);
        var /= static_cast<float>(offsets.size());
        EXPECT_LT(std::sqrt(var), 0.002f) << name << ": suspension travel wanders";
        EXPECT_LT(maxVy, 0.05f) << name;
        EXPECT_NEAR(forwardSpeed(world, car), v0, 0.01f * v0) << name;
        EXPECT_GT(world.pose(car.body).position.y, 0.3f) << name << ": fell through";
    }
}

// --- frame-rate independence ----------------------------------------------------------------

TEST(WheelTimeStep, LaunchAndBrakeAgreeAcrossStepSizes) {
    struct Result {
        float speed, brakeDistance;
    };
    auto drive = [](float dt) {
        PhysicsWorld world;
        addGroundPlane(world);
        TestCar car = TestCar::spawn(world, CarParams{});
        run(world, 1.0f, dt);
        car.setMotor(600.0f);
        run(world, 4.0f, dt);
        Result r{};
        r.speed = forwardSpeed(world, car);
        car.setMotor(0.0f);
        car.setBrake(600.0f);  // partial: not enough to lock
        const glm::vec3 start = world.pose(car.body).position;
        for (int i = 0; i < static_cast<int>(8.0f / dt) && forwardSpeed(world, car) > 0.01f; ++i) {
            world.step(dt);
        }
        r.brakeDistance = horizontalDistance(world.pose(car.body).position, start);
        return r;
    };
    const Result coarse = drive(0.02f);
    const Result fine = drive(0.005f);
    EXPECT_NEAR(coarse.speed, fine.speed, 0.02f * fine.speed);
    EXPECT_NEAR(coarse.brakeDistance, fine.brakeDistance, 0.03f * fine.brakeDistance);
}

// --- airborne -------------------------------------------------------------------------------

TEST(WheelAirborne, RecordIsZeroAndBrakeStopsSpinWithoutReversing) {
    PhysicsWorld world;
    world.setGravity({0.0f, 0.0f, 0.0f});
    TestCar car = TestCar::spawn(world, CarParams{}, {0.0f, 50.0f, 0.0f});
    Wheel& w = *car.wheels[0];
    w.motorTorque = 100.0f;
    run(world, 0.5f, 0.02f);
    EXPECT_FALSE(w.isGrounded());
    WheelHit hit;
    hit.force = 1.0f;
    EXPECT_FALSE(w.getGroundHit(hit));
    EXPECT_EQ(hit.point, glm::vec3(0.0f));
    EXPECT_EQ(hit.normal, glm::vec3(0.0f));
    EXPECT_EQ(hit.force, 0.0f);
    EXPECT_FALSE(hit.collider.valid());
    EXPECT_EQ(hit.material, nullptr);
    EXPECT_NEAR(w.centreOffset(), w.settings.suspensionDistance, 1e-6f);
    const float spinning = w.angularVelocity();
    ASSERT_GT(spinning, 10.0f);
    w.motorTorque = 0.0f;
    w.brakeTorque = 50.0f;
    float prev = spinning;
    for (int i = 0; i < 100; ++i) {
        world.step(0.02f);
        EXPECT_GE(w.angularVelocity(), 0.0f) << "the brake reversed the wheel";
        EXPECT_LE(w.angularVelocity(), prev);
        prev = w.angularVelocity();
    }
    EXPECT_EQ(w.angularVelocity(), 0.0f);
}

// A small box under a wheel (an object the world's own ground passes leave to Bullet) is that
// wheel's ground, under any of the four; a wheel whose ground mask leaves the box's layer out
// stands on the plane below it, whichever of the wheels leave it out, and the other wheels keep
// the plane.
TEST(WheelGround, ASmallBoxUnderAnyWheelIsItsGroundUnlessMaskedOut) {
    constexpr int kBoxLayer = 5;
    enum class Masked { None, ThatWheel, TheOthers };
    for (int k = 0; k < 4; ++k) {
        for (Masked masked : {Masked::None, Masked::ThatWheel, Masked::TheOthers}) {
            SCOPED_TRACE(testing::Message()
                         << "box under wheel " << k << ", masked " << static_cast<int>(masked));
            PhysicsWorld world;
            const ColliderId plane = addGroundPlane(world);
            TestCar car = TestCar::spawn(world, CarParams{});
            const glm::vec3 mount = car.wheels[static_cast<size_t>(k)]->mount.position;
            ColliderDesc box;
            box.shape = BoxShape{{0.3f, 0.05f, 0.3f}};
            box.pose.position = {mount.x, 0.05f, mount.z};
            box.layer = kBoxLayer;
            const ColliderId id = world.createCollider({}, box);
            for (int i = 0; i < 4; ++i) {
                if ((masked == Masked::ThatWheel && i == k) ||
                    (masked == Masked::TheOthers && i != k))
                    car.wheels[static_cast<size_t>(i)]->settings.groundMask = ~layerBit(kBoxLayer);
            }
            run(world, 0.5f, 0.02f);
            for (int i = 0; i < 4; ++i) {
                const WheelHit& h = car.wheels[static_cast<size_t>(i)]->groundHit();
                const bool onBox = i == k && masked != Masked::ThatWheel;
                ASSERT_TRUE(car.wheels[static_cast<size_t>(i)]->isGrounded()) << "wheel " << i;
                EXPECT_EQ(h.collider, onBox ? id : plane) << "wheel " << i;
                EXPECT_NEAR(h.point.y, onBox ? 0.1f : 0.0f, 1e-4f) << "wheel " << i;
            }
        }
    }
}

TEST(WheelPose, CentreFollowsSuspensionAndRotationCarriesSteerAndSpin) {
    PhysicsWorld world;
    addGroundPlane(world);
    CarParams params;
    TestCar car = TestCar::spawn(world, params);
    run(world, 3.0f, 0.02f);
    Wheel& w = *car.wheels[0];
    w.steerAngle = 30.0f;
    world.step(0.02f);
    const Pose p = world.wheelPose(w);
    // Resting on the ground: centre one radius above it.
    EXPECT_NEAR(p.position.y, params.radius, 0.01f);
    EXPECT_NEAR(p.position.y, w.groundHit().point.y + params.radius, 1e-3f);
    // The steered wheel's rolling direction turned 30 degrees towards +x.
    // The spin turns about the wheel's right axis, so that axis shows the steer alone.
    EXPECT_NEAR(signedAngle(kRight, p.rotation * kRight, kUp), 30.0f, 0.5f);
    // The contact frame follows the steer.
    EXPECT_NEAR(glm::dot(w.groundHit().forwardDir,
                         glm::vec3(std::sin(degToRad(30.0f)), 0.0f, std::cos(degToRad(30.0f)))),
                1.0f, 1e-3f);
    EXPECT_NEAR(glm::dot(w.groundHit().sidewaysDir, angleAxis(30.0f, kUp) * kRight), 1.0f, 1e-3f);
    // And every later change of the steer, back, across and to an angle it had before.
    for (float steer : {-12.5f, 0.0f, 30.0f, 30.0f, -0.0f, 45.0f}) {
        SCOPED_TRACE(testing::Message() << "steer " << steer);
        w.steerAngle = steer;
        world.step(0.02f);
        const glm::vec3 expected(std::sin(degToRad(steer)), 0.0f, std::cos(degToRad(steer)));
        EXPECT_NEAR(glm::dot(w.groundHit().forwardDir, expected), 1.0f, 1e-3f);
        EXPECT_NEAR(signedAngle(kRight, world.wheelPose(w).rotation * kRight, kUp), steer, 0.5f);
    }
}

// The spin angle advances by the step's spin and wraps within a turn both ways: driven
// forwards, driven backwards, and lifted off the ground and spun up by the motor alone.
TEST(WheelPose, SpinAngleAdvancesWithTheSpinAndWrapsWithinATurn) {
    struct Case {
        const char* name;
        float torque;
        bool lifted;
    };
    for (const Case& c : {Case{"forwards", 400.0f, false}, Case{"backwards", -400.0f, false},
                          Case{"lifted", 150.0f, true}}) {
        SCOPED_TRACE(c.name);
        PhysicsWorld world;
        if (!c.lifted) addGroundPlane(world);
        world.setGravity({0, c.lifted ? 0.0f : -9.81f, 0});
        TestCar car = TestCar::spawn(world, CarParams{});
        run(world, 1.0f, 0.02f);
        Wheel& w = *car.wheels[2];
        w.motorTorque = c.torque;
        int wraps = 0;
        for (int i = 0; i < 300; ++i) {
            const float before = w.spinAngle();
            world.step(0.02f);
            const float turned = before + radToDeg(w.angularVelocity() * 0.02f);
            EXPECT_EQ(w.spinAngle(), std::fmod(turned, 360.0f)) << "step " << i;
            EXPECT_LT(std::fabs(w.spinAngle()), 360.0f);
            wraps += std::fabs(turned) >= 360.0f ? 1 : 0;
        }
        EXPECT_GT(wraps, 3) << "the wheel never completed a turn";
    }
}

TEST(WheelSlip, SidewaysSlipIsPositiveWhenSlidingRight) {
    PhysicsWorld world;
    addGroundPlane(world);
    TestCar car = TestCar::spawn(world, CarParams{});
    run(world, 1.0f, 0.02f);
    car.launch(world, 20.0f);
    world.setVelocity(car.body, glm::vec3(3.0f, 0.0f, 20.0f));
    world.step(0.02f);
    for (const Wheel* w : car.wheels) {
        EXPECT_GT(w->groundHit().sidewaysSlip, 0.0f);
    }
    // And the tyres push the car back to the left.
    EXPECT_LT(world.velocity(car.body).x, 3.0f);
}

}  // namespace
}  // namespace ts::phys::test
