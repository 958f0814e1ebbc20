/*
 * Each frame the rig picks a car, eases towards a point behind and above it, adds any collision
 * shake and turns to look at the car. The listener object goes to the unsmoothed point instead.
 * The event handler, held from enable to disable, only raises the shake; the frame step applies it
 * and lets it fade.
 */
#include "vehicle/camera_rig.h"

#include <cmath>

#include "core/vecmath.h"
#include "platform/engine.h"
#include "vehicle/car_controller.h"
#include "vehicle/scene_manager.h"
#include "vehicle/vehicle_events.h"

namespace ts {

void VTX_CameraRig::onEnable() {
    Ref<VTX_CameraRig> self(this);
    collisionSubscription_ = vehicleEvents(engine()).OnVTXPlayerCollision.subscribe(
        [self](VehicleController& car, const Collision&) {
            // The handler holds a Ref, not a bare pointer, and tests it before use. Hits on cars
            // other than the one followed now are ignored.
            VTX_CameraRig* rig = self.get();
            if (rig && rig->target() == &car) rig->shake = 0.3f;
        });
}

void VTX_CameraRig::onDisable() {
    vehicleEvents(engine()).OnVTXPlayerCollision.unsubscribe(collisionSubscription_);
    collisionSubscription_ = 0;
}

VehicleController* VTX_CameraRig::target() const {
    // An explicitly set car wins, even for a rig placed under another car.
    if (auto* car = playerCar.get()) return car;
    if (auto* owner = object().getComponentInParent<VehicleController>()) return owner;
    if (auto* manager = sceneManager()) return manager->activePlayerVehicle.get();
    return nullptr;
}

VTX_SceneManager* VTX_CameraRig::sceneManager() const {
    // A manager that is gone or inactive is looked up again; while none is found, the lookup
    // repeats on every call.
    if (auto* m = manager_.get(); m && m->isActive()) return m;
    manager_.reset(VTX_SceneManager::Instance(engine()));
    return manager_.get();
}

glm::vec3 VTX_CameraRig::desiredPosition(const VehicleController& car) const {
    const SceneObject& body = car.object();
    // Behind along the car's heading, ignoring its pitch and roll so the view stays level.
    glm::vec3 back = -body.forward();
    back.y = 0.0f;
    const float len = std::sqrt(back.x * back.x + back.z * back.z);
    // A car pointing straight up or down has no level heading, so world -Z stands in and the
    // division by almost zero is avoided.
    back = len > 1e-4f ? back / len : glm::vec3(0.0f, 0.0f, -1.0f);
    return body.position() + back * distance + glm::vec3(0.0f, height, 0.0f);
}

void VTX_CameraRig::snapTo(const VehicleController& car) {
    const glm::vec3 pos = desiredPosition(car);
    const glm::vec3 look = car.object().position() + glm::vec3(0.0f, lookAtHeight, 0.0f);
    object().setPosition(pos);
    object().setRotation(lookRotation(look - pos));
    placeEars(pos, look);
}

void VTX_CameraRig::placeEars(const glm::vec3& at, const glm::vec3& look) {
    SceneObject* ears = Ears.get();
    if (!ears) return;
    ears->setPosition(at);
    const glm::vec3 dir = look - at;
    if (glm::dot(dir, dir) > 1e-6f) ears->setRotation(lookRotation(dir));
}

void VTX_CameraRig::onFrame() {
    const VehicleController* car = target();
    if (!car) return;
    const float dt = engine().time().frameDeltaTime;
    const glm::vec3 want = desiredPosition(*car);
    // The exponential makes the easing independent of frame rate: at sharpness 8, a 0.02 s frame
    // closes about 15 % of the gap.
    const float k = 1.0f - std::exp(-followSharpness * dt);
    glm::vec3 pos = object().position() + (want - object().position()) * k;
    // The proportional loss alone would never reach zero; the constant 0.01 per second ends the
    // shake.
    shake = std::max(0.0f, shake - shakeDecay * dt * shake - 0.01f * dt);
    if (shake > 0.0f) pos.y += shake * std::sin(static_cast<float>(engine().time().time) * 60.0f);
    const glm::vec3 look = car->object().position() + glm::vec3(0.0f, lookAtHeight, 0.0f);
    object().setPosition(pos);
    const glm::vec3 dir = look - pos;
    if (glm::dot(dir, dir) > 1e-6f) object().setRotation(lookRotation(dir));
    placeEars(want, look);
}

void VTX_CameraRig::describe(TypeBuilder<VTX_CameraRig>& t) {
    t.field("playerCar", &VTX_CameraRig::playerCar)
        .field("distance", &VTX_CameraRig::distance)
        .field("height", &VTX_CameraRig::height)
        .field("lookAtHeight", &VTX_CameraRig::lookAtHeight)
        .field("followSharpness", &VTX_CameraRig::followSharpness)
        .field("Ears", &VTX_CameraRig::Ears);
}

}  // namespace ts
