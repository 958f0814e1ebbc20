// The renderer's shader programs: each stage's source is the version line, the variant's
// defines and its parts (shader_sources.cpp), compiled and linked here; the uniform locations
// are looked up once, as the programs are built.
#include <initializer_list>
#include <string>

#include "render/gl.h"
#include "render/renderer.h"
#include "render/shader_sources.h"

namespace ts::render {

using namespace glsl;

namespace {

// Returns the shader's name, or 0 when compilation fails. The driver's log is then appended to
// `error`, not assigned, so several failures can pile up in one string. On success the caller owns
// the shader and has to delete it.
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

// Both stages are compiled before either result is checked, so one run reports the errors of both.
// The result is a program the caller owns, or 0 with the log in `error`.
unsigned link(const char* vs, const char* fs, std::string& error) {
    const unsigned v = compile(GL_VERTEX_SHADER, vs, error);
    const unsigned f = compile(GL_FRAGMENT_SHADER, fs, error);
    if (!v || !f) {
        // One stage may have compiled while the other failed, and the good one would leak without
        // this.
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return 0;
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // GL only marks an attached shader for deletion: it stays alive for the program and goes with
    // it, so no path below has to free it.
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

// Gives -1 for a name the linked program does not use; the glUniform calls silently ignore that
// location.
GLint loc(unsigned program, const char* name) {
    return glGetUniformLocation(program, name);
}

// A program from the version line, `defines` and the parts of each stage. The one place the
// version line is put in front of a source.
unsigned linkWith(const char* defines, std::initializer_list<const char*> vs,
                  std::initializer_list<const char*> fs, std::string& error) {
    // GLSL wants the version line before everything else, and the defines must precede the parts
    // that test them. `f` copies the prefix before any part is added, so both stages see the same
    // variant: on the desktop the shadowed one starts "#version 330 core", newline, "#define
    // SHADOWS 1".
    std::string v = std::string(kGlslVersion) + "\n" + kGlslPrelude + defines, f = v;
    for (const char* part : vs) v += part;
    for (const char* part : fs) f += part;
    return link(v.c_str(), f.c_str(), error);
}

}  // namespace

// Needs a current GL context. A failed program does not stop the rest from being built, so error_
// collects every log, while ok_ stays true only if all the programs a frame needs were linked.
void Renderer::buildPrograms() {
    // The position is the variant's index in meshPrograms_ and meshUniforms_: 0 per-pixel without
    // shadows, 1 with them, 2 lit per vertex.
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
        // Only the SHADOWS variant declares these five; in the others they come back as -1.
        u.shadowMatrix = loc(p, "uShadowMatrix");
        u.shadowMap = loc(p, "uShadowMap");
        u.shadowTexel = loc(p, "uShadowTexel");
        u.shadowTexelUv = loc(p, "uShadowTexelUv");
        u.shadowFar = loc(p, "uShadowFar");
    }
    // Index 0 is the plain sky, 1 the one with the sun's disc.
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
    depthProgram_ = linkWith("", {kDepthVs}, {kDepthFs}, error_);
    flatProgram_ = linkWith("", {kFlatVs}, {kFlatFs}, error_);
    spriteProgram_ = linkWith("", {kSpriteVs}, {kSpriteFs}, error_);
    ok_ = ok_ && depthProgram_ && flatProgram_ && spriteProgram_;
    if (depthProgram_) depthViewProj_ = loc(depthProgram_, "uViewProj");
    if (flatProgram_) flatViewProj_ = loc(flatProgram_, "uViewProj");
    if (spriteProgram_) spriteViewProj_ = loc(spriteProgram_, "uViewProj");
    // The measuring baseline only: a frame draws without it.
    passProgram_ = linkWith("", {kMeshCommon, kPassVs}, {kMeshCommon, kPassFs}, error_);
    // ok_ is left alone if this one fails, though its log still lands in error_.
    if (passProgram_) {
        passUniforms_.lightDir = loc(passProgram_, "uLightDir");
        passUniforms_.camPos = loc(passProgram_, "uCamPos");
        passUniforms_.zenith = loc(passProgram_, "uZenith");
        passUniforms_.horizon = loc(passProgram_, "uHorizon");
        passUniforms_.ground = loc(passProgram_, "uGround");
        passUniforms_.fogDist = loc(passProgram_, "uFogDist");
    }
}

// Needs the GL context still current. The members keep their old names afterwards, so nothing may
// draw with them or delete them again until buildPrograms() has run anew.
void Renderer::deletePrograms() {
    for (unsigned p : meshPrograms_)
        if (p) glDeleteProgram(p);
    for (unsigned p : skyPrograms_)
        if (p) glDeleteProgram(p);
    for (unsigned p : {depthProgram_, flatProgram_, spriteProgram_, passProgram_})
        if (p) glDeleteProgram(p);
}

}  // namespace ts::render
