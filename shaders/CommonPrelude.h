/*
 * Joins three GLSL pieces into one constant string while the C++ is compiled, so including it
 * costs no work at run time. In the GLSL, positions arrive as picture uv, are clamped and read
 * from the input, mask, physics and relief textures. The lighting functions gather those reads in
 * one _ReliefTaps struct, take colours out of premultiplied form to light them, and multiply alpha
 * back in. _reliefPacked fills the struct from the relief pack, which must have been written
 * earlier in the same frame; _reliefDirect works out the same values from the fields themselves.
 * An effect's result passes through safePM last.
 */
#pragma once

#include "shaders/JoinedText.h"
#include "shaders/ReliefFieldTaps.h"

// The GLSL every effect program is compiled with, placed after the program's
// header, the parameter uniforms and the wrapper declarations. It expects
// `resolution`, `time`, `inputTexture`, `fragColor` and the float uniforms
// `Scope`, `Mask_Source`, `Luma_Key` and `Inertia` ahead of it. The common
// section comes first; after its closing banner follow the output-stage
// helpers that the main wrapper uses. No #version line and no entry point:
// the assembled program supplies both.

namespace shaders {

// Holds declarations that need nothing from the shared field reads, so it can stand ahead of them.
// maxUV scales a picture position to the used part of the input: with 1920 of 2048 texels used,
// its x is 0.9375, and uv.x = 1 lands there before srcPM pulls it half a texel inwards. fxRimDrift
// has one shift per octave of _fbm2Shifted, so its size must stay equal to that loop's five steps.
// Wrapping a shift is harmless because _noiseCell repeats every 2048 cells: cell 2050 hashes as
// cell 2.
inline constexpr const char* kCommonPreludeHead = R"GLSL(
// ===================== QarFX common section =====================

// Picture uv to input-texture units: the used part of the input texture, each
// in (0, 1].
uniform vec2 maxUV;
// Host bars elapsed, fractional.
uniform float beatClock;
// The relief rim's lumps drift with the clock: each noise octave's shift,
// worked out in double seconds on the CPU and wrapped into the lattice.
uniform vec2 fxRimDrift[5];

// The motion field (see motionAt).
uniform sampler2D motionField;
// The motion field at p (uv): r motion history, g raw motion, b luma; bound
// only while the framework runs it for the effect.
vec4 motionAt(vec2 p) { return texture(motionField, clamp(p, 0.0, 1.0)); }

)GLSL";

// After the field reads shared with the relief field pass.
inline constexpr const char* kCommonPreludeBody = R"GLSL(
// The physics field: rg body velocity (uv per second), ba spring displacement
// (uv).
uniform sampler2D physField;
// The body's velocity at p (uv), in uv per second.
vec2 bodyVel(vec2 p) { return texture(physField, clamp(p, 0.0, 1.0)).rg; }
// The inertial spring displacement at p (uv), in uv.
vec2 inertiaD(vec2 p) { return texture(physField, clamp(p, 0.0, 1.0)).ba; }

// The effect's memory of the previous frame (effects that call EnableState).
uniform sampler2D stateTex;
// One texel of stateTex, in uv.
uniform vec2 stateTexel;
// Seconds since the memory's previous frame.
uniform float stateDt;
// The number of the memory pass within this frame, from 0.
uniform int stateIter;

// Past frames, newest first (effects that call EnableHistory); see echoAt.
uniform sampler2D echoTex0;
uniform sampler2D echoTex1; // the second newest past frame
uniform sampler2D echoTex2; // the third newest past frame
uniform sampler2D echoTex3; // the oldest past frame
// How old each past frame is, in seconds: x for echoTex0 to w for echoTex3.
uniform vec4 echoAge;
// The number of past frames kept, 0..4.
uniform int echoCount;

// Past frame i at p (uv), newest first: 0 reads echoTex0 (effects that call
// EnableHistory).
// Any index past the ring, negative ones included, reads the oldest slot.
vec4 echoAt(int i, vec2 p) {
    vec2 q = clamp(p, 0.0, 1.0);
    if (i == 0) return texture(echoTex0, q);
    if (i == 1) return texture(echoTex1, q);
    if (i == 2) return texture(echoTex2, q);
    return texture(echoTex3, q);
}

