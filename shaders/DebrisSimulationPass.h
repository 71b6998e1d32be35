/*
 * Builds at compile time the GLSL fragment shader that carries a piece of debris through one step
 * of length dt, or tries to start a new one where its slot is empty. The fragment's column is the
 * slot: main fetches that column from the four state textures, and life above zero decides between
 * moving and birth. Field, motion and physics textures steer collisions and the choice of birth
 * places. What goes out through state0 to state3 is what a later step reads through s0Tex to
 * s3Tex, so the set being read must be kept apart from the set being written.
 */
#pragma once

#include "shaders/DebrisRandom.h"
#include "shaders/JoinedText.h"

// Debris simulation: one fragment per piece over the four 96 x 1 stage
// textures of the next set at once, each getting its quarter of the piece's
// new state.
namespace shaders {

// Stays the first text and opens directly with #version, because GLSL allows only comments and
// white space ahead of that directive. The output locations must keep the packing main unpacks:
// position and velocity; life, gravity, angle, spin; size, phase, birth flag, life scale; depth,
// its speed, tilt, its speed. mLife divides dt, so it must be above zero and in the same time
// unit. With mLife 2, dt 0.02 and a life scale of 1, a step takes 0.01 off life and a piece lasts
// about 100 steps. mCollide at 0 turns off body, floor and side walls together.
inline constexpr const char* kDebrisSimulationFSHead = R"GLSL(#version 410 core
in vec2 uv;
layout(location = 0) out vec4 state0;
layout(location = 1) out vec4 state1;
layout(location = 2) out vec4 state2;
layout(location = 3) out vec4 state3;

uniform sampler2D fxTex;
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform sampler2D physTex;
uniform sampler2D fieldTex;
uniform sampler2D motionTex;

uniform float useMotion;
uniform float dt;
uniform float amount;
uniform float inertia;
// The debris frame counter, wrapped into the int range.
uniform int seed;
uniform float aspect;

uniform float mG;
uniform float mTau;
uniform float mInherit;
uniform float mPop;
uniform float mSpin;
uniform float mLife;
uniform float mSizeMin;
uniform float mSizeMax;
uniform float mSpawn;
uniform float mDrip;
uniform float mTurb;
uniform float mSizeBy;
uniform float mRest;
uniform float mFric;
uniform float mCollide;
uniform float mFloor;

)GLSL";

// A live piece moves by the exact solution of linear drag, which needs the velocity from before
// the step, hence the copy u. A birth tries up to 24 places and takes the first that passes; where
// the mask has an outline, an edge term of 0.35 or more means a large blur from 0.175 to 0.825.
// Candidates use draws 8 to 55, clear of birth draws 4 to 7. The drip draw is the same for all
// candidates, so a slot admits drips in about a quarter of frames. A slot that finds no place
// stays empty and tries again next step.
inline constexpr const char* kDebrisSimulationFSBody = R"GLSL(
// The draws of a frame, one stream each; candidate k takes the two from
// kCandidateDraw + 2k.
const int kTurbulenceDraw = 0;
const int kSpawnDraw = 2;
const int kDripDraw = 3;
const int kBirthDraw = 4;
const int kCandidateDraw = 8;

// Central difference of the large blur: it rises into the body.
vec2 blurGradient(vec2 at)
{
    return vec2(texture(fieldTex, at + vec2(0.004, 0.0)).b - texture(fieldTex, at - vec2(0.004, 0.0)).b,
                texture(fieldTex, at + vec2(0.0, 0.004)).b - texture(fieldTex, at - vec2(0.0, 0.004)).b);
}

// Above this the large blur says the mask is whole around a place (Full
// Frame, or an opaque picture without key): it has no outline to break off.
const float kWholeMask = 0.99;
// Half the span over which the moving region's outline is measured: about
// four texels of the 480-wide field.
const float kMotionReach = 0.008;

