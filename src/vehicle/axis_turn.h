#pragma once
// AxisTurn: angleAxis(degrees, axis) about one fixed axis, kept while the angle stays the same
// bits. Behaviours that turn a part by an angle that changes only now and then (a steer angle, a
// camber) pay the sine and cosine only when it does; the answer is angleAxis's own, bit for bit.
#include <cmath>
#include <cstdint>
#include <cstring>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

#include "core/math.h"
#include "core/vecmath.h"

namespace ts {

// angleAxis(degrees, axis) for an axis whose length is exactly 1 (kRight, kUp, kForward): the
// same bits without normalising it again, since its length is 1 and x / 1 is x. A turn that
// changes every frame (a wheel's spin) then costs only its sine and cosine.
inline glm::quat turnAboutUnitAxis(float degrees, const glm::vec3& unitAxis) {
    return glm::angleAxis(degToRad(degrees), unitAxis);
}

// std::fmod(degrees, 360.0f), bit for bit. A wheel turns less than a turn a frame, so its angle
// is mostly within one turn already or past it by less than one: fmod's answer is then the angle
// itself or the angle one turn nearer zero, and that difference is exact in float (the two values
// are within a factor of two of each other), so the library call is left for the rest. An exact
// -360 stays with fmod, whose answer for it is -0.
inline float wrapTurn(float degrees) {
    if (std::fabs(degrees) < 360.0f) return degrees;
    if (degrees >= 360.0f && degrees < 720.0f) return degrees - 360.0f;
    if (degrees > -720.0f && degrees < -360.0f) return degrees + 360.0f;
    return std::fmod(degrees, 360.0f);
}

// eulerFromQuat(q).y, bit for bit, without the pitch and roll that the caller does not read (an
// arc sine and an arc tangent saved): the same matrix entries, the same gimbal test and the same
// wrap into [0, 360) (fmod is only called where it would not give the angle back).
inline float yawDegrees(const glm::quat& q) {
    // glm matrices are indexed [column][row]; the rows and columns are eulerFromQuat's.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    const float sinPitch = clamp(-m[2][1], -1.0f, 1.0f);
    const float yaw = std::abs(sinPitch) < 0.99999f ? std::atan2(m[2][0], m[2][2])
                                                    : std::atan2(-m[0][2], m[0][0]);
    float w = radToDeg(yaw);
    if (!(std::fabs(w) < 360.0f)) w = std::fmod(w, 360.0f);
    if (w < 0.0f) w += 360.0f;
    if (w >= 360.0f) w = 0.0f;  // -tiny + 360 rounds to 360
    return w;
}

class AxisTurn {
  public:
    explicit AxisTurn(const glm::vec3& axis) : axis_(axis) {}

    const glm::quat& operator()(float degrees) {
        std::uint32_t bits;
        std::memcpy(&bits, &degrees, sizeof bits);
        if (!known_ || bits != bits_) {
            turn_ = angleAxis(degrees, axis_);
            bits_ = bits;
            known_ = true;
        }
        return turn_;
    }

  private:
    glm::vec3 axis_;
    glm::quat turn_{1.0f, 0.0f, 0.0f, 0.0f};
    std::uint32_t bits_ = 0;
    bool known_ = false;
};

}  // namespace ts
