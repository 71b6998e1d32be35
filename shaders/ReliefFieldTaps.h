#pragma once

// The field reads of the 3D relief and the volume lighting, and the values
// both build from them. One text for the common prelude, whose programs read
// these values from the relief field pack, and for the relief field pass,
// which writes the pack; the prelude also keeps the direct reads for the
// public helpers. Declares the mask field and its texel.

namespace shaders {

inline constexpr const char* kReliefFieldTaps = R"GLSL(
// The mask field (see field).
uniform sampler2D maskField;
// One texel of the mask field, in uv.
uniform vec2 fieldTexel;

// The unfiltered texel under p; the index is clamped so p = 1 reads the last
// texel rather than one past the edge.
vec4 _cellAt(sampler2D t, vec2 p) {
    ivec2 s = textureSize(t, 0);
    ivec2 i = clamp(ivec2(clamp(p, 0.0, 1.0) * vec2(s)), ivec2(0), s - 1);
    return texelFetch(t, i, 0);
}

// The mask field at p (uv): r mask, g small blur, b large blur, a luma, each
// 0..1.
vec4 field(vec2 p) { return texture(maskField, clamp(p, 0.0, 1.0)); }

// At a texel centre the filtered read is the texel, but the driver may blend
// in a trace of the neighbour, which a half-float target can turn into a
// whole step: the pass reads its texels unfiltered.
vec4 _fieldAt(vec2 p, bool cell) { return cell ? _cellAt(maskField, p) : field(p); }

// The mask field at a point and its four neighbours two texels away, and the
// slopes the relief lighting builds its normals from.
struct _FieldTaps { vec4 c; vec4 x1; vec4 x0; vec4 y1; vec4 y0; };

_FieldTaps _fieldTapsAt(vec2 uv, bool cells) {
    vec2 e = fieldTexel * 2.0;
    _FieldTaps t;
    t.c = _fieldAt(uv, cells);
    t.x1 = _fieldAt(uv + vec2(e.x, 0.0), cells);
    t.x0 = _fieldAt(uv - vec2(e.x, 0.0), cells);
    t.y1 = _fieldAt(uv + vec2(0.0, e.y), cells);
    t.y0 = _fieldAt(uv - vec2(0.0, e.y), cells);
    return t;
}

_FieldTaps _fieldTaps(vec2 uv) { return _fieldTapsAt(uv, false); }

// A dome over the body: mostly the wide blur, some of the small one.
vec2 _domeSlope(_FieldTaps t) {
    return vec2(0.65 * t.x1.b + 0.35 * t.x1.g - 0.65 * t.x0.b - 0.35 * t.x0.g,
                0.65 * t.y1.b + 0.35 * t.y1.g - 0.65 * t.y0.b - 0.35 * t.y0.g);
}

// Brightness differences; the lighting counts them only inside the mask.
vec2 _lumaDiff(_FieldTaps t) { return vec2(t.x1.a - t.x0.a, t.y1.a - t.y0.a); }

vec2 _maskDiff(_FieldTaps t) { return vec2(t.x1.r - t.x0.r, t.y1.r - t.y0.r); }

// The volume lighting's slope but for the brightness term.
vec2 _volumeSlope(_FieldTaps t) { return _domeSlope(t) * 7.0 + _maskDiff(t) * 1.2; }

// The pack holds the field's texels and two more on every side, so that a
// bilinear read anywhere, within half a texel of the edge and beyond
// included, weighs the same values as the field reads it replaces.
vec2 _packUV(vec2 fieldUV) { return (fieldUV + 2.0 * fieldTexel) / (1.0 + 4.0 * fieldTexel); }
vec2 _fieldUVOfPack(vec2 packUV) { return packUV * (1.0 + 4.0 * fieldTexel) - 2.0 * fieldTexel; }
)GLSL";

}  // namespace shaders
