/*
 * Places a test car at a tagged object and measures its drive. onCreate() makes the car and points
 * every chase camera found at it; onFrame() then updates the readings, and telemetry() samples the
 * car when asked. All of them go through car_ and check it first: without a car the readings stay
 * as they are and the sample is a default one.
 */
#include "app/test_drive.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "platform/engine.h"
#include "vehicle/camera_rig.h"
#include "vehicle/car_controller.h"
#include "vehicle/car_telemetry.h"

namespace ts::app {

void TestCarSpawner::describe(TypeBuilder<TestCarSpawner>& t) {
    t.field("carTemplate", &TestCarSpawner::carTemplate)
        .field("spawnTag", &TestCarSpawner::spawnTag);
}

void TestCarSpawner::onCreate() {
    SceneObject* at = engine().findWithTag(spawnTag);
    if (!at) {
        engine().log().error("TestCarSpawner: no shown object tagged \"" + spawnTag + "\"");
        return;
    }
    SceneObject* made = engine().instantiate(carTemplate.path, at->position(), at->rotation());
    if (made) car_.reset(made->getComponent<VehicleController>());
    spawnedAt_ = at->position();
    // A keyboard-driven car announces no spawn (that is for external controllers), so the
    // scene's chase camera is told which car to follow.
    if (VehicleController* car = car_.get())
        for (VTX_CameraRig* rig : engine().findComponents<VTX_CameraRig>()) {
            rig->playerCar = car;
            rig->snapTo(*car);
        }
}

void TestCarSpawner::onFrame() {
    if (const VehicleController* c = car_.get()) {
        topSpeed = std::max(topSpeed, c->speed);
        // Straight-line distance from the spawn point, not the length driven: a lap back to the
        // start gives 0, while topSpeed keeps its maximum.
        distance = glm::length(c->object().position() - spawnedAt_);
    }
}

TelemetrySample TestCarSpawner::telemetry() const {
    const VehicleController* c = car_.get();
    return c ? carTelemetry(*c) : TelemetrySample{};
}

void registerTestDriveTypes(TypeRegistry& types) {
    types.add<TestCarSpawner>("TestCarSpawner");
}

}  // namespace ts::app
