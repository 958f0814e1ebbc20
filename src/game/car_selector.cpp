#include "game/car_selector.h"

#include <algorithm>
#include <string>

#include "game/car_controller.h"
#include "platform/engine.h"
#include "platform/store/key_value_store.h"
#include "vehicle/car_telemetry.h"

namespace ts {

void CarSelector::describe(TypeBuilder<CarSelector>& t) {
    using S = CarSelector;
    t.field("Car1", &S::Car1)
        .field("Car2", &S::Car2)
        .field("Car3", &S::Car3)
        .field("Car4", &S::Car4)
        .field("Car5", &S::Car5)
        .field("Car6", &S::Car6)
        .field("Car7", &S::Car7)
        .field("Car8", &S::Car8)
        .field("Car9", &S::Car9)
        .field("Car10", &S::Car10)
        .field("carselected", &S::carselected)
        .field("SpawnPoint", &S::SpawnPoint)
        .op("Select1", &S::Select1)
        .op("Select2", &S::Select2)
        .op("Select3", &S::Select3)
        .op("Select4", &S::Select4)
        .op("Select5", &S::Select5)
        .op("Select6", &S::Select6)
        .op("Select7", &S::Select7)
        .op("Select8", &S::Select8)
        .op("Select9", &S::Select9)
        .op("Select10", &S::Select10);
}

const TemplateRef* CarSelector::templateFor(std::int32_t n) const {
    if (n == 0) n = 1;
    const TemplateRef* const table[kCars] = {&Car1, &Car2, &Car3, &Car4, &Car5,
                                             &Car6, &Car7, &Car8, &Car9, &Car10};
    if (n < 1 || n > kCars) return nullptr;
    return table[n - 1];
}

void CarSelector::onCreate() {
    carselected = engine().store().getInt("carselected", 0);
    const TemplateRef* car = templateFor(carselected);
    if (!car) return;
    SpawnPoint.reset(engine().findWithTag("SpawnPoint"));
    SceneObject* at = SpawnPoint.get();
    if (!at) return;
    if (SceneObject* made = engine().instantiate(car->path, at->position(), at->rotation()))
        car_.reset(made->getComponent<VTX_CarControllerV3>());
}

TelemetrySample CarSelector::telemetry() const {
    const VTX_CarControllerV3* c = car_.get();
    return c ? carTelemetry(*c) : TelemetrySample{};
}

void CarSelector::Select(std::int32_t n) {
    carselected = n;
    engine().store().setInt("carselected", n);
    engine().loadScene(engine().activeSceneIndex());
}

}  // namespace ts
