#include "core/vecmath.h"

#include <cmath>

#include <glm/mat3x3.hpp>

#include "core/math.h"

namespace ts {

namespace {

// Wraps degrees into [0, 360).
float wrapDegrees(float d) {
    float w = std::fmod(d, 360.0f);
    if (w < 0.0f) w += 360.0f;
    if (w >= 360.0f) w = 0.0f;  // -tiny + 360 rounds to 360
    return w;
}

}  // namespace

glm::quat angleAxis(float degrees, const glm::vec3& axis) {
    const float len = glm::length(axis);
    if (len == 0.0f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    return glm::angleAxis(degToRad(degrees), axis / len);
}

glm::quat quatFromEuler(const glm::vec3& e) {
    return angleAxis(e.y, kUp) * angleAxis(e.x, kRight) * angleAxis(e.z, kForward);
}

glm::vec3 eulerFromQuat(const glm::quat& q) {
    // R = Ry(yaw) * Rx(pitch) * Rz(roll) gives, by rows r and columns c:
    //   R[1][2] = -sin(pitch)
    //   R[0][2] =  sin(yaw) cos(pitch),  R[2][2] = cos(yaw) cos(pitch)
    //   R[1][0] =  sin(roll) cos(pitch), R[1][1] = cos(roll) cos(pitch)
    // glm matrices are indexed [column][row].
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    auto at = [&m](int row, int col) { return m[col][row]; };
    const float sinPitch = clamp(-at(1, 2), -1.0f, 1.0f);
    float pitch = std::asin(sinPitch);
    float yaw = 0.0f;
    float roll = 0.0f;
    if (std::abs(sinPitch) < 0.99999f) {
        yaw = std::atan2(at(0, 2), at(2, 2));
        roll = std::atan2(at(1, 0), at(1, 1));
    } else {
        // Gimbal lock: only yaw -/+ roll is defined; report it all as yaw.
        yaw = std::atan2(-at(2, 0), at(0, 0));
        pitch = sinPitch > 0.0f ? kPi * 0.5f : -kPi * 0.5f;
    }
    return {wrapDegrees(radToDeg(pitch)), wrapDegrees(radToDeg(yaw)), wrapDegrees(radToDeg(roll))};
}

float angleBetween(const glm::vec3& from, const glm::vec3& to) {
    const float crossLen = glm::length(glm::cross(from, to));
    const float d = glm::dot(from, to);
    if (crossLen == 0.0f && d == 0.0f) return 0.0f;  // a zero vector
    return radToDeg(std::atan2(crossLen, d));
}

float signedAngle(const glm::vec3& from, const glm::vec3& to, const glm::vec3& axis) {
    const float a = angleBetween(from, to);
    return glm::dot(axis, glm::cross(from, to)) < 0.0f ? -a : a;
}

glm::quat lookRotation(const glm::vec3& fwd, const glm::vec3& upHint) {
    const float fLen = glm::length(fwd);
    if (fLen == 0.0f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    const glm::vec3 f = fwd / fLen;
    glm::vec3 r = glm::cross(upHint, f);
    float rLen = glm::length(r);
    if (rLen < 1e-6f) {
        // Up parallel to forward (or zero): any perpendicular will do; prefer world forward/up.
        r = glm::cross(std::abs(f.y) < 0.9f ? kUp : kForward, f);
        rLen = glm::length(r);
    }
    r /= rLen;
    const glm::vec3 u = glm::cross(f, r);
    const glm::mat3 basis(r, u, f);  // columns: where x, y and z go
    return glm::normalize(glm::quat_cast(basis));
}

glm::quat nlerp(const glm::quat& a, const glm::quat& b, float t) {
    const glm::quat target = glm::dot(a, b) < 0.0f ? -b : b;
    const glm::quat blended = a * (1.0f - t) + target * t;
    const float len = glm::length(blended);
    if (len == 0.0f) return a;
    return blended / len;
}

glm::vec3 projectOnPlane(const glm::vec3& v, const glm::vec3& planeNormal) {
    const float nSq = glm::dot(planeNormal, planeNormal);
    if (nSq == 0.0f) return v;
    return v - planeNormal * (glm::dot(v, planeNormal) / nSq);
}

}  // namespace ts
