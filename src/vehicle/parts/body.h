#pragma once
// The car's body: its rigid body, the centre-of-mass marker, the chassis model and the light
// states read by the light components.
//
// Frames: COM is a marker object whose world position is converted into the car's local frame
// every physics step and becomes the rigid body's centre of mass.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/ref.h"
#include "platform/scene_object.h"
#include "vehicle/step_probe.h"

namespace ts {

class RigidBody;
struct VTX_Settings;

enum class IndicatorsOn : std::int32_t { Off = 0, Right = 1, Left = 2, All = 3 };
std::span<const std::string_view> enumNames(IndicatorsOn);

struct CarBodySettings {
    Ref<SceneObject> COM;      // centre-of-mass marker; the rigid body's centre of mass follows it
    Ref<SceneObject> chassis;  // the body model; gets a chassis-lean component at creation
    float chassisVerticalLean = 4.0f;    // degrees; kept for templates, read by no behaviour
    float chassisHorizontalLean = 4.0f;  // degrees; kept for templates, read by no behaviour
    bool lowBeamHeadLightsOn = false;    // headlight states, read by the light components
    bool highBeamHeadLightsOn = false;
    IndicatorsOn indicatorsOn = IndicatorsOn::Off;  // indicator state, read by the light components
};

struct CarBodyState {
    std::shared_ptr<const VTX_Settings> VTXSettingsInstance;  // the shared settings, on first use
    Ref<RigidBody> rigid;         // the car's own rigid body, found on the car object at creation
    bool isSleeping = false;      // at rest with no input this step: the wheels skip their step
    float indicatorTimer = 0.0f;  // s; grows by the frame time, read by the light components
    CarStepProbe* stepProbe = nullptr;  // tests attach one to see the step order
};

}  // namespace ts
