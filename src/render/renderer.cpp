// Construction and the passes: render() in the order the frame is drawn, the opaque meshes'
// program, the sky, skid marks, particle sprites and the see-through meshes. The shaders are in
// shaders.cpp, the mesh cache and the batches in mesh_cache.cpp, the sun's shadows in
// shadows.cpp.
#include "render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "render/gl.h"

namespace ts::render {

glm::mat4 viewMatrix(const CameraView& c) {
    const glm::mat4 worldToCamera =
        glm::mat4_cast(glm::inverse(c.rotation)) * glm::translate(glm::mat4(1.0f), -c.position);
    return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * worldToCamera;
}

float verticalView(float fieldOfView, float aspect) {
    const float fov = glm::clamp(fieldOfView, 1.0f, 179.0f);
    if (!(aspect > 0.0f) || aspect >= 1.0f) return fov;
    // The taller the window the wider, continuous at a square one; a camera that widens its
    // own view (the boost's 70 degrees against 60) still shows wider than the plain one.
    const float widen = std::min(1.0f / aspect, kPortraitWidening);
    return glm::clamp(glm::degrees(2.0f * std::atan(std::tan(glm::radians(fov) * 0.5f) * widen)),
                      1.0f, 179.0f);
}

glm::mat4 projectionMatrix(const CameraView& c, float aspect) {
    aspect = aspect > 0 ? aspect : 1.0f;
    return glm::perspective(glm::radians(verticalView(c.fieldOfView, aspect)), aspect,
                            std::max(c.nearClip, 1e-3f), std::max(c.farClip, c.nearClip + 1.0f));
}

Renderer::Renderer() {
    buildPrograms();

    glGenVertexArrays(1, &emptyVao_);
    glGenBuffers(1, &instanceVbo_);

    glGenVertexArrays(1, &dynVao_);
    glGenBuffers(1, &dynVbo_);
    glBindVertexArray(dynVao_);
    glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(FlatVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(FlatVertex),
                          reinterpret_cast<void*>(offsetof(FlatVertex, color)));

    glGenVertexArrays(1, &spriteVao_);
    glGenBuffers(1, &spriteVbo_);
    glBindVertexArray(spriteVao_);
    glBindBuffer(GL_ARRAY_BUFFER, spriteVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                          reinterpret_cast<void*>(offsetof(SpriteVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                          reinterpret_cast<void*>(offsetof(SpriteVertex, color)));
    glBindVertexArray(0);
}

Renderer::~Renderer() {
    meshes_.clear();  // the geometries' GL objects go while the context is current
    byContent_.clear();
    deletePrograms();
    glDeleteVertexArrays(1, &emptyVao_);
    glDeleteBuffers(1, &instanceVbo_);
    glDeleteVertexArrays(1, &dynVao_);
    glDeleteBuffers(1, &dynVbo_);
    glDeleteVertexArrays(1, &spriteVao_);
    glDeleteBuffers(1, &spriteVbo_);
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    if (shadowMap_) glDeleteTextures(1, &shadowMap_);
}

void Renderer::clearOnly(int width, int height) {
    glViewport(0, 0, width, height);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Renderer::fullScreenPass(int width, int height) {
    glViewport(0, 0, width, height);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!passProgram_) return;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glUseProgram(passProgram_);
    const MeshUniforms& u = passUniforms_;
    const glm::vec3 light = glm::normalize(glm::vec3(-0.38f, -0.77f, 0.52f));
    const glm::vec3 eye(0.0f, 12.0f, -20.0f), zenith(0.30f, 0.50f, 0.85f);
    const glm::vec3 horizon(0.75f, 0.82f, 0.90f), ground(0.35f, 0.33f, 0.30f);
    glUniform3fv(u.lightDir, 1, glm::value_ptr(light));
    glUniform3fv(u.camPos, 1, glm::value_ptr(eye));
    glUniform3fv(u.zenith, 1, glm::value_ptr(zenith));
    glUniform3fv(u.horizon, 1, glm::value_ptr(horizon));
    glUniform3fv(u.ground, 1, glm::value_ptr(ground));
    glUniform1f(u.fogDist, 1500.0f);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
}

// A frame, in the order it is drawn: the batches and the sun's shadow map (into the map's own
// target) first, then into the caller's target the opaque meshes, the sky where they left it
// uncovered, skid marks, particles and last the see-through meshes.
void Renderer::render(const RenderFrame& frame, int width, int height) {
    ++frameCounter_;
    stats_ = RenderStats{};
    // The caller's target (the window, or the kept frame's): the shadow pass binds its own.
    GLint target = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);

    const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    const glm::mat4 viewProj = projectionMatrix(frame.camera, aspect) * viewMatrix(frame.camera);
    glm::mat4 lightViewProj(1.0f);
    bool shadows = fitSunView(frame, aspect, lightViewProj);
    if (ok_) buildBatches(frame, viewProj, shadows ? &lightViewProj : nullptr);
    shadows = shadows && stats_.shadowCasters > 0;
    if (shadows) drawShadowMap(lightViewProj);

    clearTarget(frame, target, width, height);
    if (!ok_) return;
    const unsigned program = useMeshProgram(frame, viewProj, shadows ? &lightViewProj : nullptr);
    drawBatches(0, translucentBatchesBegin_);
    drawSky(frame, glm::inverse(viewProj));
    drawSkids(frame, viewProj);
    drawSprites(frame, viewProj);
    drawSeeThrough(program, shadows);
    endFrame(shadows);
}

// Back to the caller's target, cleared to the horizon colour.
void Renderer::clearTarget(const RenderFrame& frame, int target, int width, int height) {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));

