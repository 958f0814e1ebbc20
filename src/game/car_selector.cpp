/*
 * The chosen car travels through the progress store: Select writes its number and reloads the
 * scene, then onCreate reads it back, resolves it with templateFor and spawns the car that
 * telemetry samples.
 */
#include "game/car_selector.h"

#include <string>

#include "game/car_controller.h"
#include "platform/engine.h"
#include "platform/store/key_value_store.h"
#include "vehicle/car_telemetry.h"

namespace ts {

void CarSelector::describe(TypeBuilder<CarSelector>& t) {
    for (int n = 1; n <= kMaxCars; ++n)
        t.element("Car" + std::to_string(n), &CarSelector::Car, static_cast<std::size_t>(n));
    t.field("carselected", &CarSelector::carselected).field("SpawnPoint", &CarSelector::SpawnPoint);
    // n is captured by value, so Select7 still passes 7 after the loop has ended.
    for (int n = 1; n <= kMaxCars; ++n)
        t.op("Select" + std::to_string(n), [n](CarSelector& s) { s.Select(n); });
}

const TemplateRef* CarSelector::templateFor(std::int32_t n) const {
    if (n == 0) n = 1;
    // Slot n holds car n, so a Car of size 4 accepts 1 to 3; an empty one accepts none.
    if (n < 1 || n >= static_cast<std::int32_t>(Car.size())) return nullptr;
    const TemplateRef& t = Car[static_cast<std::size_t>(n)];
    return t.empty() ? nullptr : &t;
}

void CarSelector::onCreate() {
    carselected = engine().store().getInt("carselected", 0);
    const TemplateRef* car = templateFor(carselected);
    if (!car) return;
    SpawnPoint.reset(engine().findWithTag("SpawnPoint"));
    SceneObject* at = SpawnPoint.get();
    if (!at) {
        // A level without its spawn point would play on with no car at all.
        engine().log().error("CarSelector: no shown object tagged \"SpawnPoint\": no car placed");
        return;
    }
    if (SceneObject* made = engine().instantiate(car->path, at->position(), at->rotation()))
        car_.reset(made->getComponent<VTX_CarControllerV3>());
}

// Gives a default sample while car_ is empty, as after an early return in onCreate.
TelemetrySample CarSelector::telemetry() const {
    const VTX_CarControllerV3* c = car_.get();
    return c ? carTelemetry(*c) : TelemetrySample{};
}

void CarSelector::Select(std::int32_t n) {
    carselected = n;
    // Stored before the reload, because onCreate takes the choice from this key.
    engine().store().setInt("carselected", n);
    engine().loadScene(engine().activeSceneIndex());
}

}  // namespace ts
