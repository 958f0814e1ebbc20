#pragma once
// CarSelector: places the chosen car at the level's spawn point when the scene is created, and
// lets the showroom's buttons choose another car (which reloads the scene).
//
// The car number lives in the progress key "carselected": 0 (absent) or 1 is car 1, 2 … the
// car of that number; a stored value with no template set in the scene spawns no car and logs
// nothing.
//
// It also hands the window's dashboard the spawned car's speed, rpm and gear.
#include <cstdint>
#include <vector>

#include "game/car_numbers.h"
#include "platform/component.h"
#include "platform/fields.h"
#include "platform/ref.h"
#include "platform/visual_sources.h"

namespace ts {

class VTX_CarControllerV3;

class CarSelector : public Component, public TelemetrySource {
  public:
    // The car templates by number, the members Car1 … (registered for 1 … kMaxCars; index 0
    // empty); a level sets one per car of the garage.
    std::vector<TemplateRef> Car;
    std::int32_t carselected = 0;  // mirror of "carselected"
    Ref<SceneObject> SpawnPoint;   // found by tag "SpawnPoint" when the scene is created

    void onCreate() override;

    // The template of stored car number `n`, or nullptr when no template of that number is set.
    const TemplateRef* templateFor(std::int32_t n) const;
    // Chooses car `n` and reloads the active scene (Select1 …, the operations the showroom's
    // buttons bind).
    void Select(std::int32_t n);

    TelemetrySample telemetry() const override;

    static void describe(TypeBuilder<CarSelector>& t);

  private:
    Ref<VTX_CarControllerV3> car_;  // the car placed at creation
};

}  // namespace ts
