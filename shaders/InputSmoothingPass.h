#pragma once

#include "shaders/JoinedText.h"

// Steadies the keyed edge of the input: only alpha is smoothed over time,
// colour follows the current frame. Covers the whole input texture (no maxUV)
// so later readers address the result exactly like the host's input.
//
// The target is the input texture's size unless a render scale makes it
// smaller; at the input's size the variant below reads the input's texel
// under the fragment unfiltered, which is what the filter gave there.
namespace shaders {

inline constexpr const char* kInputSmoothingBody = R"GLSL(
in vec2 uv;
out vec4 fragColor;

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
    fragColor = vec4(col * sa, sa);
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

}  // namespace shaders
