#pragma once

#include "shaders/JoinedText.h"
#include "shaders/ReliefFieldTaps.h"

// The relief field pack: what the relief and the volume lighting read of the
// mask field, worked out once per field texel. Everything linear
// in the field's texels is exact when written at texel centres and read back
// bilinearly at the same phase, so an output pixel fetches one packed texel
// where it fetched four field taps. Three outputs, one draw:
//   0 relief slopes (float): dome slope, brightness differences;
//   1 volume slopes (float): the volume lighting's slope, brightness
//     differences;
//   2 rim taps: wide blur one texel after and two before, in x then in y. Read
//     half a texel on in x, .rg are the two taps a texel and a half either
//     side in x; half a texel on in y, .ba those in y.
namespace shaders {

inline constexpr const char* kReliefFieldHead = R"GLSL(#version 410 core
in vec2 uv;
layout(location = 0) out vec4 reliefSlopesOut;
layout(location = 1) out vec4 volumeSlopesOut;
layout(location = 2) out vec4 reliefRimTapsOut;
)GLSL";

inline constexpr const char* kReliefFieldMain = R"GLSL(
void main()
{
    vec2 p = _fieldUVOfPack(uv);
    vec2 e = fieldTexel;
    _FieldTaps t = _fieldTapsAt(p, true);
    reliefSlopesOut = vec4(_domeSlope(t), _lumaDiff(t));
    volumeSlopesOut = vec4(_volumeSlope(t), _lumaDiff(t));
    reliefRimTapsOut = vec4(_cellAt(maskField, p + vec2(e.x, 0.0)).b, _cellAt(maskField, p - vec2(2.0 * e.x, 0.0)).b,
                            _cellAt(maskField, p + vec2(0.0, e.y)).b, _cellAt(maskField, p - vec2(0.0, 2.0 * e.y)).b);
}
)GLSL";

inline constexpr const char* const kReliefFieldParts[] = {kReliefFieldHead, kReliefFieldTaps, kReliefFieldMain};
inline constexpr auto kReliefFieldText =
    JoinTexts<JoinedSize(kReliefFieldParts)>(kReliefFieldParts);
inline constexpr const char* kReliefFieldFS = kReliefFieldText.text;

}  // namespace shaders
