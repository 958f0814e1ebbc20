/*
 * Inline conversions between the glm types the physics layer uses and Bullet's own; the pose
 * overloads go through the vector and quaternion ones, and compose() chains two poses.
 */
#pragma once
// Private to the physics layer: glm <-> Bullet conversions.
#include <btBulletDynamicsCommon.h>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

#include "platform/physics/physics_types.h"

namespace ts::phys {

inline btVector3 toBt(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}
inline glm::vec3 toGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion toBt(const glm::quat& q) {
    return {q.x, q.y, q.z, q.w};
}
// glm::quat's constructor takes w first, btQuaternion's takes it last: identity is (1, 0, 0, 0)
// here and (0, 0, 0, 1) there.
inline glm::quat toGlm(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}
inline btTransform toBt(const Pose& p) {
    return btTransform(toBt(p.rotation), toBt(p.position));
}
inline Pose toPose(const btTransform& t) {
    return {toGlm(t.getOrigin()), toGlm(t.getRotation())};
}

// glm is column-major: m[col][row].
inline glm::mat3 toGlm(const btMatrix3x3& m) {
    glm::mat3 r;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) r[col][row] = m[row][col];
    }
    return r;
}

// Undoes glue::relative up to rounding: composing a parent with a child's relative pose gives back
// the child's world pose.
inline Pose compose(const Pose& parent, const Pose& child) {
    return {parent.position + parent.rotation * child.position, parent.rotation * child.rotation};
}

}  // namespace ts::phys
