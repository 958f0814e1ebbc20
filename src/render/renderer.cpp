#include "render/renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <limits>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "render/gl.h"

namespace ts::render {

glm::mat4 viewMatrix(const CameraView& c) {
    const glm::mat4 worldToCamera =
        glm::mat4_cast(glm::inverse(c.rotation)) * glm::translate(glm::mat4(1.0f), -c.position);
    return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * worldToCamera;
}

glm::mat4 projectionMatrix(const CameraView& c, float aspect) {
    const float fov = glm::clamp(c.fieldOfView, 1.0f, 179.0f);
    return glm::perspective(glm::radians(fov), aspect > 0 ? aspect : 1.0f,
                            std::max(c.nearClip, 1e-3f), std::max(c.farClip, c.nearClip + 1.0f));
}

namespace {

// Lambert sun (times what the shadow map lets through) plus a sky/ground hemisphere ambient,
// and fog towards the horizon colour so the far end of a long straight road fades into the
// sky. Placements come in as instanced attributes. Built in three variants: per-pixel
// lighting with the shadow lookups (SHADOWS), per-pixel without, and lit per vertex
// (VERTEX_LIT: low quality, where a software rasteriser spends far less per pixel; the
// scenes' flat faces and 10 m road rows look the same either way).
constexpr const char* kMeshCommon = R"(
uniform vec3 uLightDir;  // normalised travel direction
uniform vec3 uCamPos;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform float uFogDist;
// The lit colour before the fog; `sun` 0 … 1 is how much of the sun reaches the point.
vec3 shade(vec3 n, vec3 toCamera, vec3 base, float sun) {
    vec3 l = -uLightDir;
    float diffuse = max(dot(n, l), 0.0);
    vec3 ambient = mix(uGround * 0.6, uZenith * 0.9 + vec3(0.15), n.y * 0.5 + 0.5);
    // pow(x, 32) by squaring: the software rasteriser's pow is dear.
    float sp = max(dot(reflect(-l, n), toCamera), 0.0);
    sp *= sp; sp *= sp; sp *= sp; sp *= sp; sp *= sp;
    return base * (ambient * 0.55 + vec3(1.0, 0.97, 0.9) * (diffuse * 0.8 * sun)) +
           vec3(sp * 0.25 * sun);
}
float fogAmount(float dist) {
    float f = clamp(dist / uFogDist, 0.0, 1.0);
    return f * f;
}
)";

constexpr const char* kMeshVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in mat4 iModel;     // 3 … 6
layout(location = 7) in mat3 iNormalMat; // 7 … 9
layout(location = 10) in vec4 iColor;
uniform mat4 uViewProj;
out vec4 vColor;
#ifdef VERTEX_LIT
out vec3 vLit;
out float vFog;
#else
out vec3 vNormal;
out vec3 vWorld;
#endif
#ifdef SHADOWS
uniform mat4 uShadowMatrix;  // world to shadow-map texture coordinates and depth
uniform float uShadowTexel;  // metres per shadow-map texel
out vec3 vShadow;
#endif
void main() {
    vec4 w = iModel * vec4(aPos, 1.0);
    vec3 n = iNormalMat * aNormal;
    vColor = aColor * iColor;
#ifdef VERTEX_LIT
    vec3 toCam = uCamPos - w.xyz;
    float dist = length(toCam);
    vLit = shade(normalize(n), toCam / max(dist, 1e-4), vColor.rgb, 1.0);
    vFog = fogAmount(dist);
#else
    vWorld = w.xyz;
    vNormal = n;
#endif
#ifdef SHADOWS
    // Looked up a texel and a half off the surface along its normal: no self-shadow acne.
    vShadow = (uShadowMatrix * vec4(w.xyz + normalize(n) * (1.5 * uShadowTexel), 1.0)).xyz;
#endif
    gl_Position = uViewProj * w;
}
)";

