#include "vehicle/ai_car_controller.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "core/math.h"
#include "platform/engine.h"
#include "platform/physics/physics.h"
#include "vehicle/car_controller.h"
#include "vehicle/wheel_collider.h"

namespace ts {

namespace {

constexpr float kDefaultWheelbase = 2.6f;  // m, when the car's axles cannot be measured
constexpr float kStoppedKmh = 1.0f;        // below this the car counts as standing after the end

glm::vec3 flat(glm::vec3 v) {
    v.y = 0.0f;
    return v;
}

}  // namespace

void VTX_AICarController::describe(TypeBuilder<VTX_AICarController>& t) {
    using A = VTX_AICarController;
    t.field("waypoints", &A::waypoints)
        .field("limitSpeed", &A::limitSpeed)
        .field("maximumSpeed", &A::maximumSpeed)
        .field("lookAheadMin", &A::lookAheadMin)
        .field("lookAheadTime", &A::lookAheadTime)
        .field("yawRateGain", &A::yawRateGain)
        .field("stopBrake", &A::stopBrake)
        .field("finished", &A::finished);
}

void VTX_AICarController::onFirstFrame() {
    car_.reset(object().getComponent<VehicleController>());
    if (VehicleController* car = car_.get()) car->externalController = true;
    // A car made from a template cannot name the scene's waypoints: it finds them by tag.
    if (!waypoints) waypoints.reset(engine().findWithTag("Waypoints"));
    buildCourse();
}

void VTX_AICarController::buildCourse() {
    course_.clear();
    if (SceneObject* w = waypoints.get())
        for (std::size_t i = 0; i < w->childCount(); ++i) course_.push_back(w->child(i).position());
    if (course_.size() == 1) course_.insert(course_.begin(), object().position());
    lineOrigin_ = flat(object().position());
    glm::vec3 f = flat(object().forward());
    lineDirection_ = glm::length(f) > 1e-4f ? glm::normalize(f) : glm::vec3(0.0f, 0.0f, 1.0f);
}

float VTX_AICarController::throttleLimit(float speedKmh) const {
    if (!limitSpeed) return 1.0f;
    const float share = maximumSpeed > 0.0f ? speedKmh / maximumSpeed : 1.0f;
    return clamp01(lerpClamped(10.0f, 0.0f, share));
}

void VTX_AICarController::project(const glm::vec3& p, float lookAhead, glm::vec3& target,
                                  bool& pastEnd) const {
    const glm::vec3 q = flat(p);
    if (course_.size() < 2) {
        const float along = glm::dot(q - lineOrigin_, lineDirection_);
        target = lineOrigin_ + lineDirection_ * (along + lookAhead);
        pastEnd = false;
        return;
    }
    // The nearest segment, then walk the look-ahead on along the chain; the last segment is
    // extended so a car past the end still aims straight on.
    std::size_t best = 0;
    float bestT = 0.0f, bestD = INFINITY;
    for (std::size_t i = 0; i + 1 < course_.size(); ++i) {
        const glm::vec3 a = flat(course_[i]), b = flat(course_[i + 1]);
        const glm::vec3 ab = b - a;
        const float len2 = glm::dot(ab, ab);
        float tt = len2 > 1e-6f ? glm::dot(q - a, ab) / len2 : 0.0f;
        const bool last = i + 2 == course_.size();
        tt = last ? std::max(tt, 0.0f) : clamp01(tt);
        const float d = glm::length(q - (a + ab * tt));
        if (d < bestD) bestD = d, best = i, bestT = tt;
    }
    const std::size_t lastSeg = course_.size() - 2;
    pastEnd = best == lastSeg && bestT > 1.0f;
    float remaining = lookAhead;
    std::size_t i = best;
    float tt = bestT;
    for (;;) {
        const glm::vec3 a = flat(course_[i]), b = flat(course_[i + 1]);
        const float len = glm::length(b - a);
        const float left = len * (1.0f - tt);
        if (i == lastSeg || remaining <= left) {
            const glm::vec3 dir = len > 1e-4f ? (b - a) / len : lineDirection_;
            target = a + (b - a) * tt + dir * remaining;
            return;
        }
        remaining -= std::max(left, 0.0f);
        ++i;
        tt = 0.0f;
    }
}

void VTX_AICarController::onPhysicsStep() {
    VehicleController* car = car_.get();
    if (!car || !car->canControl) return;
    if (course_.empty() && waypoints) buildCourse();

    const float v = car->speed / 3.6f;  // m/s
    const float lookAhead = lookAheadMin + lookAheadTime * v;
    glm::vec3 target;
    bool pastEnd = false;
    project(object().position(), lookAhead, target, pastEnd);
    if (pastEnd) finished = true;

    // Pure pursuit: the steering angle of the arc through the look-ahead point, as a share of
    // the car's present lock, less a yaw-rate damping term.
    const glm::vec3 local = object().inverseTransformPoint(target);
    const float dist2 = local.x * local.x + local.z * local.z;
    float wheelbase = kDefaultWheelbase;
    if (car->FrontLeftWheelCollider && car->RearLeftWheelCollider) {
        const float wb = glm::length(car->FrontLeftWheelCollider->object().position() -
                                     car->RearLeftWheelCollider->object().position());
        if (wb > 0.5f) wheelbase = wb;
    }
    const float curvature = dist2 > 1e-4f ? 2.0f * local.x / dist2 : 0.0f;
    const float wheelDeg = glm::degrees(std::atan(curvature * wheelbase));
    const float lock = std::max(car->steerAngle, 1.0f);
    float yawRate = 0.0f;
    if (const RigidBody* body = object().getComponent<RigidBody>())
        yawRate = glm::dot(body->angularVelocity(), object().up());
    // The yaw rate the arc asks for at this speed, and a correction towards it: the car turns
    // less than its wheels point (more so the faster it goes), which left alone makes the
    // approach to the line slow and swinging.
    const float wantedYawRate = v * curvature;
    const float steer =
        std::clamp(wheelDeg / lock + yawRateGain * (wantedYawRate - yawRate), -1.0f, 1.0f);
    car->steerInput = steer;

    if (finished) {
        // An externally driven car never selects reverse, so the brake may stay on; the
        // handbrake keeps the standing car from creeping.
        car->gasInput = 0.0f;
        car->brakeInput = stopBrake;
        if (car->speed < kStoppedKmh) car->handbrakeInput = 1.0f;
        return;
    }

    // A car held in place (a kinematic body, before the run starts) gets no throttle: its
    // driven wheels would only spin on the spot. The limit applies in a forward gear only.
    RigidBody* held = object().getComponent<RigidBody>();
    if (held && held->isKinematic)
        car->gasInput = 0.0f;
    else
        car->gasInput = car->direction == 1 ? throttleLimit(car->speed) : 1.0f;
    car->brakeInput = 0.0f;
}

}  // namespace ts
