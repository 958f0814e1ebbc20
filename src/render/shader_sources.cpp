// The renderer's GLSL, stage by stage. No source carries a version line: the program builder
// (shaders.cpp) puts kGlslVersion and a variant's defines in front of each stage.
#include "render/shader_sources.h"

namespace ts::render::glsl {

// Lambert sun (times what the shadow map lets through) plus a sky/ground hemisphere ambient,
// and fog towards the horizon colour so the far end of a long straight road fades into the
// sky. Placements come in as instanced attributes. Built in three variants: per-pixel
// lighting with the shadow lookups (SHADOWS), per-pixel without, and lit per vertex
// (VERTEX_LIT: low quality, where a software rasteriser spends far less per pixel; the
// scenes' flat faces and 10 m road rows look the same either way).
const char* const kMeshCommon = R"(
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

const char* const kMeshVs = R"(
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
    // A vertex colour's alpha is its paint share: 1 takes the renderer's colour (the paint), 0
    // keeps its own (glass, lamps); the renderer's alpha is the mesh's opacity.
    vColor = vec4(mix(aColor.rgb, aColor.rgb * iColor.rgb, aColor.a), iColor.a);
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

const char* const kMeshFs = R"(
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
#ifdef NO_BORDER_CLAMP
    // Outside the map is sunlit (where the desktop's border colour says so).
    if (any(lessThan(vShadow.xy, vec2(0.0))) || any(greaterThan(vShadow.xy, vec2(1.0)))) return 1.0;
#endif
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
const char* const kDepthVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 3) in mat4 iModel;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (iModel * vec4(aPos, 1.0)); }
)";

const char* const kDepthFs = R"(
void main() {}
)";

// Full-screen triangle from gl_VertexID. The view ray is linear across the far plane, so
// it is worked out per vertex and only normalised per pixel.
const char* const kSkyVs = R"(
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

const char* const kSkyFs = R"(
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

const char* const kFlatVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* const kFlatFs = R"(
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

const char* const kSpriteVs = R"(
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

const char* const kSpriteFs = R"(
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

// The frame-time baseline (`play --bench-frames`): one full-screen triangle through the lit
// meshes' own per-pixel shading and fog, without shadows, on a surface whose normal and
// distance vary across the screen so no two pixels come out alike. A frame that shades every
// pixel once costs at least this.
const char* const kPassVs = R"(
out vec3 vNormal;
out vec3 vWorld;
void main() {
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    vNormal = vec3(p.x * 0.3, 1.0, p.y * 0.3);
    vWorld = vec3(p.x * 20.0, 0.0, 30.0 + p.y * 20.0);
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

const char* const kPassFs = R"(
in vec3 vNormal;
in vec3 vWorld;
out vec4 fragColor;
void main() {
    vec3 n = normalize(vNormal);
    vec3 toCam = uCamPos - vWorld;
    float dist = length(toCam);
    vec3 c = shade(n, toCam / max(dist, 1e-4), vec3(0.5, 0.55, 0.6), 1.0);
    fragColor = vec4(mix(c, uHorizon, fogAmount(dist)), 1.0);
}
)";

}  // namespace ts::render::glsl