constexpr const char* kMeshFs = R"(
in vec4 vColor;
#ifdef VERTEX_LIT
in vec3 vLit;
in float vFog;
#else
in vec3 vNormal;
in vec3 vWorld;
#endif
out vec4 fragColor;
#ifdef SHADOWS
in vec3 vShadow;
uniform sampler2DShadow uShadowMap;
uniform float uShadowFar;  // metres: shadows fade out towards here
uniform float uShadowTexelUv;
// Four bilinear comparisons around the point: a 3 × 3 texel soft edge.
float sunVisible(float dist) {
    vec3 p = vec3(vShadow.xy, min(vShadow.z, 1.0));
    float d = 0.75 * uShadowTexelUv;
    float s = texture(uShadowMap, p + vec3(-d, -d, 0.0)) + texture(uShadowMap, p + vec3(d, -d, 0.0)) +
              texture(uShadowMap, p + vec3(-d, d, 0.0)) + texture(uShadowMap, p + vec3(d, d, 0.0));
    return mix(s * 0.25, 1.0, smoothstep(uShadowFar * 0.8, uShadowFar, dist));
}
#endif
void main() {
#ifdef VERTEX_LIT
    fragColor = vec4(mix(vLit, uHorizon, vFog), vColor.a);
#else
    vec3 n = normalize(vNormal);
    vec3 toCam = uCamPos - vWorld;
    float dist = length(toCam);
    float sun = 1.0;
#ifdef SHADOWS
    // Faces turned away are unlit anyway, and past the shadow distance there is nothing to look up.
    if (dot(n, uLightDir) < 0.0 && dist < uShadowFar) sun = sunVisible(dist);
#endif
    vec3 c = shade(n, toCam / max(dist, 1e-4), vColor.rgb, sun);
    fragColor = vec4(mix(c, uHorizon, fogAmount(dist)), vColor.a);
#endif
}
)";

// The shadow casters' depth as the sun sees them.
constexpr const char* kDepthVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 3) in mat4 iModel;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (iModel * vec4(aPos, 1.0)); }
)";

constexpr const char* kDepthFs = R"(#version 330 core
void main() {}
)";

// Full-screen triangle from gl_VertexID. The view ray is linear across the far plane, so
// it is worked out per vertex and only normalised per pixel.
constexpr const char* kSkyVs = R"(
uniform mat4 uInvViewProj;
uniform vec3 uCamPos;
out vec3 vRay;
void main() {
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    vec4 far = uInvViewProj * vec4(p, 1.0, 1.0);
    vRay = far.xyz / far.w - uCamPos;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

constexpr const char* kSkyFs = R"(
in vec3 vRay;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uLightDir;
out vec4 fragColor;
void main() {
    vec3 dir = normalize(vRay);
    vec3 c;
    if (dir.y >= 0.0)
        c = mix(uHorizon, uZenith, pow(dir.y, 0.55));
    else
        c = mix(uHorizon, uGround, clamp(-dir.y * 12.0, 0.0, 1.0));
#ifdef SUN_DISC
    // The sun's disc and glow: sun^400 and sun^12 by squaring.
    float s = max(dot(dir, -uLightDir), 0.0);
    float s4 = s * s; s4 *= s4;
    float s8 = s4 * s4;
    float s16 = s8 * s8;
    float s128 = s16 * s16; s128 *= s128; s128 *= s128;
    float s256 = s128 * s128;
    c += vec3(1.0, 0.9, 0.7) * (s256 * s128 * s16 * 0.8 + s8 * s4 * 0.12);
#endif
    fragColor = vec4(c, 1.0);
}
)";

constexpr const char* kFlatVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

constexpr const char* kFlatFs = R"(#version 330 core
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

constexpr const char* kSpriteVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

constexpr const char* kSpriteFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
    float r = length(vUv * 2.0 - 1.0);
    float a = vColor.a * (1.0 - smoothstep(0.4, 1.0, r));
    if (a <= 0.01) discard;
    fragColor = vec4(vColor.rgb, a);
}
)";

unsigned compile(GLenum type, const char* src, std::string& error) {
    const GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint okFlag = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &okFlag);
    if (!okFlag) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error += log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

unsigned link(const char* vs, const char* fs, std::string& error) {
    const unsigned v = compile(GL_VERTEX_SHADER, vs, error);
    const unsigned f = compile(GL_FRAGMENT_SHADER, fs, error);
    if (!v || !f) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return 0;
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint okFlag = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &okFlag);
    if (!okFlag) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error += log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

GLint loc(unsigned program, const char* name) {
    return glGetUniformLocation(program, name);
}

