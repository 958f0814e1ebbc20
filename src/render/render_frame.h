#pragma once
// What one frame draws, gathered from the scene (or built by hand in tests): meshes
// with their placement and colour, skid-mark quads, particle sprites and the camera.
// The vectors are cleared and refilled each frame, so their storage is reused.
#include <memory>
#include <span>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/mesh/mesh.h"
#include "platform/visual_sources.h"

namespace ts::render {

// Camera placement in the world; looks along its local +z with +y up.
struct CameraView {
    glm::vec3 position{0.0f, 2.0f, -6.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClip = 0.1f;      // metres
    float farClip = 3000.0f;
};

struct DrawItem {
    std::shared_ptr<const Mesh> mesh;
    glm::mat4 model{1.0f};  // mesh space to world
    glm::vec4 color{1.0f};
    bool castShadow = true;  // drawn into the sun's shadow map (flat ground need not be)
    float alpha = 1.0f;      // below 1: drawn blended after the opaque meshes, casting nothing
};

// A camera-facing round sprite.
struct Sprite {
    glm::vec3 position{0.0f};
    float size = 0.2f;  // metres across
    glm::vec4 color{1.0f};
};

// The day sky. A scene gives its own through the player camera (clear colour: horizon,
// zenith colour: overhead).
struct SkyColors {
    glm::vec3 zenith{0.22f, 0.45f, 0.85f};
    glm::vec3 horizon{0.72f, 0.83f, 0.95f};
    glm::vec3 ground{0.36f, 0.42f, 0.30f};  // below the horizon, seen past the terrain
};

struct RenderFrame {
    CameraView camera;
    SkyColors sky;
    // The sunlight's travel direction: from high up behind the chase camera and to its right,
    // so the car's rear is lit and its shadow falls to its left, where the camera sees it.
    glm::vec3 lightDirection = glm::normalize(glm::vec3(-0.5f, -0.75f, 0.75f));
    float fogDistance = 1500.0f;  // metres to the fully fogged horizon colour
    // Meshes wholly farther than this (metres) are not drawn: at the fog distance they would be
    // the horizon colour anyway; low quality draws less far.
    float drawDistance = 1500.0f;
    // The sun's shadows from the casters within `shadowDistance` metres of the camera (high
    // quality); without, meshes are lit by the sun everywhere (low quality).
    bool shadows = true;
    // Per-pixel lighting and the sun's disc in the sky (high quality); without, meshes are lit
    // per vertex and the sky is the plain gradient (low quality: far fewer operations per pixel).
    bool detailedShading = true;
    float shadowDistance = 70.0f;
    std::vector<DrawItem> items;
    std::vector<SkidQuad> skids;
    std::vector<Sprite> sprites;

    void clear() {
        items.clear();
        skids.clear();
        sprites.clear();
    }
};

// View (world to GL eye space) and projection matrices for a camera. The world is
// left-handed (z forward); the view matrix flips z into GL's right-handed eye space.
glm::mat4 viewMatrix(const CameraView& camera);
// The camera's fieldOfView is vertical; in a window taller than wide (a phone held upright) the
// vertical view widens by up to kPortraitWidening in its tangent, so the width still shows the
// road and its sides rather than the car filling the screen.
inline constexpr float kPortraitWidening = 1.6f;
float verticalView(float fieldOfView, float aspect);  // degrees, of width over height
glm::mat4 projectionMatrix(const CameraView& camera, float aspect);

}  // namespace ts::render