// The effect's memory of the previous frame at p (uv), filtered (effects that
// call EnableState).
vec4 stateAt(vec2 p) { return texture(stateTex, clamp(p, 0.0, 1.0)); }
// The unfiltered texel of the effect's memory under p (uv).
vec4 stateCell(vec2 p) { return _cellAt(stateTex, p); }

// The pre-pass (effects that call EnablePre).
uniform sampler2D preTex;
// One texel of preTex, in uv.
uniform vec2 preTexel;
// The pre-pass at p (uv), filtered (effects that call EnablePre).
vec4 preAt(vec2 p) { return texture(preTex, clamp(p, 0.0, 1.0)); }
// The unfiltered texel of the pre-pass under p (uv), for data that is the
// same over a cell.
vec4 preCell(vec2 p) { return _cellAt(preTex, p); }

#define PI 3.14159265359 // pi
#define TAU 6.28318530718 // two pi, a whole turn in radians

// The target's width over its height: P space is ASPECT() wide and 1 high.
// A target height below one pixel counts as one.
float ASPECT() { return resolution.x / max(resolution.y, 1.0); }
// One pixel of the target in P units.
float PX() { return 1.0 / max(resolution.y, 1.0); }
// Picture uv to P space, (uv.x * ASPECT(), uv.y), where lengths in x and y
// are alike.
vec2 toP(vec2 uv) { return vec2(uv.x * ASPECT(), uv.y); }
// P space back to picture uv.
vec2 toUV(vec2 P) { return vec2(P.x / ASPECT(), P.y); }

// The matrix that turns a vector counter-clockwise by a radians: rot2(a) * v.
mat2 rot2(float a) {
    float c = cos(a);
    float s = sin(a);
    return mat2(c, s, -s, c);
}

// A hash of p, 0..1.
// Hashes without trigonometry, so they repeat exactly across drivers.
float hash11(float p) {
    p = fract(p * 0.1031);
    p *= p + 33.33;
    p *= p + p;
    return fract(p);
}

// A hash of a 2D point, 0..1.
float hash21(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

// Two hashes of a 2D point, each 0..1.
vec2 hash22(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * vec3(0.1031, 0.1030, 0.0973));
    q += dot(q, q.yzx + 33.33);
    return fract((q.xx + q.yz) * q.zy);
}

// Three hashes of a 2D point, each 0..1.
vec3 hash32(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * vec3(0.1031, 0.1030, 0.0973));
    q += dot(q, q.yxz + 33.33);
    return fract((q.xxy + q.yzz) * q.zyx);
}

// The lattice repeats every 2048 cells, so a noise moved by whole periods
// is the same noise, and the hash only sees cells within 1024 of 0, where it
// keeps its precision (cells there are hashed as they are).
vec2 _noiseCell(vec2 c) { return c - 2048.0 * floor((c + 1024.0) / 2048.0); }

// Value noise on the integer lattice, 0..1.
float vnoise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    vec2 j = i + 1.0;
    return mix(mix(hash21(_noiseCell(i)), hash21(_noiseCell(vec2(j.x, i.y))), u.x),
               mix(hash21(_noiseCell(vec2(i.x, j.y))), hash21(_noiseCell(j)), u.x), u.y);
}

// 3D simplex noise on the skewed tetrahedral lattice; gradients come from a
// 7 x 7 grid folded onto an octahedron, permutation by polynomial mod 289.
vec3 _m289(vec3 x) { return x - floor(x * (1.0 / 289.0)) * 289.0; }
vec4 _m289(vec4 x) { return x - floor(x * (1.0 / 289.0)) * 289.0; }
vec4 _perm(vec4 x) { return _m289((x * 34.0 + 1.0) * x); }
vec4 _tis(vec4 r) { return 1.79284291400159 - 0.85373472095314 * r; }