// A program from a version line, `defines` and the parts of each stage.
unsigned linkWith(const char* defines, std::initializer_list<const char*> vs,
                  std::initializer_list<const char*> fs, std::string& error) {
    std::string v = std::string("#version 330 core\n") + defines, f = v;
    for (const char* part : vs) v += part;
    for (const char* part : fs) f += part;
    return link(v.c_str(), f.c_str(), error);
}

// FNV-1a over raw bytes.
std::uint64_t hashBytes(const void* data, std::size_t size, std::uint64_t h) {
    const auto* b = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) h = (h ^ b[i]) * 0x100000001b3ULL;
    return h;
}

constexpr int kVertexFloats = 10;  // position, normal, colour
constexpr int kInstanceFloats =
    static_cast<int>(sizeof(glm::mat4) + 3 * sizeof(glm::vec3) + sizeof(glm::vec4)) /
    static_cast<int>(sizeof(float));

}  // namespace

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
    // Casters up to 80 m towards the sun from the view still throw their shadow into it.
    constexpr float kCasterReach = 80.0f;
    const glm::mat4 proj = glm::ortho(origin.x, origin.x + extent.x, origin.y, origin.y + extent.y,
                                      -(hi.z + kCasterReach), -lo.z + 1.0f);
    return proj * sunView;
}

Renderer::Geometry::~Geometry() {
    if (vao) glDeleteVertexArrays(1, &vao);
    if (vbo) glDeleteBuffers(1, &vbo);
    if (ibo) glDeleteBuffers(1, &ibo);
}

Renderer::Renderer() {
    const char* meshDefines[kMeshShadings] = {"", "#define SHADOWS 1\n", "#define VERTEX_LIT 1\n"};
    ok_ = true;
    for (int i = 0; i < kMeshShadings; ++i) {
        const unsigned p =
            linkWith(meshDefines[i], {kMeshCommon, kMeshVs}, {kMeshCommon, kMeshFs}, error_);
        meshPrograms_[i] = p;
        ok_ = ok_ && p;
        if (!p) continue;
        // Uniform locations once: looking them up by name every frame costs string compares.
        MeshUniforms& u = meshUniforms_[i];
        u.viewProj = loc(p, "uViewProj");
        u.lightDir = loc(p, "uLightDir");
        u.camPos = loc(p, "uCamPos");
        u.zenith = loc(p, "uZenith");
        u.horizon = loc(p, "uHorizon");
        u.ground = loc(p, "uGround");
        u.fogDist = loc(p, "uFogDist");
        u.shadowMatrix = loc(p, "uShadowMatrix");
        u.shadowMap = loc(p, "uShadowMap");
        u.shadowTexel = loc(p, "uShadowTexel");
        u.shadowTexelUv = loc(p, "uShadowTexelUv");
        u.shadowFar = loc(p, "uShadowFar");
    }
    for (int i = 0; i < 2; ++i) {
        const unsigned p = linkWith(i ? "#define SUN_DISC 1\n" : "", {kSkyVs}, {kSkyFs}, error_);
        skyPrograms_[i] = p;
        ok_ = ok_ && p;
        if (!p) continue;
        SkyUniforms& u = skyUniforms_[i];
        u.invViewProj = loc(p, "uInvViewProj");
        u.camPos = loc(p, "uCamPos");
        u.zenith = loc(p, "uZenith");
        u.horizon = loc(p, "uHorizon");
        u.ground = loc(p, "uGround");
        u.lightDir = loc(p, "uLightDir");
    }
    depthProgram_ = link(kDepthVs, kDepthFs, error_);
    flatProgram_ = link(kFlatVs, kFlatFs, error_);
    spriteProgram_ = link(kSpriteVs, kSpriteFs, error_);
    ok_ = ok_ && depthProgram_ && flatProgram_ && spriteProgram_;
    if (depthProgram_) depthViewProj_ = loc(depthProgram_, "uViewProj");
    if (flatProgram_) flatViewProj_ = loc(flatProgram_, "uViewProj");
    if (spriteProgram_) spriteViewProj_ = loc(spriteProgram_, "uViewProj");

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
    for (unsigned p : meshPrograms_)
        if (p) glDeleteProgram(p);
    for (unsigned p : skyPrograms_)
        if (p) glDeleteProgram(p);
    for (unsigned p : {depthProgram_, flatProgram_, spriteProgram_})
        if (p) glDeleteProgram(p);
    glDeleteVertexArrays(1, &emptyVao_);
    glDeleteBuffers(1, &instanceVbo_);
    glDeleteVertexArrays(1, &dynVao_);
    glDeleteBuffers(1, &dynVbo_);
    glDeleteVertexArrays(1, &spriteVao_);
    glDeleteBuffers(1, &spriteVbo_);
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    if (shadowMap_) glDeleteTextures(1, &shadowMap_);
}

