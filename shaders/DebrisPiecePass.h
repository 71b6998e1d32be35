/*
 * Assembles, from pieces of GLSL text joined at compile time, a vertex and a fragment stage that
 * turn rows of state textures into shaded sprites. The vertex stage fetches the four state texels
 * of its instance once and passes them on flat, and both stages run the same viewOf on them, so
 * the quad and the fragment test agree on centre and reach. The fragment stage then works in a
 * fixed order: position, coverage, colour, and the split into four outputs. Several texts stop
 * inside an open function or branch that the next one closes, so they compile only in the order of
 * the arrays at the end.
 */
#pragma once

#include "shaders/DebrisRandom.h"
#include "shaders/JoinedText.h"

// Debris pieces, one instanced draw of all 96 for each band of output rows
// the layers hold: the vertex stage reads a piece's state, drops a dead one
// (a degenerate quad) and spans its quad on screen; the fragment stage shades
// that one piece into the layers behind and in front of the picture, each with its emitted light.
// Drawn in index order with premultiplied "over" blending, so a later piece
// covers the earlier ones; light carries alpha 0 and so adds up.
namespace shaders {

// Shared by both stages: the piece's place, size and reach on screen.
inline constexpr const char* kDebrisPieceCommon = R"GLSL(
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform float aspect;
uniform float lastDt;
uniform float mStretch;
uniform float mExpand;
uniform float mFlutA;
uniform float mFlutW;
uniform float mQuant;
// The output's pixels, which the layers cover a band of rows at a time.
uniform vec2 outputSize;

// The camera stands this many picture heights in front of the performer.
const float DCAM = 2.0;

struct PieceView {
    float persp; // nearer is bigger
    vec2 cp;     // centre in P space
    vec2 vP;     // velocity on screen
    float spd;
    float sz0;
    float ext;   // nothing of the piece lies farther than this from cp
};

PieceView viewOf(vec4 S0, vec4 S2, vec4 S3)
{
    PieceView v;
    vec2 ctr = vec2(aspect * 0.5, 0.5);
    v.persp = DCAM / max(DCAM + S3.x, 0.35);
    v.cp = ctr + (vec2(S0.x * aspect, S0.y) - ctr) * v.persp;
    v.vP = vec2(S0.z * aspect, S0.w) * v.persp;
    v.spd = length(v.vP);
    v.sz0 = S2.x * v.persp;
    v.ext = v.sz0 * (1.0 + mStretch * v.spd * 8.0) * (1.0 + mExpand) * 1.7 + mFlutA * 0.2 + v.spd * lastDt * 1.5;
    return v;
}
)GLSL";

// The quad a piece is drawn on, shared by the pieces and the reached tiles:
// a rectangle about its centre that holds every pixel where it can cover
// more than a thousandth, which is all its fragment stage keeps. Along its
// path that is its reach; across it, its shape's reach in sizes (or the
// end-of-life blur's 1.67), what flutter shifts it by and what snapping to
// the quantising grid moves it by, with 1 % to spare. A resting piece gets a
// square of that size.
inline constexpr const char* kDebrisPieceQuad = R"GLSL(
// Sizes from its path beyond which the material's shape covers a thousandth
// of a pixel at most.
uniform float shapeReach;

const vec2 kQuadCorners[6] = vec2[6](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(1.0, 1.0),
                                     vec2(-1.0, -1.0), vec2(1.0, 1.0), vec2(-1.0, 1.0));

// A corner of the piece's quad in P space, margin farther out on every side.
vec2 pieceQuadCorner(PieceView v, float life, int vertex, float margin)
{
    float endB = 1.0 - smoothstep(0.0, 0.5, life);
    float sz = max(v.sz0 * (1.0 + mExpand * (1.0 - life)) * (1.0 + 0.35 * endB), 1e-5);
    float reach = max(shapeReach, endB > 0.0 ? 1.67 : 0.0);
    float flutter = abs(mFlutA / max(mFlutW, 1e-3)) * v.persp;
    float snap = mQuant > 0.5 ? 0.7072 * max(sz, 0.004) : 0.0;
    float across = min((reach * sz + flutter + snap) * 1.01, v.ext);
    bool moving = v.spd > 1e-4;
    vec2 e = moving ? v.vP / v.spd : vec2(1.0, 0.0);
    float along = moving ? v.ext : across;
    vec2 c = kQuadCorners[vertex % 6];
    return v.cp + e * (c.x * (along + margin)) + vec2(-e.y, e.x) * (c.y * (across + margin));
}
)GLSL";

