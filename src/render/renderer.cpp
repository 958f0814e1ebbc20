#include "render/renderer.h"

#include <algorithm>
#include <cmath>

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

// Lambert sun plus a sky/ground hemisphere ambient, and fog towards the horizon
// colour so the far end of a long straight road fades into the sky.
constexpr const char* kMeshVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
out vec3 vNormal;
out vec4 vColor;
out vec3 vWorld;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = uNormalMat * aNormal;
    vColor = aColor;
    gl_Position = uViewProj * w;
}
)";

constexpr const char* kMeshFs = R"(#version 330 core
in vec3 vNormal;
in vec4 vColor;
in vec3 vWorld;
uniform vec4 uColor;
uniform vec3 uLightDir;
uniform vec3 uCamPos;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform float uFogDist;
out vec4 fragColor;
void main() {
    vec3 n = normalize(vNormal);
    vec3 l = -normalize(uLightDir);
    vec4 base = uColor * vColor;
    float diffuse = max(dot(n, l), 0.0);
    vec3 ambient = mix(uGround * 0.6, uZenith * 0.9 + vec3(0.15), n.y * 0.5 + 0.5);
    vec3 v = normalize(uCamPos - vWorld);
    float shine = pow(max(dot(reflect(-l, n), v), 0.0), 32.0) * 0.25;
    vec3 c = base.rgb * (ambient * 0.55 + vec3(1.0, 0.97, 0.9) * diffuse * 0.8) + vec3(shine);
    float f = clamp(length(vWorld - uCamPos) / uFogDist, 0.0, 1.0);
    fragColor = vec4(mix(c, uHorizon, f * f), base.a);
}
)";

// Full-screen triangle from gl_VertexID; the view ray picks the gradient.
constexpr const char* kSkyVs = R"(#version 330 core
out vec2 vNdc;
void main() {
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

constexpr const char* kSkyFs = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uCamPos;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uLightDir;
out vec4 fragColor;
void main() {
    vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uCamPos);
    vec3 c;
    if (dir.y >= 0.0)
        c = mix(uHorizon, uZenith, pow(dir.y, 0.55));
    else
        c = mix(uHorizon, uGround, clamp(-dir.y * 12.0, 0.0, 1.0));
    float sun = max(dot(dir, -normalize(uLightDir)), 0.0);
    c += vec3(1.0, 0.9, 0.7) * (pow(sun, 400.0) * 0.8 + pow(sun, 12.0) * 0.12);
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

void setSky(unsigned program, const RenderFrame& f) {
    glUniform3fv(loc(program, "uZenith"), 1, glm::value_ptr(f.sky.zenith));
    glUniform3fv(loc(program, "uHorizon"), 1, glm::value_ptr(f.sky.horizon));
    glUniform3fv(loc(program, "uGround"), 1, glm::value_ptr(f.sky.ground));
    glUniform3fv(loc(program, "uLightDir"), 1, glm::value_ptr(f.lightDirection));
    glUniform3fv(loc(program, "uCamPos"), 1, glm::value_ptr(f.camera.position));
}

}  // namespace

Renderer::Renderer() {
    meshProgram_ = link(kMeshVs, kMeshFs, error_);
    skyProgram_ = link(kSkyVs, kSkyFs, error_);
    flatProgram_ = link(kFlatVs, kFlatFs, error_);
    spriteProgram_ = link(kSpriteVs, kSpriteFs, error_);
    ok_ = meshProgram_ && skyProgram_ && flatProgram_ && spriteProgram_;

    glGenVertexArrays(1, &emptyVao_);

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
    for (auto& [key, gpu] : meshes_) release(gpu);
    for (unsigned p : {meshProgram_, skyProgram_, flatProgram_, spriteProgram_})
        if (p) glDeleteProgram(p);
    glDeleteVertexArrays(1, &emptyVao_);
    glDeleteVertexArrays(1, &dynVao_);
    glDeleteBuffers(1, &dynVbo_);
    glDeleteVertexArrays(1, &spriteVao_);
    glDeleteBuffers(1, &spriteVbo_);
}

void Renderer::release(GpuMesh& gpu) {
    if (gpu.vao) glDeleteVertexArrays(1, &gpu.vao);
    if (gpu.vbo) glDeleteBuffers(1, &gpu.vbo);
    if (gpu.ibo) glDeleteBuffers(1, &gpu.ibo);
    gpu.vao = gpu.vbo = gpu.ibo = 0;
}