void Renderer::upload(Geometry& g) {
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        constexpr GLsizei stride = kVertexFloats * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(6 * sizeof(float)));
        // Placement attributes, one step per instance; pointed into the instance buffer
        // per batch.
        for (GLuint a = 3; a <= 10; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.vertices.size() * sizeof(float)),
                 g.vertices.data(), GL_DYNAMIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(g.indices.size() * sizeof(std::uint32_t)),
                 g.indices.empty() ? nullptr : g.indices.data(), GL_DYNAMIC_DRAW);
    g.indexCount = static_cast<int>(g.indices.size());
    ++stats_.uploads;
    ++uploadsSinceShadowMap_;
}

Renderer::Geometry* Renderer::geometryFor(const std::shared_ptr<const Mesh>& mesh) {
    GpuMesh& gpu = meshes_[mesh.get()];
    gpu.lastUsed = frameCounter_;
    // An expired source means a new mesh now lives at a freed mesh's address.
    if (gpu.source.expired() || gpu.source.lock() != mesh) {
        gpu.source = mesh;
        gpu.version = 0;
        gpu.geometry.reset();
    }
    if (gpu.geometry && gpu.version == mesh->version()) return gpu.geometry.get();

    // Interleave the arrays; indices past the vertex array would read garbage on the GPU,
    // so an invalid mesh keeps its vertices and draws no triangles.
    const auto v = mesh->vertices();
    const auto n = mesh->normals();
    const auto c = mesh->colors();
    std::vector<float> verts(v.size() * kVertexFloats);
    for (std::size_t i = 0; i < v.size(); ++i) {
        float* d = &verts[i * kVertexFloats];
        const glm::vec3 nn = i < n.size() ? n[i] : glm::vec3(0, 1, 0);
        const glm::vec4 cc = i < c.size() ? c[i] : glm::vec4(1.0f);
        d[0] = v[i].x, d[1] = v[i].y, d[2] = v[i].z;
        d[3] = nn.x, d[4] = nn.y, d[5] = nn.z;
        d[6] = cc.r, d[7] = cc.g, d[8] = cc.b, d[9] = cc.a;
    }
    std::vector<std::uint32_t> indices;
    if (mesh->valid()) indices.assign(mesh->triangles().begin(), mesh->triangles().end());
    std::uint64_t key =
        hashBytes(verts.data(), verts.size() * sizeof(float), 0xcbf29ce484222325ULL);
    key = hashBytes(indices.data(), indices.size() * sizeof(std::uint32_t), key);
    gpu.version = mesh->version();

    // A twin already on the GPU (same content, not merely the same hash): share it.
    if (auto it = byContent_.find(key); it != byContent_.end()) {
        if (auto twin = it->second.lock();
            twin && twin->vertices == verts && twin->indices == indices) {
            gpu.geometry = std::move(twin);
            return gpu.geometry.get();
        }
    }
    // A copy only this mesh uses (a body being dented) is updated in place; a shared one is
    // left to its other users.
    if (!gpu.geometry || gpu.geometry.use_count() > 1) gpu.geometry = std::make_shared<Geometry>();
    Geometry& g = *gpu.geometry;
    if (auto it = byContent_.find(g.key); it != byContent_.end() && it->second.lock().get() == &g)
        byContent_.erase(it);
    g.key = key;
    g.vertices = std::move(verts);
    g.indices = std::move(indices);
    upload(g);
    byContent_[key] = gpu.geometry;
    return &g;
}

