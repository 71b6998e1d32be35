#pragma once

#include "shaders/JoinedText.h"

// The frame's last draw on a debris frame: the captured picture (scaled by
// its own filtering) with the piece layers around it, bottom to top: floor
// shadow, light behind, pieces behind, the picture, light in front, pieces
// in front. Always a valid premultiplied colour.
namespace shaders {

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

void main()
{
    vec4 f = texture(fxTex, uv);
    // The layers hold a band of the output's rows; the shadow strip its
    // bottom rows.
    ivec2 px = ivec2(uv * outputSize);
    ivec2 inBand = px - ivec2(0, bandOrigin);
    vec4 back = texelFetch(backTex, inBand, 0);
    vec3 glowB = texelFetch(backGlowTex, inBand, 0).rgb;
    vec4 front = texelFetch(frontTex, inBand, 0);
    vec3 glowF = texelFetch(frontGlowTex, inBand, 0).rgb;
    float floorShadow = px.y < textureSize(shadowTex, 0).y ? texelFetch(shadowTex, px, 0).r : 0.0;
)GLSL";

// The layers stacked around the picture `f`, from `back`, `glowB`,
// `floorShadow`, `front` and `glowF`, to the end of main. Shared with the
// tests' per-pixel reference render.
inline constexpr const char* kDebrisLayerStack = R"GLSL(
    vec4 gB = vec4(glowB, clamp(max(max(glowB.r, glowB.g), glowB.b), 0.0, 1.0));
    vec4 behind = back + gB * (1.0 - back.a);
    behind = behind + vec4(0.0, 0.0, 0.0, floorShadow) * (1.0 - behind.a);
    vec4 res = f + behind * (1.0 - f.a);
    vec4 gF = vec4(glowF, clamp(max(max(glowF.r, glowF.g), glowF.b), 0.0, 1.0));
    vec4 infront = front + gF * (1.0 - front.a);
    vec4 o = infront + res * (1.0 - infront.a);

    // Always a valid premultiplied colour, whatever a piece produced.
    o = mix(o, vec4(0.0), isnan(o));
    float a = clamp(o.a, 0.0, 1.0);
    fragColor = vec4(clamp(o.rgb, vec3(0.0), vec3(a)), a);
}
)GLSL";

inline constexpr const char* kDebrisCompositeFSParts[] = {kDebrisCompositeFSHead, kDebrisLayerStack};
inline constexpr auto kDebrisCompositeFSJoined = JoinTexts<JoinedSize(kDebrisCompositeFSParts)>(kDebrisCompositeFSParts);
inline constexpr const char* kDebrisCompositeFS = kDebrisCompositeFSJoined.text;

} // namespace shaders