    glViewport(0, 0, width, height);
    glClearColor(frame.sky.horizon.r, frame.sky.horizon.g, frame.sky.horizon.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The opaque pass's state and the mesh program of the frame's shading with its uniforms;
// `lightViewProj` null: no shadows this frame.
unsigned Renderer::useMeshProgram(const RenderFrame& frame, const glm::mat4& viewProj,
                                  const glm::mat4* lightViewProj) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // Closed meshes are drawn from both sides: the z flip of the view would otherwise
    // need every caller to agree on a winding, and the cost is small.
    glDisable(GL_CULL_FACE);
    const int shading = lightViewProj ? kShadowed : frame.detailedShading ? kPerPixel : kVertexLit;
    const unsigned program = meshPrograms_[shading];
    const MeshUniforms& u = meshUniforms_[shading];
    glUseProgram(program);
    glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    const glm::vec3 light = glm::length(frame.lightDirection) > 1e-6f
                                ? glm::normalize(frame.lightDirection)
                                : glm::vec3(0.0f, -1.0f, 0.0f);
    glUniform3fv(u.lightDir, 1, glm::value_ptr(light));
    glUniform3fv(u.camPos, 1, glm::value_ptr(frame.camera.position));
    glUniform3fv(u.zenith, 1, glm::value_ptr(frame.sky.zenith));
    glUniform3fv(u.horizon, 1, glm::value_ptr(frame.sky.horizon));
    glUniform3fv(u.ground, 1, glm::value_ptr(frame.sky.ground));
    glUniform1f(u.fogDist, std::max(frame.fogDistance, 1.0f));
    if (lightViewProj) setShadowUniforms(u, frame, *lightViewProj);
    return program;
}

// See-through meshes (alpha below 1) last, blended over what is drawn, testing depth but
// writing none so they hide nothing behind them. The sky and sprites changed programs.
void Renderer::drawSeeThrough(unsigned program, bool shadows) {
    if (translucentBatchesBegin_ < shadowBatchesBegin_) {
        glUseProgram(program);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        if (shadows) glBindTexture(GL_TEXTURE_2D, shadowMap_);
        drawBatches(translucentBatchesBegin_, shadowBatchesBegin_);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
}

void Renderer::endFrame(bool shadows) {
    if (shadows) glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    glUseProgram(0);
    // Hand the scene to the rasteriser now: a software one shades it on its own threads while
    // this thread builds the UI over it, instead of starting on both at the swap.
    glFlush();
    evictUnused();
    stats_.cachedMeshes = static_cast<int>(meshes_.size());
}

// Drawn after the opaque meshes, at the far plane with the depth test on: only the pixels no
// mesh covers run the sky's shader (on a software rasteriser the sky was most of the frame).
void Renderer::drawSky(const RenderFrame& frame, const glm::mat4& invViewProj) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    const unsigned program = skyPrograms_[frame.detailedShading ? 1 : 0];
    const SkyUniforms& u = skyUniforms_[frame.detailedShading ? 1 : 0];
    glUseProgram(program);
    glUniformMatrix4fv(u.invViewProj, 1, GL_FALSE, glm::value_ptr(invViewProj));
    glUniform3fv(u.camPos, 1, glm::value_ptr(frame.camera.position));
    glUniform3fv(u.zenith, 1, glm::value_ptr(frame.sky.zenith));
    glUniform3fv(u.horizon, 1, glm::value_ptr(frame.sky.horizon));
    glUniform3fv(u.ground, 1, glm::value_ptr(frame.sky.ground));
    const glm::vec3 light = glm::normalize(frame.lightDirection);
    glUniform3fv(u.lightDir, 1, glm::value_ptr(light));
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
}

void Renderer::drawSkids(const RenderFrame& frame, const glm::mat4& viewProj) {
    if (frame.skids.empty()) return;
    auto& verts = skidVerts_;
    verts.clear();
    for (const auto& q : frame.skids) {
        const glm::vec4 c(0.04f, 0.04f, 0.045f, 0.85f * glm::clamp(q.alpha, 0.0f, 1.0f));
        for (int i : {0, 1, 2, 0, 2, 3})
            verts.push_back({q.corners[static_cast<std::size_t>(i)], c});
    }
    glUseProgram(flatProgram_);
    glUniformMatrix4fv(flatViewProj_, 1, GL_FALSE, glm::value_ptr(viewProj));
    glBindVertexArray(dynVao_);
    glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(FlatVertex)),
                 verts.data(), GL_STREAM_DRAW);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    // Marks lie exactly on the road: pull them towards the camera in depth.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -4.0f);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size()));
    ++stats_.drawCalls;
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void Renderer::drawSprites(const RenderFrame& frame, const glm::mat4& viewProj) {
    if (frame.sprites.empty()) return;
    auto& verts = spriteVerts_;
    verts.clear();
    const glm::vec3 right = frame.camera.rotation * glm::vec3(1, 0, 0);
    const glm::vec3 up = frame.camera.rotation * glm::vec3(0, 1, 0);
    for (const auto& s : frame.sprites) {
        const glm::vec3 r = right * (s.size * 0.5f), u = up * (s.size * 0.5f);
        const SpriteVertex a{s.position - r - u, {0, 0}, s.color};
        const SpriteVertex b{s.position + r - u, {1, 0}, s.color};
        const SpriteVertex c{s.position + r + u, {1, 1}, s.color};
        const SpriteVertex d{s.position - r + u, {0, 1}, s.color};
        verts.insert(verts.end(), {a, b, c, a, c, d});
    }
    glUseProgram(spriteProgram_);
    glUniformMatrix4fv(spriteViewProj_, 1, GL_FALSE, glm::value_ptr(viewProj));
    glBindVertexArray(spriteVao_);
    glBindBuffer(GL_ARRAY_BUFFER, spriteVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(SpriteVertex)),
                 verts.data(), GL_STREAM_DRAW);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size()));
    ++stats_.drawCalls;
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

}  // namespace ts::render