void Renderer::evictUnused() {
    // Every few seconds drop GPU copies of meshes not drawn for a while.
    if (frameCounter_ % 120 != 0) return;
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (frameCounter_ - it->second.lastUsed > 120 || it->second.source.expired())
            it = meshes_.erase(it);
        else
            ++it;
    }
    for (auto it = byContent_.begin(); it != byContent_.end();) {
        if (it->second.expired())
            it = byContent_.erase(it);
        else
            ++it;
    }
}

void Renderer::clearOnly(int width, int height) {
    glViewport(0, 0, width, height);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

namespace {

// The six planes of a view-projection's clip volume (inward normals, unnormalised).
std::array<glm::vec4, 6> clipPlanes(const glm::mat4& m) {
    const glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]), r1(m[0][1], m[1][1], m[2][1], m[3][1]),
        r2(m[0][2], m[1][2], m[2][2], m[3][2]), r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    return {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
}

bool sphereInside(const std::array<glm::vec4, 6>& planes, const glm::vec3& c, float r) {
    for (const glm::vec4& p : planes)
        if (glm::dot(glm::vec3(p), c) + p.w < -r * glm::length(glm::vec3(p))) return false;
    return true;
}

}  // namespace

// Groups the frame's meshes by geometry into the instance buffer: first every placement in
// view for the main pass, then the shadow casters inside the sun's box for the shadow pass.
// Small things go first and the ground last, so the depth test spares the big surfaces'
// pixels under the car and the props.
void Renderer::buildBatches(const RenderFrame& frame, const glm::mat4& viewProj,
                            const glm::mat4* lightViewProj) {
    order_.clear();
    instances_.clear();
    batches_.clear();
    casters_.clear();
    const auto view = clipPlanes(viewProj);
    const auto sun = clipPlanes(lightViewProj ? *lightViewProj : glm::mat4(1.0f));
    for (std::size_t i = 0; i < frame.items.size(); ++i) {
        const DrawItem& item = frame.items[i];
        if (!item.mesh || item.mesh->vertexCount() == 0) continue;
        // A sphere round the placed bounds: the box's half axes through the placement, added up.
        const Bounds& b = item.mesh->bounds();
        const glm::mat3 m(item.model);
        const glm::vec3 centre = glm::vec3(item.model * glm::vec4(b.center, 1.0f));
        const float radius = glm::length(m[0]) * b.extents.x + glm::length(m[1]) * b.extents.y +
                             glm::length(m[2]) * b.extents.z + 1e-3f;
        const bool seen =
            sphereInside(view, centre, radius) &&
            glm::distance(centre, frame.camera.position) - radius <= frame.drawDistance;
        // A see-through mesh (the ghost car) throws no shadow: it is not there.
        const bool translucent = item.alpha < 1.0f;
        const bool casts =
            lightViewProj && item.castShadow && !translucent && sphereInside(sun, centre, radius);
        if (!seen && !casts) continue;
        Geometry* g = geometryFor(item.mesh);
        if (g->indexCount == 0) continue;
        if (g->frameSeen != frameCounter_) {
            g->frameSeen = frameCounter_;
            g->frameSize = 0.0f;
        }
        g->frameSize = std::max(g->frameSize, radius);
        order_.push_back({g, static_cast<int>(i), seen && !translucent, casts, seen && translucent,
                          centre, radius});
    }
    std::sort(order_.begin(), order_.end(), [](const Placement& a, const Placement& b) {
        if (a.geometry != b.geometry) {
            if (a.geometry->frameSize != b.geometry->frameSize)
                return a.geometry->frameSize < b.geometry->frameSize;
            return a.geometry < b.geometry;
        }
        return a.item < b.item;
    });
    enum class Pass { Opaque, Translucent, Casters };
    auto add = [&](Pass pass) {
        const auto begin = batches_.size();
        for (const Placement& p : order_) {
            const bool in = pass == Pass::Opaque        ? p.seen
                            : pass == Pass::Translucent ? p.seenThrough
                                                        : p.casts;
            if (!in) continue;
            const DrawItem& item = frame.items[static_cast<std::size_t>(p.item)];
            glm::vec4 color = item.color;
            if (pass == Pass::Translucent) color.a *= std::max(item.alpha, 0.0f);
            if (batches_.size() == begin || batches_.back().geometry != p.geometry)
                batches_.push_back({p.geometry, static_cast<int>(instances_.size()), 0});
            const glm::mat3 normal = glm::inverseTranspose(glm::mat3(item.model));
            instances_.push_back({item.model, normal[0], normal[1], normal[2], color});
            ++batches_.back().count;
            if (pass == Pass::Casters)
                casters_.push_back({p.geometry, item.model, p.centre, p.radius});
        }
    };
    add(Pass::Opaque);
    translucentBatchesBegin_ = static_cast<int>(batches_.size());
    add(Pass::Translucent);
    stats_.instances = static_cast<int>(instances_.size());
    shadowBatchesBegin_ = static_cast<int>(batches_.size());
    if (lightViewProj) add(Pass::Casters);
    stats_.shadowCasters = static_cast<int>(instances_.size()) - stats_.instances;

    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(Instance)),
                 instances_.empty() ? nullptr : instances_.data(), GL_STREAM_DRAW);
}