void Renderer::upload(GpuMesh& gpu, const Mesh& mesh) {
    if (!gpu.vao) {
        glGenVertexArrays(1, &gpu.vao);
        glGenBuffers(1, &gpu.vbo);
        glGenBuffers(1, &gpu.ibo);
        glBindVertexArray(gpu.vao);
        glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
        constexpr GLsizei stride = 10 * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(6 * sizeof(float)));
    }
    const auto v = mesh.vertices();
    const auto n = mesh.normals();
    const auto c = mesh.colors();
    scratch_.resize(v.size() * 10);
    for (std::size_t i = 0; i < v.size(); ++i) {
        float* d = &scratch_[i * 10];
        const glm::vec3 nn = i < n.size() ? n[i] : glm::vec3(0, 1, 0);
        const glm::vec4 cc = i < c.size() ? c[i] : glm::vec4(1.0f);
        d[0] = v[i].x, d[1] = v[i].y, d[2] = v[i].z;
        d[3] = nn.x, d[4] = nn.y, d[5] = nn.z;
        d[6] = cc.r, d[7] = cc.g, d[8] = cc.b, d[9] = cc.a;
    }
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch_.size() * sizeof(float)),
                 scratch_.data(), GL_DYNAMIC_DRAW);
    // Indices past the vertex array would read garbage on the GPU: draw none then.
    const auto t = mesh.triangles();
    const bool valid = mesh.valid();
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 valid ? static_cast<GLsizeiptr>(t.size() * sizeof(std::uint32_t)) : 0,
                 valid ? t.data() : nullptr, GL_DYNAMIC_DRAW);
    gpu.indexCount = valid ? static_cast<int>(t.size()) : 0;
    gpu.version = mesh.version();
    ++stats_.uploads;
}

Renderer::GpuMesh& Renderer::gpuMesh(const std::shared_ptr<const Mesh>& mesh) {
    GpuMesh& gpu = meshes_[mesh.get()];
    // An expired source means a new mesh now lives at a freed mesh's address.
    if (gpu.source.expired() || gpu.source.lock() != mesh) {
        gpu.source = mesh;
        gpu.version = 0;
    }
    if (gpu.version != mesh->version()) upload(gpu, *mesh);
    gpu.lastUsed = frameCounter_;
    return gpu;
}

void Renderer::evictUnused() {
    // Every few seconds drop GPU copies of meshes not drawn for a while.
    if (frameCounter_ % 120 != 0) return;
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (frameCounter_ - it->second.lastUsed > 120 || it->second.source.expired()) {
            release(it->second);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
}

void Renderer::clearOnly(int width, int height) {
    glViewport(0, 0, width, height);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Drawn after the opaque meshes, at the far plane with the depth test on: only the pixels no
// mesh covers run the sky's shader (on a software rasteriser the sky was most of the frame).
void Renderer::drawSky(const RenderFrame& frame, const glm::mat4& invViewProj) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glUseProgram(skyProgram_);
    glUniformMatrix4fv(loc(skyProgram_, "uInvViewProj"), 1, GL_FALSE, glm::value_ptr(invViewProj));
    setSky(skyProgram_, frame);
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
    glUniformMatrix4fv(loc(flatProgram_, "uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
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
    glUniformMatrix4fv(loc(spriteProgram_, "uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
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
    glViewport(0, 0, width, height);
    glClearColor(frame.sky.horizon.r, frame.sky.horizon.g, frame.sky.horizon.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!ok_) return;

    const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    const glm::mat4 viewProj = projectionMatrix(frame.camera, aspect) * viewMatrix(frame.camera);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // Closed meshes are drawn from both sides: the z flip of the view would otherwise
    // need every caller to agree on a winding, and the cost is small.
    glDisable(GL_CULL_FACE);
    glUseProgram(meshProgram_);
    glUniformMatrix4fv(loc(meshProgram_, "uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    setSky(meshProgram_, frame);
    glUniform1f(loc(meshProgram_, "uFogDist"), std::max(frame.fogDistance, 1.0f));
    const GLint uModel = loc(meshProgram_, "uModel");
    const GLint uNormal = loc(meshProgram_, "uNormalMat");
    const GLint uColor = loc(meshProgram_, "uColor");
    // Opaque meshes first; see-through ones (alpha below 1) last, blended over
    // what is drawn, testing depth but writing none so they hide nothing behind them.
    auto drawItems = [&](bool translucent) {
        for (const auto& item : frame.items) {
            if ((item.alpha < 1.0f) != translucent) continue;
            if (!item.mesh || item.mesh->vertexCount() == 0) continue;
            GpuMesh& gpu = gpuMesh(item.mesh);
            if (gpu.indexCount == 0) continue;
            const glm::mat3 normalMat = glm::inverseTranspose(glm::mat3(item.model));
            glm::vec4 color = item.color;
            if (translucent) color.a *= std::max(item.alpha, 0.0f);
            glUniformMatrix4fv(uModel, 1, GL_FALSE, glm::value_ptr(item.model));
            glUniformMatrix3fv(uNormal, 1, GL_FALSE, glm::value_ptr(normalMat));
            glUniform4fv(uColor, 1, glm::value_ptr(color));
            glBindVertexArray(gpu.vao);
            glDrawElements(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr);
            ++stats_.drawCalls;
        }
    };
    drawItems(false);
    drawSky(frame, glm::inverse(viewProj));
    drawSkids(frame, viewProj);
    drawSprites(frame, viewProj);
    if (std::any_of(frame.items.begin(), frame.items.end(),
                    [](const DrawItem& i) { return i.alpha < 1.0f; })) {
        glUseProgram(meshProgram_);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        drawItems(true);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    glBindVertexArray(0);
    glUseProgram(0);
    evictUnused();
    stats_.cachedMeshes = static_cast<int>(meshes_.size());
}

}  // namespace ts::render
