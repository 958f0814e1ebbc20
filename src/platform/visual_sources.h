#pragma once
// What gameplay code hands the front-end each frame, as plain data behind two small
// interfaces. A component that implements one of them (as a second base next to
// ts::Component) is found in the scene by the front-end; nothing needs registering.
// They live here, beside the other visual state models, so game code can offer them
// without depending on the window front-end.
//
//   class SkidmarksManager : public Component, public SkidMarkSource { ... };
#include <array>
#include <span>

#include <glm/vec3.hpp>

namespace ts {

// One skid-mark quad on the ground, corners in world space in strip order
// (0-1-2-3 around the quad), faded by alpha (0 … 1).
struct SkidQuad {
    std::array<glm::vec3, 4> corners;
    float alpha = 1.0f;
};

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

// The game's run as the window needs it to pause: Esc during a run, or the window losing its
// focus, stops game time (docs/rendering.md). The game shows its own pause panel; its button
// (or Esc, which presses the topmost panel's Close) hides it, and the run goes on.
class RunStateSource {
  public:
    virtual ~RunStateSource() = default;
    // From the play button to the finish line.
    virtual bool runUnderWay() const = 0;
    virtual void showPausePanel() = 0;
    virtual bool pausePanelShown() const = 0;
};

// What makes the view feel fast, worked out by the game for the front-end each frame: a slight
// shake of the camera near the car's top speed, and how fast the ground streaks past.
struct ViewEffects {
    float shake = 0.0f;        // 0 still … 1 the most the window shakes the camera
    float groundSpeed = 0.0f;  // m/s the ground passes the camera at
};

class ViewEffectSource {
  public:
    virtual ~ViewEffectSource() = default;
    virtual ViewEffects viewEffects() const = 0;
};

}  // namespace ts
