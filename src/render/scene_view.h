#pragma once
// Gathers a RenderFrame from the engine's scene: every active MeshRenderer, the skid
// marks of every SkidMarkSource, sprite bursts for playing particle effects, and the
// player camera.
#include <optional>

#include "platform/visual_sources.h"
#include "render/render_frame.h"

namespace ts {
class EngineContext;
class SceneObject;
struct Camera;
}  // namespace ts

namespace ts::render {

// The camera the player sees through (cameraSeen, platform/widgets.h): the active Camera of
// the greatest depth, among equals the one on the object tagged "PlayerCam", else the first
// active Camera, else nullptr.
Camera* findPlayerCamera(EngineContext& engine);
// Its view; with no Camera, the object tagged "MainCamera" with default optics, and
// with neither a default view of the origin.
CameraView playerView(EngineContext& engine);

// The telemetry of the first active TelemetrySource component, if any.
std::optional<TelemetrySample> findTelemetry(EngineContext& engine);

struct SceneViewSettings {
    int spritesPerEffect = 16;  // low quality halves it
};

// Clears `frame` and fills it from the scene.
void collectFrame(EngineContext& engine, RenderFrame& frame,
                  const SceneViewSettings& settings = {});

// Mesh space to world for an object (position, rotation, lossy scale).
glm::mat4 objectMatrix(const SceneObject& object);

}  // namespace ts::render