inline constexpr const char* kDebrisPieceVSMain = R"GLSL(
// The output row the layers' first row stands for, and the layers' rows.
uniform float bandOrigin;
uniform float bandRows;

flat out int piece;
flat out vec4 st0;
flat out vec4 st1;
flat out vec4 st2;
flat out vec4 st3;

void main()
{
    int i = gl_InstanceID;
    piece = i;
    st0 = texelFetch(s0Tex, ivec2(i, 0), 0);
    st1 = texelFetch(s1Tex, ivec2(i, 0), 0);
    st2 = texelFetch(s2Tex, ivec2(i, 0), 0);
    st3 = texelFetch(s3Tex, ivec2(i, 0), 0);
    PieceView v = viewOf(st0, st2, st3);
    // Two pixels of margin, so no pixel centre within the quad is missed.
    vec2 P = pieceQuadCorner(v, st1.x, gl_VertexID, 2.0 / outputSize.y);
    // The band's rows of the output span the layers.
    float rowInBand = P.y * outputSize.y - bandOrigin;
    vec2 ndc = vec2(P.x / aspect, rowInBand / bandRows) * 2.0 - 1.0;
    bool drawn = st1.x > 0.0 && !isnan(v.ext) && !isinf(v.ext);
    gl_Position = drawn ? vec4(ndc, 0.0, 1.0) : vec4(0.0, 0.0, 0.0, 1.0);
}
)GLSL";

// Opens main and leaves it open; its locals, such as dp0, life, z and persp, are what the coverage
// and colour texts work on, so renaming one breaks those too. Adding bandOrigin to gl_FragCoord
// undoes the vertex stage's shift, which keeps uv and P in whole-output terms whichever band is
// drawn. The circle test trims quad corners beyond the reach. unpm returns its fallback where
// alpha is too small to divide by, and satan returns 0 at the origin, where atan is undefined.
// tileAt must number tiles as the atlas pass does: piece 13 is column 1, row 1.
inline constexpr const char* kDebrisPieceFSHead = R"GLSL(
flat in int piece;
flat in vec4 st0;
flat in vec4 st1;
flat in vec4 st2;
flat in vec4 st3;

layout(location = 0) out vec4 backColour;
layout(location = 1) out vec4 backGlow;
layout(location = 2) out vec4 frontColour;
layout(location = 3) out vec4 frontGlow;

uniform sampler2D fxTex;
uniform sampler2D atlasTex;
uniform float bandOrigin;
// The debris clock, wrapped every 1200 pi seconds: the twinkles are whole
// turns over that period, so they run on through the wrap.
uniform float ptime;
// Fifteenths of a second on the debris clock, counted in whole numbers.
uniform int blinkStep;
uniform float mLife;
uniform float mTwinkle;
uniform float mAdditive;
// Fixed per program, so no shape runs the code of the others: the layer
// defines PIECE_SHAPE after the version line of each program it makes.
#ifndef PIECE_SHAPE
#define PIECE_SHAPE 0
#endif
const int mShape = PIECE_SHAPE;

// Key light, used as it is (length about 0.985).
const vec3 Lk = vec3(-0.4472, 0.6202, 0.6202);

float h21(vec2 p)
{
    p = fract(p * vec2(123.34, 456.21));
    p += dot(p, p + 45.32);
    return fract(p.x * p.y);
}

vec3 unpm(vec4 c, vec3 d)
{
    return c.a > 1e-3 ? c.rgb / c.a : d;
}

float satan(float y, float x)
{
    return abs(x) + abs(y) < 1e-20 ? 0.0 : atan(y, x);
}

vec4 tileAt(int i, vec2 t)
{
    return texture(atlasTex, (vec2(float(i % 12), float(i / 12)) + t) / vec2(12.0, 8.0));
}