// The moving region stands in for the body where the mask is whole: its
// history (or, without a motion field, the picture's luma) rises into it.
float movingSignal(vec2 at)
{
    return useMotion > 0.5 ? texture(motionTex, at).r : texture(fieldTex, at).a;
}

// Edge term (1 on the moving region's outline) and its inward gradient,
// from four taps around c.
vec3 movingOutline(vec2 c)
{
    float e = movingSignal(c + vec2(kMotionReach, 0.0));
    float w = movingSignal(c - vec2(kMotionReach, 0.0));
    float n = movingSignal(c + vec2(0.0, kMotionReach));
    float s = movingSignal(c - vec2(0.0, kMotionReach));
    float mean = 0.25 * (e + w + n + s);
    return vec3(1.0 - abs(mean - 0.5) * 2.0, e - w, n - s);
}

void main()
{
    int i = int(gl_FragCoord.x);
    vec4 S0 = texelFetch(s0Tex, ivec2(i, 0), 0);
    vec4 S1 = texelFetch(s1Tex, ivec2(i, 0), 0);
    vec4 S2 = texelFetch(s2Tex, ivec2(i, 0), 0);
    vec4 S3 = texelFetch(s3Tex, ivec2(i, 0), 0);

    vec2 pos = S0.xy;
    vec2 vel = S0.zw;
    float life = S1.x;
    float grav = S1.y;
    float ang = S1.z;
    float spin = S1.w;
    float size = S2.x;
    float phase = S2.y;
    float spawned = 0.0;
    float lifeScale = S2.w > 0.1 ? S2.w : 1.0;
    float z = S3.x;
    float zSpeed = S3.y;
    float tilt = S3.z;
    float tiltSpeed = S3.w;

    if (life > 0.0) {
        float sizeMid = (mSizeMin + mSizeMax) * 0.5;
        float tau = max(mTau * clamp(size / max(sizeMid, 1e-4), 0.35, 2.8), 1e-4);

        // Closed-form drag towards the terminal velocity, so the path does not
        // depend on the frame rate.
        float k = exp(-dt / tau);
        vec2 gv = vec2(0.0, -grav * tau);
        vec2 u = vel;
        vel = gv + (u - gv) * k;
        vel += (vec2(rnd(i, kTurbulenceDraw, seed), rnd(i, kTurbulenceDraw + 1, seed)) - 0.5) * mTurb * vec2(1.0 / aspect, 1.0) *
               sqrt(dt) * 4.0;
        pos += gv * dt + (u - gv) * tau * (1.0 - k);

        float age = (1.0 - life) * mLife;
        if (mCollide > 0.0 && age > 0.08 && abs(z) < 0.28) {
            vec4 Fc = texture(fieldTex, pos);
            if (Fc.r > 0.5) {
                vec2 gn = blurGradient(pos);
                vec2 gP = vec2(gn.x / aspect, gn.y);
                float gLen = length(gP);
                if (gLen > 1e-6) {
                    vec2 n = -gP / gLen;
                    vec2 vP = vec2(vel.x * aspect, vel.y);
                    vec2 bP = texture(physTex, pos).rg * 1.6;
                    bP.x *= aspect;
                    vec2 vr = vP - bP;
                    float vn = dot(vr, n);
                    if (vn < 0.0) {
                        vec2 vt = vr - vn * n;
                        float r = mRest * mCollide;
                        float fr = mFric * mCollide;
                        vr = -r * vn * n + vt * (1.0 - fr);
                        // Grazing hits make it tumble.
                        spin += (vt.x * n.y - vt.y * n.x) * 40.0 * fr;
                        tiltSpeed += abs(vn) * 6.0 * fr;
                        vP = bP + vr;
                        vel = vec2(vP.x / aspect, vP.y);
                    }
                    float pen = max((Fc.g - 0.5) * 0.03, 0.0) + 0.004;
                    pos += vec2(n.x / aspect, n.y) * pen * mCollide;
                }
            }
        }

        if (mFloor > 0.5 && mCollide > 0.0 && grav > 0.05) {
            float fy = 0.03 + size * 0.5;
            if (pos.y < fy) {
                pos.y = fy;
                if (vel.y < 0.0) {
                    vel.y = -vel.y * mRest;
                    if (vel.y < 0.06) {
                        vel.y = 0.0;
                    }
                    vel.x *= 1.0 - mFric * 0.7;
                    spin *= 0.4;
                    tiltSpeed *= 0.3;
                }
                vel.x *= exp(-dt * 6.0 * mFric);
                tilt = mix(tilt, 3.14159 * floor(tilt / 3.14159 + 0.5), 0.25);
            }
        }

        if (mCollide > 0.0) {
            if (pos.x < 0.0 && vel.x < 0.0) {
                pos.x = 0.0;
                vel.x = -vel.x * mRest;
            }
            if (pos.x > 1.0 && vel.x > 0.0) {
                pos.x = 1.0;
                vel.x = -vel.x * mRest;
            }
        }

        zSpeed *= k;
        z = clamp(z + zSpeed * dt, -1.1, 3.0);
        ang += spin * dt;
        spin *= exp(-dt / 1.5);
        tilt += tiltSpeed * dt;
        tiltSpeed *= exp(-dt / 2.0);

        life -= dt / (mLife * lifeScale);
        if (pos.x < -0.2 || pos.x > 1.2 || pos.y < -0.2 || pos.y > 1.35) {
            life = 0.0;
        }
    } else if (rnd(i, kSpawnDraw, seed) < min(amount * 0.6 * mSpawn, 0.95)) {
        for (int k = 0; k < 24; ++k) {
            vec2 c = vec2(rnd(i, kCandidateDraw + 2 * k, seed), rnd(i, kCandidateDraw + 2 * k + 1, seed));
            vec2 bv = texture(physTex, c).rg * 1.6;
            float spd = length(vec2(bv.x * aspect, bv.y));
            float blur = texture(fieldTex, c).b;
            bool whole = blur > kWholeMask;
            vec3 moving = whole ? movingOutline(c) : vec3(0.0);
            float edge = whole ? moving.x : 1.0 - abs(blur - 0.5) * 2.0;
            float mot = useMotion > 0.5 ? texture(motionTex, c).r : 1.0;
            // Only the moving outline of the body (or of the moving region
            // where the mask has no outline), where the picture is nearly opaque.
            if (edge < 0.35 || mot < 0.3 || texture(fxTex, c).a < 0.6) {
                continue;
            }
            vec2 gn = whole ? moving.yz : blurGradient(c);
            float gLen = length(gn);
            vec2 nout = gLen > 1e-5 ? -gn / gLen : vec2(0.0);
            bool drip = mDrip > 0.0 && nout.y < -0.55 && spd < 0.15;
            if (spd < 0.15 && !drip) {
                continue;
            }
            if (drip && rnd(i, kDripDraw, seed) > 0.25) {
                continue;
            }

            vec4 hh = vec4(rnd(i, kBirthDraw, seed), rnd(i, kBirthDraw + 1, seed), rnd(i, kBirthDraw + 2, seed),
                           rnd(i, kBirthDraw + 3, seed));
            float strong = smoothstep(0.15, 1.2, spd);
            vec2 inherited = bv * mInherit * inertia;

            pos = c;
            if (drip) {
                vel = vec2(0.0, -0.05);
                zSpeed = 0.0;
            } else {
                vel = inherited + nout * mPop * (0.6 + 0.8 * hh.z) * (0.5 + strong) * vec2(1.0 / aspect, 1.0) * inertia +
                      (hh.xy - 0.5) * vec2(0.14 / aspect, 0.14) * (0.5 + strong);
                zSpeed = (hh.w - 0.5) * 2.0 * (mPop * 1.8 + 0.15) * (0.4 + strong) * inertia;
            }
            z = 0.0;
            life = 1.0;
            grav = (mG >= 0.0 && mG < 0.5) ? 0.02 + 0.12 * hh.x : mG * (0.8 + 0.4 * hh.x);
            ang = 0.0;
            spin = (hh.y - 0.5) * 2.0 * mSpin * (0.5 + strong);
            tilt = 0.0;
            tiltSpeed = (hh.z - 0.5) * 2.0 * (mSpin * 1.2 + 0.4) * (0.4 + strong);

            float sMid = (mSizeMin + mSizeMax) * 0.5;
            float target = mSizeBy >= 0.0 ? mSizeMax : mSizeMin;
            size = mix(sMid, target, strong * abs(mSizeBy)) * (0.65 + 0.7 * hh.z);
            size *= exp((hh.w - 0.5) * 1.9);
            size = clamp(size, mSizeMin * 0.4, mSizeMax * 2.0);

            // Light pieces are flung harder, heavy ones lag.
            float massK = clamp(size / max(sMid, 1e-4), 0.4, 2.5);
            if (!drip) {
                vel = (vel - inherited) / sqrt(massK) + inherited * (0.7 + 0.6 * fract(hh.y * 5.3));
            }
            lifeScale = 0.6 + 0.8 * fract(hh.x * 7.31 + hh.w);
            phase = hh.x * 97.0;
            spawned = 1.0;
            break;
        }
    }

    // A piece whose state is no longer a number dies and its slot starts
    // empty: nothing non-finite is kept from frame to frame.
    vec4 n0 = vec4(pos, vel);
    vec4 n1 = vec4(life, grav, ang, spin);
    vec4 n2 = vec4(size, phase, spawned, lifeScale);
    vec4 n3 = vec4(z, zSpeed, tilt, tiltSpeed);
    if (any(isnan(n0)) || any(isnan(n1)) || any(isnan(n2)) || any(isnan(n3)) || any(isinf(n0)) ||
        any(isinf(n1)) || any(isinf(n2)) || any(isinf(n3))) {
        pos = vel = vec2(0.0);
        life = grav = ang = spin = size = phase = spawned = lifeScale = z = zSpeed = tilt = tiltSpeed = 0.0;
    }

    state0 = vec4(pos, vel);
    state1 = vec4(max(life, 0.0), grav, ang, spin);
    state2 = vec4(size, phase, spawned, lifeScale);
    state3 = vec4(z, zSpeed, tilt, tiltSpeed);
}
)GLSL";

