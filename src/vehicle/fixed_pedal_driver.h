#pragma once
// FixedPedalDriver: drives a car with pedals and steering held where a tool or a test sets them.
// It feeds them every physics step the way the AI driver does: it takes the car over on its
// first frame (so the keyboard path stays out), writes only while the car is under control, and
// hands its throttle to the brake pedal when the car is not in a forward gear (the automatic
// gearbox then uses the brake pedal as the throttle). Not a scene type: code adds it to a car.
#include "platform/component.h"
#include "platform/scene_object.h"
#include "vehicle/car_controller.h"

namespace ts {

class FixedPedalDriver : public Component {
  public:
    float gas = 0.0f;    // 0 … 1
    float brake = 0.0f;  // 0 … 1, in a forward gear
    float steer = 0.0f;  // −1 (left) … 1 (right)

    void onFirstFrame() override {
        if (auto* car = object().getComponent<VehicleController>()) car->externalController = true;
    }
    void onPhysicsStep() override {
        auto* car = object().getComponent<VehicleController>();
        if (!car || !car->canControl) return;
        if (car->direction == 1) {
            car->gasInput = gas;
            car->brakeInput = brake;
        } else {
            car->gasInput = 0.0f;
            car->brakeInput = gas;
        }
        car->steerInput = steer;
    }
};

}  // namespace ts
