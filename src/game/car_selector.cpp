#include "game/car_selector.h"

#include <string>
#include <utility>

#include "platform/engine.h"
#include "platform/store/key_value_store.h"
#include "vehicle/car_controller.h"
#include "vehicle/car_telemetry.h"

namespace ts {

namespace {

template <std::size_t... I>
void addSelectOps(TypeBuilder<CarSelector>& t, std::index_sequence<I...>) {
    (t.op("Select" + std::to_string(I + 1), &CarSelector::SelectCar<I + 1>), ...);
}

}  // namespace

void CarSelector::describe(TypeBuilder<CarSelector>& t) {
    for (int n = 1; n <= kMaxCars; ++n) t.field("Car" + std::to_string(n), &CarSelector::Car, n);
    t.field("carselected", &CarSelector::carselected).field("SpawnPoint", &CarSelector::SpawnPoint);
    addSelectOps(t, std::make_index_sequence<kMaxCars>{});
}

const TemplateRef* CarSelector::templateFor(std::int32_t n) const {
    if (n == 0) n = 1;
    if (n < 1 || n > kMaxCars || Car[n].empty()) return nullptr;
    return &Car[n];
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