void Renderer::drawBatches(int firstBatch, int endBatch) {
    for (int b = firstBatch; b < endBatch; ++b) {
        const Batch& batch = batches_[static_cast<std::size_t>(b)];
        drawInstances(*batch.geometry, batch.first, batch.count);
    }
}

void Renderer::drawInstances(const Geometry& geometry, int first, int count) {
    constexpr GLsizei stride = sizeof(Instance);
    static_assert(sizeof(Instance) == kInstanceFloats * sizeof(float));
    glBindVertexArray(geometry.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    const std::size_t base = static_cast<std::size_t>(first) * sizeof(Instance);
    auto at = [base](std::size_t offset) { return reinterpret_cast<void*>(base + offset); };
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, stride,
                              at(offsetof(Instance, model) + c * sizeof(glm::vec4)));
    glVertexAttribPointer(7, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, normal0)));
    glVertexAttribPointer(8, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, normal1)));
    glVertexAttribPointer(9, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, normal2)));
    glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, color)));
    glDrawElementsInstanced(GL_TRIANGLES, geometry.indexCount, GL_UNSIGNED_INT, nullptr, count);
    ++stats_.drawCalls;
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
    // Outside the map is sunlit.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    const float border[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap_, 0);
    glDrawBuffer(GL_NONE);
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

void Renderer::render(const RenderFrame& frame, int width, int height) {
    ++frameCounter_;
    stats_ = RenderStats{};
    // The caller's target (the window, or the kept frame's): the shadow pass binds its own.
    GLint target = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);

    const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    const glm::mat4 viewProj = projectionMatrix(frame.camera, aspect) * viewMatrix(frame.camera);
    bool shadows = ok_ && frame.shadows && ensureShadowMap();
    glm::mat4 lightViewProj(1.0f);
    if (shadows)
        lightViewProj = fitShadowMatrix(frame.camera, aspect, frame.lightDirection,
                                        frame.shadowDistance, kShadowMapSize);
    if (ok_) buildBatches(frame, viewProj, shadows ? &lightViewProj : nullptr);
    shadows = shadows && stats_.shadowCasters > 0;
    if (shadows) drawShadowMap(lightViewProj);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));

    glViewport(0, 0, width, height);
    glClearColor(frame.sky.horizon.r, frame.sky.horizon.g, frame.sky.horizon.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!ok_) return;

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // Closed meshes are drawn from both sides: the z flip of the view would otherwise
    // need every caller to agree on a winding, and the cost is small.
    glDisable(GL_CULL_FACE);
    const int shading = shadows ? kShadowed : frame.detailedShading ? kPerPixel : kVertexLit;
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
    if (shadows) {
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
    drawBatches(0, translucentBatchesBegin_);
    drawSky(frame, glm::inverse(viewProj));
    drawSkids(frame, viewProj);
    drawSprites(frame, viewProj);
    // See-through meshes (alpha below 1) last, blended over what is drawn, testing depth but
    // writing none so they hide nothing behind them. The sky and sprites changed programs.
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
    if (shadows) glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    glUseProgram(0);
    // Hand the scene to the rasteriser now: a software one shades it on its own threads while
    // this thread builds the UI over it, instead of starting on both at the swap.
    glFlush();
    evictUnused();
    stats_.cachedMeshes = static_cast<int>(meshes_.size());
}

}  // namespace ts::render
