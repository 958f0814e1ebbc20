#pragma once
// The physics wheel: a suspension ray with a tyre, attached to one rigid body.
//
// It is our own model, stepped by PhysicsWorld before each Bullet step. Conventions:
//
// Frames. The wheel's mount is a pose in the body's local (object) frame, normally the wheel
//   object's placement relative to the car. The suspension axis is the mount's up; the wheel
//   centre travels from the mount along the mount's −up over `suspensionDistance`. The wheel
//   rolls along the mount's forward turned by `steerAngle` about the mount's up (degrees,
//   positive turns forward (+z) towards right (+x)). Spin is about the wheel's right axis,
//   positive when rolling forwards. `scale` (the car's world scale) multiplies radius and
//   suspension distance.
//
// Suspension. Compression x is measured from full extension: 0 = fully extended (wheel centre
//   `suspensionDistance` below the mount), `suspensionDistance` = fully compressed (centre at the
//   mount). `targetPosition` is where the spring exerts no force, as a fraction of the travel:
//   0 = fully extended … 1 = fully compressed. Spring force = spring × (x − target × distance)
//   + damper × dx/dt, never negative (it pushes, never pulls). Beyond full compression a rigid
//   bump stop takes over. The spring is compressed along the mount's axis; its force acts
//   on the body at the contact point along the ground normal (so a pitching body gets no
//   horizontal push from its own springs).
//
// Tyre. Contact frame: normal n from the ground; forward f = rolling direction projected on the
//   ground plane; sideways s = cross(n, f) (points to the wheel's right). With v the ground-
//   relative velocity of the contact, ω the spin (rad/s) and r the radius:
//     forward slip  = (ω r − v·f) / max(|v·f|, |ω r|, 0.01 m/s)
//                     positive when the tyre turns faster than the ground (drive, wheelspin),
//                     negative when slower (braking); a locked wheel sliding forward gives −1,
//                     a wheel spinning on the spot +1;
//     sideways slip = (v·s) / max(|v·f|, 0.01 m/s)
//                     positive when the contact slides towards the wheel's right.
//   Each direction's force = curve(|slip|) × stiffness × load, against the slip, where load is
//   the suspension force; the pair is then kept inside the friction ellipse whose axes are the
//   two curves' peaks. The tyre force is applied at `forceAppPointDistance` above the contact
//   point along the suspension axis.
//
// Spin. Inertia = ½ × mass × r² (a disc). Each step the spin takes the motor torque and the
//   damping rate (N·m·s/rad, acts like a viscous brake), then the tyre reaction and the brake are
//   solved together with the body's motion (implicitly): the brake torque always opposes the spin,
//   never reverses it, and holds the wheel locked when it is strong enough. Because the solve is
//   implicit in the slip, a locked, free or parked wheel does not oscillate. Below 0.1 m/s of
//   creep the tyre sticks outright up to its curve's peak (static friction), so a parked car
//   with its brakes on holds on a slope instead of creeping.
//
// Units: metres, kg, N, N·m, rad/s; rpm = ω × 60 / 2π; steer angle degrees.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/physics/physics_types.h"

namespace ts::phys {

class PhysicsWorld;
class WheelSolver;

// Two segments: (0, 0) → (extremumSlip, extremumValue) → (asymptoteSlip, asymptoteValue), flat
// after. `stiffness` multiplies the whole curve.
struct FrictionCurve {
    float extremumSlip = 0.4f;
    float extremumValue = 1.0f;
    float asymptoteSlip = 0.8f;
    float asymptoteValue = 0.5f;
    float stiffness = 1.0f;

