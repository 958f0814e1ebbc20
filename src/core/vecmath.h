#pragma once
// 3-vectors and rotations for the whole game.
//
// Axis convention (the one the car data is authored in): x right, y up, z forward, left-handed.
// Angles are in degrees wherever they cross this header's boundary.
//
//   yaw   (about Y): positive yaw turns forward (+z) towards right (+x).
//   pitch (about X): positive pitch turns forward (+z) towards down (-y): nose down.
//   roll  (about Z): positive roll turns right (+x) towards up (+y).
//
// Euler angles are a glm::vec3 (x = pitch, y = yaw, z = roll) applied roll first, then pitch,
// then yaw, all about the fixed parent axes:  q = yaw * pitch * roll.
//
// glm's quaternion arithmetic is used unchanged; the sign rules above are simply what glm's
// angleAxis produces for these axes, so a yaw of 90 maps +z to +x.
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace ts {

inline constexpr glm::vec3 kRight{1.0f, 0.0f, 0.0f};
inline constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};
inline constexpr glm::vec3 kForward{0.0f, 0.0f, 1.0f};

// Rotation of `degrees` about `axis` (need not be unit length; a zero axis gives identity).
glm::quat angleAxis(float degrees, const glm::vec3& axis);

// Euler degrees (x = pitch, y = yaw, z = roll) to a rotation: yaw * pitch * roll.
glm::quat quatFromEuler(const glm::vec3& eulerDegrees);

// Inverse of quatFromEuler; every component in [0, 360). Pitch comes out in [0, 90] or
// [270, 360); at pitch +-90 the roll is folded into the yaw and reported as 0.
glm::vec3 eulerFromQuat(const glm::quat& q);

inline glm::vec3 rotateVector(const glm::quat& q, const glm::vec3& v) {
    return q * v;
}
inline glm::vec3 forward(const glm::quat& q) {
    return q * kForward;
}
inline glm::vec3 right(const glm::quat& q) {
    return q * kRight;
}
inline glm::vec3 up(const glm::quat& q) {
    return q * kUp;
}

// Unsigned angle between two directions, degrees in [0, 180]; 0 when either is zero.
float angleBetween(const glm::vec3& from, const glm::vec3& to);

// angleBetween with the sign of the turn about `axis`: positive when turning `from` into `to`
// is a positive rotation about `axis` (so signedAngle(kForward, kRight, kUp) == +90).
float signedAngle(const glm::vec3& from, const glm::vec3& to, const glm::vec3& axis);

// Rotation whose forward is `fwd` and whose up is as close to `upHint` as possible. A zero `fwd`
// gives identity; an `upHint` parallel to `fwd` falls back to another up axis.
glm::quat lookRotation(const glm::vec3& fwd, const glm::vec3& upHint = kUp);

// Normalised linear blend of two rotations along the shorter arc (glm 0.9.9 has none).
glm::quat nlerp(const glm::quat& a, const glm::quat& b, float t);

// `v` with its component along `planeNormal` removed.
glm::vec3 projectOnPlane(const glm::vec3& v, const glm::vec3& planeNormal);

}  // namespace ts
