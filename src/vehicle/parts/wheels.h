#pragma once
// Which wheel components and models make up the car, and which of them are driven.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/ref.h"
#include "platform/scene_object.h"

namespace ts {

class VTX_WheelCollider;

// Which wheels are driven (and whose speed feeds the engine).
enum class WheelType : std::int32_t { FWD = 0, RWD = 1, AWD = 2, BIASED = 3 };
std::span<const std::string_view> enumNames(WheelType);

struct WheelSetSettings {
    Ref<SceneObject> FrontLeftWheelTransform;  // the four visible wheel models
    Ref<SceneObject> FrontRightWheelTransform;
    Ref<SceneObject> RearLeftWheelTransform;
    Ref<SceneObject> RearRightWheelTransform;
    Ref<VTX_WheelCollider> FrontLeftWheelCollider;   // the four wheel components (or made from
    Ref<VTX_WheelCollider> FrontRightWheelCollider;  // the models by CreateWheelColliders)
    Ref<VTX_WheelCollider> RearLeftWheelCollider;
    Ref<VTX_WheelCollider> RearRightWheelCollider;
    std::vector<Ref<SceneObject>> ExtraRearWheelsTransform;       // models of extra rear wheels
    std::vector<Ref<VTX_WheelCollider>> ExtraRearWheelsCollider;  // same order as the models
    bool applyEngineTorqueToExtraRearWheelColliders = true;  // the extra rear wheels are driven
    WheelType _wheelTypeChoise =
        WheelType::RWD;                // driven wheels; also whose speed feeds the engine
    float biasedWheelTorque = 100.0f;  // percent of the torque on the rear wheels under BIASED
    float brakeTorque = 2000.0f;       // N·m; peak service-brake torque of a wheel
};

struct WheelSetState {
    std::vector<Ref<VTX_WheelCollider>> allWheelColliders;  // every wheel under the car, in order
};

}  // namespace ts
