#pragma once
// CarWheelView: what a wheel component sees of its car.
//
// The wheel reads the controller's parts live, not as copies: the controller writes engine
// speed, gear, clutch and inputs during the same physics step, and the effective inputs gate as
// they are read (reading the gas may stop an engine whose tank is empty). It writes back only
// three values: whether anti-lock and traction control acted, and the driven wheels when a
// drift preset has to move a front-driven car to the rear.
//
// A view is empty until bound to a controller and reads as empty again once that controller is
// destroyed; check it (`if (view)`) before reading the parts.
#include "platform/ref.h"
#include "vehicle/parts/body.h"
#include "vehicle/parts/clutch.h"
#include "vehicle/parts/driving_aids.h"
#include "vehicle/parts/engine.h"
#include "vehicle/parts/gearbox.h"
#include "vehicle/parts/inputs.h"
#include "vehicle/parts/steering.h"
#include "vehicle/parts/wheels.h"

namespace ts {

class SceneObject;
class VehicleController;

class CarWheelView {
  public:
    CarWheelView() = default;
    // The controller on `wheelObject` or its nearest ancestor; empty when there is none.
    static CarWheelView above(SceneObject& wheelObject);
    explicit CarWheelView(VehicleController& car);

    explicit operator bool() const { return car_.get() != nullptr; }
    VehicleController* controller() const { return car_.get(); }
    SceneObject& carObject() const;
    bool carEnabled() const;

    // The parts the wheel reads.
    const CarBodyState& body() const { return *body_; }
    const WheelSetSettings& wheels() const { return *wheels_; }
    const CarEngineSettings& engine() const { return *engine_; }
    const CarEngineState& engineState() const { return *engineState_; }
    const GearboxSettings& gearTables() const { return *gearTables_; }
    const GearboxState& gearbox() const { return *gearbox_; }
    const ClutchState& clutch() const { return *clutch_; }
    const DriverInputState& inputs() const { return *inputs_; }
    const SteeringSettings& steering() const { return *steering_; }
    const DrivingAidSettings& aids() const { return *aids_; }
    const DrivingAidState& aidState() const { return *aidState_; }

    // Effective inputs, as the drivetrain uses them.
    float gasInput() const;  // may stop an engine whose tank is empty
    float brakeInput() const;
    float boostInput() const;
    float steerInput() const;

    // The three writes back.
    void setABSAct(bool acting) const;
    void setTCSAct(bool acting) const;
    void setWheelType(WheelType type) const;

  private:
    Ref<VehicleController> car_;  // tells whether the controller still exists
    // The same controller for the calls below, which the wheel makes only after checking the
    // view (a Ref checks the controller's life on every read, which the step need not repeat).
    VehicleController* raw_ = nullptr;
    const CarBodyState* body_ = nullptr;
    const WheelSetSettings* wheels_ = nullptr;
    const CarEngineSettings* engine_ = nullptr;
    const CarEngineState* engineState_ = nullptr;
    const GearboxSettings* gearTables_ = nullptr;
    const GearboxState* gearbox_ = nullptr;
    const ClutchState* clutch_ = nullptr;
    const DriverInputState* inputs_ = nullptr;
    const SteeringSettings* steering_ = nullptr;
    const DrivingAidSettings* aids_ = nullptr;
    const DrivingAidState* aidState_ = nullptr;
};

}  // namespace ts
