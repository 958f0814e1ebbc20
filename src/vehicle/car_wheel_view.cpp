/*
 * Binds a wheel to its car once, through above() and the constructor, so that later reads reach
 * the live controller without another search. The calls after that go through raw_ with no test of
 * their own, so the caller checks the view first.
 */
#include "vehicle/car_wheel_view.h"

#include "vehicle/car_controller.h"

namespace ts {

CarWheelView CarWheelView::above(SceneObject& wheelObject) {
    VehicleController* car = wheelObject.getComponentInParent<VehicleController>();
    return car ? CarWheelView(*car) : CarWheelView();
}

// Each part pointer is the same car converted to one of its base classes. None of them owns the
// car or notices its destruction; only car_ does.
CarWheelView::CarWheelView(VehicleController& car)
    : car_(car),
      raw_(&car),
      body_(&car),
      wheels_(&car),
      engine_(&car),
      engineState_(&car),
      gearTables_(&car),
      gearbox_(&car),
      clutch_(&car),
      inputs_(&car),
      steering_(&car),
      aids_(&car),
      aidState_(&car) {}

SceneObject& CarWheelView::carObject() const {
    return raw_->object();
}
bool CarWheelView::carEnabled() const {
    return raw_->enabled();
}

// Asks the controller anew on each call, so the result follows changes made within the step.
float CarWheelView::gasInput() const {
    return raw_->_gasInput();
}
float CarWheelView::brakeInput() const {
    return raw_->_brakeInput();
}
float CarWheelView::boostInput() const {
    return raw_->_boostInput();
}
float CarWheelView::steerInput() const {
    return raw_->_steerInput();
}

// The flag belongs to the car, not to one wheel, so the last wheel to write it decides its value.
void CarWheelView::setABSAct(bool acting) const {
    raw_->ABSAct = acting;
}
void CarWheelView::setTCSAct(bool acting) const {
    raw_->TCSAct = acting;
}
// Changes the driven wheels for the whole car and replaces the authored choice.
void CarWheelView::setWheelType(WheelType type) const {
    raw_->_wheelTypeChoise = type;
}

}  // namespace ts
