#pragma once

// The example effect's shader text. The framework compiles it after the
// common prelude and renames its main, so it finds ahead of it:
//   - i_uv, the fragment's input-texture coordinate (picture uv x maxUV),
//     and maxUV, resolution, time;
//   - one float uniform per parameter, named as the parameter: Tint_Hue,
//     Tint_Amount, Tint_Mode (the framework's own parameters too);
//   - the prelude's helpers: srcPM, srcRGB, luma, outPM, safePM, fxInRange
//     and the rest of the common section;
//   - fragColor, which main writes: premultiplied colour.

namespace example {

inline constexpr const char* kExampleTintShader = R"GLSL(
// The tint colour: hue 0 red, 1/3 green, 2/3 blue, full saturation and value.
vec3 tintColour(float hue) {
    vec3 p = abs(fract(hue + vec3(0.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    return clamp(p - 1.0, 0.0, 1.0);
}

void main() {
    // Picture uv (0..1 over the visible picture) from the input coordinate.
    vec2 uv = i_uv / maxUV;
    // Hosts may send any float: a setting is used within its range, NaN as
    // its minimum.
    float hue = fxInRange(Tint_Hue, 0.0, 1.0);
    float amount = fxInRange(Tint_Amount, 0.0, 1.0);

    // Work on straight colour; the coverage (alpha) passes through.
    vec4 src = srcPM(uv);
    vec3 s = srcRGB(uv);
    // Option values arrive as their index: 0 "Multiply", 1 "Luma".
    vec3 tinted = Tint_Mode >= 1.0 ? luma(s) * tintColour(hue) : s * tintColour(hue);
    vec3 col = mix(s, tinted, amount);

    // Back to premultiplied colour; safePM is every effect's last step.
    fragColor = safePM(outPM(col, src.a));
}
)GLSL";

} // namespace example
