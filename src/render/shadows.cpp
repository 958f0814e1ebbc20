// The sun's shadows: fitting the map round the view, the map itself, which of its texels this
// frame's casters make stale (one rectangle per mover), the shadow pass that draws them again,
// and the uniforms the receivers look the map up with.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "render/gl.h"
#include "render/renderer.h"

namespace ts::render {

glm::mat4 fitShadowMatrix(const CameraView& camera, float aspect, const glm::vec3& lightDirection,
                          float distance, int mapSize) {
    CameraView slice = camera;
    slice.farClip = std::clamp(distance, camera.nearClip + 1.0f, std::max(camera.farClip, 2.0f));
    const glm::mat4 inv = glm::inverse(projectionMatrix(slice, aspect) * viewMatrix(slice));
    glm::vec3 l = glm::length(lightDirection) > 1e-6f ? glm::normalize(lightDirection)
                                                      : glm::vec3(0.0f, -1.0f, 0.0f);
    const glm::vec3 up = std::abs(l.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    // Sun space: looks along the light from the world origin, so the grid below is fixed in
    // the world and only the box moves over it.
    const glm::mat4 sunView = glm::lookAt(glm::vec3(0.0f), l, up);
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    for (int i = 0; i < 8; ++i) {
        glm::vec4 p = inv * glm::vec4((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f,
                                      (i & 4) ? 1.0f : -1.0f, 1.0f);
        const glm::vec3 s = glm::vec3(sunView * glm::vec4(glm::vec3(p) / p.w, 1.0f));
        lo = glm::min(lo, s);
        hi = glm::max(hi, s);
    }
    // Extents in whole 4 m steps, the origin on the texel grid: a turning or moving camera
    // neither rescales the map nor slides it by part of a texel, so edges do not crawl.
    constexpr float kStep = 4.0f;
    const float size = std::max(1, mapSize);
    glm::vec2 extent(std::ceil((hi.x - lo.x) / kStep) * kStep,
                     std::ceil((hi.y - lo.y) / kStep) * kStep);
    extent = glm::max(extent, glm::vec2(kStep));
    const glm::vec2 texel = extent / size;
    const glm::vec2 origin = glm::floor(glm::vec2(lo) / texel) * texel;
    // Casters up to 80 m towards the sun from the view still throw their shadow into it. The
    // depth range is widened to whole steps as well: a camera that sways by millimetres (the
    // idle engine's shake) keeps the very same sun view, so the map is kept, not drawn again.
    constexpr float kCasterReach = 80.0f;
    const float towardsSun = std::ceil((hi.z + kCasterReach) / kStep) * kStep;
    const float away = std::ceil((1.0f - lo.z) / kStep) * kStep;
    const glm::mat4 proj =
        glm::ortho(origin.x, origin.x + extent.x, origin.y, origin.y + extent.y, -towardsSun, away);
    return proj * sunView;
}

// Whether this frame has the sun's shadows (the shaders built, the frame asks for them, the
// map exists) and, when it does, the sun's view fitted round the camera's.
bool Renderer::fitSunView(const RenderFrame& frame, float aspect, glm::mat4& lightViewProj) {
    const bool shadows = ok_ && frame.shadows && ensureShadowMap();
    if (shadows)
        lightViewProj = fitShadowMatrix(frame.camera, aspect, frame.lightDirection,
                                        frame.shadowDistance, kShadowMapSize);
    return shadows;
}

bool Renderer::ensureShadowMap() {
    if (shadowFbo_) return true;
    glGenTextures(1, &shadowMap_);
    glBindTexture(GL_TEXTURE_2D, shadowMap_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    // Linear filtering of a comparison: each lookup is a 2 × 2 texel percentage-closer filter.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    // Outside the map is sunlit: a white border on the desktop; WebGL 2 has no border, so
    // there the shader says so itself (NO_BORDER_CLAMP).
#ifdef GL_CLAMP_TO_BORDER
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    const float border[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
#else
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
#endif
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap_, 0);
    // Depth only (glDrawBuffers: OpenGL ES has no glDrawBuffer).
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glDeleteFramebuffers(1, &shadowFbo_);
        glDeleteTextures(1, &shadowMap_);
        shadowFbo_ = shadowMap_ = 0;
        return false;
    }
    return true;
}

// Where a caster's bounding sphere lands in the map, in texels: (x0, y0, x1, y1).
glm::vec4 Renderer::casterTexels(const DrawnCaster& c, const glm::mat4& lightViewProj) {
    // Texels per metre along the map's two axes (the projection is orthographic).
    const float half = 0.5f * static_cast<float>(kShadowMapSize);
    const glm::vec2 perMetre(
        glm::length(glm::vec3(lightViewProj[0][0], lightViewProj[1][0], lightViewProj[2][0])),
        glm::length(glm::vec3(lightViewProj[0][1], lightViewProj[1][1], lightViewProj[2][1])));
    const glm::vec4 p = lightViewProj * glm::vec4(c.centre, 1.0f);
    const glm::vec2 at = (glm::vec2(p) + 1.0f) * half;
    const glm::vec2 r = c.radius * perMetre * half;
    return {at - r, at + r};
}

// The map only changes where a caster moved, appeared or went, while the sun's view (which
// follows the camera in whole texels) stays: a parked car and a turning sign need a few
// texels drawn again, not four million. Each mover gets its own rectangle: two far apart
// (a sign turning by the road, a prop spinning far ahead) would otherwise redraw the whole
// stretch between them.
void Renderer::findStaleShadowTexels(const glm::mat4& lightViewProj,
                                     std::vector<TexelRect>& stale) const {
    stale.clear();
    // A mesh uploaded since may have new triangles under an unchanged placement.
    if (!shadowMapDrawn_ || uploadsSinceShadowMap_ > 0 || lightViewProj != drawnLightViewProj_ ||
        casters_.size() != drawnCasters_.size()) {
        stale.push_back({0, 0, kShadowMapSize, kShadowMapSize});
        return;
    }
    // Two texels of room: rasterisation rounds, and a sphere's bounds are not exact texels.
    const auto clampTo = [](float v) { return std::clamp(static_cast<int>(v), 0, kShadowMapSize); };
    for (std::size_t i = 0; i < casters_.size(); ++i) {
        const DrawnCaster &now = casters_[i], &then = drawnCasters_[i];
        if (now.geometry != then.geometry) {
            stale.assign(1, {0, 0, kShadowMapSize, kShadowMapSize});
            return;
        }
        if (now.model == then.model) continue;
        const glm::vec4 a = casterTexels(now, lightViewProj), b = casterTexels(then, lightViewProj);
        const TexelRect r{clampTo(std::floor(std::min(a.x, b.x)) - 2.0f),
                          clampTo(std::floor(std::min(a.y, b.y)) - 2.0f),
                          clampTo(std::ceil(std::max(a.z, b.z)) + 2.0f),
                          clampTo(std::ceil(std::max(a.w, b.w)) + 2.0f)};
        if (r.x1 > r.x0 && r.y1 > r.y0) stale.push_back(r);
    }
    // Rectangles that overlap or touch become their bounding box, until none do: no texel is
    // drawn twice, and a crowd of movers ends as one rectangle.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < stale.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < stale.size(); ++j) {
                TexelRect &p = stale[i], &q = stale[j];
                if (p.x0 > q.x1 || q.x0 > p.x1 || p.y0 > q.y1 || q.y0 > p.y1) continue;
                p = {std::min(p.x0, q.x0), std::min(p.y0, q.y0), std::max(p.x1, q.x1),
                     std::max(p.y1, q.y1)};
                stale.erase(stale.begin() + static_cast<std::ptrdiff_t>(j));
                merged = true;
                break;
            }
    }
}

void Renderer::drawShadowMap(const glm::mat4& lightViewProj) {
    findStaleShadowTexels(lightViewProj, staleTexels_);
    if (staleTexels_.empty()) {
        stats_.shadowRedraw = RenderStats::ShadowRedraw::None;
        return;
    }
    const TexelRect& first = staleTexels_.front();
    const bool whole =
        first.x1 - first.x0 == kShadowMapSize && first.y1 - first.y0 == kShadowMapSize;
    stats_.shadowRedraw = whole ? RenderStats::ShadowRedraw::All : RenderStats::ShadowRedraw::Part;
    drawnCasters_ = casters_;
    drawnLightViewProj_ = lightViewProj;
    shadowMapDrawn_ = true;
    uploadsSinceShadowMap_ = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, kShadowMapSize, kShadowMapSize);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // Pushed away from the sun a little: lit faces do not shadow themselves.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(depthProgram_);
    glUniformMatrix4fv(depthViewProj_, 1, GL_FALSE, glm::value_ptr(lightViewProj));
    if (whole) {
        glClear(GL_DEPTH_BUFFER_BIT);
        stats_.shadowTexelsRedrawn = static_cast<long long>(kShadowMapSize) * kShadowMapSize;
        drawBatches(shadowBatchesBegin_, static_cast<int>(batches_.size()));
        glDisable(GL_POLYGON_OFFSET_FILL);
        return;
    }
    // Only the stale texels are cleared and drawn, with every caster that reaches them, so
    // each of those texels ends up as a whole pass would leave it. Casters wholly outside
    // leave them as they are: only the runs of placements that reach in go through (saving
    // their vertices, the car's too).
    glEnable(GL_SCISSOR_TEST);
    const int firstCaster = stats_.instances;
    for (const TexelRect& stale : staleTexels_) {
        glScissor(stale.x0, stale.y0, stale.x1 - stale.x0, stale.y1 - stale.y0);
        glClear(GL_DEPTH_BUFFER_BIT);
        stats_.shadowTexelsRedrawn +=
            static_cast<long long>(stale.x1 - stale.x0) * (stale.y1 - stale.y0);
        auto reaches = [&](int instance) {
            const glm::vec4 b = casterTexels(
                casters_[static_cast<std::size_t>(instance - firstCaster)], lightViewProj);
            return b.z + 1.0f >= static_cast<float>(stale.x0) &&
                   b.x - 1.0f <= static_cast<float>(stale.x1) &&
                   b.w + 1.0f >= static_cast<float>(stale.y0) &&
                   b.y - 1.0f <= static_cast<float>(stale.y1);
        };
        for (std::size_t b = static_cast<std::size_t>(shadowBatchesBegin_); b < batches_.size();
             ++b) {
            const Batch& batch = batches_[b];
            const int end = batch.first + batch.count;
            for (int i = batch.first; i < end;) {
                if (!reaches(i)) {
                    ++i;
                    continue;
                }
                int j = i + 1;
                while (j < end && reaches(j)) ++j;
                drawInstances(*batch.geometry, i, j - i);
                i = j;
            }
        }
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_SCISSOR_TEST);
}

// What the receivers look the map up with: where a world point lands in it, a texel's size in
// metres and in texture coordinates, where the shadows fade out, and the map on unit 0.
void Renderer::setShadowUniforms(const MeshUniforms& u, const RenderFrame& frame,
                                 const glm::mat4& lightViewProj) {
    // Clip space to texture coordinates and depth.
    const glm::mat4 toTexture = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) *
                                glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
    const glm::mat4 shadowMatrix = toTexture * lightViewProj;
    glUniformMatrix4fv(u.shadowMatrix, 1, GL_FALSE, glm::value_ptr(shadowMatrix));
    // Metres per texel: the width of the map's box over its texel count.
    const float texel =
        2.0f /
        (glm::length(glm::vec3(lightViewProj[0][0], lightViewProj[1][0], lightViewProj[2][0])) *
         static_cast<float>(kShadowMapSize));
    glUniform1f(u.shadowTexel, texel);
    glUniform1f(u.shadowTexelUv, 1.0f / static_cast<float>(kShadowMapSize));
    glUniform1f(u.shadowFar, std::max(frame.shadowDistance, 1.0f));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadowMap_);
    glUniform1i(u.shadowMap, 0);
}

}  // namespace ts::render
