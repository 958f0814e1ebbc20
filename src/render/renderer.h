#pragma once
// The 3D renderer: sky gradient, lit meshes with per-object colour and distance fog,
// skid marks and particle sprites. Needs a current OpenGL 3.3 core context for its
// whole life.
//
// Meshes are uploaded on first sight and re-uploaded only when their version
// changes (body damage); GPU copies of meshes nobody draws any more are dropped.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "render/render_frame.h"

namespace ts::render {

struct RenderStats {
    int drawCalls = 0;
    int uploads = 0;  // meshes (re)uploaded this frame
    int cachedMeshes = 0;
};

class Renderer {
  public:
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

    const RenderStats& stats() const { return stats_; }

  private:
    struct GpuMesh {
        std::weak_ptr<const Mesh> source;
        std::uint64_t version = 0;
        unsigned vao = 0, vbo = 0, ibo = 0;
        int indexCount = 0;
        std::int64_t lastUsed = 0;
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

    GpuMesh& gpuMesh(const std::shared_ptr<const Mesh>& mesh);
    void upload(GpuMesh& gpu, const Mesh& mesh);
    void release(GpuMesh& gpu);
    void drawSky(const RenderFrame& frame, const glm::mat4& invViewProj);
    void drawSkids(const RenderFrame& frame, const glm::mat4& viewProj);
    void drawSprites(const RenderFrame& frame, const glm::mat4& viewProj);
    void evictUnused();

    bool ok_ = false;
    std::string error_;
    unsigned meshProgram_ = 0, skyProgram_ = 0, flatProgram_ = 0, spriteProgram_ = 0;
    unsigned emptyVao_ = 0;
    unsigned dynVao_ = 0, dynVbo_ = 0;        // skid marks (pos + colour)
    unsigned spriteVao_ = 0, spriteVbo_ = 0;  // sprites (pos + uv + colour)
    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    std::vector<float> scratch_;  // upload staging, reused
    std::vector<FlatVertex> skidVerts_;
    std::vector<SpriteVertex> spriteVerts_;
    std::int64_t frameCounter_ = 0;
    RenderStats stats_;
};

}  // namespace ts::render