    // Curve value × stiffness at |slip| (always ≥ 0 for non-negative authored values). Inline:
    // the tyre solve evaluates it several times per wheel and sweep.
    float evaluate(float slip) const {
        const float s = std::fabs(slip);
        float value = 0.0f;
        if (s <= extremumSlip) {
            value = extremumSlip > 0.0f ? extremumValue * (s / extremumSlip) : extremumValue;
        } else if (s < asymptoteSlip) {
            const float t = (s - extremumSlip) / (asymptoteSlip - extremumSlip);
            value = extremumValue + (asymptoteValue - extremumValue) * t;
        } else {
            value = asymptoteValue;
        }
        return std::max(value, 0.0f) * std::max(stiffness, 0.0f);
    }
    // Largest value × stiffness the curve reaches.
    float peak() const;
};

struct SuspensionSpring {
    float spring = 35000.0f;      // N/m
    float damper = 4500.0f;       // N·s/m
    float targetPosition = 0.5f;  // 0 = fully extended … 1 = fully compressed
};

struct WheelSettings {
    float radius = 0.5f;                 // m
    float mass = 20.0f;                  // kg, spin inertia only (not added to the body)
    float dampingRate = 0.25f;           // N·m·s/rad
    float suspensionDistance = 0.3f;     // m, full travel
    float forceAppPointDistance = 0.0f;  // m above the contact point
    SuspensionSpring suspensionSpring;
    FrictionCurve forwardFriction{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    FrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
    LayerMask groundMask = kAllLayers;  // layers the suspension ray can stand on
};

// Ground contact of the latest step (measured before that step's integration). When the wheel
// does not touch, every field is zero: point (0, 0, 0), no collider, no material. `ColliderRef`
// as for BasicRaycastHit (physics_types.h): ColliderId here, the Collider in the component glue.
template <class ColliderRef>
struct BasicWheelHit {
    glm::vec3 point{0.0f};        // world
    glm::vec3 normal{0.0f};       // world, unit, away from the ground
    glm::vec3 forwardDir{0.0f};   // f, world, unit
    glm::vec3 sidewaysDir{0.0f};  // s, world, unit
    float force = 0.0f;           // suspension force, N
    float forwardSlip = 0.0f;
    float sidewaysSlip = 0.0f;
    ColliderRef collider{};
    const PhysicsMaterial* material = nullptr;
    uintptr_t colliderUser = 0;  // the collider's ColliderDesc::user

    template <class Other>
    BasicWheelHit<Other> withCollider(Other c) const {
        return {point,       normal,       forwardDir, sidewaysDir, force,
                forwardSlip, sidewaysSlip, c,          material,    colliderUser};
    }
};
using WheelHit = BasicWheelHit<ColliderId>;

class Wheel {
  public:
    // Settings and commands: write freely between steps.
    WheelSettings settings;
    float motorTorque = 0.0f;  // N·m, positive drives forwards
    float brakeTorque = 0.0f;  // N·m, magnitude (negative values count as 0)
    float steerAngle = 0.0f;   // degrees
    Pose mount;                // in the body's local frame
    float scale = 1.0f;        // world scale of the car

    BodyId body() const { return body_; }
    bool isGrounded() const { return grounded_; }
    // Copies the contact record; returns isGrounded().
    bool getGroundHit(WheelHit& out) const {
        out = hit_;
        return grounded_;
    }
    const WheelHit& groundHit() const { return hit_; }

    float angularVelocity() const { return omega_; }  // rad/s
    float rpm() const;
    void setAngularVelocity(float radPerSecond) { omega_ = radPerSecond; }
    // Distance from the mount to the wheel centre along −up (m, scaled); suspensionDistance × scale
    // when airborne.
    float centreOffset() const { return centreOffset_; }
    // Compression as a fraction of the travel: 0 extended … 1 compressed.
    float compression() const;
    // Accumulated spin angle, degrees (wraps at 360).
    float spinAngle() const { return spinDegrees_; }

    // Wheel centre and rotation (mount rotation × steer × spin) for a mount at `mountWorld`; use it
    // to place the visible model from the wheel object's current world pose.
    Pose poseFromMount(const Pose& mountWorld) const;

  private:
    friend class PhysicsWorld;
    friend class WheelSolver;
    // The mount's forward turned by steerAngle, kept while the angle stays the same to the bit:
    // the wheels usually run straight or hold a steer for many steps.
    const glm::vec3& steeredForward();
    bool steerKept_ = false;
    uint32_t steerBits_ = 0;
    glm::vec3 steeredForward_{0.0f};
    BodyId body_;
    bool grounded_ = false;
    WheelHit hit_;
    float omega_ = 0.0f;
    float spinDegrees_ = 0.0f;
    float centreOffset_ = 0.0f;
    // The last step's tyre impulses (N·s) and the load impulse they bore (dt × force, N·s): the
    // next step's friction solve starts from them.
    float lastPf_ = 0.0f, lastPs_ = 0.0f, lastDtLoad_ = 0.0f;
};

}  // namespace ts::phys
