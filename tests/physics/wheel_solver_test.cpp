// The wheel solve starts each step from the tyre impulses of the wheels' last step. Whether it
// starts there, from nothing, or from a step that slid the other way, it must end at the same
// answer, to within what its sweeps stop at.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "platform/physics/wheel_solver.h"

namespace ts::phys {
namespace {

constexpr float kDt = 0.02f;

// A 1,400 kg car on flat ground, its four wheels at the corners of a 2.6 m x 1.6 m box, each
// 12 cm into its springs (about a quarter of the car's weight each).
struct Car {
    glm::vec3 velocity{0.0f};
    glm::vec3 spin{0.0f};
    std::array<float, 4> wheelSpin{};  // rad/s
    float motor = 0.0f, brake = 0.0f;  // N·m at the rear wheels, at all four

    glm::vec3 corner(int i) const { return {i % 2 ? 0.8f : -0.8f, 0.0f, i < 2 ? 1.3f : -1.3f}; }
};

struct Solved {
    glm::vec3 dv, dw;
    std::array<float, 4> wheelSpin;
};

Solved solve(const Car& car, std::array<Wheel, 4>& wheels) {
    WheelSolver solver;
    WheelBody body;
    body.com = {0.0f, 0.6f, 0.0f};
    body.velocity = car.velocity;
    body.angularVelocity = car.spin;
    body.invMass = 1.0f / 1400.0f;
    body.invInertia = glm::mat3(1.0f / 2200.0f, 0, 0, 0, 1.0f / 2400.0f, 0, 0, 0, 1.0f / 600.0f);
    body.externalDv = glm::vec3(0.0f, -9.81f * kDt, 0.0f);
    solver.begin(body, kDt);
    for (int i = 0; i < 4; ++i) {
        Wheel& w = wheels[static_cast<std::size_t>(i)];
        w.settings.radius = 0.34f;
        w.settings.suspensionDistance = 0.2f;
        w.settings.suspensionSpring = {60000.0f, 5000.0f, 0.3f};
        w.motorTorque = i >= 2 ? car.motor : 0.0f;
        w.brakeTorque = car.brake;
        w.setAngularVelocity(car.wheelSpin[static_cast<std::size_t>(i)]);
        WheelContactInput in;
        in.wheel = &w;
        in.mount.position = body.com + car.corner(i) + glm::vec3(0.0f, -0.1f, 0.0f);
        in.grounded = true;
        in.hit.point = in.mount.position - glm::vec3(0.0f, 0.42f, 0.0f);
        in.hit.normal = {0.0f, 1.0f, 0.0f};
        in.hit.distance = 0.42f;
        solver.addWheel(in);
    }
    solver.solve();
    Solved s{solver.deltaVelocity(), solver.deltaAngularVelocity(), {}};
    for (const Wheel& w : wheels) EXPECT_GT(w.groundHit().force, 3000.0f) << "the tyres bear";
    for (int i = 0; i < 4; ++i)
        s.wheelSpin[static_cast<std::size_t>(i)] =
            wheels[static_cast<std::size_t>(i)].angularVelocity();
    return s;
}

void expectSame(const Solved& a, const Solved& b) {
    // The sweeps stop once none moves a contact by more than 1 mm/s.
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(a.dv[k], b.dv[k], 2e-3f) << "velocity " << k;
        EXPECT_NEAR(a.dw[k], b.dw[k], 2e-3f) << "spin " << k;
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(a.wheelSpin[static_cast<std::size_t>(i)],
                    b.wheelSpin[static_cast<std::size_t>(i)], 0.02f)
            << "wheel " << i;
}

TEST(WheelSolve, StartingFromTheLastStepsImpulsesEndsWhereStartingFromNothingDoes) {
    struct Case {
        const char* name;
        Car car;
    };
    const auto rolling = [](float v, float sideways, float motor, float brake, float slip) {
        Car c;
        c.velocity = {sideways, 0.0f, v};
        c.motor = motor;
        c.brake = brake;
        c.wheelSpin.fill(v * slip / 0.34f);
        return c;
    };
    const Case cases[] = {
        {"full throttle at 60 km/h", rolling(16.7f, 0.0f, 1200.0f, 0.0f, 1.05f)},
        {"cornering at 100 km/h", rolling(27.8f, 2.5f, 300.0f, 0.0f, 1.0f)},
        {"braking hard at 120 km/h", rolling(33.3f, 0.3f, 0.0f, 3000.0f, 0.6f)},
        {"launch from rest", rolling(0.05f, 0.0f, 1500.0f, 0.0f, 40.0f)},
        {"parked on the brakes", rolling(0.0f, 0.02f, 0.0f, 3000.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<Wheel, 4> fresh;
        const Solved cold = solve(c.car, fresh);
        // The same step again, each wheel now carrying that step's impulses.
        expectSame(solve(c.car, fresh), cold);
        // Carrying the impulses of a step that slid and drove the other way.
        std::array<Wheel, 4> misled;
        Car opposite = c.car;
        opposite.velocity = -c.car.velocity + glm::vec3(1.5f, 0.0f, 0.0f);
        for (float& s : opposite.wheelSpin) s = -s;
        solve(opposite, misled);
        expectSame(solve(c.car, misled), cold);
    }
}

}  // namespace
}  // namespace ts::phys
