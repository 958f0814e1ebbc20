// PhysicsWheel: its authored fields (friction curves included), its settings pushed to the
// world's wheel, and its ground contact in component terms.
#include "platform/physics/physics_wheel.h"

#include "platform/physics/component_glue.h"
#include "platform/physics/physics_system.h"
#include "platform/type_registry.h"

namespace ts {

using glue::findSystem;
using glue::poseOf;

// Friction curves in templates: {"extremumSlip": .., "extremumValue": .., "asymptoteSlip": ..,
// "asymptoteValue": .., "stiffness": ..} (missing keys keep their value) or [five numbers].
template <>
struct FieldCodec<phys::FrictionCurve> {
    // Both forms fill the same slots: v and names run in parallel, and the array form follows that
    // order too, so [0.4, 1, 0.8, 0.5, 1] sets extremumSlip to 0.4 and stiffness to 1. Reordering
    // one list without the other would send values to the wrong member.
    static bool read(const Json& j, phys::FrictionCurve& c, FieldContext&, std::string& err) {
        float* v[5] = {&c.extremumSlip, &c.extremumValue, &c.asymptoteSlip, &c.asymptoteValue,
                       &c.stiffness};
        static const char* names[5] = {"extremumSlip", "extremumValue", "asymptoteSlip",
                                       "asymptoteValue", "stiffness"};
        if (j.is_array()) {
            // Parsed into a temporary first, so an array that fails to read leaves the curve as it
            // was.
            float tmp[5];
            if (!readFloats<5>(j, tmp, err)) return false;
            for (int i = 0; i < 5; ++i) *v[i] = tmp[i];
            return true;
        }
        // The comma operator stores the message and then returns false.
        if (!j.is_object()) return err = "expected a friction curve object", false;
        for (int i = 0; i < 5; ++i) {
            const auto it = j.find(names[i]);
            if (it == j.end()) continue;
            if (!it->is_number()) return err = std::string(names[i]) + ": expected a number", false;
            *v[i] = it->get<float>();
        }
        return true;
    }
    static Json write(const phys::FrictionCurve& c) {
        return Json{{"extremumSlip", c.extremumSlip},
                    {"extremumValue", c.extremumValue},
                    {"asymptoteSlip", c.asymptoteSlip},
                    {"asymptoteValue", c.asymptoteValue},
                    {"stiffness", c.stiffness}};
    }
};

// Changes only the component's fields; the world's wheel gets them at the next pushSettings().
void PhysicsWheel::setSuspensionSpring(const SuspensionSpring& s) {
    spring = s.spring;
    damper = s.damper;
    targetPosition = s.targetPosition;
}
float PhysicsWheel::rpm() const {
    return wheel_ ? wheel_->rpm() : 0.0f;
}
bool PhysicsWheel::isGrounded() const {
    return wheel_ && wheel_->isGrounded();
}
// Starts from the object's pose as the suspension mount and lets the wheel turn it into its own
// pose. With no wheel attached the caller gets the mount pose itself.
void PhysicsWheel::getWorldPose(glm::vec3& position, glm::quat& rotation) const {
    phys::Pose p = poseOf(object());
    if (wheel_) p = wheel_->poseFromMount(p);
    position = p.position;
    rotation = p.rotation;
}
// One-way copy from component to wheel: the component's fields are the master, so values written
// straight to these wheel settings are overwritten here. Without a wheel nothing is lost, as the
// fields keep the values for a later push.
void PhysicsWheel::pushSettings() {
    if (!wheel_) return;
    phys::WheelSettings& s = wheel_->settings;
    s.radius = radius;
    s.mass = mass;
    s.dampingRate = dampingRate;
    s.suspensionDistance = suspensionDistance;
    s.forceAppPointDistance = forceAppPointDistance;
    s.suspensionSpring = {spring, damper, targetPosition};
    s.forwardFriction = forwardFriction;
    s.sidewaysFriction = sidewaysFriction;
    // Torques and steer angle are driving inputs, held on the wheel itself and not in its
    // settings.
    wheel_->motorTorque = motor_;
    wheel_->brakeTorque = brake_;
    wheel_->steerAngle = steer_;
}
// Registers the tuning fields only; motor, brake and steer are run-time inputs and stay out of
// templates.
void PhysicsWheel::describe(TypeBuilder<PhysicsWheel>& t) {
    t.field("radius", &PhysicsWheel::radius)
        .field("mass", &PhysicsWheel::mass)
        .field("dampingRate", &PhysicsWheel::dampingRate)
        .field("suspensionDistance", &PhysicsWheel::suspensionDistance)
        .field("forceAppPointDistance", &PhysicsWheel::forceAppPointDistance)
        .field("spring", &PhysicsWheel::spring)
        .field("damper", &PhysicsWheel::damper)
        .field("targetPosition", &PhysicsWheel::targetPosition)
        .field("forwardFriction", &PhysicsWheel::forwardFriction)
        .field("sidewaysFriction", &PhysicsWheel::sidewaysFriction);
}
// Only registers with the system; wheel_ is not set here, which is why the getters handle a null
// wheel.
void PhysicsWheel::onEnable() {
    system_ = findSystem(*this);
    if (system_) system_->add(*this);
}
void PhysicsWheel::onDisable() {
    if (system_) system_->remove(*this);
}

}  // namespace ts