void main()
{
    int i = piece;
    float fi = float(i);
    vec4 S0 = st0;
    vec4 S1 = st1;
    vec4 S2 = st2;
    vec4 S3 = st3;
    vec2 uv = (gl_FragCoord.xy + vec2(0.0, bandOrigin)) / outputSize;
    vec2 P = vec2(uv.x * aspect, uv.y);
    float life = S1.x;
    float z = S3.x;

    PieceView v = viewOf(S0, S2, S3);
    float persp = v.persp;
    vec2 cp = v.cp;
    vec2 vP = v.vP;
    float spd = v.spd;
    float sz0 = v.sz0;
    vec2 dp0 = P - cp;
    if (length(dp0) > v.ext || life <= 0.0) {
        discard;
    }
)GLSL";

// How one piece looks at this pixel, in two steps. First its coverage `m`
// from the shape alone, which is all a pixel the piece leaves pays for; then
// its colour `c`, with the texture reads of its tile and the room's light.
// Shared with the tests' per-pixel reference render, which runs it in a loop
// over the pieces; a pixel the piece leaves is skipped by the line put
// between the two halves of the coverage and by the one put after it.
inline constexpr const char* kDebrisPieceCoverageA = R"GLSL(
    float age = (1.0 - life) * mLife;
    float ph = S2.y;
    // The last half of life melts into a blur.
    float endB = 1.0 - smoothstep(0.0, 0.5, life);
    float sz = max(sz0 * (1.0 + mExpand * (1.0 - life)) * (1.0 + 0.35 * endB), 1e-5);

    vec2 dp = dp0 - vec2(mFlutA / max(mFlutW, 1e-3) * sin(mFlutW * age + ph), 0.0) * persp;

    // One frame of shutter: drawn 1 + blurLen times longer along the path.
    float blurLen = spd * lastDt * 0.5 / max(sz, 1e-4);
    if (spd > 1e-4 && mShape != 3 && mShape != 6) {
        vec2 e = vP / spd;
        dp -= e * dot(dp, e) * (1.0 - 1.0 / (1.0 + blurLen));
    }
    if (mQuant > 0.5) {
        float q = max(sz, 0.004);
        dp = P - (floor(cp / q) + 0.5) * q;
    }

    float ang = S1.z;
    float tilt = S3.z;
    if (mFlutW > 0.0) {
        ang += 0.7 * sin(mFlutW * age + ph * 1.3);
        tilt += 0.9 * sin(mFlutW * 0.7 * age + ph);
    }
    float ct = cos(tilt);
    // Foreshortened when edge-on; leaves glide mostly face-on.
    float fore = max(abs(ct), mShape == 2 ? 0.38 : 0.2);
    float ca = cos(ang);
    float sa = sin(ang);
    vec2 l = vec2(ca * dp.x + sa * dp.y, -sa * dp.x + ca * dp.y) / sz;
    vec2 lf = vec2(l.x / fore, l.y);

    float m = 0.0;
    float thick = 0.0;
    // The drop's place along and across its path, which its colour reads too.
    vec2 q = vec2(0.0);

    if (mShape == 0) {
        float th = satan(lf.y, lf.x);
        float rr = 0.72 + 0.14 * sin(3.0 * th + ph) + 0.08 * sin(5.0 * th + 1.7 * ph);
        float r = length(lf);
        m = 1.0 - smoothstep(rr - 0.06, rr, r);
        thick = smoothstep(rr - 0.12 - (1.0 - fore) * 0.25, rr - 0.04, r) * 0.35;
    } else if (mShape == 1) {
        float nn = 3.0 + floor(fract(ph * 0.37) * 3.0);
        float th = satan(lf.y, lf.x) + ph;
        float rp = cos(3.14159 / nn) / cos(mod(th, 6.28318 / nn) - 3.14159 / nn);
        float r = length(lf);
        m = 1.0 - smoothstep(0.82 * rp - 0.03, 0.82 * rp, r);
        thick = smoothstep(0.82 * rp - 0.1 - (1.0 - fore) * 0.35, 0.82 * rp - 0.02, r);
    } else if (mShape == 2) {
        float w = 0.42 * pow(max(1.0 - lf.y * lf.y, 0.0), 0.7);
        m = (1.0 - smoothstep(w - 0.05, w, abs(lf.x))) * (abs(lf.y) <= 1.0 ? 1.0 : 0.0);
        thick = smoothstep(w - 0.1, w - 0.02, abs(lf.x)) * 0.25;
    } else if (mShape == 3) {
        vec2 e = spd > 1e-4 ? vP / spd : vec2(0.0, -1.0);
        q = vec2(dot(dp, e), e.x * dp.y - e.y * dp.x) / sz;
        q.x /= 1.0 + mStretch * spd * 8.0 + blurLen;
        m = 1.0 - smoothstep(0.85, 1.0, length(q));
    } else if (mShape == 4) {
        float rot = age * (0.6 + 0.4 * fract(ph));
        vec2 o1 = vec2(cos(ph + rot), sin(ph + rot)) * 0.45;
        vec2 o2 = vec2(cos(1.7 * ph - rot), sin(1.7 * ph - rot)) * 0.4;
        vec2 d1 = l - o1;
        vec2 d2 = l - o2;
        m = (exp(-dot(l, l) * 2.2) + 0.7 * exp(-dot(d1, d1) * 3.0) + 0.6 * exp(-dot(d2, d2) * 3.5)) * 0.32;
    } else if (mShape == 5) {
        // The rate in steps of 1/600 rad/s, whole turns over the clock's period.
        float rate = 14.0 + floor(fract(ph) * 6000.0 + 0.5) / 600.0;
        float tw = 0.55 + 0.45 * sin(ptime * rate + ph * 5.0);
        m = (exp(-dot(l, l) * 14.0) +
             (exp(-abs(l.x) * 22.0) * exp(-l.y * l.y * 1.5) + exp(-abs(l.y) * 22.0) * exp(-l.x * l.x * 1.5)) * 0.5) *
            mix(1.0, tw, mTwinkle);
    } else if (mShape == 6) {
        vec2 e = spd > 1e-4 ? vP / spd : vec2(0.0, 1.0);
        q = vec2(dot(dp, e), e.x * dp.y - e.y * dp.x) / sz;
        float len = 1.0 + mStretch * spd * 14.0 + blurLen;
        float along = clamp(q.x / len, -1.0, 0.3);
        // A head with a tail behind it.
        m = exp(-q.y * q.y * 6.0) * smoothstep(-1.0, -0.2, along) * (1.0 - smoothstep(0.0, 0.3, q.x / len));
        m *= mix(1.0, 0.7 + 0.3 * sin(ptime * 30.0 + ph * 7.0), mTwinkle);
    } else if (mShape == 7) {
        m = 1.0 - smoothstep(0.7, 1.0, length(l));
    } else {
        // Blinks out in about 18 % of the fifteenths of a second.
        // Draw 56, past the 56 the simulation takes per frame.
        if (rnd(i, 56, blinkStep) < 0.18) {
)GLSL";

// Starts by closing the blink branch left open before it. The square uses dp rather than l, so it
// never rotates. For shape 4, mExpand 1 at life 0.5 gives grow 1.5 and divides m by 2.25. endB is
// 0 down to life 0.5, so the blur changes nothing until then; at life 0.25 it is 0.5. Beyond the
// shape's own edge the blur leaves at most about 0.0875 times exp(-1.6 r * r), a thousandth at r
// near 1.67: pieceQuadCorner counts on that figure, so the blob's constants and that reach must
// change together. The last smoothstep brings coverage to 0 at death, so no piece vanishes
// abruptly.
inline constexpr const char* kDebrisPieceCoverageB = R"GLSL(
        }
        vec2 lq = dp / sz;
        float box = max(abs(lq.x), abs(lq.y));
        m = box <= 0.7 ? 1.0 : 0.0;
        thick = box >= 0.55 ? 0.4 : 0.0;
    }

    if (mShape == 4) {
        // The same mass over a bigger area.
        float grow = 1.0 + mExpand * (1.0 - life);
        m /= grow * grow;
    } else if (mShape == 5) {
        m += 0.18 / (1.0 + dot(l, l) * 10.0);
    }

    float blob = exp(-dot(lf, lf) * 1.6) * 0.85;
    m = mix(m, min(m, blob) + blob * 0.35, endB) * (1.0 - 0.85 * endB);

    float dof = clamp(abs(z) * 0.35, 0.0, 0.6);
    m *= 1.0 - dof * 0.35;
    m *= smoothstep(0.0, 0.3, life) / (1.0 + blurLen * 0.3);
)GLSL";

