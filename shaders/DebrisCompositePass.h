#pragma once

#include "shaders/JoinedText.h"

// The frame's last draws on a debris frame, tile by tile over the output: on
// the tiles a piece reached, the captured picture (scaled by its own
// filtering) with the piece layers around it, bottom to top: floor shadow,
// light behind, pieces behind, the picture, light in front, pieces in front;
// on the others, where every layer is clear, the picture alone, which is what
// the stack gives there for a third of the texture reads. Always a valid
// premultiplied colour. Programs made with CAPTURE_AT_OUTPUT_SIZE defined,
// for a picture captured at the output's size, read it unfiltered.
namespace shaders {

// One instance per tile: the tiles whose reached texel matches
// `reachedWanted`; the others collapse to nothing.
inline constexpr const char* kDebrisTileVS = R"GLSL(#version 410 core
uniform sampler2D reachedTex;
uniform vec2 outputSize;
uniform float tileSize;
uniform int reachedWanted;
out vec2 uv;

const vec2 kTileCorners[6] = vec2[6](vec2(0.0, 0.0), vec2(1.0, 0.0), vec2(1.0, 1.0),
                                     vec2(0.0, 0.0), vec2(1.0, 1.0), vec2(0.0, 1.0));

void main()
{
    int across = textureSize(reachedTex, 0).x;
    ivec2 tile = ivec2(gl_InstanceID % across, gl_InstanceID / across);
    bool reached = texelFetch(reachedTex, tile, 0).r > 0.5;
    vec2 pixel = min((vec2(tile) + kTileCorners[gl_VertexID % 6]) * tileSize, outputSize);
    uv = pixel / outputSize;
    gl_Position = reached == (reachedWanted != 0) ? vec4(uv * 2.0 - 1.0, 0.0, 1.0) : vec4(0.0, 0.0, 0.0, 1.0);
}
)GLSL";

inline constexpr const char* kDebrisCompositeFSHead = R"GLSL(#version 410 core
in vec2 uv;
out vec4 fragColor;

uniform sampler2D fxTex;
uniform sampler2D backTex;
uniform sampler2D backGlowTex;
uniform sampler2D frontTex;
uniform sampler2D frontGlowTex;
uniform sampler2D shadowTex;
uniform vec2 outputSize;
// The output row the layers' first row stands for.
uniform int bandOrigin;
// The layers the material's shape draws into, fixed per program by the
// layer after the version line: a layer it never draws into stays clear and
// is not read.
#ifndef DRAWS_COLOUR
#define DRAWS_COLOUR 1
#endif
#ifndef DRAWS_LIGHT
#define DRAWS_LIGHT 1
#endif

void main()
{
    // The layers hold a band of the output's rows; the shadow strip its
    // bottom rows.
    ivec2 px = ivec2(uv * outputSize);
#ifdef CAPTURE_AT_OUTPUT_SIZE
    // The picture has the output's size: its texel under the fragment, which
    // is what the filter gave there.
    vec4 f = texelFetch(fxTex, px, 0);
#else
    vec4 f = texture(fxTex, uv);
#endif
    ivec2 inBand = px - ivec2(0, bandOrigin);
#if DRAWS_COLOUR
    vec4 back = texelFetch(backTex, inBand, 0);
    vec4 front = texelFetch(frontTex, inBand, 0);
#else
    vec4 back = vec4(0.0);
    vec4 front = vec4(0.0);
#endif
#if DRAWS_LIGHT
    vec3 glowB = texelFetch(backGlowTex, inBand, 0).rgb;
    vec3 glowF = texelFetch(frontGlowTex, inBand, 0).rgb;
#else
    vec3 glowB = vec3(0.0);
    vec3 glowF = vec3(0.0);
#endif
    float floorShadow = px.y < textureSize(shadowTex, 0).y ? texelFetch(shadowTex, px, 0).r : 0.0;
)GLSL";

// The layers stacked around the picture `f`, from `back`, `glowB`,
// `floorShadow`, `front` and `glowF`, into `o`. Shared with the tests'
// per-pixel reference render.
inline constexpr const char* kDebrisLayerStack = R"GLSL(
    vec4 gB = vec4(glowB, clamp(max(max(glowB.r, glowB.g), glowB.b), 0.0, 1.0));
    vec4 behind = back + gB * (1.0 - back.a);
    behind = behind + vec4(0.0, 0.0, 0.0, floorShadow) * (1.0 - behind.a);
    vec4 res = f + behind * (1.0 - f.a);
    vec4 gF = vec4(glowF, clamp(max(max(glowF.r, glowF.g), glowF.b), 0.0, 1.0));
    vec4 infront = front + gF * (1.0 - front.a);
    vec4 o = infront + res * (1.0 - infront.a);
)GLSL";

// The colour `o` written as a valid premultiplied colour, whatever a piece
// produced, to the end of main.
inline constexpr const char* kDebrisValidColourOut = R"GLSL(
    o = mix(o, vec4(0.0), isnan(o));
    float a = clamp(o.a, 0.0, 1.0);
    fragColor = vec4(clamp(o.rgb, vec3(0.0), vec3(a)), a);
}
)GLSL";

inline constexpr const char* kDebrisPictureTileFSHead = R"GLSL(#version 410 core
in vec2 uv;
out vec4 fragColor;

uniform sampler2D fxTex;
uniform vec2 outputSize;

void main()
{
#ifdef CAPTURE_AT_OUTPUT_SIZE
    vec4 o = texelFetch(fxTex, ivec2(uv * outputSize), 0);
#else
    vec4 o = texture(fxTex, uv);
#endif
)GLSL";

inline constexpr const char* kDebrisCompositeFSParts[] = {kDebrisCompositeFSHead, kDebrisLayerStack,
                                                          kDebrisValidColourOut};
inline constexpr auto kDebrisCompositeFSJoined = JoinTexts<JoinedSize(kDebrisCompositeFSParts)>(kDebrisCompositeFSParts);
inline constexpr const char* kDebrisCompositeFS = kDebrisCompositeFSJoined.text;

inline constexpr const char* kDebrisPictureTileFSParts[] = {kDebrisPictureTileFSHead, kDebrisValidColourOut};
inline constexpr auto kDebrisPictureTileFS =
    JoinTexts<JoinedSize(kDebrisPictureTileFSParts)>(kDebrisPictureTileFSParts);

} // namespace shaders
