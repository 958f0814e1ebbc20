#pragma once
// The test track's car: until the level scenes (with their car selector) exist, the
// test track spawns the test car itself, driven by the keyboard path of its controller,
// and hands the dashboard its numbers.
#include <string>

#include <glm/vec3.hpp>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/type_registry.h"
#include "platform/visual_sources.h"

namespace ts {
class VehicleController;
}

namespace ts::app {

class TestCarSpawner : public Component, public TelemetrySource {
  public:
    TemplateRef carTemplate{"Cars/TestCar"};
    std::string spawnTag = "SpawnPoint";
    // Read back by dumps and the headless demo
    float topSpeed = 0.0f;  // km/h
    float distance = 0.0f;  // metres from the spawn point

    void onCreate() override;
    void onFrame() override;
    TelemetrySample telemetry() const override;

    VehicleController* car() const { return car_.get(); }
    static void describe(TypeBuilder<TestCarSpawner>& t);

  private:
    Ref<VehicleController> car_;
    glm::vec3 spawnedAt_{0.0f};
};

void registerTestDriveTypes(TypeRegistry& types);

}  // namespace ts::app
