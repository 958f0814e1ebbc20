#include "platform/physics/wheel.h"

#include <algorithm>
#include <cmath>

#include "core/math.h"
#include "core/vecmath.h"

namespace ts::phys {

float FrictionCurve::evaluate(float slip) const {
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

float FrictionCurve::peak() const {
    return std::max(std::max(extremumValue, asymptoteValue), 0.0f) * std::max(stiffness, 0.0f);
}

float Wheel::rpm() const {
    return omega_ * 60.0f / (2.0f * kPi);
}

float Wheel::compression() const {
    const float travel = settings.suspensionDistance * scale;
    if (travel <= 0.0f) return 0.0f;
    return clamp01(1.0f - centreOffset_ / travel);
}

Pose Wheel::poseFromMount(const Pose& mountWorld) const {
    Pose p;
    const glm::vec3 upDir = mountWorld.rotation * kUp;
    p.position = mountWorld.position - upDir * centreOffset_;
    p.rotation = mountWorld.rotation * angleAxis(steerAngle, kUp) * angleAxis(spinDegrees_, kRight);
    return p;
}

}  // namespace ts::phys