// 3D simplex noise, about -1..1.
float snoise(vec3 v) {
    const vec2 C = vec2(1.0 / 6.0, 1.0 / 3.0);
    const vec4 D = vec4(0.0, 0.5, 1.0, 2.0);

    // Skew into the simplex lattice to find the first corner, unskew back.
    vec3 i = floor(v + dot(v, C.yyy));
    vec3 x0 = v - i + dot(i, C.xxx);

    // The other three corners, chosen by the order of x0's components.
    vec3 g = step(x0.yzx, x0.xyz);
    vec3 l = 1.0 - g;
    vec3 i1 = min(g.xyz, l.zxy);
    vec3 i2 = max(g.xyz, l.zxy);
    vec3 x1 = x0 - i1 + C.xxx;
    vec3 x2 = x0 - i2 + C.yyy;
    vec3 x3 = x0 - D.yyy;

    i = _m289(i);
    vec4 p = _perm(_perm(_perm(
                 i.z + vec4(0.0, i1.z, i2.z, 1.0))
               + i.y + vec4(0.0, i1.y, i2.y, 1.0))
               + i.x + vec4(0.0, i1.x, i2.x, 1.0));

    float n_ = 0.142857142857;
    vec3 ns = n_ * D.wyz - D.xzx;

    vec4 j = p - 49.0 * floor(p * ns.z * ns.z);
    vec4 x_ = floor(j * ns.z);
    vec4 y_ = floor(j - 7.0 * x_);

    vec4 x = x_ * ns.x + ns.yyyy;
    vec4 y = y_ * ns.x + ns.yyyy;
    vec4 h = 1.0 - abs(x) - abs(y);

    vec4 b0 = vec4(x.xy, y.xy);
    vec4 b1 = vec4(x.zw, y.zw);
    vec4 s0 = floor(b0) * 2.0 + 1.0;
    vec4 s1 = floor(b1) * 2.0 + 1.0;
    vec4 sh = -step(h, vec4(0.0));

    vec4 a0 = b0.xzyw + s0.xzyw * sh.xxyy;
    vec4 a1 = b1.xzyw + s1.xzyw * sh.zzww;

    vec3 p0 = vec3(a0.xy, h.x);
    vec3 p1 = vec3(a0.zw, h.y);
    vec3 p2 = vec3(a1.xy, h.z);
    vec3 p3 = vec3(a1.zw, h.w);

    vec4 norm = _tis(vec4(dot(p0, p0), dot(p1, p1), dot(p2, p2), dot(p3, p3)));
    p0 *= norm.x;
    p1 *= norm.y;
    p2 *= norm.z;
    p3 *= norm.w;

    vec4 m = max(0.6 - vec4(dot(x0, x0), dot(x1, x1), dot(x2, x2), dot(x3, x3)), 0.0);
    m = m * m;
    return 42.0 * dot(m * m, vec4(dot(p0, x0), dot(p1, x1), dot(p2, x2), dot(p3, x3)));
}

// Five octaves, each read with its lattice moved by shift[k] cells.
float _fbm2Shifted(vec2 p, vec2 shift[5]) {
    float sum = 0.0;
    float amp = 0.5;
    mat2 r = rot2(0.5);
    for (int k = 0; k < 5; ++k) {
        sum += amp * vnoise(p + shift[k]);
        p = r * p * 2.03 + vec2(11.7, 11.7);
        amp *= 0.5;
    }
    // The five amplitudes sum to 0.96875.
    return sum / 0.96875;
}

// Five octaves of vnoise, 0..1 (never quite 1).
float fbm2(vec2 p) { return _fbm2Shifted(p, vec2[5](vec2(0.0), vec2(0.0), vec2(0.0), vec2(0.0), vec2(0.0))); }

// Four octaves of snoise, remapped to about 0..1.
float fbm3(vec3 p) {
    float sum = 0.0;
    float amp = 0.5;
    for (int k = 0; k < 4; ++k) {
        sum += amp * snoise(p);
        p = p * 2.02 + vec3(5.1, 1.7, 9.3);
        amp *= 0.5;
    }
    return 0.5 + 0.5 * sum / 0.9375;
}

// The luma of a straight colour, with the weights 0.299, 0.587, 0.114.
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }

