#pragma once

#include "shaders/JoinedText.h"

// Steadies the keyed edge of the input: only alpha is smoothed over time,
// colour follows the current frame. Covers the whole input texture (no maxUV)
// so later readers address the result exactly like the host's input.
//
// The target is the input texture's size unless a render scale makes it
// smaller; at the input's size the variant below reads the input's texel
// under the fragment unfiltered, which is what the filter gave there.
//
// On frames where the motion reveal runs, a variant also writes the change
// map (attachment 1, one byte a texel): 1 where this frame's result differs
// from the previous one by the change test, else 0. The pass holds both
// frames' texels already, so the reveal history reads one byte per position
// instead of two RGBA8 texels.
namespace shaders {

// The change test of two smoothed-input texels: luma, or alpha weighed by
// 0.8, moved by thr or more.
inline constexpr const char* kChangeTestText = R"GLSL(
const vec3 kLumaWeights = vec3(0.299, 0.587, 0.114);

float changed(vec4 c, vec4 pr, float thr)
{
    float d = max(abs(dot(c.rgb, kLumaWeights) - dot(pr.rgb, kLumaWeights)), abs(c.a - pr.a) * 0.8);
    return d >= thr ? 1.0 : 0.0;
}
)GLSL";

// What an RGBA8 target holds once v is stored, as a fetch of it reads back:
// level k as k * (1/255). The level is picked as Mesa's drivers pick it:
// v held to 0..1 (NaN to 0), scaled by 255/256 and rounded to 1/256 by
// adding 2^15, whose float keeps eight bits below the point. Written out
// instead of v, the value stores as the same level on any driver, so the
// change test always sees what the target holds.
inline constexpr const char* kStoredByteValueText = R"GLSL(
vec4 storedByteValue(vec4 v)
{
    precise vec4 held = mix(vec4(0.0), min(v, vec4(1.0)), greaterThan(v, vec4(0.0)));
    precise vec4 biased = held * (255.0 / 256.0) + 32768.0;
    precise vec4 stored = vec4(floatBitsToUint(biased) & uvec4(0xffu)) * (1.0 / 255.0);
    return stored;
}
)GLSL";

inline constexpr const char* kInputSmoothingBody = R"GLSL(
in vec2 uv;
#ifdef CHANGE_MAP
layout(location = 0) out vec4 fragColor;
layout(location = 1) out float changeMap;
uniform float thr;
#else
out vec4 fragColor;
#endif

uniform sampler2D inputTexture;
uniform sampler2D prevTex;
uniform float amin;
uniform float warm;

void main()
{
#ifdef INPUT_AT_TARGET_SIZE
    vec4 c = texelFetch(inputTexture, ivec2(gl_FragCoord.xy), 0);
#else
    vec4 c = texture(inputTexture, uv);
#endif
    // The previous result has the target's size: its texel under the fragment.
    vec4 p = texelFetch(prevTex, ivec2(gl_FragCoord.xy), 0);
    bool history = warm > 0.5;

    // A jump of 0.45 or more in alpha is taken at once; smaller ones at rate amin.
    float k = clamp(amin + smoothstep(0.1, 0.45, abs(c.a - p.a)), 0.0, 1.0);
    // A weighted sum so that k == 1 yields c.a bit for bit; precise, so that
    // no compiler turns it into p.a + (c.a - p.a) * k.
    precise float blended = p.a * (1.0 - k) + c.a * k;
    float sa = history ? blended : c.a;

    // The previous frame's colour is held only where the current frame has
    // almost no alpha, and only once the previous frame is a real result.
    vec3 col = vec3(0.0);
    if (c.a > 0.02) {
        col = c.rgb / c.a;
    } else if (history && p.a > 1e-3) {
        col = p.rgb / p.a;
    }
    // Keeps the output a valid premultiplied colour even for malformed input.
    col = clamp(col, 0.0, 1.0);
#ifdef CHANGE_MAP
    // Tested as stored, the way a read of the two targets would test it.
    vec4 stored = storedByteValue(vec4(col * sa, sa));
    fragColor = stored;
    changeMap = changed(stored, p, thr);
#else
    fragColor = vec4(col * sa, sa);
#endif
}
)GLSL";

inline constexpr const char* kInputSmoothingParts[] = {"#version 410 core\n", kInputSmoothingBody};
inline constexpr auto kInputSmoothingJoined = JoinTexts<JoinedSize(kInputSmoothingParts)>(kInputSmoothingParts);
inline constexpr const char* kInputSmoothingFS = kInputSmoothingJoined.text;

inline constexpr const char* kInputSmoothingAtInputSizeParts[] = {
    "#version 410 core\n#define INPUT_AT_TARGET_SIZE 1\n", kInputSmoothingBody};
inline constexpr auto kInputSmoothingAtInputSizeJoined =
    JoinTexts<JoinedSize(kInputSmoothingAtInputSizeParts)>(kInputSmoothingAtInputSizeParts);
inline constexpr const char* kInputSmoothingAtInputSizeFS = kInputSmoothingAtInputSizeJoined.text;

inline constexpr const char* kInputSmoothingWithChangeMapParts[] = {
    "#version 410 core\n#define CHANGE_MAP 1\n", kChangeTestText, kStoredByteValueText, kInputSmoothingBody};
inline constexpr auto kInputSmoothingWithChangeMapJoined =
    JoinTexts<JoinedSize(kInputSmoothingWithChangeMapParts)>(kInputSmoothingWithChangeMapParts);
inline constexpr const char* kInputSmoothingWithChangeMapFS = kInputSmoothingWithChangeMapJoined.text;

inline constexpr const char* kInputSmoothingAtInputSizeWithChangeMapParts[] = {
    "#version 410 core\n#define INPUT_AT_TARGET_SIZE 1\n#define CHANGE_MAP 1\n", kChangeTestText,
    kStoredByteValueText, kInputSmoothingBody};
inline constexpr auto kInputSmoothingAtInputSizeWithChangeMapJoined =
    JoinTexts<JoinedSize(kInputSmoothingAtInputSizeWithChangeMapParts)>(kInputSmoothingAtInputSizeWithChangeMapParts);
inline constexpr const char* kInputSmoothingAtInputSizeWithChangeMapFS =
    kInputSmoothingAtInputSizeWithChangeMapJoined.text;

}  // namespace shaders
