// Driving aids of the controller: anti-roll bars, drift values, the steering helper, the
// traction helper and the stability check. They run between the drivetrain and the wheels every
// physics step and hand their results to the wheel components and the steering input:
// frontSlip, rearSlip, underSteering, overSteering and ESPAct for the stability brake pulses,
// driftAngle for counter-steering, and each front wheel's tractionHelpedSidewaysStiffness.
//
// Frames: forces and positions are world (metres, newtons); "local" means the car's own
// object frame unless said otherwise. Steer angles are degrees, positive to the right.
// Sideways slips are the physics wheel's own (positive when the contact slides towards the
// wheel's right).
#include <cmath>

#include "core/math.h"
#include "core/vecmath.h"
#include "platform/engine.h"
#include "platform/physics/physics.h"
#include "platform/scene_object.h"
#include "vehicle/axis_turn.h"
#include "vehicle/car_controller.h"
#include "vehicle/wheel_collider.h"

namespace ts {

namespace {

// The physics wheel behind a wheel component, or nullptr.
PhysicsWheel* physicsWheel(const Ref<VTX_WheelCollider>& wheel) {
    return wheel ? wheel->wheelCollider.get() : nullptr;
}

// The wheel's contact of the latest physics step; all zero when it does not touch (or is
// missing), which is how a wheel in the air contributes nothing to the slip sums.
WheelHit groundHit(PhysicsWheel* wheel, bool& grounded) {
    WheelHit hit{};
    grounded = wheel && wheel->getGroundHit(hit);
    if (!grounded) hit = WheelHit{};
    return hit;
}

float steerAngleOf(const Ref<VTX_WheelCollider>& wheel) {
    PhysicsWheel* w = physicsWheel(wheel);
    return w ? w->steerAngle() : 0.0f;
}

// One wheel as the anti-roll bars see it.
struct RollWheel {
    bool grounded = false;
    float travel = 1.0f;  // 0 compressed … 1 extended; 1 in the air
    // The wheel object's up direction and position (world), for the pushes; read once, as each
    // wheel gets two of them.
    glm::vec3 up{0.0f};
    glm::vec3 position{0.0f};
};

RollWheel rollWheel(const Ref<VTX_WheelCollider>& component, const WheelHit& hit, bool grounded) {
    RollWheel r;
    r.grounded = grounded;
    if (r.grounded) {
        const PhysicsWheel* wheel = physicsWheel(component);
        const SceneObject& object = component->object();
        // Contact height below the mount, in the wheel object's frame.
        const float y = object.inverseTransformPoint(hit.point).y;
        r.travel = (-y - wheel->radius) / wheel->suspensionDistance;
        r.up = object.up();
        r.position = object.position();
    }
    return r;
}

// Pushes along the wheel's up direction at the wheel's position, if the wheel touches.
void pushAtWheel(RigidBody& body, const RollWheel& w, float force) {
    if (!w.grounded) return;
    body.addForceAtPosition(w.up * force, w.position);
}

// Angle between two rotations, degrees in [0, 180].
float angleBetween(const glm::quat& a, const glm::quat& b) {
    const float d = std::fabs(glm::dot(a, b));
    return radToDeg(2.0f * std::acos(d < 1.0f ? d : 1.0f));
}

}  // namespace

void VehicleController::ReadAidContacts() {
    const Ref<VTX_WheelCollider>* corners[] = {&FrontLeftWheelCollider, &FrontRightWheelCollider,
                                               &RearLeftWheelCollider, &RearRightWheelCollider};
    for (std::size_t i = 0; i < aidContacts_.size(); ++i) {
        AidContact& c = aidContacts_[i];
        c.slot = corners[i];
        c.wheel = corners[i]->get();
        const PhysicsWheel* wheel = c.wheel ? c.wheel->wheelCollider.get() : nullptr;
        // Read in place: the record is large and the wheel fills it in, zero when in the air.
        c.grounded = wheel && wheel->getGroundHit(c.hit);
        if (!c.grounded) c.hit = WheelHit{};
    }
    aidContactsRead_ = true;
}

const WheelHit& VehicleController::aidContact(const Ref<VTX_WheelCollider>& wheel,
                                              bool& grounded) const {
    if (aidContactsRead_) {
        for (const AidContact& c : aidContacts_)
            if (c.slot == &wheel) {
                grounded = c.grounded;
                return c.hit;
            }
        const VTX_WheelCollider* w = wheel.get();
        for (const AidContact& c : aidContacts_)
            if (c.wheel == w) {
                grounded = c.grounded;
                return c.hit;
            }
    }
    aidScratch_ = groundHit(physicsWheel(wheel), grounded);
    return aidScratch_;
}

void VehicleController::AntiRollBars() {
    markStep(CarStep::AntiRollBars);
    RigidBody* body = rigid.get();
    if (!body) return;
    const auto roll = [this](const Ref<VTX_WheelCollider>& wheel) {
        bool grounded = false;
        const WheelHit& hit = aidContact(wheel, grounded);
        return rollWheel(wheel, hit, grounded);
    };
    const RollWheel fl = roll(FrontLeftWheelCollider);
    const RollWheel fr = roll(FrontRightWheelCollider);
    const RollWheel rl = roll(RearLeftWheelCollider);
    const RollWheel rr = roll(RearRightWheelCollider);

    // Roll: the more compressed side is pushed up, the other pulled down.
    const float front = (fl.travel - fr.travel) * antiRollFrontHorizontal;
    pushAtWheel(*body, fl, -front);
    pushAtWheel(*body, fr, front);

    const float rear = (rl.travel - rr.travel) * antiRollRearHorizontal;
    pushAtWheel(*body, rl, -rear);
    pushAtWheel(*body, rr, rear);

    // Pitch, one bar per side from front to rear.
    const float left = (fl.travel - rl.travel) * antiRollVertical;
    pushAtWheel(*body, fl, -left);
    pushAtWheel(*body, rl, left);

    const float right = (fr.travel - rr.travel) * antiRollVertical;
    pushAtWheel(*body, fr, -right);
    pushAtWheel(*body, rr, right);
}

void VehicleController::DriftVariables() {
    markStep(CarStep::DriftVariables);
    // Below walking pace the slip ratio is noise, so the last drift angle is kept.
    bool grounded = false;
    const float slip = aidContact(RearRightWheelCollider, grounded).sidewaysSlip;
    if (speed > 10.0f)
        driftAngle = slip * 0.75f;
    else
        driftingNow = false;
}

void VehicleController::SteerHelper() {
    markStep(CarStep::SteerHelper);
    // The two markers carry the helper's state between steps (their local yaw), so the first
    // step only makes them.
    if (!steeringDirection || !velocityDirection) {
        auto makeMarker = [this](const char* name, const glm::vec3& localPosition) {
            SceneObject& marker = engine().createObject(name);
            marker.setParent(&object(), false);
            marker.setLocalPosition(localPosition);
            marker.setLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
            marker.setLocalScale(glm::vec3(0.1f, 0.1f, 3.0f));
            return Ref<SceneObject>(marker);
        };
        if (!steeringDirection)
            steeringDirection = makeMarker("Steering Direction", glm::vec3(1.0f, 2.0f, 0.0f));
        if (!velocityDirection)
            velocityDirection = makeMarker("Velocity Direction", glm::vec3(-1.0f, 2.0f, 0.0f));
        return;
    }

    // Any wheel in the air: no help this step (it would spin a car that is jumping).
    for (const Ref<VTX_WheelCollider>& wheel : allWheelColliders) {
        bool grounded = false;
        if (aidContact(wheel, grounded).normal == glm::vec3(0.0f)) return;
    }

    RigidBody* body = rigid.get();
    if (!body) return;
    SceneObject& car = object();
    const float dt = engine().time().fixedDeltaTime;
    const float forwardSpeed = car.inverseTransformDirection(body->velocity()).z;  // m/s

    velocityAngle = body->angularVelocity().y * clamp(forwardSpeed, -1.0f, 1.0f) * 57.29578f;
    velocityDirection->setLocalRotation(nlerp(
        velocityDirection->localRotation(),
        turnAboutUnitAxis(clamp(velocityAngle / 3.0f, -45.0f, 45.0f), kUp), clamp01(dt * 20.0f)));
    steeringDirection->setLocalRotation(steeringTurn(steerAngleOf(FrontLeftWheelCollider)));

    const glm::quat steerRot = steeringDirection->localRotation();
    const glm::quat velocityRot = velocityDirection->localRotation();
    const float sign = steerRot.y > velocityRot.y ? 1.0f : -1.0f;
    const float gap = angleBetween(steerRot, velocityRot);

    // Yaw damping towards the steered heading, scaled by forward speed (10 m/s caps it).
    body->addRelativeTorque(kUp * (steerHelperAngularVelStrength * sign * gap *
                                   (clamp(forwardSpeed, -10.0f, 10.0f) / 600.0f)),
                            ForceMode::VelocityChange);

    // Turn the velocity with part of the heading change of the last step; a jump of 10 degrees
    // or more (a reset, or the wrap at 360) turns nothing.
    // Setting the velocity leaves the car's pose alone, so the yaw read here is also the one kept.
    const float yaw = yawDegrees(car.rotation());
    if (std::fabs(oldRotation - yaw) < 10.0f) {
        const glm::quat turn =
            turnAboutUnitAxis((yaw - oldRotation) * (steerHelperLinearVelStrength * 0.5f), kUp);
        body->setVelocity(turn * body->velocity());
    }
    oldRotation = yaw;
}

void VehicleController::TractionHelper() {
    markStep(CarStep::TractionHelper);
    RigidBody* body = rigid.get();
    if (!body) return;
    const SceneObject& car = object();
    const glm::vec3 up = car.up();

    glm::vec3 planar = projectOnPlane(body->velocity(), up);
    const float length = glm::length(planar);
    planar = length > 0.0f ? planar / length : glm::vec3(0.0f);

    // Slide angle (radians): negative while the car moves to the right of its heading.
    angle = -std::asin(clamp(glm::dot(glm::cross(car.forward(), planar), up), -1.0f, 1.0f));
    angularVelo = body->angularVelocity().y;  // rad/s about world up

    // A front wheel steered against the slide loses grip in proportion to the yaw rate, so the
    // counter-steer does not snap the car back the other way.
    const float softened = 1.0f - clamp01(tractionHelperStrength * std::fabs(angularVelo));
    auto stiffness = [&](const Ref<VTX_WheelCollider>& wheel) {
        return angle * steerAngleOf(wheel) < 0.0f ? softened : 1.0f;
    };
    if (FrontLeftWheelCollider)
        FrontLeftWheelCollider->tractionHelpedSidewaysStiffness = stiffness(FrontLeftWheelCollider);
    if (FrontRightWheelCollider)
        FrontRightWheelCollider->tractionHelpedSidewaysStiffness =
            stiffness(FrontRightWheelCollider);
}

void VehicleController::ESPCheck(float /*steering*/) {
    markStep(CarStep::ESPCheck);
    const auto sidewaysSlip = [this](const Ref<VTX_WheelCollider>& wheel) {
        bool grounded = false;
        return aidContact(wheel, grounded).sidewaysSlip;
    };
    frontSlip = sidewaysSlip(FrontLeftWheelCollider) + sidewaysSlip(FrontRightWheelCollider);
    rearSlip = sidewaysSlip(RearLeftWheelCollider) + sidewaysSlip(RearRightWheelCollider);
    underSteering = std::fabs(frontSlip) >= ESPThreshold;
    overSteering = std::fabs(rearSlip) >= ESPThreshold;
    ESPAct = underSteering || overSteering;
}

}  // namespace ts