// A piece that leaves the pixel, or all but a thousandth of it.
inline constexpr const char* kDebrisPieceLeavesPixel = "    if (m <= 0.001) {\n";

inline constexpr const char* kDebrisPieceColour = R"GLSL(
    }
    float st = sin(tilt);
    vec3 n = normalize(vec3(ca * st, sa * st, ct));
    float dif = abs(dot(n, Lk));
    float backside = ct < 0.0 ? 0.62 : 1.0;
    vec4 envS = texture(fxTex, uv + vec2(0.05 / aspect, 0.0)) + texture(fxTex, uv - vec2(0.05 / aspect, 0.0)) +
                texture(fxTex, uv + vec2(0.0, 0.05)) + texture(fxTex, uv - vec2(0.0, 0.05));
    vec3 env = unpm(envS * 0.25, vec3(0.0)) * min(envS.a * 0.25 + 0.15, 1.0);

    vec2 tuv = clamp(lf * 0.5 + 0.5, 0.02, 0.98);
    // The one fetch of the piece's tile, where its shape reads it: a branch
    // on the material would not spare the fetches of the shapes not taken.
    vec2 tileUv = mShape <= 2 ? tuv
                : mShape == 4 ? clamp(l * 0.15 + 0.5, 0.02, 0.98)
                : mShape >= 8 ? clamp(dp / sz * 0.5 + 0.5, 0.02, 0.98)
                : vec2(0.5);
    vec4 tile = tileAt(i, tileUv);
    vec4 c = tile;
    float emissive = 0.0;
    bool shiny = false;

    if (mShape == 1) {
        // The cut edge catches light.
        c.rgb += 0.3 * thick * c.a;
        shiny = true;
    } else if (mShape == 2) {
        c.rgb *= 0.85 + 0.3 * smoothstep(-0.4, 0.4, lf.x);
        c.rgb += vec3(0.12, 0.14, 0.05) * exp(-lf.x * lf.x * 90.0) * c.a;
    } else if (mShape == 3) {
        vec3 body = unpm(tile, vec3(0.6));
        vec3 nd = vec3(q * 0.9, sqrt(max(1.0 - dot(q, q) * 0.81, 0.0)));
        float fr = pow(max(1.0 - nd.z, 0.0), 3.0);
        // A clear body with a bright rim that reflects the room.
        vec3 col = mix(body * 1.05 + 0.08, env + body * 0.6 + 0.25, fr);
        col += vec3(1.0) * pow(max(dot(reflect(-Lk, nd), vec3(0.0, 0.0, 1.0)), 0.0), 50.0) * 1.6;
        c = vec4(col, 0.85 + 0.15 * fr);
        n = nd;
        dif = 1.0;
        backside = 1.0;
    } else if (mShape == 4) {
        c = vec4(unpm(tile, vec3(0.5)), 1.0);
        emissive = mAdditive;
    } else if (mShape == 5) {
        c = vec4(mix(unpm(tile, vec3(1.0)), vec3(1.0), 0.35) * 1.6, 1.0);
        emissive = 1.0;
    } else if (mShape == 6) {
        float cool = smoothstep(0.0, 1.0, age / max(mLife, 1e-3));
        vec3 hot = mix(unpm(tile, vec3(1.0, 0.7, 0.3)), vec3(1.0, 0.95, 0.8), 0.4) * 1.8;
        c = vec4(mix(hot, vec3(1.0, 0.35, 0.08), cool * 0.6), 1.0);
        emissive = 1.0;
    } else if (mShape == 7) {
        c = vec4(unpm(tile, vec3(0.7)) * (0.8 + 0.4 * h21(vec2(fi, 3.0))), 1.0);
    } else if (mShape >= 8) {
        shiny = true;
    }

    // Lit like an object in the room.
    if (!(emissive >= 0.5 || mShape == 3)) {
        vec3 alb = unpm(c, vec3(0.5));
        float nearFloor = exp(-max(S0.y - 0.03, 0.0) * 10.0);
        vec3 floorBounce = unpm(texture(fxTex, vec2(uv.x, 0.04)), env) * 0.25 * nearFloor;
        vec3 col = alb * (0.34 + 0.8 * dif) * backside + env * alb * 0.45 + floorBounce * alb;
        // The side face is in shade.
        col = mix(col, col * 0.55, thick);
        if (shiny) {
            col += vec3(1.0) * pow(max(dot(reflect(-Lk, n), vec3(0.0, 0.0, 1.0)), 0.0), 40.0) * 0.8;
        }
        c = vec4(min(col, vec3(1.0)) * c.a, c.a);
    }

    c.rgb *= 0.72 + 0.56 * fract(ph * 3.17);

    if (z > 0.0) {
        c.rgb *= 1.0 - clamp(z * 0.18, 0.0, 0.45);
    }
)GLSL";

