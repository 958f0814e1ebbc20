#pragma once
// Registers the vehicle package's component types with their field tables.
namespace ts {

class TypeRegistry;

// "VehicleController", "VTX_WheelCollider", "VTX_SceneManager", "VTX_CameraRig",
// "VTX_ChassisLean", and the other vehicle types as they join the package.
void registerVehicleTypes(TypeRegistry& types);

}  // namespace ts
