#pragma once
// A 1,400 kg four-wheel test car on a PhysicsWorld, shared by the wheel tests.
#include <array>
#include <cmath>

#include "core/vecmath.h"
#include "platform/physics/physics_world.h"

namespace ts::phys::test {

inline constexpr float kG = 9.81f;

struct CarParams {
    float mass = 1400.0f;
    float spring = 35000.0f;
    float damper = 4000.0f;
    float targetPosition = 0.3f;
    float suspensionDistance = 0.3f;
    float radius = 0.35f;
    float wheelMass = 20.0f;
    float dampingRate = 0.25f;
    float halfTrack = 0.8f;      // wheel x offset
    float halfWheelbase = 1.3f;  // wheel z offset
    FrictionCurve forward{0.2f, 1.0f, 0.8f, 0.75f, 1.0f};
    FrictionCurve sideways{0.25f, 1.0f, 0.5f, 0.75f, 1.0f};
};

struct TestCar {
    BodyId body;
    ColliderId chassis;
    std::array<Wheel*, 4> wheels{};  // FL, FR, RL, RR

    // Spawned with its wheels just touching: body origin (the mounts' height) at
    // suspensionDistance + radius above the ground point `at`, aligned with `rotation`.
    static TestCar spawn(PhysicsWorld& world, const CarParams& params, const glm::vec3& at = {},
                         const glm::quat& rotation = glm::quat(1, 0, 0, 0)) {
        TestCar car;
        BodyDesc bd;
        bd.mass = params.mass;
        bd.angularDrag = 0.0f;
        bd.pose.rotation = rotation;
        bd.pose.position = at + rotation * glm::vec3(0, params.suspensionDistance + params.radius, 0);
        car.body = world.createBody(bd);
        // The mounts (local y = 0) lie inside the chassis box: the suspension rays start inside
        // the car's own collider and must not hit it.
        ColliderDesc cd;
        cd.shape = BoxShape{{0.9f, 0.35f, 2.2f}};
        cd.pose.position = {0.0f, 0.3f, 0.0f};
        car.chassis = world.createCollider(car.body, cd);
        WheelSettings ws;
        ws.radius = params.radius;
        ws.mass = params.wheelMass;
        ws.dampingRate = params.dampingRate;
        ws.suspensionDistance = params.suspensionDistance;
        ws.suspensionSpring = {params.spring, params.damper, params.targetPosition};
        ws.forwardFriction = params.forward;
        ws.sidewaysFriction = params.sideways;
        const float xs[4] = {-params.halfTrack, params.halfTrack, -params.halfTrack, params.halfTrack};
        const float zs[4] = {params.halfWheelbase, params.halfWheelbase, -params.halfWheelbase,
                             -params.halfWheelbase};
        for (int i = 0; i < 4; ++i) {
            Pose mount;
            mount.position = {xs[i], 0.0f, zs[i]};
            car.wheels[i] = &world.createWheel(car.body, ws, mount);
        }
        return car;
    }

    void setMotor(float torque) {
        for (Wheel* w : wheels) w->motorTorque = torque;
    }
    void setBrake(float torque) {
        for (Wheel* w : wheels) w->brakeTorque = torque;
    }
    bool allGrounded() const {
        for (const Wheel* w : wheels) {
            if (!w->isGrounded()) return false;
        }
        return true;
    }
    // Rolling start: body velocity along its forward and wheels spinning to match.
    void launch(PhysicsWorld& world, float speed) {
        const glm::vec3 fwd = world.pose(body).rotation * kForward;
        world.setVelocity(body, fwd * speed);
        for (Wheel* w : wheels) w->setAngularVelocity(speed / (w->settings.radius * w->scale));
    }
};

// Infinite ground plane through `point` with normal `normal`.
inline ColliderId addGroundPlane(PhysicsWorld& world, const glm::vec3& normal = kUp,
                                 const glm::vec3& point = {}) {
    ColliderDesc cd;
    const glm::vec3 n = glm::normalize(normal);
    cd.shape = PlaneShape{n, glm::dot(n, point)};
    return world.createCollider({}, cd);
}

inline float horizontalDistance(const glm::vec3& a, const glm::vec3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

}  // namespace ts::phys::test
