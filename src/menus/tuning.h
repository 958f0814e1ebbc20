#pragma once
// Per-car suspension tuning kept in the progress store: the camber of the front and rear wheels
// and the suspension travel of the front and rear wheels.
//
// The keys are the car's scene-object name followed by a fixed suffix ("Car3_FrontCamber"), so
// every car keeps its own settings. SaveStats stores the player's car's values; LoadStats reads
// them back and applies them on its first frame or when a button asks. Both find the car by the
// tag "Player".
//
// The static operations take the engine (for the log line when no car is given) and the car's
// controller, which may be null. Every setter checks the car first and wakes it last, so its
// wheels take the change on the next physics step even at rest.
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/ref.h"
#include "platform/scene_object.h"

namespace ts {

class EngineContext;
class TypeRegistry;
class VehicleController;

namespace tuningkeys {
inline constexpr std::string_view kFrontCamber = "_FrontCamber";
inline constexpr std::string_view kRearCamber = "_RearCamber";
inline constexpr std::string_view kFrontDistance = "_FrontSuspensionsDistance";
inline constexpr std::string_view kRearDistance = "_RearSuspensionsDistance";
}  // namespace tuningkeys

class LoadStats : public Component {
  public:
    Ref<SceneObject> vehicleobj;     // the car found by the tag "Player"
    Ref<VehicleController> vehicle;  // its controller

    // A suspension travel of 0 or less (or not a finite number) is replaced by this, metres:
    // a wheel without travel cannot stand on the ground.
    static constexpr float kMinSuspensionDistance = 0.05f;

    // True when a car is given; otherwise logs "Vehicle is missing!".
    static bool CheckVehicle(EngineContext& engine, VehicleController* vehicle);
    // Reads the car's four keys and applies them; an absent key re-applies the car's own value.
    static void LoadStatsTuning(EngineContext& engine, VehicleController* vehicle);
    // Degrees. The front pair, or every other wheel of the car (extra rear wheels too). A camber
    // that is not a finite number is refused with a warning: it would turn the wheel models.
    static void SetFrontCambers(EngineContext& engine, VehicleController* vehicle,
                                float camberAngle);
    static void SetRearCambers(EngineContext& engine, VehicleController* vehicle,
                               float camberAngle);
    // Metres of travel on the front pair, or on the rear pair and every extra rear wheel.
    static void SetFrontSuspensionsDistances(EngineContext& engine, VehicleController* vehicle,
                                             float distance);
    static void SetRearSuspensionsDistances(EngineContext& engine, VehicleController* vehicle,
                                            float distance);
    // Spring rest point of an axle's two wheels: 0 … 1 (clamped), stored as 1 − the value.
    static void SetFrontSuspensionsTargetPos(EngineContext& engine, VehicleController* vehicle,
                                             float targetPosition);
    static void SetRearSuspensionsTargetPos(EngineContext& engine, VehicleController* vehicle,
                                            float targetPosition);
    // Wakes the car so the wheels run their next physics step.
    static void OverrideVTX(VehicleController* vehicle);

    void onFirstFrame() override;
    void Loadtuning();  // finds the car and loads its keys, as on the first frame

    static void describe(TypeBuilder<LoadStats>& t);
};

class SaveStats : public Component {
  public:
    Ref<SceneObject> vehicleobj;
    Ref<VehicleController> vehicle;

    // Finds the car tagged "Player" (keeping it and its controller) and stores its four values.
    void Saves();
    // The same as Saves(), keeping only the car object. The argument is not looked at: the car
    // is always the one tagged "Player".
    void SaveTuning();
    void SaveTuning(VehicleController* ignored);
    static bool CheckVehicle(EngineContext& engine, VehicleController* vehicle) {
        return LoadStats::CheckVehicle(engine, vehicle);
    }

    static void describe(TypeBuilder<SaveStats>& t);

  private:
    void save(VehicleController* car);
};

// The four settings a tuning panel steps, each read from the car's left wheel of its axle.
enum class TuningSetting : std::uint8_t {
    FrontCamber,               // degrees
    RearCamber,                // degrees
    FrontSuspensionsDistance,  // metres of travel
    RearSuspensionsDistance,   // metres of travel
};
std::span<const std::string_view> enumNames(TuningSetting);

// One setting's pair of buttons on the tuning panel: Increase and Decrease (bound by the panel's
// + and - buttons, which take no arguments) step the player's car's value by `step` through
// LoadStats' static operations, onto the step's grid and within minimum … maximum (a travel never
// below LoadStats::kMinSuspensionDistance), and `Label`'s text shows the value the car has now.
// The panel binds SaveStats.Saves after each step, so the change is kept for that car.
class TuningStep : public Component {
  public:
    TuningSetting setting = TuningSetting::FrontCamber;
    float step = 0.5f;      // degrees or metres per press
    float minimum = -5.0f;  // the same unit
    float maximum = 5.0f;
    Ref<SceneObject> Label;  // a text widget: the current value, "--" without a car

    void Increase();
    void Decrease();
    // The car's current value (NaN without a player car).
    float current();
    // The label text for a value of this setting: "-1.5 DEG", "0.30 M".
    std::string format(float value) const;

    // The label follows the car while the panel is open: a load or another panel may change it.
    void onEnable() override;
    void onFrame() override;

    static void describe(TypeBuilder<TuningStep>& t);

  private:
    void stepBy(float direction);
    void show();
    VehicleController* car();

    Ref<VehicleController> car_;
    // What the label was last given, and which label: the text is rebuilt only on a change.
    float shown_ = std::numeric_limits<float>::quiet_NaN();
    const SceneObject* shownOn_ = nullptr;
};

}  // namespace ts
