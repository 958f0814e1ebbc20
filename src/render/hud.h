#pragma once
// What the UI draws for the run beyond the scene's texts and buttons: the progress bar widget
// (start to finish, with the player's car and the ghost on it) and the speed lines (a playing
// ParticleEffect of style "lines": streaks rushing outwards from where the road meets the sky),
// and what the front-end does to the view to make speed felt (a slight shake near top speed).
// Dear ImGui draw lists and glm only; no GL.
#include <glm/vec2.hpp>

#include "render/canvas.h"

struct ImDrawList;

namespace ts {
class EngineContext;
struct ProgressBar;
}  // namespace ts

namespace ts::render {

struct CameraView;

// The bar at `rect` (window pixels); `scale` is the canvas scale, for line widths.
void drawProgressBar(ImDrawList* dl, const ProgressBar& bar, const ScreenRect& rect, float scale);

// Streaks for every shown, playing speed-lines effect, radiating from the point of the view's
// horizon straight ahead; animated by game time, so they stand still while the game does. The
// lines thicken with the ground speed the game reports (ViewEffectSource).
void drawSpeedLines(ImDrawList* dl, EngineContext& engine, glm::vec2 window);

// Shakes `view` a little, as much as the game's ViewEffectSource asks (none without one), by a
// smooth function of game time: the same moment always looks the same, in a window or headless.
void applyViewEffects(EngineContext& engine, CameraView& view);

}  // namespace ts::render
