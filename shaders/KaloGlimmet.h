/*
 * Turns the picture into a grid of dots by taking one colour per cell rather than one per
 * fragment, so every fragment of a cell starts from the same sample. Distance from the cell centre
 * then decides how much of that colour shows, as a dot plus a glow. Colour stays straight, not
 * premultiplied, through tinting and shading until finish multiplies alpha in, so callers must not
 * pass it premultiplied colour. finish reads the input again at the fragment's own uv, so lowering
 * Mix brings back the full-detail picture, not the cell colours.
 */
#pragma once

// The dot-screen effect's shader text: the Kalo family helper library, then
// the dot grid main. The framework compiles it after the common prelude, so
// toP, toUV, srcPM, srcRGB, luma, hash21, hash22, safePM and vol3D are in
// scope, and the parameter uniforms Dot_Size, Gap, Glow, Hue, Tint, Volume_3D
// and Mix are declared ahead of it.

namespace shaders {

// SETUP declares locals, so it must come first in a main and only once. With Dot_Size 27 a cell is
// 27 / 1080 = 0.025 wide: P.x = 0.06 lies in cell 2, centred at 0.0625, which is 0.1 cell away.
// Gap sets the dot's radius in cells: 0 gives 0.5, solid to 0.42 and touching its neighbours; 1
// gives 0.15, solid to 0.07. At full Glow the halo is still exp(-2.5), about 0.08, at the middle
// of a cell's side. There d + halo reaches 2 at the centre, so alpha is clamped here and colour in
// finish. The bluish highlight grows with luma squared, favouring bright cells.
inline constexpr const char* kKaloGlimmetShader = R"GLSL(
// ==================== Kalo helpers ====================

// Opens every Kalo main: picture uv, P space, one target pixel, the input
// under the fragment (premultiplied s4, straight s, alpha a, luma L).
// One line: GLSL 4.10 has no line continuation.
#define SETUP vec2 uv = i_uv / maxUV; vec2 P = toP(uv); vec2 tx = 1.0 / resolution; vec4 s4 = srcPM(uv); float a = s4.a; vec3 s = s4.a > 1e-4 ? s4.rgb / s4.a : vec3(0.0); float L = luma(s);

vec3 S(vec2 p) { return srcRGB(p); }

float LU(vec2 p) { return luma(srcRGB(p)); }

// Steps r times per second.
float tick(float r) { return floor(time * r); }

// Per-pixel grain in -amt/2..amt/2 that changes with time.
float grain(float amt) {
    return (hash21(gl_FragCoord.xy + fract(time * 13.7) * 97.0) - 0.5) * amt;
}

// Branch-free; the 1e-10 terms keep black and grey finite.
vec3 rgb2hsv(vec3 c) {
    vec4 K = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
    vec4 p = mix(vec4(c.bg, K.wz), vec4(c.gb, K.xy), step(c.b, c.g));
    vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
    float d = q.x - min(q.w, q.y);
    return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + 1e-10)), d / (q.x + 1e-10), q.x);
}

