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
// Slips, values and the stiffness are each 0 … 10: a negative one turns grip into a push.
template <>
struct FieldCodec<phys::FrictionCurve> {
    static constexpr FieldRange kRange{0, 10};
    static bool read(const Json& j, phys::FrictionCurve& c, FieldContext& ctx, std::string& err) {
        // These pointers, the names below and the five-number array form share one order, so [0.4,
        // 1, 0.8, 0.5, 1] sets extremumSlip to 0.4 and stiffness to 1. Reordering one of the lists
        // alone would load values into the wrong fields.
        float* v[5] = {&c.extremumSlip, &c.extremumValue, &c.asymptoteSlip, &c.asymptoteValue,
                       &c.stiffness};
        static const char* names[5] = {"extremumSlip", "extremumValue", "asymptoteSlip",
                                       "asymptoteValue", "stiffness"};
        if (!j.is_array() && !j.is_object()) return err = "expected a friction curve object", false;
        if (j.is_array() && j.size() != 5) return err = "expected an array of 5 numbers", false;
        // Values collect here, seeded from the curve, and are copied back only once all five have
        // passed. A missing key thus keeps its value, and a failure halfway leaves the curve
        // untouched.
        float read[5];
        for (int i = 0; i < 5; ++i) {
            read[i] = *v[i];
            const Json* value = nullptr;
            if (j.is_array()) {
                value = &j[static_cast<std::size_t>(i)];
            } else if (const auto it = j.find(names[i]); it != j.end()) {
                value = &*it;
            }
            if (!value) continue;
            // The range test reads the number as a double, and runs only after readAuthoredFloat
            // has accepted the value.
            if (!readAuthoredFloat(*value, read[i], err) ||
                !inFieldRange(value->get<double>(), kRange, *value, err)) {
                // Extends the error path to the failing entry: "/2" for the third array element,
                // "/asymptoteSlip" for the same value in an object.
                ctx.pointer += j.is_array() ? "/" + std::to_string(i) : std::string("/") + names[i];
                return false;
            }
        }
        for (int i = 0; i < 5; ++i) *v[i] = read[i];
        return true;
    }
    // Writes the object form with all five keys, even if the curve was read from an array; read
    // accepts it back.
    static Json write(const phys::FrictionCurve& c) {
        return Json{{"extremumSlip", c.extremumSlip},
                    {"extremumValue", c.extremumValue},
                    {"asymptoteSlip", c.asymptoteSlip},
                    {"asymptoteValue", c.asymptoteValue},
                    {"stiffness", c.stiffness}};
    }
};

// Changes the authored fields only; the attached wheel sees them at the next pushSettings.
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
// Starts from the object's present pose, which is the suspension mount, and lets the wheel turn it
// into the wheel's pose. With no wheel attached the mount pose itself is returned.
void PhysicsWheel::getWorldPose(glm::vec3& position, glm::quat& rotation) const {
    phys::Pose p = poseOf(object());
    if (wheel_) p = wheel_->poseFromMount(p);
    position = p.position;
    rotation = p.rotation;
}
// The setters write only to this component, so settings and commands reach the physics wheel
// through this copy. Without a wheel it does nothing, and the values wait in the fields.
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
    wheel_->motorTorque = motor_;
    wheel_->brakeTorque = brake_;
    wheel_->steerAngle = steer_;
}
void PhysicsWheel::describe(TypeBuilder<PhysicsWheel>& t) {
    t.field("radius", &PhysicsWheel::radius, FieldRange{0.05, 5})
        .field("mass", &PhysicsWheel::mass, FieldRange{0.1, 1000})
        .field("dampingRate", &PhysicsWheel::dampingRate, FieldRange{0, 10000})
        .field("suspensionDistance", &PhysicsWheel::suspensionDistance, FieldRange{0.01, 5})
        .field("forceAppPointDistance", &PhysicsWheel::forceAppPointDistance, FieldRange{0, 1})
        .field("spring", &PhysicsWheel::spring, FieldRange{1, 1e6})
        .field("damper", &PhysicsWheel::damper, FieldRange{0, 1e6})
        .field("targetPosition", &PhysicsWheel::targetPosition, FieldRange{0, 1})
        .field("forwardFriction", &PhysicsWheel::forwardFriction)
        .field("sidewaysFriction", &PhysicsWheel::sidewaysFriction);
}
// Adding registers the component; attachment comes with a later resolve, step or query, so wheel_
// can still be null after this returns.
void PhysicsWheel::onEnable() {
    system_ = findSystem(*this);
    if (system_) system_->add(*this);
}
void PhysicsWheel::onDisable() {
    if (system_) system_->remove(*this);
}

}  // namespace ts
