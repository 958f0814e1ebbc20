#pragma once
// The renderer's GLSL (shader_sources.cpp), private to src/render/. The sources carry no
// version line: every stage is built as kGlslVersion, a newline, the variant's defines and its
// parts, put together in one place (linkWith in shaders.cpp). A GLSL ES 3.00 build makes its
// programs from these same sources by changing that line (to "#version 300 es" followed by
// the precision statements ES asks for).
namespace ts::render::glsl {

// The front-end's GLSL version: the renderer's programs and the UI's backend are built for it.
// What follows it in the renderer's programs (kGlslPrelude): GLSL ES has no default precision
// for floats in fragment shaders nor for shadow samplers, and WebGL 2 has no border colour for
// the shadow map to clamp to (NO_BORDER_CLAMP: the shader treats outside the map as sunlit).
#ifdef __EMSCRIPTEN__
inline constexpr const char* kGlslVersion = "#version 300 es";
inline constexpr const char* kGlslPrelude =
    "precision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n"
    "#define NO_BORDER_CLAMP 1\n";
#else
inline constexpr const char* kGlslVersion = "#version 330 core";
inline constexpr const char* kGlslPrelude = "";
#endif

// Lit meshes: the lighting and fog both stages share, then each stage (variants by define:
// SHADOWS, VERTEX_LIT).
extern const char* const kMeshCommon;
extern const char* const kMeshVs;
extern const char* const kMeshFs;
// The shadow casters' depth as the sun sees them.
extern const char* const kDepthVs;
extern const char* const kDepthFs;
// The sky's full-screen triangle (SUN_DISC: with the sun's disc and glow).
extern const char* const kSkyVs;
extern const char* const kSkyFs;
// Skid marks: positions and colours as given.
extern const char* const kFlatVs;
extern const char* const kFlatFs;
// Particle sprites: round, soft-edged.
extern const char* const kSpriteVs;
extern const char* const kSpriteFs;
// The measuring baseline: a full-screen triangle shaded as a lit mesh is, per pixel.
extern const char* const kPassVs;
extern const char* const kPassFs;

}  // namespace ts::render::glsl
