/*
 * Joins one fragment shader at compile time from a head and a tail defined here and the layer's
 * own shader texts. The head opens main and the loop and places each piece; the shared texts
 * between head and tail supply its coverage m, colour c and emissive share. The tail adds the
 * piece to a front or back layer and closes the loop but not main, which the shared texts after it
 * finish. Each part uses names declared by earlier ones, so their order is fixed.
 */
#pragma once

#include "shaders/DebrisCompositePass.h"
#include "shaders/DebrisPiecePass.h"
#include "shaders/JoinedText.h"

// The debris render as one full-screen program that loops over all 96 pieces
// for every output pixel: the look the instanced pieces and their composite
// must keep. Test-only; drawn with the pass vertex shader over the same
// state, atlas and capture as the layer's own passes.
namespace qgtest {

// Perspective scales a piece and its distance from the centre alike: z = 2 gives 2 / 4 = 0.5, and
// the 0.35 floor caps the factor near 5.7 for pieces close to the camera. The floor shadow comes
// before the distance test because it falls on pixels the piece itself does not reach. satan
// returns 0 near the origin, where atan is undefined.
inline constexpr const char* kDebrisPerPixelRenderFSHead = R"GLSL(
in vec2 uv;
out vec4 fragColor;

uniform sampler2D fxTex;
uniform sampler2D atlasTex;
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;

uniform float aspect;
uniform float ptime;
uniform int blinkStep;
uniform float mLife;
uniform float lastDt;
uniform float mStretch;
uniform float mExpand;
uniform float mTwinkle;
uniform float mAdditive;
uniform float mQuant;
uniform float mFlutA;
uniform float mFlutW;
uniform int mShape;

// The camera stands this many picture heights in front of the performer.
const float DCAM = 2.0;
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
    vec4 f = texture(fxTex, uv);
    vec2 P = vec2(uv.x * aspect, uv.y);
    vec2 ctr = vec2(aspect * 0.5, 0.5);

    vec4 front = vec4(0.0);
    vec4 back = vec4(0.0);
    vec3 glowF = vec3(0.0);
    vec3 glowB = vec3(0.0);
    float floorShadow = 0.0;

    for (int i = 0; i < 96; ++i) {
        vec4 S0 = texelFetch(s0Tex, ivec2(i, 0), 0);
        vec4 S1 = texelFetch(s1Tex, ivec2(i, 0), 0);
        vec4 S2 = texelFetch(s2Tex, ivec2(i, 0), 0);
        vec4 S3 = texelFetch(s3Tex, ivec2(i, 0), 0);
        float fi = float(i);
        float life = S1.x;
        float z = S3.x;

        float persp = DCAM / max(DCAM + z, 0.35);
        vec2 cp = ctr + (vec2(S0.x * aspect, S0.y) - ctr) * persp;
        vec2 vP = vec2(S0.z * aspect, S0.w) * persp;
        float spd = length(vP);
        float sz0 = S2.x * persp;

        float ext = sz0 * (1.0 + mStretch * spd * 8.0) * (1.0 + mExpand) * 1.7 + mFlutA * 0.2 + spd * lastDt * 1.5;
        vec2 dp0 = P - cp;

        // Contact shadow on the floor strip.
        float hgt = S0.y - 0.03;
        if (uv.y < 0.08 && hgt < 0.2 && life >= 0.001) {
            vec2 sp = vec2(P.x - cp.x, (P.y - 0.03) * 5.0);
            floorShadow = max(floorShadow, exp(-dot(sp, sp) / max(sz0 * sz0 * 2.0, 1e-6)) *
                                               exp(-max(hgt, 0.0) * 12.0) * 0.5);
        }

        if (length(dp0) > ext || life <= 0.0) {
            continue;
        }
)GLSL";

// Pieces blend in index order, a later one over an earlier one; z only picks the layer. With m =
// 0.5 and an opaque c, half of what was there remains. Without the clamp, alpha could pass 1 and
// turn that remainder negative. An emissive share of 0.25 sends a quarter of the colour to the
// additive glow and leaves 0.75 of c to cover.
inline constexpr const char* kDebrisPerPixelRenderFSTail = R"GLSL(
        // A piece covers a pixel at most wholly; the Light's core, cross and
        // halo add up past 1.
        m = min(m, 1.0);

        bool inFront = z < -0.05;
        if (emissive > 0.0) {
            vec3 glow = c.rgb * m * emissive;
            if (inFront) {
                glowF += glow;
            } else {
                glowB += glow;
            }
            c *= 1.0 - emissive;
        }
        c *= m;
        if (inFront) {
            front = c + front * (1.0 - c.a);
        } else {
            back = c + back * (1.0 - c.a);
        }
    }
)GLSL";

// The piece's look is the layer's own text, run here inside the loop, and the
// layers are stacked as the composite pass stacks them.
inline constexpr const char* kDebrisPerPixelRenderFSParts[] = {
    "#version 410 core\n",          shaders::kDebrisRandom,
    kDebrisPerPixelRenderFSHead,    shaders::kDebrisPieceCoverageA, "                continue;",
    shaders::kDebrisPieceCoverageB, shaders::kDebrisPieceLeavesPixel, "            continue;",
    shaders::kDebrisPieceColour,    kDebrisPerPixelRenderFSTail,      shaders::kDebrisLayerStack,
    shaders::kDebrisValidColourOut};
// The joined size is a template argument, so the parts must stay compile-time constants. In the
// list, the bare continue lines make a piece that misses the pixel give way to the next one.
inline constexpr auto kDebrisPerPixelRenderFS =
    shaders::JoinTexts<shaders::JoinedSize(kDebrisPerPixelRenderFSParts)>(kDebrisPerPixelRenderFSParts);

} // namespace qgtest
