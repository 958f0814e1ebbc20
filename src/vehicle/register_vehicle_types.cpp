/*
 * Enters six component types in the type registry it is given, each under a string that matches
 * its class name. The calls don't depend on one another, and nothing is kept here between calls.
 */
#include "vehicle/register_vehicle_types.h"

#include "platform/type_registry.h"
#include "vehicle/ai_car_controller.h"
#include "vehicle/camera_rig.h"
#include "vehicle/car_controller.h"
#include "vehicle/chassis_lean.h"
#include "vehicle/scene_manager.h"
#include "vehicle/skidmarks.h"
#include "vehicle/wheel_collider.h"

namespace ts {

void registerVehicleTypes(TypeRegistry& types) {
    types.add<VTX_WheelCollider>("VTX_WheelCollider");
    types.add<VTX_SceneManager>("VTX_SceneManager");
    types.add<VTX_CameraRig>("VTX_CameraRig");
    types.add<VTX_AICarController>("VTX_AICarController");
    types.add<VTX_ChassisLean>("VTX_ChassisLean");
    types.add<VTX_Skidmarks>("VTX_Skidmarks");
}

}  // namespace ts