vec3 hsv2rgb(vec3 c) {
    vec3 p = abs(fract(c.x + vec3(0.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    return c.z * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), c.y);
}

vec3 hueRGB(float h, float sat) { return hsv2rgb(vec3(fract(h), sat, 1.0)); }

float contrastF(float v, float c) { return clamp((v - 0.5) * (1.0 + 2.0 * c) + 0.5, 0.0, 1.0); }

// Sobel magnitude of luma with taps r pixels apart; the centre is not read.
float edgeMag(vec2 uv, float r) {
    vec2 o = r / resolution;
    float tl = LU(uv + vec2(-o.x, o.y));
    float tc = LU(uv + vec2(0.0, o.y));
    float tr = LU(uv + vec2(o.x, o.y));
    float ml = LU(uv + vec2(-o.x, 0.0));
    float mr = LU(uv + vec2(o.x, 0.0));
    float bl = LU(uv + vec2(-o.x, -o.y));
    float bc = LU(uv + vec2(0.0, -o.y));
    float br = LU(uv + vec2(o.x, -o.y));
    float gx = (tr + 2.0 * mr + br) - (tl + 2.0 * ml + bl);
    float gy = (tl + 2.0 * tc + tr) - (bl + 2.0 * bc + br);
    return sqrt(gx * gx + gy * gy);
}

// Two rings of eight taps, r and r/2 pixels out; weights 2 centre, 1 outer,
// 1.5 inner, 22 in all.
vec3 blurR(vec2 uv, float r) {
    vec3 sum = 2.0 * S(uv);
    float weight = 2.0;
    for (int i = 0; i < 8; i++) {
        float angle = float(i) * 0.785398 + 0.39;
        vec2 d = vec2(cos(angle), sin(angle)) / resolution;
        sum += S(uv + d * r) + 1.5 * S(uv + d * r * 0.5);
        weight += 2.5;
    }
    return sum / weight;
}

// Cellular distances: x to the nearest feature point, y to the second.
vec2 vor(vec2 q) {
    vec2 c0 = floor(q);
    float d1 = 9.0;
    float d2 = 9.0;
    for (int oy = -1; oy <= 1; oy++) {
        for (int ox = -1; ox <= 1; ox++) {
            vec2 id = c0 + vec2(float(ox), float(oy));
            float dist = length(q - id - hash22(id));
            if (dist < d1) {
                d2 = d1;
                d1 = dist;
            } else if (dist < d2) {
                d2 = dist;
            }
        }
    }
    return vec2(d1, d2);
}

// Last step of every Kalo effect: volume lighting, mix with the input
// picture, output guard. A program variant leaves out the volume lighting
// when Volume_3D is off (FX_OFF_VOLUME; vol3D would return its colour) and
// the input when Mix is 1 (FX_OFF_MIX_INPUT; it would weigh nothing).
vec4 finish(vec3 col, float alpha, vec2 uv) {
#ifdef FX_OFF_VOLUME
    vec3 lit = clamp(col, 0.0, 1.0);
#else
    float volume = fxInRange(Volume_3D, 0.0, 1.0);
    vec3 lit = clamp(vol3D(clamp(col, 0.0, 1.0), uv, volume), 0.0, 1.0);
#endif
#ifdef FX_OFF_MIX_INPUT
    vec3 c = lit;
    float aa = clamp(alpha, 0.0, 1.0);
#else
    vec4 o = srcPM(uv);
    vec3 inp = o.a > 1e-4 ? o.rgb / o.a : vec3(0.0);
    float amount = fxInRange(Mix, 0.0, 1.0);
    vec3 c = mix(inp, lit, amount);
    float aa = mix(o.a, clamp(alpha, 0.0, 1.0), amount);
#endif
    return safePM(vec4(c * aa, aa));
}

// ==================== end of Kalo helpers ====================

// Dot grid: square cells in P space from the bottom-left corner, each showing
// the colour at its centre as a soft dot with a halo cut at the cell border.
void main() {
    SETUP
    // Every setting within its range (NaN as its minimum): the cell size
    // divides, and a NaN anywhere would blank the picture.
    float dotSize = fxInRange(Dot_Size, 3.0, 40.0);
    float gap = fxInRange(Gap, 0.0, 1.0);
    float glow = fxInRange(Glow, 0.0, 1.0);
    float hue = fxInRange(Hue, 0.0, 1.0);
    float tint = fxInRange(Tint, 0.0, 1.0);
    float cs = dotSize / 1080.0;
    vec2 ctr = (floor(P / cs) + 0.5) * cs;
    float r = length((P - ctr) / cs);

    vec4 c4 = srcPM(toUV(ctr));
    vec3 cc = c4.a > 1e-4 ? c4.rgb / c4.a : vec3(0.0);
    cc = mix(cc, luma(cc) * hueRGB(hue, 0.8) * 1.4, tint);

    float rr = 0.5 - gap * 0.35;
    float d = 1.0 - smoothstep(rr - 0.08, rr, r);
    float halo = exp(-5.0 * r) * glow;

    float lum = luma(cc);
    vec3 col = cc * (d + halo) * 1.6 + vec3(0.9, 0.95, 1.0) * d * lum * lum * 0.6;
    float alpha = c4.a * clamp(d + halo, 0.0, 1.0);
    fragColor = finish(col, alpha, uv);
}
)GLSL";

}  // namespace shaders
