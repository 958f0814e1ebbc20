#pragma once
// CarSelector: places the chosen car at the level's spawn point when the scene is created, and
// lets the showroom's buttons choose another car (which reloads the scene).
//
// The car number lives in the progress key "carselected": 0 (absent) or 1 is car 1, 2 … 10 the
// car of that number; any other stored value spawns no car and logs nothing.
//
// It also hands the window's dashboard the spawned car's speed, rpm and gear.
#include <cstdint>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/ref.h"
#include "platform/visual_sources.h"

namespace ts {

class VTX_CarControllerV3;

class CarSelector : public Component, public TelemetrySource {
  public:
    static constexpr int kCars = 10;

    TemplateRef Car1, Car2, Car3, Car4, Car5, Car6, Car7, Car8, Car9, Car10;  // car templates
    std::int32_t carselected = 0;  // mirror of "carselected"
    Ref<SceneObject> SpawnPoint;   // found by tag "SpawnPoint" when the scene is created

    void onCreate() override;

    // The template of stored car number `n`, or nullptr outside the table.
    const TemplateRef* templateFor(std::int32_t n) const;
    // Chooses car `n` (1 … 10) and reloads the active scene.
    void Select(std::int32_t n);
    void Select1() { Select(1); }
    void Select2() { Select(2); }
    void Select3() { Select(3); }
    void Select4() { Select(4); }
    void Select5() { Select(5); }
    void Select6() { Select(6); }
    void Select7() { Select(7); }
    void Select8() { Select(8); }
    void Select9() { Select(9); }
    void Select10() { Select(10); }

    TelemetrySample telemetry() const override;

    static void describe(TypeBuilder<CarSelector>& t);

  private:
    Ref<VTX_CarControllerV3> car_;  // the car placed at creation
};

}  // namespace ts