// A parameter's value held within lo..hi, NaN as lo: read every parameter
// through it.
// A parameter as the program may use it: hosts can send any float, so NaN
// counts as lo and everything else is held within lo..hi, its range. The
// framework's C++ reads the same parameters by the same rule.
float fxInRange(float v, float lo, float hi) { return isnan(v) ? lo : clamp(v, lo, hi); }

// Straight colour of a premultiplied one; black where coverage is negligible.
vec3 _straight(vec4 c) { return c.a > 1e-4 ? c.rgb / c.a : vec3(0.0); }

// The input picture at p (uv), premultiplied; p is held within the picture.
// The input texture may be padded beyond maxUV: the filter's taps are kept
// half a texel inside the picture, so its edge reads the edge texel and never
// blends in the padding.
vec4 srcPM(vec2 p) {
    vec2 inner = 0.5 / vec2(textureSize(inputTexture, 0));
    return texture(inputTexture, clamp(clamp(p, 0.0, 1.0) * maxUV, inner, max(maxUV - inner, inner)));
}
// The input picture's straight colour at p (uv), black where alpha is at most
// 1e-4.
vec3 srcRGB(vec2 p) { return _straight(srcPM(p)); }

// The person mask at p (picture uv, not P space), full resolution, 0..1; 1
// everywhere while Scope is "Full Frame".
// The same per-pixel rule the mask field pass applies per tap, so the full
// resolution mask and the low resolution field agree.
float maskAt(vec2 p) {
    vec4 c = srcPM(p);
    if (Scope < 0.5) return 1.0;
    int m = int(Mask_Source + 0.5);
    if (m == 1) {
        float key = fxInRange(Luma_Key, 0.0, 1.0);
        return smoothstep(key - 0.04, key + 0.04, luma(_straight(c))) * step(1e-4, c.a);
    }
    if (m == 2) return 1.0;
    return c.a;
}

// The mask field's four neighbours of a point, a texel and a half away.
struct _GradTaps { vec4 x1; vec4 x0; vec4 y1; vec4 y0; };

_GradTaps _gradTaps(vec2 p) {
    vec2 e = fieldTexel * 1.5;
    _GradTaps t;
    t.x1 = field(p + vec2(e.x, 0.0));
    t.x0 = field(p - vec2(e.x, 0.0));
    t.y1 = field(p + vec2(0.0, e.y));
    t.y0 = field(p - vec2(0.0, e.y));
    return t;
}

// Channel ch of the four taps as (x1, x0, y1, y0).
vec4 _gradChannel(_GradTaps t, int ch) { return vec4(t.x1[ch], t.x0[ch], t.y1[ch], t.y0[ch]); }

vec2 _gradOf4(vec4 q) {
    vec2 e = fieldTexel * 1.5;
    return vec2((q.x - q.y) / (2.0 * e.x), (q.z - q.w) / (2.0 * e.y));
}

// Change of channel ch per uv unit; points into the person where the mask
// grows inwards.
vec2 fieldGrad(vec2 p, int ch) { return _gradOf4(_gradChannel(_gradTaps(p), ch)); }

// The wide blur under the relief's drop shadow and under its contact shadow.
vec2 _shadowB(vec2 uv) {
    return vec2(field(uv + vec2(-0.02, 0.032)).b, field(uv + vec2(-0.004, 0.006)).b);
}

// The relief field pack, written each frame the relief or the volume
// lighting draws (see the relief field pass).
uniform sampler2D reliefSlopes;
// The relief field pack's slopes for vol3D (read through vol3D).
uniform sampler2D volumeSlopes;
// The relief field pack's rim taps for make3DPM (read through make3DPM).
uniform sampler2D reliefRimTaps;

// What the relief and the volume lighting read around a point; each reads
// only its own members, so the compiler drops the other fetches. The shadow
// reads and the body velocity stay direct: the shadows' offsets are not whole
// texels, so packed they would only come close.
struct _ReliefTaps {
    vec4 c;       // the mask field at the point
    vec4 slopes;  // _domeSlope, _lumaDiff
    vec4 volume;  // _volumeSlope, _lumaDiff
    vec2 shadow;  // _shadowB
    vec2 vel;     // bodyVel
    vec4 rim;     // the wide blur a texel and a half either side, (x1, x0, y1, y0)
};

