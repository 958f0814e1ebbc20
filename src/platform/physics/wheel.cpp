/*
 * Turns a wheel's settings and the spin and centre offset left by the solver into rpm,
 * compression, rolling direction and visible pose.
 */
#include "platform/physics/wheel.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/math.h"
#include "core/vecmath.h"

namespace ts::phys {

float FrictionCurve::peak() const {
    return std::max(std::max(extremumValue, asymptoteValue), 0.0f) * std::max(stiffness, 0.0f);
}

float Wheel::rpm() const {
    return omega_ * 60.0f / (2.0f * kPi);
}

float Wheel::compression() const {
    const float travel = settings.suspensionDistance * scale;
    if (travel <= 0.0f) return 0.0f;
    // Travel 0.3 with offset 0.075 gives 0.75.
    return clamp01(1.0f - centreOffset_ / travel);
}

const glm::vec3& Wheel::steeredForward() {
    const uint32_t bits = std::bit_cast<uint32_t>(steerAngle);
    // steerBits_ starts at 0, the bits of angle 0, so steerKept_ is what forces the first
    // computation.
    if (!steerKept_ || bits != steerBits_) {
        steeredForward_ = angleAxis(steerAngle, kUp) * kForward;
        steerBits_ = bits;
        steerKept_ = true;
    }
    return steeredForward_;
}

Pose Wheel::poseFromMount(const Pose& mountWorld) const {
    Pose p;
    const glm::vec3 upDir = mountWorld.rotation * kUp;
    p.position = mountWorld.position - upDir * centreOffset_;
    // Spin comes last, so it turns about the already steered axle.
    p.rotation = mountWorld.rotation * angleAxis(steerAngle, kUp) * angleAxis(spinDegrees_, kRight);
    return p;
}

}  // namespace ts::phys
