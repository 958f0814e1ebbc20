#pragma once
// What gameplay code hands the front-end each frame. A component that implements one
// of these interfaces (as a second base next to ts::Component) is found in the scene
// by the front-end; nothing needs registering.
//
//   class SkidmarksManager : public Component, public render::SkidMarkSource { ... };
#include <span>

#include "render/render_frame.h"

namespace ts::render {

// Skid marks laid on the ground: quads in world space, with their fade.
class SkidMarkSource {
  public:
    virtual ~SkidMarkSource() = default;
    virtual std::span<const SkidQuad> skidQuads() const = 0;
};

// One frame of driving numbers for the dashboard and the telemetry overlay.
struct TelemetrySample {
    float speed = 0.0f;      // km/h
    float rpm = 0.0f;        // engine revolutions per minute
    float maxRpm = 8000.0f;  // top of the rev counter
    int gear = 0;            // -1 reverse, 0 neutral, 1 … n
    float throttle = 0.0f;   // 0 … 1
    float clutch = 0.0f;     // 0 … 1 (1 engaged)
    float slip = 0.0f;       // summed tyre slip, the vehicle's own measure
    bool hasEngine = false;  // false: only the speed is known
};

class TelemetrySource {
  public:
    virtual ~TelemetrySource() = default;
    virtual TelemetrySample telemetry() const = 0;
};

}  // namespace ts::render