_ReliefTaps _reliefPacked(vec2 uv) {
    vec2 q = _packUV(uv);
    _ReliefTaps r;
    r.c = field(uv);
    r.slopes = texture(reliefSlopes, q);
    r.volume = texture(volumeSlopes, q);
    r.shadow = _shadowB(uv);
    r.vel = bodyVel(uv);
    r.rim = vec4(texture(reliefRimTaps, _packUV(uv + vec2(0.5 * fieldTexel.x, 0.0))).rg,
                 texture(reliefRimTaps, _packUV(uv + vec2(0.0, 0.5 * fieldTexel.y))).ba);
    return r;
}

// The same values from the fields themselves: what the pack stands for.
_ReliefTaps _reliefDirect(vec2 uv) {
    _FieldTaps t = _fieldTaps(uv);
    _ReliefTaps r;
    r.c = t.c;
    r.slopes = vec4(_domeSlope(t), _lumaDiff(t));
    r.volume = vec4(_volumeSlope(t), _lumaDiff(t));
    r.shadow = _shadowB(uv);
    r.vel = bodyVel(uv);
    r.rim = _gradChannel(_gradTaps(uv), 2);
    return r;
}

// Highlight powers by repeated squaring: a few products where pow goes
// through a logarithm and an exponential.
float _pow40(float x) {
    float x2 = x * x;
    float x4 = x2 * x2;
    float x8 = x4 * x4;
    float x16 = x8 * x8;
    return x16 * x16 * x8;
}

// Lit so that a flat field (no slopes, b = 1) returns col exactly: diffuse
// and highlight are measured against their values on a flat surface.
vec3 _vol3DLit(vec3 col, _ReliefTaps r, float amt) {
    vec2 gL = r.volume.zw * step(0.2, r.c.r);
    vec3 N = normalize(vec3(-(r.volume.xy + gL * 1.8), 1.0));
    vec3 Ld = normalize(vec3(-0.45, 0.55, 0.7));
    vec3 H = normalize(Ld + vec3(0.0, 0.0, 1.0));
    float flatD = 0.3 + Ld.z;
    float flatS = _pow40(H.z);
    float dif = (0.3 + clamp(dot(N, Ld), 0.0, 1.0)) / flatD;
    float rim = pow(1.0 - clamp(N.z, 0.0, 1.0), 1.6);
    float spc = max(_pow40(clamp(dot(N, H), 0.0, 1.0)) - flatS, 0.0);
    float ao = r.c.b > 0.98 ? 1.0 : smoothstep(0.0, 0.6, r.c.b) * 0.45 + 0.55;
    vec3 lit = col * dif * ao + (col * 0.6 + 0.4) * rim * 0.7 + vec3(spc) * 0.55;
    return mix(col, lit, amt * smoothstep(0.02, 0.25, r.c.r + r.c.g * 0.5));
}

// col (straight) lit as a 3D volume over the body at uv, mixed in by amt; a
// flat field keeps col.
// Reads the relief field pack, which the framework writes for an effect whose
// text calls vol3D, on the frames its Volume_3D, where it has one, is on.
vec3 vol3D(vec3 col, vec2 uv, float amt) {
    if (amt <= 0.001) return col;
    return _vol3DLit(col, _reliefPacked(uv), amt);
}

// vol3D of a premultiplied colour; alpha is kept.
vec4 vol3DPM(vec4 pm, vec2 uv, float amt) {
    return vec4(vol3D(_straight(pm), uv, amt) * pm.a, pm.a);
}
// A four-stop gradient map: t (held within 0..1) runs from a through b and c
// to d.
vec3 grad4(float t, vec3 a, vec3 b, vec3 c, vec3 d) {
    float s = clamp(t, 0.0, 1.0) * 3.0;
    if (s < 1.0) return mix(a, b, s);
    if (s < 2.0) return mix(b, c, s - 1.0);
    return mix(c, d, s - 2.0);
}

// The colour 0xRRGGBB as vec3: hex(0xFF8000) is (1, 128/255, 0).
vec3 hex(int h) {
    return vec3((h >> 16) & 255, (h >> 8) & 255, h & 255) / 255.0;
}

