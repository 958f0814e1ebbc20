#pragma once
// The 3D renderer: lit meshes with per-object colour, distance fog and the sun's shadows,
// the sky gradient, skid marks and particle sprites. Needs a current OpenGL 3.3 core
// context for its whole life.
//
// Meshes are uploaded on first sight and re-uploaded only when their version changes
// (body damage). Meshes with the same vertices and triangles (every roadside box of one
// size) share one GPU copy, and all the objects drawn with one copy go in one instanced
// draw call: a level is a dozen draws, not hundreds. GPU copies of meshes nobody draws any
// more are dropped.
//
// Shadows: one shadow map of the sun, fitted around the part of the view within the
// frame's shadow distance, drawn from the shadow casters; receivers look it up with
// percentage-closer filtering for soft-ish edges. A frame without shadows (low quality)
// skips the pass and uses a shader without the lookups.
//
// The code, by job: renderer.cpp (construction, render() and the passes it runs), shaders.cpp
// (building the programs) with shader_sources.cpp (their GLSL), mesh_cache.cpp (the GPU copies
// of meshes and the instanced batches), shadows.cpp (fitting the sun's view, the shadow pass and
// the per-caster redraw rectangles).
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "render/render_frame.h"

namespace ts::render {

struct RenderStats {
    int drawCalls = 0;  // every pass
    int uploads = 0;    // meshes (re)uploaded this frame
    int cachedMeshes = 0;
    int instances = 0;      // mesh placements drawn in the main pass
    int shadowCasters = 0;  // mesh placements in the shadow map (0: no shadow pass)
    // How much of the shadow map was drawn again: none (the sun's view and every caster as
    // in the last frame), part (only round casters that moved), or all of it.
    enum class ShadowRedraw { None, Part, All };
    ShadowRedraw shadowRedraw = ShadowRedraw::None;
    long long shadowTexelsRedrawn = 0;  // cleared and drawn again this frame
};

// The sun's view-projection for a shadow map of `mapSize` texels covering what `camera` sees
// from its near plane out to `distance` metres, with room towards the sun for casters
// outside the view. Steady as the camera moves: the map's extent grows in whole steps and
// its origin stays on the texel grid.
glm::mat4 fitShadowMatrix(const CameraView& camera, float aspect, const glm::vec3& lightDirection,
                          float distance, int mapSize);

class Renderer {
  public:
    static constexpr int kShadowMapSize = 2048;  // texels; a software rasteriser copes

    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // False when a shader failed to build; error() has the compiler's message.
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

    // Draws the frame into the current framebuffer of `width` × `height` pixels.
    void render(const RenderFrame& frame, int width, int height);
    // Only clears the framebuffer (the baseline of frame-time measurements).
    void clearOnly(int width, int height);
    // One pass of the plain per-pixel lit shading over every pixel: the least a frame that
    // shades the whole picture can cost, the fair baseline of frame-time measurements.
    void fullScreenPass(int width, int height);

    const RenderStats& stats() const { return stats_; }

  private:
    // One GPU copy of a mesh's vertices and triangles, shared by every mesh with the same
    // content. Its vertex array also reads the per-placement attributes.
    struct Geometry {
        unsigned vao = 0, vbo = 0, ibo = 0;
        int indexCount = 0;
        std::uint64_t key = 0;        // content hash
        std::vector<float> vertices;  // interleaved as uploaded, to tell hash twins apart
        std::vector<std::uint32_t> indices;
        float frameSize = 0.0f;  // largest placement this frame (metres), for the draw order
        std::int64_t frameSeen = 0;
        Geometry() = default;
        Geometry(const Geometry&) = delete;
        Geometry& operator=(const Geometry&) = delete;
        ~Geometry();
    };
    struct GpuMesh {
        std::weak_ptr<const Mesh> source;
        std::uint64_t version = 0;
        std::shared_ptr<Geometry> geometry;
        std::int64_t lastUsed = 0;
    };
    // Per placement, read by the mesh and shadow shaders as instanced attributes.
    struct Instance {
        glm::mat4 model;
        glm::vec3 normal0, normal1, normal2;  // columns of the normal matrix
        glm::vec4 color;
    };
    // A frame item worth drawing: opaque in view (`seen`), in the sun's box and casting
    // (`casts`), see-through in view (`seenThrough`).
    struct Placement {
        Geometry* geometry = nullptr;
        int item = 0;
        bool seen = false, casts = false, seenThrough = false;
        glm::vec3 centre{0.0f};  // a sphere round the placed bounds
        float radius = 0.0f;
    };
    // A shadow caster as the map was last drawn with it.
    struct DrawnCaster {
        Geometry* geometry = nullptr;
        glm::mat4 model{1.0f};
        glm::vec3 centre{0.0f};
        float radius = 0.0f;
    };
    // A run of placements of one geometry in the instance buffer.
    struct Batch {
        Geometry* geometry = nullptr;
        int first = 0, count = 0;
    };
    // Skid marks and sprites are rebuilt on the CPU every frame into these.
    struct FlatVertex {
        glm::vec3 pos;
        glm::vec4 color;
    };
    struct SpriteVertex {
        glm::vec3 pos;
        glm::vec2 uv;
        glm::vec4 color;
    };
    struct MeshUniforms {
        int viewProj = -1, lightDir = -1, camPos = -1, zenith = -1, horizon = -1, ground = -1,
            fogDist = -1, shadowMatrix = -1, shadowMap = -1, shadowTexel = -1, shadowTexelUv = -1,
            shadowFar = -1;
    };
    struct SkyUniforms {
        int invViewProj = -1, camPos = -1, zenith = -1, horizon = -1, ground = -1, lightDir = -1;
    };
    // The mesh shader's variants: lit per pixel, the same with the sun's shadows, lit per vertex.
    enum MeshShading { kPerPixel, kShadowed, kVertexLit, kMeshShadings };