// Splits the result between covering and emitted light, then closes main. The glow has to be taken
// before c is scaled down. With c.rgb 0.5, alpha 1, m 0.5 and emissive 0.4, the glow is 0.1 with
// alpha 0, and the colour 0.15 with alpha 0.3. At emissive 1 the colour layers get nothing, at 0
// the glow layers get nothing; the composite's DRAWS_COLOUR and DRAWS_LIGHT depend on this, so
// giving a shape another emissive changes which layers must be read. All four outputs are written
// every time, because an output left unwritten is undefined.
inline constexpr const char* kDebrisPieceFSTail = R"GLSL(
    vec4 glow = vec4(0.0);
    if (emissive > 0.0) {
        glow = vec4(c.rgb * m * emissive, 0.0);
        c *= 1.0 - emissive;
    }
    c *= m;
    // Transparent black leaves the other layer as it is.
    bool inFront = z < -0.05;
    backColour = inFront ? vec4(0.0) : c;
    backGlow = inFront ? vec4(0.0) : glow;
    frontColour = inFront ? c : vec4(0.0);
    frontGlow = inFront ? glow : vec4(0.0);
}
)GLSL";

// GLSL needs a name declared before its use, so the common text precedes the quad text, which
// takes a PieceView, and main, which calls into both, comes last. The version directive must come
// first, and its own newline leaves room for defines after it.
inline constexpr const char* kDebrisPieceVSParts[] = {"#version 410 core\n", kDebrisPieceCommon, kDebrisPieceQuad,
                                                      kDebrisPieceVSMain};
