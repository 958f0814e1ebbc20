#pragma once
// Steering lock, counter-steering and the interior steering-wheel model.
//
// Angles degrees, speeds km/h.
#include <cstdint>
#include <span>
#include <string_view>

#include <glm/gtc/quaternion.hpp>

#include "platform/ref.h"
#include "platform/scene_object.h"

namespace ts {

enum class SteeringWheelRotateAround : std::int32_t { XAxis = 0, YAxis = 1, ZAxis = 2 };
std::span<const std::string_view> enumNames(SteeringWheelRotateAround);

struct SteeringSettings {
    float steerAngle = 40.0f;  // degrees; current lock, recomputed every step from orgSteerAngle
    float highspeedsteerAngle = 15.0f;           // degrees of lock left at the speed below
    float highspeedsteerAngleAtspeed = 100.0f;   // km/h
    bool steerAngleSensitivityAdjuster = false;  // read by the tuning panel only
    bool applyCounterSteering = true;            // add counter-steering to the steer input
    float counterSteeringFactor = 1.0f;          // counter-steering gain
    Ref<SceneObject> SteeringWheel;              // optional interior model
    // Axis the steering-wheel model turns about.
    SteeringWheelRotateAround steeringWheelRotateAround = SteeringWheelRotateAround::XAxis;
    float steeringWheelAngleMultiplier = 3.0f;  // model angle = front-left steer angle × this
};

struct SteeringState {
    float orgSteerAngle = 0.0f;  // degrees; steerAngle as authored, captured at creation
    glm::quat orgSteeringWheelRot{0.0f, 0.0f, 0.0f,
                                  0.0f};  // rest rotation; all zero until captured
    // The rest rotation was captured. A flag, not a test of the rotation itself: a model whose
    // rest rotation is the identity would otherwise be captured again, turned, every frame.
    bool steeringWheelRestCaptured = false;
};

}  // namespace ts