// Straight colour and coverage to a premultiplied output, both held within
// 0..1.
vec4 outPM(vec3 c, float a) {
    float k = clamp(a, 0.0, 1.0);
    return vec4(clamp(c, 0.0, 1.0) * k, k);
}

// Last step of every effect: no NaN or infinity reaches the host, and no
// colour channel exceeds alpha (which would show as a bright fringe).
vec4 safePM(vec4 c) {
    if (any(isnan(c)) || any(isinf(c))) return vec4(0.0);
    c = clamp(c, 0.0, 1.0);
    return vec4(min(c.rgb, vec3(c.a)), c.a);
}

// Premultiplied top laid over under.
vec4 over(vec4 top, vec4 under) { return top + under * (1.0 - top.a); }

// =================== end of QarFX common section ===================

// The body's velocity at p (uv) in P units per second (bodyVel scaled by
// 1.6).
vec2 bodyVelP(vec2 p) {
    vec2 v = bodyVel(p) * 1.6;
    return vec2(v.x * ASPECT(), v.y);
}

// The spring displacement at p (uv) in P units, times Inertia.
vec2 inertiaP(vec2 p) {
    vec2 d = inertiaD(p);
    return vec2(d.x * ASPECT(), d.y) * Inertia;
}

// The tube's band test and the relief's lighting test go through these
// hooks. The plugin takes the plain conditions; the GPU work model
// (bench/gpumodel) links variants of a program that define them first: one
// that marks the pixels taking each side, and one per hook with its side
// never taken, to price the program where a block of pixels skips a side.
#ifndef FX_RIM_BAND
#define FX_RIM_BAND(reached) (reached)
#endif
#ifndef FX_RELIEF_LIT
#define FX_RELIEF_LIT(lit) (lit)
#endif

// The tube's contour level and half width.
float _rimLevel(float inset) { return 0.5 + inset * 0.2; }
float _rimHalfWidth(float width) { return 0.05 + 0.14 * width; }

// Whether the tube can show where the wide blur is b. Its weight is
// w = 1 - |b - cb| / hw + nz with |nz| <= 0.6 |lumpy| (the noise is finite and
// within 0..1, give or take a rounding), so past that reach w <= 0 whatever the
// noise. The margin (a thousandth, and 1e-3) is far above any rounding or
// contraction of w's own sum, so a pixel outside never had w > 0; written as
// !(d > reach) so that NaN counts as reached, as it did before the test.
bool _rimBandReached(float b, float width, float inset, float lumpy) {
    if (width <= 0.001) return false;
    float d = abs(b - _rimLevel(inset)) / _rimHalfWidth(width);
    return !(d > (1.0 + 0.6 * abs(lumpy)) * 1.001 + 1e-3);
}

// The tube where its band is reached: the noise and the lighting.
vec4 _rimTubeIn(vec2 uv, float b, vec4 g, float width, vec3 c0, vec3 c1, vec3 hi, float gloss, float inset,
                float lumpy) {
    float hw = _rimHalfWidth(width);
    float cb = _rimLevel(inset);
    vec2 pp = uv * vec2(ASPECT(), 1.0);
    float nz = (_fbm2Shifted(pp * 7.0, fxRimDrift) - 0.5) * lumpy * 1.2;
    float w = 1.0 - abs(b - cb) / hw + nz;
    if (w <= 0.0) return vec4(0.0);
    float wx = abs(g.x - cb) - abs(g.y - cb);
    float wy = abs(g.z - cb) - abs(g.w - cb);
    float prof = sqrt(clamp(w, 0.0, 1.0));
    vec3 N = normalize(vec3(vec2(wx, wy) / hw * 5.0 / max(prof, 0.2) + vec2(nz, nz) * 0.6, 1.0));
    vec3 Ld = normalize(vec3(-0.4, 0.6, 0.7));
    float df = max(dot(N, Ld), 0.0);
    float sp = pow(max(dot(reflect(-Ld, N), vec3(0.0, 0.0, 1.0)), 0.0), 20.0 + 60.0 * gloss);
    float fr = (1.0 - N.z) * (1.0 - N.z);
    vec3 col = mix(c0, c1, df) * (0.45 + 0.7 * df) + hi * sp * (0.4 + gloss) + c1 * fr * 0.35;
    float al = smoothstep(0.0, 0.15, w);
    return vec4(col * al, al);
}

