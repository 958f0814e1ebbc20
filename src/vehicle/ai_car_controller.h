#pragma once
// VTX_AICarController: the AI driver of a car. It takes the car over when it starts and, every
// physics step while the car is under control, feeds the pedals and the steering so that the car
// follows the course's centre line.
//
// The course is the chain of `waypoints`' children, in order (world positions); `waypoints`
// unset, the object tagged "Waypoints" is taken; without either the course is the straight line
// through the car's starting position along its starting heading. Past the last waypoint the driver
// brakes the car to a stop and holds it there.
//
// A car held in place (its body kinematic) gets no throttle.
//
// Speed limit: while `limitSpeed` is set and the car is in a forward gear, the throttle is
// multiplied by clamp01(lerpClamped(10, 0, speed / maximumSpeed)): full up to 90 % of
// `maximumSpeed`, none at it. The speed hold behaviour switches it.
//
// Steering is pure pursuit: the car aims at the centre-line point a look-ahead distance ahead
// that grows with speed, so the steering a given lateral offset asks for shrinks as the car goes
// faster; on top, the steering is corrected by how far the car's yaw rate lags the one the arc
// asks for (the car turns less than its wheels point, the more so the faster it goes). That
// keeps the car on the line from a standstill to beyond 400 km/h, nitro surges included, and
// brings it back to the line without swinging about it.
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/ref.h"

namespace ts {

class VehicleController;

class VTX_AICarController : public Component {
  public:
    Ref<SceneObject> waypoints;   // parent of the course's waypoints; none: the straight line
    bool limitSpeed = true;       // the speed limit below is in force
    float maximumSpeed = 100.0f;  // km/h; no throttle at it while limitSpeed is set
    float lookAheadMin = 8.0f;    // m, look-ahead at a standstill
    float lookAheadTime = 0.5f;   // s of travel added to the look-ahead
    float yawRateGain = 6.0f;     // steering share per rad/s the yaw rate lags the arc's
    float stopBrake = 1.0f;       // brake pedal (0 … 1) used to stop after the last waypoint
    bool finished = false;        // internal; past the last waypoint

    void onFirstFrame() override;
    void onPhysicsStep() override;

    // Throttle share the speed limit leaves at `speedKmh` (1 when the limit is off).
    float throttleLimit(float speedKmh) const;
    // The course, in world positions (at least two points when there are waypoints).
    const std::vector<glm::vec3>& course() const { return course_; }

    static void describe(TypeBuilder<VTX_AICarController>& t);

  private:
    void buildCourse();
    // Nearest point of the course to `p`, the course direction there, and whether `p` lies
    // beyond the end of the last segment.
    void project(const glm::vec3& p, float lookAhead, glm::vec3& target, bool& pastEnd) const;

    Ref<VehicleController> car_;
    std::vector<glm::vec3> course_;
    glm::vec3 lineOrigin_{0.0f};
    glm::vec3 lineDirection_{0.0f, 0.0f, 1.0f};
};

}  // namespace ts