    // The shader programs and their uniform locations (shaders.cpp).
    void buildPrograms();
    void deletePrograms();

    // The mesh cache and the batches (mesh_cache.cpp).
    Geometry* geometryFor(const std::shared_ptr<const Mesh>& mesh);
    void upload(Geometry& geometry);
    void evictUnused();
    // `lightViewProj` null: no shadow pass this frame.
    void buildBatches(const RenderFrame& frame, const glm::mat4& viewProj,
                      const glm::mat4* lightViewProj);
    void drawBatches(int firstBatch, int endBatch);
    // `count` placements of `geometry` from instance `first` on, in one instanced draw.
    void drawInstances(const Geometry& geometry, int first, int count);

    // The sun's shadows (shadows.cpp).
    bool fitSunView(const RenderFrame& frame, float aspect, glm::mat4& lightViewProj);
    bool ensureShadowMap();
    void drawShadowMap(const glm::mat4& lightViewProj);
    // Which parts of the map this frame's casters need drawn again, as texel rectangles
    // [x0, x1) × [y0, y1) that do not overlap: none when the map is still right, one whole
    // map when it must all go.
    struct TexelRect {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    void findStaleShadowTexels(const glm::mat4& lightViewProj, std::vector<TexelRect>& stale) const;
    static glm::vec4 casterTexels(const DrawnCaster& caster, const glm::mat4& lightViewProj);
    void setShadowUniforms(const MeshUniforms& u, const RenderFrame& frame,
                           const glm::mat4& lightViewProj);

    // The passes, in the order render() runs them (renderer.cpp).
    void clearTarget(const RenderFrame& frame, int target, int width, int height);
    // The program bound, for the see-through pass to bind again.
    unsigned useMeshProgram(const RenderFrame& frame, const glm::mat4& viewProj,
                            const glm::mat4* lightViewProj);
    void drawSky(const RenderFrame& frame, const glm::mat4& invViewProj);
    void drawSkids(const RenderFrame& frame, const glm::mat4& viewProj);
    void drawSprites(const RenderFrame& frame, const glm::mat4& viewProj);
    void drawSeeThrough(unsigned program, bool shadows);
    void endFrame(bool shadows);

    bool ok_ = false;
    std::string error_;
    unsigned meshPrograms_[kMeshShadings] = {};
    MeshUniforms meshUniforms_[kMeshShadings];
    unsigned skyPrograms_[2] = {};  // without, with the sun's disc
    SkyUniforms skyUniforms_[2];
    unsigned depthProgram_ = 0, flatProgram_ = 0, spriteProgram_ = 0, passProgram_ = 0;
    int depthViewProj_ = -1, flatViewProj_ = -1, spriteViewProj_ = -1;
    MeshUniforms passUniforms_;
    unsigned emptyVao_ = 0;
    unsigned dynVao_ = 0, dynVbo_ = 0;        // skid marks (pos + colour)
    unsigned spriteVao_ = 0, spriteVbo_ = 0;  // sprites (pos + uv + colour)
    unsigned instanceVbo_ = 0;                // this frame's placements
    unsigned shadowFbo_ = 0, shadowMap_ = 0;  // depth only, kShadowMapSize square
    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    std::unordered_map<std::uint64_t, std::weak_ptr<Geometry>> byContent_;
    std::vector<Placement> order_;           // in draw order
    std::vector<Instance> instances_;        // main pass, then the shadow casters
    std::vector<Batch> batches_;             // opaque, see-through, then the shadow casters
    std::vector<DrawnCaster> casters_;       // this frame's, in shadow-pass order
    std::vector<DrawnCaster> drawnCasters_;  // what the shadow map holds
    std::vector<TexelRect> staleTexels_;     // this frame's, found by findStaleShadowTexels
    glm::mat4 drawnLightViewProj_{0.0f};     // the sun's view it was drawn with
    bool shadowMapDrawn_ = false;
    int uploadsSinceShadowMap_ = 0;
    int translucentBatchesBegin_ = 0;
    int shadowBatchesBegin_ = 0;
    std::vector<FlatVertex> skidVerts_;
    std::vector<SpriteVertex> spriteVerts_;
    std::int64_t frameCounter_ = 0;
    RenderStats stats_;
};

}  // namespace ts::render