// The size is a template argument, so it is worked out at compile time from the constexpr array
// above; a longer part needs no number updated by hand. The result is an object, and its
// characters are reached through its text member, as the composite pass does.
inline constexpr auto kDebrisPieceVS = JoinTexts<JoinedSize(kDebrisPieceVSParts)>(kDebrisPieceVSParts);
// The random text stands ahead of the coverage because the blink test calls rnd. Each discard is
// the whole body of an if opened by the part before it and closed by the part after it. Dropping
// the first would draw blinked-out squares as usual; dropping the second would run the colour
// step, with its texture reads, on pixels the piece barely touches.
inline constexpr const char* kDebrisPieceFSParts[] = {
    "#version 410 core\n", kDebrisPieceCommon,    kDebrisRandom,           kDebrisPieceFSHead,
    kDebrisPieceCoverageA,  "            discard;", kDebrisPieceCoverageB, kDebrisPieceLeavesPixel,
    "        discard;",     kDebrisPieceColour,    kDebrisPieceFSTail};
// One text serves every shape. Joined as it stands it compiles to shape 0, the default of
// PIECE_SHAPE; a define for another shape has to follow the version line and precede the #ifndef
// that sets that default.
inline constexpr auto kDebrisPieceFS = JoinTexts<JoinedSize(kDebrisPieceFSParts)>(kDebrisPieceFSParts);

} // namespace shaders