// A lit tube along the contour where the wide blur equals cb; inset moves it
// into the body, lumpy lets slow noise swell and thin it. From the wide blur
// at uv (b) and at the four gradient taps around it, (x1, x0, y1, y0).
// Outside the band the noise is never worked out.
vec4 _rimTube3(vec2 uv, float b, vec4 g, float width, vec3 c0, vec3 c1, vec3 hi, float gloss, float inset,
               float lumpy) {
    if (!FX_RIM_BAND(_rimBandReached(b, width, inset, lumpy))) return vec4(0.0);
    return _rimTubeIn(uv, b, g, width, c0, c1, hi, gloss, inset, lumpy);
}

// A lit tube along the body's outline, premultiplied: width, colours c0 to
// c1, highlight hi, gloss, inset, lumpiness.
vec4 rimTube3(vec2 uv, float width, vec3 c0, vec3 c1, vec3 hi, float gloss, float inset, float lumpy) {
    return _rimTube3(uv, field(uv).b, _gradChannel(_gradTaps(uv), 2), width, c0, c1, hi, gloss, inset, lumpy);
}

// Whether every component is a finite float (NaN and infinities are not).
bool _finite4(vec4 v) { return all(lessThan(abs(v), vec4(3.0e38))); }

// The effect's colour as a lit relief over the body, with a tube along the
// outline and a drop shadow where the relief is transparent.
vec4 _make3DLit(vec4 fx, vec2 uv, _ReliefTaps t, float relief, float edge, float shadow) {
    vec3 c = _straight(fx);
    float cm = max(c.r, max(c.g, c.b));
    vec3 hueC = cm > 1e-3 ? c / cm : vec3(1.0);

    // Where the effect is fully transparent the lit colour is multiplied by
    // its alpha, 0, so r is (0, 0, 0, 0) whatever the light, as long as the
    // light is finite: it is for finite slopes, velocity, wide blur and
    // relief (c is 0 there and every term of lit is bounded). Other inputs
    // are lit as they always were, so a NaN reaches safePM as before.
    vec4 r = vec4(0.0);
    if (FX_RELIEF_LIT(!(fx.a == 0.0 && _finite4(t.slopes) && _finite4(vec4(t.vel, t.c.b, relief))))) {
        vec2 gB = t.slopes.xy;
        vec2 gL = t.slopes.zw * step(0.2, t.c.r);
        vec3 N = normalize(vec3(-(gB * 7.5 + gL * 2.2) * relief, 1.0));

        // The key light swings against the body's motion, so reflections
        // slide as on a turning object.
        vec2 bv = t.vel * 1.6;
        vec3 Lk = normalize(vec3(-0.45 - bv.x * 0.5, 0.62 - bv.y * 0.5, 0.62));
        vec3 Lr = normalize(vec3(0.75, 0.25, -0.35));
        vec3 Lf = normalize(vec3(0.5, -0.3, 0.8));
        vec3 Hk = normalize(Lk + vec3(0.0, 0.0, 1.0));

        float dk = max(dot(N, Lk), 0.0);
        float df = max(dot(N, Lf), 0.0);
        float wrapR = clamp((dot(N, Lr) + 0.55) / 1.55, 0.0, 1.0);
        float fo = 1.0 - max(N.z, 0.0);
        float fres = fo * fo * sqrt(fo);
        // nh^110 and nh^14 from one chain of squares.
        float nh = max(dot(N, Hk), 0.0);
        float nh2 = nh * nh;
        float nh4 = nh2 * nh2;
        float nh8 = nh4 * nh4;
        float nh32 = (nh8 * nh8) * (nh8 * nh8);
        float broad = nh8 * nh4 * nh2;
        float coat = nh32 * nh32 * nh32 * broad;
        float ao = mix(0.55, 1.0, smoothstep(0.45, 0.92, t.c.b));

        vec3 lit = c * (vec3(1.0, 0.96, 0.9) * dk + vec3(0.75, 0.85, 1.0) * df * 0.28 + 0.4) * ao
                 + vec3(1.0, 0.97, 0.92) * (coat * 0.95 + broad * 0.18)
                 + mix(vec3(0.65, 0.8, 1.0), hueC, 0.65) * fres * wrapR * 0.9;
        lit = 1.0 - exp(-lit * 1.7);
        lit = mix(vec3(luma(lit)), lit, 1.18);
        r = vec4(mix(c, lit, clamp(relief * 1.1, 0.0, 1.0)) * fx.a, fx.a);
    }

    // The tube reads the same taps as the gradient, and the centre tap. Only
    // its band needs its tint (a read of the input) and its noise.
    vec4 rim = vec4(0.0);
    if (FX_RIM_BAND(_rimBandReached(t.c.b, edge, 0.35, 0.55))) {
        vec2 g = _gradOf4(t.rim);
        vec2 w = length(g) > 1e-3 ? normalize(g) * 0.015 : vec2(0.0);
        vec4 s4 = srcPM(uv + w);
        vec3 tint = fx.a > 0.25 ? c : (s4.a > 1e-3 ? s4.rgb / s4.a : vec3(0.6));
        rim = _rimTubeIn(uv, t.c.b, t.rim, edge, tint * 0.3, tint * 1.15 + 0.05, vec3(1.0), 0.9, 0.35, 0.55);
    }
    vec4 res = over(rim, r);

    // Drop shadow cast from up-left plus a tight contact shadow.
    float sh = smoothstep(0.05, 0.55, t.shadow.x) * 0.55 + smoothstep(0.3, 0.6, t.shadow.y) * 0.35;
    return over(res, vec4(0.0, 0.0, 0.0, clamp(sh * shadow, 0.0, 0.9) * (1.0 - res.a)));
}

