#pragma once
// Private to the physics component sources (collider.cpp, rigid_body.cpp, physics_wheel.cpp,
// physics_system.cpp): pose helpers and the lookup of the engine's PhysicsSystem.
#include <glm/gtc/quaternion.hpp>

#include "platform/physics/physics_types.h"
#include "platform/scene_object.h"

namespace ts {

class Component;
class PhysicsSystem;

namespace glue {

// The object's world pose (scale aside).
inline phys::Pose poseOf(const SceneObject& o) {
    return {o.position(), o.rotation()};
}

// `child` expressed in the frame of `parent`, whose rotation's inverse is `parentInverse`.
inline phys::Pose relative(const phys::Pose& parent, const glm::quat& parentInverse,
                           const phys::Pose& child) {
    return {parentInverse * (child.position - parent.position), parentInverse * child.rotation};
}
// `child` expressed in `parent`'s frame.
inline phys::Pose relative(const phys::Pose& parent, const phys::Pose& child) {
    return relative(parent, glm::inverse(parent.rotation), child);
}

inline bool samePose(const phys::Pose& a, const phys::Pose& b) {
    return a.position == b.position && a.rotation == b.rotation;
}

// The engine's PhysicsSystem, or nullptr (logged: the component then stays out of the physics).
PhysicsSystem* findSystem(Component& c);

}  // namespace glue
}  // namespace ts
