#pragma once
// The dashboard's reading of a car: what a telemetry source hands the front-end.
#include "platform/visual_sources.h"

namespace ts {

class VehicleController;

// Speed (km/h), engine speed and its scale (rpm), gear (-1 reverse, 0 neutral, 1… forward),
// throttle and clutch engagement (0 … 1) and the summed sideways slip.
TelemetrySample carTelemetry(const VehicleController& car);

}  // namespace ts