// The order matters: the head carries #version and the uniforms, and kDebrisRandom must precede
// the body because GLSL needs rnd declared before main calls it. The texts are joined with nothing
// between them, so each has to bring its own line breaks at the seams; here the head ends with a
// newline and the other two begin with one. The array has to be constexpr, since its contents
// decide a template argument below. A further text can be added without changing a count, as the
// array's length is deduced.
inline constexpr const char* kDebrisSimulationFSParts[] = {kDebrisSimulationFSHead, kDebrisRandom,
                                                           kDebrisSimulationFSBody};
// The same array is named twice on purpose: JoinedSize walks it to get the buffer size, then
// JoinTexts copies it into a buffer of that size. The size is the sum of the lengths plus one for
// the closing zero, so parts "ab" and "c" give 4, with the zero at index 3. If the size came from
// a shorter list, the copy would run past the buffer, which constant evaluation rejects as a
// compile error.
inline constexpr auto kDebrisSimulationFSJoined =
    JoinTexts<JoinedSize(kDebrisSimulationFSParts)>(kDebrisSimulationFSParts);
// Points into the joined object's own array and copies nothing. That object lives at namespace
// scope, so the pointer is a constant expression and stays valid for the whole run; nobody has to
// free it. The text ends in a zero, so it can be handed to a GL call that takes no explicit
// length.
inline constexpr const char* kDebrisSimulationFS = kDebrisSimulationFSJoined.text;

}  // namespace shaders