// fx (premultiplied) as a lit 3D relief over the body with a rim and a drop
// shadow, as Studio_3D draws it.
vec4 make3DPM(vec4 fx, vec2 uv, float relief, float edge, float shadow) {
    return _make3DLit(fx, uv, _reliefPacked(uv), relief, edge, shadow);
}
// Premultiplied "over" onto a straight colour with coverage; keeps soft
// edges right over transparent areas.
void hudOver(inout vec3 col, inout float alpha, vec4 hud) {
    float na = hud.a + alpha * (1.0 - hud.a);
    if (na > 1e-4) col = (hud.rgb + col * alpha * (1.0 - hud.a)) / na;
    alpha = na;
}
)GLSL";

// The order is binding, because GLSL needs a name declared before its use. The body calls field,
// _fieldTaps, _packUV and _domeSlope and reads fieldTexel without declaring them, so it has to
// follow the shared field reads. Each literal of the head and body opens and closes with a line
// break, so a // comment at the end of one cannot swallow the first declaration of the next. The
// array itself is constexpr so that its contents can be measured during compilation as well as
// copied; a piece built at run time could not take part.
inline constexpr const char* const kCommonPreludeParts[] = {kCommonPreludeHead, kReliefFieldTaps,
                                                           kCommonPreludeBody};
// The length has to be known before the text can be stored, since it is a template argument and
// thus part of the result's type. That is why the same parts are passed twice, once to be measured
// and once to be joined; giving the two calls different lists would size the storage for another
// text. The type is left to auto because it changes whenever a piece grows or shrinks. As a
// namespace-scope constant the joined text lives for the whole process, and being inline it is one
// object shared by all translation units that include it.
inline constexpr auto kCommonPreludeText = JoinTexts<JoinedSize(kCommonPreludeParts)>(kCommonPreludeParts);
// A plain pointer to the joined characters, so users need not name a type that depends on the
// text's length. It carries no length of its own: sizeof gives the size of a pointer, and the end
// is found by the terminating null. It stays valid because it points into kCommonPreludeText,
// which is never destroyed before static storage ends. Being a constant expression, it can stand
// as one element in another constexpr list of parts, and it is ready before any dynamic
// initialisation runs, so static objects elsewhere may read it in their constructors.
inline constexpr const char* kCommonPrelude = kCommonPreludeText.text;

}  // namespace shaders
