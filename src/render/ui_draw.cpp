/*
 * Splits each ImGui draw command into runs of flat and textured triangles and draws each run with
 * its own shader program. The constructor builds both programs and one vertex array with its two
 * buffers; render() refills those buffers for each command list, so nothing is kept on the GPU
 * between frames but the objects themselves. If either program fails, ok_ stays false and render()
 * draws nothing. The constructor, render() and the destructor need the same OpenGL context
 * current.
 */
#include "render/ui_draw.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include <imgui.h>

#include "render/gl.h"

namespace ts::render {
namespace {

// Shared by both programs, so a vertex lands on the same pixel whichever one draws it, and one
// attribute layout serves both. The flat program simply leaves vUv unread.
constexpr const char* kVs = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uProjection * vec4(aPos, 0.0, 1.0);
}
)";

// ImGui's own: the vertex colour times the atlas.
constexpr const char* kTexturedFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTexture, vUv); }
)";

// The atlas's white texel is 1 in every channel: the product is the colour itself.
constexpr const char* kFlatFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// Returns 0 on failure, which OpenGL never hands out as a shader name, so callers can test the
// result like a flag. A failed shader is deleted here and leaves nothing to release.
unsigned compileStage(GLenum type, const char* source) {
    const GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint done = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &done);
    if (!done) {
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Compiles both stages before testing either, so when just one fails the other must be deleted
// before returning 0. On success the caller owns the program.
unsigned linkProgram(const char* fs) {
    const unsigned v = compileStage(GL_VERTEX_SHADER, kVs);
    const unsigned f = compileStage(GL_FRAGMENT_SHADER, fs);
    if (!v || !f) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return 0;
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Deleting an attached shader only marks it; OpenGL frees it together with the program. After
    // this the program id is the single handle to release.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint done = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &done);
    if (!done) {
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

}  // namespace

// Stops before creating any buffer when a program is missing. A program that did link keeps its
// id, so the destructor still frees it.
UiDraw::UiDraw() {
    flat_.id = linkProgram(kFlatFs);
    textured_.id = linkProgram(kTexturedFs);
    ok_ = flat_.id && textured_.id;
    if (!ok_) return;
    for (Program* p : {&flat_, &textured_}) {
        p->projection = glGetUniformLocation(p->id, "uProjection");
        // The flat program has no uTexture, so its location is -1; render() checks for that before
        // setting the sampler.
        p->texture = glGetUniformLocation(p->id, "uTexture");
    }
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // The vertex array remembers the index buffer binding but not the GL_ARRAY_BUFFER one. That is
    // why render() rebinds vbo_ before uploading and not ibo_, and why ibo_ must stay bound until
    // the vertex array is unbound below.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    constexpr GLsizei stride = sizeof(ImDrawVert);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
    glEnableVertexAttribArray(2);
    // The colour is four packed bytes; GL_TRUE scales them from 0–255 to 0–1, so a byte of 255
    // reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(ImDrawVert, col)));
    glBindVertexArray(0);
}

UiDraw::~UiDraw() {
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ibo_) glDeleteBuffers(1, &ibo_);
    for (unsigned p : {flat_.id, textured_.id})
        if (p) glDeleteProgram(p);
}

// Sets up the state once, then walks lists, commands and runs in order. The counts are cleared
// before the early return, so lastCounts() reports zero runs for a frame that was skipped.
void UiDraw::render(const ImDrawData& data, float whiteU, float whiteV) {
    counts_ = {};
    const int fbWidth = static_cast<int>(data.DisplaySize.x * data.FramebufferScale.x);
    const int fbHeight = static_cast<int>(data.DisplaySize.y * data.FramebufferScale.y);
    if (!ok_ || fbWidth <= 0 || fbHeight <= 0 || data.CmdListsCount == 0) return;

    // Both are switched off below and turned back on at the end only if they were on before.
    const GLboolean depthWas = glIsEnabled(GL_DEPTH_TEST);
    const GLboolean cullWas = glIsEnabled(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Alpha has its own factors so that drawing over an opaque target leaves it opaque: source
    // alpha 0.5 over 1 gives 0.5 + 1 × 0.5 = 1, where GL_SRC_ALPHA would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_SCISSOR_TEST);
    glViewport(0, 0, fbWidth, fbHeight);

    const float l = data.DisplayPos.x, r = data.DisplayPos.x + data.DisplaySize.x;
    const float t = data.DisplayPos.y, b = data.DisplayPos.y + data.DisplaySize.y;
    // Column-major orthographic matrix with y pointing down. For a 1280 × 720 display at position
    // 0, x = 0 maps to -1 and x = 1280 to 1, while y = 0 maps to 1 and y = 720 to -1.
    const float projection[16] = {
        2.0f / (r - l), 0.0f, 0.0f, 0.0f,  0.0f, 2.0f / (t - b),    0.0f,
        0.0f,           0.0f, 0.0f, -1.0f, 0.0f, (r + l) / (l - r), (t + b) / (b - t),
        0.0f,           1.0f};
    for (const Program* p : {&flat_, &textured_}) {
        glUseProgram(p->id);
        glUniformMatrix4fv(p->projection, 1, GL_FALSE, projection);
        if (p->texture >= 0) glUniform1i(p->texture, 0);
    }
    // The loop above left the textured program in use, so this must name the last program in its
    // list. It carries over between commands and lists to avoid needless switches.
    const Program* current = &textured_;
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);

    const ImVec2 clipOff = data.DisplayPos, clipScale = data.FramebufferScale;
    constexpr GLenum indexType = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(list.VtxBuffer.Size) * sizeof(ImDrawVert),
                     list.VtxBuffer.Data, GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(list.IdxBuffer.Size) * sizeof(ImDrawIdx),
                     list.IdxBuffer.Data, GL_STREAM_DRAW);
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            if (cmd.UserCallback) {
                // Nothing here adds callbacks; ImGui's reset request needs nothing either, as
                // the state above is not changed by a draw.
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState)
                    cmd.UserCallback(&list, &cmd);
                continue;
            }
            const float x0 = (cmd.ClipRect.x - clipOff.x) * clipScale.x;
            const float y0 = (cmd.ClipRect.y - clipOff.y) * clipScale.y;
            const float x1 = (cmd.ClipRect.z - clipOff.x) * clipScale.x;
            const float y1 = (cmd.ClipRect.w - clipOff.y) * clipScale.y;
            // Skipping empty rectangles also keeps the width and height given to glScissor from
            // being negative, which OpenGL rejects.
            if (x1 <= x0 || y1 <= y0 || cmd.ElemCount == 0) continue;
            // OpenGL counts scissor rows from the bottom, ImGui from the top. With a height of
            // 720, a clip from y = 100 to 150 starts at 720 - 150 = 570 and is 50 high.
            glScissor(static_cast<int>(x0), static_cast<int>(static_cast<float>(fbHeight) - y1),
                      static_cast<int>(x1 - x0), static_cast<int>(y1 - y0));
            glBindTexture(GL_TEXTURE_2D,
                          static_cast<GLuint>(reinterpret_cast<std::intptr_t>(cmd.TextureId)));
            // A triangle is flat when every corner samples the white texel.
            const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset;
            // Indices count from the command's VtxOffset, so this pointer must be shifted by the
            // same amount as the base vertex in the draw call.
            const ImDrawVert* vtx = list.VtxBuffer.Data + cmd.VtxOffset;
            auto flat = [&](unsigned tri) {
                for (unsigned k = 0; k < 3; ++k) {
                    const ImVec2 uv = vtx[idx[tri * 3 + k]].uv;
                    // The comparison is exact. A white coordinate that differs in the slightest
                    // sends the triangle to the textured program, which costs more but gives the
                    // same colour.
                    if (uv.x != whiteU || uv.y != whiteV) return false;
                }
                return true;
            };
            const unsigned triangles = cmd.ElemCount / 3;
            unsigned begin = 0;
            // Grows each run while the kind stays the same. Triangles flat, flat, textured, flat
            // give the runs 0–2, 2–3 and 3–4 (end excluded): two flat draws and one textured. Each
            // pass takes at least one triangle, so the loop ends.
            while (begin < triangles) {
                const bool isFlat = flat(begin);
                unsigned end = begin + 1;
                while (end < triangles && flat(end) == isFlat) ++end;
                const Program* want = isFlat ? &flat_ : &textured_;
                if (want != current) {
                    glUseProgram(want->id);
                    current = want;
                }
                // The offset is in bytes: with 16-bit indices, IdxOffset 300 and begin 4 it is
                // (300 + 12) × 2 = 624. The base vertex is added to each index after it is read,
                // so 16-bit indices can reach beyond vertex 65535.
                glDrawElementsBaseVertex(
                    GL_TRIANGLES, static_cast<GLsizei>((end - begin) * 3), indexType,
                    reinterpret_cast<void*>((cmd.IdxOffset + begin * 3) * sizeof(ImDrawIdx)),
                    static_cast<GLint>(cmd.VtxOffset));
                ++(isFlat ? counts_.flatRuns : counts_.texturedRuns);
                begin = end;
            }
        }
    }

    // Back to what the 3D pass and the frame copy expect.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    // Sets the alpha factors as well, which undoes the separate ones chosen above.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (depthWas) glEnable(GL_DEPTH_TEST);
    if (cullWas) glEnable(GL_CULL_FACE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    glUseProgram(0);
}

}  // namespace ts::render
