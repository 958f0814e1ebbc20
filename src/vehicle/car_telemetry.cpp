/*
 * Fills one dashboard sample from the car's stored members, reading raw inputs rather than the
 * effective ones, so that taking a reading cannot stop the engine.
 */
#include "vehicle/car_telemetry.h"

#include <algorithm>

#include "vehicle/car_controller.h"

namespace ts {

TelemetrySample carTelemetry(const VehicleController& c) {
    TelemetrySample s;
    s.hasEngine = true;
    s.speed = c.speed;
    s.rpm = c.engineRPM;
    s.maxRpm = c.maxEngineRPM + 1000.0f;  // headroom above the limit on the rev gauge
    // Reverse is tested first, so it shows even while NGear is set. Going forward, currentGear 0
    // shows as 1.
    s.gear = c.direction == -1 ? -1 : (c.NGear || c.direction == 0) ? 0 : c.currentGear + 1;
    // gasInput may be negative, which the gauge shows as 0.
    s.throttle = std::clamp(c.gasInput, 0.0f, 1.0f);
    // Inverted, because the input measures release: clutchInput 0.25 reads as 0.75 engaged.
    s.clutch = 1.0f - std::clamp(c.clutchInput, 0.0f, 1.0f);
    s.slip = c.frontSlip + c.rearSlip;
    return s;
}

}  // namespace ts
