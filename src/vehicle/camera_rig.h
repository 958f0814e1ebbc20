#pragma once
// VTX_CameraRig: a chase camera that follows a car from behind and above.
//
// The rig may sit anywhere: on its own object in the scene (it then follows `playerCar`, or the
// scene manager's active player vehicle when none is set), or under a car's hierarchy (it then
// follows that car). When the car it belongs to is destroyed while under control, the controller
// detaches the rig so the camera stays in the scene.
#include <glm/vec3.hpp>

#include "core/events.h"
#include "platform/component.h"
#include "platform/fields.h"
#include "platform/ref.h"
#include "platform/scene_object.h"

namespace ts {

class VehicleController;
class VTX_SceneManager;
struct Collision;

class VTX_CameraRig : public Component {
  public:
    Ref<VehicleController> playerCar;  // the followed car; empty: the active player vehicle
    float distance = 6.5f;             // metres behind the car
    float height = 2.2f;               // metres above the car's origin
    float lookAtHeight = 0.8f;         // metres above the car's origin
    float followSharpness = 8.0f;      // 1/s: how fast the rig closes the gap
    float shakeDecay = 4.0f;           // 1/s
    float shake = 0.0f;                // current shake (m), raised by player collisions
    // Where the car is heard from (an object with the AudioListener): kept at the point the
    // camera closes on, not where it lags to, so the car sounds as near at 200 km/h as standing
    // (the camera falls some metres further back at speed); empty: the rig places none.
    Ref<SceneObject> Ears;

    void onEnable() override;
    void onDisable() override;
    void onFrame() override;

    // The car the rig follows this frame, or nullptr.
    VehicleController* target() const;
    // Places the rig behind `car` at once (no smoothing).
    void snapTo(const VehicleController& car);

    static void describe(TypeBuilder<VTX_CameraRig>& t);

  private:
    glm::vec3 desiredPosition(const VehicleController& car) const;
    void placeEars(const glm::vec3& at, const glm::vec3& look);
    // The scene manager, found once and kept while it stays active (the lookup walks the whole
    // scene, and the rig asks every frame).
    VTX_SceneManager* sceneManager() const;
    mutable Ref<VTX_SceneManager> manager_;
    SubscriptionId collisionSubscription_ = 0;
};

}  // namespace ts
