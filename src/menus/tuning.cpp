/*
 * Applies, stores and steps four tuning values of a car: camber and suspension distance, front and
 * rear. LoadStats puts the stored values on the player's car at the first frame, SaveStats writes
 * the wheels' present values to the store, and TuningStep moves one value per press and keeps its
 * label current. The wheels themselves are the shared state: saving and stepping read from them,
 * and changes go through the LoadStats setters, which check the car and clear its sleeping flag. A
 * step stores nothing by itself; that is left to SaveStats.
 */
#include "menus/tuning.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/math.h"
#include "platform/engine.h"
#include "platform/physics/physics.h"
#include "platform/store/key_value_store.h"
#include "platform/widgets.h"
#include "vehicle/car_controller.h"
#include "vehicle/wheel_collider.h"

namespace ts {

namespace {

// Wheels are told apart by identity with the two front references, so every other wheel, extra
// rear ones included, counts as rear.
bool isFront(const VehicleController& car, const VTX_WheelCollider* wheel) {
    return wheel == car.FrontLeftWheelCollider.get() || wheel == car.FrontRightWheelCollider.get();
}

// Null both for an unset reference and for a wheel collider without a physics wheel, so callers
// need one test.
PhysicsWheel* physicsWheelOf(const Ref<VTX_WheelCollider>& wheel) {
    return wheel ? wheel->wheelCollider.get() : nullptr;
}

float camberOf(const Ref<VTX_WheelCollider>& wheel) {
    return wheel ? wheel->camber : 0.0f;
}

// A missing wheel reads as 0. If that 0 is saved, usableDistance turns it into the minimum when it
// is loaded again.
float distanceOf(const Ref<VTX_WheelCollider>& wheel) {
    const PhysicsWheel* w = physicsWheelOf(wheel);
    return w ? w->suspensionDistance : 0.0f;
}

void setCambers(EngineContext& engine, VehicleController* car, float angle, bool front) {
    if (!LoadStats::CheckVehicle(engine, car)) return;
    if (!std::isfinite(angle)) {
        engine.log().warning("camber of \"" + car->object().name() +
                             "\" is not a number; the wheels keep theirs");
    } else {
        // Goes through all the wheel colliders under the car and sets those of the asked axle, so
        // extra rear wheels take the rear camber too.
        for (VTX_WheelCollider* wheel :
             car->object().getComponentsInChildren<VTX_WheelCollider>(true))
            if (isFront(*car, wheel) == front) wheel->camber = angle;
    }
    LoadStats::OverrideVTX(car);
}

// Replaces zero, negative, infinite and NaN distances with the minimum; any other value passes
// unchanged, without an upper limit.
float usableDistance(float distance) {
    return std::isfinite(distance) && distance > 0.0f ? distance
                                                      : LoadStats::kMinSuspensionDistance;
}

void setDistance(const Ref<VTX_WheelCollider>& wheel, float distance) {
    if (PhysicsWheel* w = physicsWheelOf(wheel)) w->setSuspensionDistance(distance);
}

void setTargetPos(EngineContext& engine, VehicleController* car, float targetPosition, bool front) {
    if (!LoadStats::CheckVehicle(engine, car)) return;
    const Ref<VTX_WheelCollider>& left =
        front ? car->FrontLeftWheelCollider : car->RearLeftWheelCollider;
    const Ref<VTX_WheelCollider>& right =
        front ? car->FrontRightWheelCollider : car->RearRightWheelCollider;
    // A NaN argument counts as 0 (fully extended rest point) rather than reaching the spring.
    const float t = std::isnan(targetPosition) ? 0.0f : clamp01(targetPosition);
    for (const Ref<VTX_WheelCollider>* wheel : {&left, &right}) {
        PhysicsWheel* w = physicsWheelOf(*wheel);
        if (!w) continue;
        // The spring is copied, changed in one value and written back, so its other values stay as
        // they were.
        SuspensionSpring spring = w->suspensionSpring();
        // The argument runs opposite to the spring's own value: 0.25 is written as 0.75, and 1 as
        // 0.
        spring.targetPosition = 1.0f - t;
        w->setSuspensionSpring(spring);
    }
    LoadStats::OverrideVTX(car);
}

// The store key starts with the car object's name, so cars of the same name share one tuning, and
// a renamed car no longer finds what it saved.
std::string key(const VehicleController& car, std::string_view suffix) {
    return car.object().name() + std::string(suffix);
}

// Points the caller's reference at the tagged object, and returns nullptr when there is no such
// object or it carries no VehicleController. Callers must check the result.
VehicleController* findPlayerCar(EngineContext& engine, Ref<SceneObject>& object) {
    object.reset(engine.findWithTag("Player"));
    return object ? object->getComponent<VehicleController>() : nullptr;
}

}  // namespace

// Lets the setters take a null car: they log the error here and return before touching a wheel.
bool LoadStats::CheckVehicle(EngineContext& engine, VehicleController* vehicle) {
    if (vehicle) return true;
    engine.log().error("Vehicle is missing!");
    return false;
}

// The setters call this last, once the wheels have their new values.
void LoadStats::OverrideVTX(VehicleController* vehicle) {
    if (vehicle) vehicle->isSleeping = false;
}

void LoadStats::SetFrontCambers(EngineContext& engine, VehicleController* vehicle,
                                float camberAngle) {
    setCambers(engine, vehicle, camberAngle, true);
}

void LoadStats::SetRearCambers(EngineContext& engine, VehicleController* vehicle,
                               float camberAngle) {
    setCambers(engine, vehicle, camberAngle, false);
}

void LoadStats::SetFrontSuspensionsDistances(EngineContext& engine, VehicleController* vehicle,
                                             float distance) {
    if (!CheckVehicle(engine, vehicle)) return;
    const float d = usableDistance(distance);
    setDistance(vehicle->FrontLeftWheelCollider, d);
    setDistance(vehicle->FrontRightWheelCollider, d);
    OverrideVTX(vehicle);
}

void LoadStats::SetRearSuspensionsDistances(EngineContext& engine, VehicleController* vehicle,
                                            float distance) {
    if (!CheckVehicle(engine, vehicle)) return;
    const float d = usableDistance(distance);
    setDistance(vehicle->RearLeftWheelCollider, d);
    setDistance(vehicle->RearRightWheelCollider, d);
    // The extra rear wheels follow the rear axle here as they do for camber; the front setter has
    // no such loop.
    for (const Ref<VTX_WheelCollider>& extra : vehicle->ExtraRearWheelsCollider)
        setDistance(extra, d);
    OverrideVTX(vehicle);
}

void LoadStats::SetFrontSuspensionsTargetPos(EngineContext& engine, VehicleController* vehicle,
                                             float targetPosition) {
    setTargetPos(engine, vehicle, targetPosition, true);
}

void LoadStats::SetRearSuspensionsTargetPos(EngineContext& engine, VehicleController* vehicle,
                                            float targetPosition) {
    setTargetPos(engine, vehicle, targetPosition, false);
}

// A key that was never stored falls back to the left wheel's present value. The setter then writes
// it to the whole axle, so even without saved tuning the right wheel ends up with the left one's
// value.
void LoadStats::LoadStatsTuning(EngineContext& engine, VehicleController* vehicle) {
    if (!CheckVehicle(engine, vehicle)) return;
    KeyValueStore& store = engine.store();
    VehicleController& car = *vehicle;
    // Each default is read just before its own step, after the steps before it have applied.
    SetFrontCambers(
        engine, vehicle,
        store.getFloat(key(car, tuningkeys::kFrontCamber), camberOf(car.FrontLeftWheelCollider)));
    SetRearCambers(
        engine, vehicle,
        store.getFloat(key(car, tuningkeys::kRearCamber), camberOf(car.RearLeftWheelCollider)));
    SetFrontSuspensionsDistances(engine, vehicle,
                                 store.getFloat(key(car, tuningkeys::kFrontDistance),
                                                distanceOf(car.FrontLeftWheelCollider)));
    SetRearSuspensionsDistances(
        engine, vehicle,
        store.getFloat(key(car, tuningkeys::kRearDistance), distanceOf(car.RearLeftWheelCollider)));
}

void LoadStats::onFirstFrame() {
    Loadtuning();
}

void LoadStats::Loadtuning() {
    // The car is looked up anew on each call, so Loadtuning also works on a car that replaced the
    // earlier one.
    vehicle.reset(findPlayerCar(engine(), vehicleobj));
    LoadStatsTuning(engine(), vehicle.get());
}

void LoadStats::describe(TypeBuilder<LoadStats>& t) {
    t.field("vehicleobj", &LoadStats::vehicleobj)
        .field("vehicle", &LoadStats::vehicle)
        .op("Loadtuning", &LoadStats::Loadtuning);
}

void SaveStats::Saves() {
    // Keeps the car it found in `vehicle`; SaveTuning below refreshes only `vehicleobj`.
    vehicle.reset(findPlayerCar(engine(), vehicleobj));
    save(vehicle.get());
}

void SaveStats::SaveTuning() {
    save(findPlayerCar(engine(), vehicleobj));
}

void SaveStats::SaveTuning(VehicleController*) {
    SaveTuning();
}

// The left wheel speaks for its axle, which holds because the setters give both wheels the same
// value.
void SaveStats::save(VehicleController* car) {
    if (!CheckVehicle(engine(), car)) return;
    KeyValueStore& store = engine().store();
    store.setFloat(key(*car, tuningkeys::kFrontCamber), camberOf(car->FrontLeftWheelCollider));
    store.setFloat(key(*car, tuningkeys::kRearCamber), camberOf(car->RearLeftWheelCollider));
    store.setFloat(key(*car, tuningkeys::kFrontDistance), distanceOf(car->FrontLeftWheelCollider));
    store.setFloat(key(*car, tuningkeys::kRearDistance), distanceOf(car->RearLeftWheelCollider));
}

void SaveStats::describe(TypeBuilder<SaveStats>& t) {
    // The cast picks the overload without arguments, since the name SaveTuning alone would be
    // ambiguous.
    t.field("vehicleobj", &SaveStats::vehicleobj)
        .field("vehicle", &SaveStats::vehicle)
        .op("Saves", &SaveStats::Saves)
        .op("SaveTuning", static_cast<void (SaveStats::*)()>(&SaveStats::SaveTuning));
}

std::span<const std::string_view> enumNames(TuningSetting) {
    // Static storage keeps the array alive after the return, as the span only points into it.
    static constexpr std::array<std::string_view, 4> names{
        "FrontCamber", "RearCamber", "FrontSuspensionsDistance", "RearSuspensionsDistance"};
    return names;
}

namespace {

bool isCamber(TuningSetting s) {
    return s == TuningSetting::FrontCamber || s == TuningSetting::RearCamber;
}

float valueOf(const VehicleController& car, TuningSetting s) {
    switch (s) {
        case TuningSetting::FrontCamber:
            return camberOf(car.FrontLeftWheelCollider);
        case TuningSetting::RearCamber:
            return camberOf(car.RearLeftWheelCollider);
        case TuningSetting::FrontSuspensionsDistance:
            return distanceOf(car.FrontLeftWheelCollider);
        case TuningSetting::RearSuspensionsDistance:
            return distanceOf(car.RearLeftWheelCollider);
    }
    // Reached only by a value outside the four settings; apply likewise does nothing for one.
    return 0.0f;
}

void apply(EngineContext& engine, VehicleController& car, TuningSetting s, float value) {
    switch (s) {
        case TuningSetting::FrontCamber:
            LoadStats::SetFrontCambers(engine, &car, value);
            break;
        case TuningSetting::RearCamber:
            LoadStats::SetRearCambers(engine, &car, value);
            break;
        case TuningSetting::FrontSuspensionsDistance:
            LoadStats::SetFrontSuspensionsDistances(engine, &car, value);
            break;
        case TuningSetting::RearSuspensionsDistance:
            LoadStats::SetRearSuspensionsDistances(engine, &car, value);
            break;
    }
}

}  // namespace

VehicleController* TuningStep::car() {
    // The car is found again only when the one held is gone (a reload, another car spawned).
    if (!car_) {
        Ref<SceneObject> object;
        car_.reset(findPlayerCar(engine(), object));
    }
    return car_.get();
}

float TuningStep::current() {
    VehicleController* c = car();
    // NaN stands for "no car": format shows it as "--", and show treats two NaNs as the same
    // value.
    return c ? valueOf(*c, setting) : std::numeric_limits<float>::quiet_NaN();
}

void TuningStep::Increase() {
    stepBy(1.0f);
}

void TuningStep::Decrease() {
    stepBy(-1.0f);
}

void TuningStep::stepBy(float direction) {
    VehicleController* c = car();
    if (!LoadStats::CheckVehicle(engine(), c)) return;
    float lo = minimum, hi = maximum;
    // A distance never steps below the suspension minimum, even when the authored `minimum` is
    // lower; camber may go negative and keeps its own bound.
    if (!isCamber(setting)) lo = std::max(lo, LoadStats::kMinSuspensionDistance);
    float value = valueOf(*c, setting);
    // NaN would survive the arithmetic below, so a broken value restarts from the lower bound.
    if (!std::isfinite(value)) value = lo;
    // With a step of 0.05, an authored 0.12 becomes 0.17 on Increase, 3.4 steps, which rounds to 3
    // and gives 0.15. The first press may therefore move by less than a full step.
    value += direction * step;
    // Onto the step's grid, so repeated presses land on round values (no 0.30000001 drift) and
    // a value authored off the grid joins it at the first press.
    if (step > 0.0f) value = std::round(value / step) * step;
    // Clamping comes after the rounding because a bound may lie off the grid: with a step of 0.5
    // and a maximum of 1.3, rounding last would turn 1.3 into 1.5.
    value = clamp(value, lo, hi);
    apply(engine(), *c, setting, value);
    // Writes the label within the press instead of leaving it to the next onFrame.
    show();
}

std::string TuningStep::format(float value) const {
    if (!std::isfinite(value)) return "--";
    char buf[32];
    if (isCamber(setting))
        std::snprintf(buf, sizeof buf, "%.1f DEG", static_cast<double>(value));
    else
        std::snprintf(buf, sizeof buf, "%.2f M", static_cast<double>(value));
    // "-0.0" reads as a fault on a panel: a value that rounds to zero shows without a sign.
    std::string text(buf);
    // A camber of -0.04 prints as "-0.0 DEG" and loses its sign, while a distance of -0.05 prints
    // as "-0.05 M" and keeps it, because the search finds the 5.
    if (text.rfind("-0.0", 0) == 0 && text.find_first_of("123456789") == std::string::npos)
        text.erase(0, 1);
    return text;
}

void TuningStep::show() {
    const float value = current();
    // NaN never equals itself, so without the second test the "--" of a missing car would be
    // written again every frame.
    const bool sameValue = value == shown_ || (std::isnan(value) && std::isnan(shown_));
    // The text is left alone only when both the value and the label object are unchanged, so a
    // newly assigned Label is filled even if the value stayed the same. shownOn_ is only compared
    // here, never followed.
    if (sameValue && shownOn_ == Label.get() && shownOn_) return;
    shown_ = value;
    shownOn_ = Label.get();
    if (Label)
        if (auto* text = Label->getComponent<TextWidget>()) text->text = format(value);
}

void TuningStep::onEnable() {
    // With no remembered label, the test in show cannot skip the write, even for an unchanged
    // value.
    shownOn_ = nullptr;  // the panel opens: write the label afresh
    show();
}

void TuningStep::onFrame() {
    // Checking each frame picks up changes made elsewhere, such as loaded tuning or another car
    // taking the player's place.
    show();
}

void TuningStep::describe(TypeBuilder<TuningStep>& t) {
    t.field("setting", &TuningStep::setting)
        .field("step", &TuningStep::step)
        .field("minimum", &TuningStep::minimum)
        .field("maximum", &TuningStep::maximum)
        .field("Label", &TuningStep::Label)
        .op("Increase", &TuningStep::Increase)
        .op("Decrease", &TuningStep::Decrease);
}

}  // namespace ts
