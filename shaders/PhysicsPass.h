#pragma once

#include "shaders/JoinedText.h"

// Body velocity by regularised Lucas-Kanade flow of the soft mask, spread over
// the body, and a damped spring displacement driven by the body's
// acceleration. Two draws per frame. The first writes the flow terms of
// every texel (the tracked signal's centred differences across x and y and
// its change since the previous frame) into a float target. The second, from
// the previous frame's pair, sums the flow window over them and writes both
// outputs: the physics field (attachment 0) and the spring velocity texture
// (attachment 1).
namespace shaders {

// The terms are linear in the texels, so a bilinear tap of this target
// between texel centres equals the terms worked out from bilinear taps of the
// fields there: the window reads one tap per position instead of six.
inline constexpr const char* kFlowTermsFS = R"GLSL(#version 410 core
in vec2 uv;
out vec4 fragColor;

uniform sampler2D fieldTex;
uniform sampler2D physVTex;
uniform vec2 fieldTexel;

// The tracked signal: three quarters soft mask, one quarter luma.
float sig(vec2 p)
{
    vec4 f = texture(fieldTex, p);
    return 0.75 * f.g + 0.25 * f.a;
}

void main()
{
    vec2 e = fieldTexel;
    float dx = sig(uv + vec2(e.x, 0.0)) - sig(uv - vec2(e.x, 0.0));
    float dy = sig(uv + vec2(0.0, e.y)) - sig(uv - vec2(0.0, e.y));
    vec4 prev = texture(physVTex, uv);
    float ds = sig(uv) - (0.75 * prev.b + 0.25 * prev.a);
    fragColor = vec4(dx, dy, ds, 0.0);
}
)GLSL";

// The physics pass in parts, joined below: its declarations, the edge fade
// of its slopes, the opening of main (the centre taps), the flow window
// over the flow terms target, then the solve and spring. The tests' six-tap
// reference of the window joins the same declarations and opening.
inline constexpr const char* kPhysicsDeclarations = R"GLSL(#version 410 core
in vec2 uv;
layout(location = 0) out vec4 fragColor;
layout(location = 1) out vec4 springVelocity;

uniform sampler2D fieldTex;
uniform sampler2D physTex;
uniform sampler2D physVTex;
uniform sampler2D flowTex;
uniform vec2 fieldTexel;
uniform float dt;
uniform float warm;
uniform float inertia;

// Stiffness of a 1.6 Hz spring; damping for a damping ratio of 0.35.
const float kStiffness = 101.0;
const float kDamping = 2.0 * 0.35 * 10.04987562;

)GLSL";

inline constexpr const char* kPhysicsEdgeFade = R"GLSL(// How much of a centred slope survives at texel coordinate x of n texels.
// Past the first or last texel centre the two taps of a difference clamp
// together, so the slope fades to nothing over the next texel; the flow
// terms target clamps there instead and keeps the edge texel's slope.
float edgeFade(float x, float n)
{
    return clamp(min(x + 0.5, n + 0.5 - x), 0.0, 1.0);
}

)GLSL";

inline constexpr const char* kPhysicsMainOpening = R"GLSL(void main()
{
    vec2 e = fieldTexel;
    // A zero step would turn every rate into Inf or NaN and poison the state.
    float h = max(dt, 1e-3);
    vec4 F = texture(fieldTex, uv);
    vec4 Pp = texture(physTex, uv);
    vec4 Vp = texture(physVTex, uv);
)GLSL";

inline constexpr const char* kPhysicsFlowWindow = R"GLSL(    vec2 n = vec2(textureSize(flowTex, 0));

    float sxx = 0.0;
    float sxy = 0.0;
    float syy = 0.0;
    float sxt = 0.0;
    float syt = 0.0;
    for (int j = -2; j <= 2; ++j) {
        for (int i = -2; i <= 2; ++i) {
            vec2 q = uv + vec2(float(i), float(j)) * e * 1.5;
            vec3 g = texture(flowTex, q).xyz;
            vec2 x = q * n;
            float gx = g.x / (2.0 * e.x) * edgeFade(x.x, n.x);
            float gy = g.y / (2.0 * e.y) * edgeFade(x.y, n.y);
            float t = g.z / h;
            float w = exp(-float(i * i + j * j) * 0.25);
            sxx += gx * gx * w;
            sxy += gx * gy * w;
            syy += gy * gy * w;
            sxt += gx * t * w;
            syt += gy * t * w;
        }
    }
)GLSL";

// From the window's sums on: the regularised flow solve, the spread over the
// body and the spring. Shared with the tests' reference of the six-tap window.
inline constexpr const char* kPhysicsSolveAndSpring = R"GLSL(
    // Tikhonov regularisation keeps the 2x2 system solvable on flat signal.
    float tr = sxx + syy;
    float lambda = 0.02 * tr + 0.001;
    float det = (sxx + lambda) * (syy + lambda) - sxy * sxy;
    vec2 vn = -vec2((syy + lambda) * sxt - sxy * syt, (sxx + lambda) * syt - sxy * sxt) / max(det, 1e-6);
    vn = clamp(vn, -4.0, 4.0);
    // Keying and sensor noise below 0.03 uv per second is no motion.
    vn *= smoothstep(0.03, 0.09, length(vn));
    float confidence = smoothstep(20.0, 200.0, tr) * warm;

    // Neighbours inside the body weigh more, so limbs move as a whole.
    vec2 nbrSum = vec2(0.0);
    float nbrWeight = 0.0;
    for (int k = 0; k < 8; ++k) {
        float theta = 6.2831853 * float(k) / 8.0;
        vec2 q = uv + vec2(cos(theta), sin(theta)) * e * 2.5;
        float m = 0.3 + texture(fieldTex, q).g;
        nbrSum += m * texture(physTex, q).rg;
        nbrWeight += m;
    }
    vec2 nbr = nbrSum / nbrWeight;

    float inside = smoothstep(0.3, 0.7, F.g);
    float keep = exp(-h * mix(4.0, 1.5, inside));
    vec2 vel = mix(mix(nbr, Pp.rg, 0.35) * keep, vn, 0.6 * confidence) * warm;
    vec2 acc = clamp((vel - Pp.rg) / h, -6.0, 6.0);

    // Semi-implicit Euler: the new spring velocity moves the displacement.
    vec2 sv = Vp.rg + (-kStiffness * Pp.ba - kDamping * Vp.rg - 3.0 * inertia * acc) * h;
    vec2 d = clamp(Pp.ba + sv * h, -0.08, 0.08);

    springVelocity = vec4(sv * warm, F.g, F.a);
    fragColor = vec4(vel, d * warm);
}
)GLSL";

inline constexpr const char* kPhysicsFSParts[] = {kPhysicsDeclarations, kPhysicsEdgeFade, kPhysicsMainOpening,
                                                   kPhysicsFlowWindow, kPhysicsSolveAndSpring};
inline constexpr auto kPhysicsFSJoined = JoinTexts<JoinedSize(kPhysicsFSParts)>(kPhysicsFSParts);
inline constexpr const char* kPhysicsFS = kPhysicsFSJoined.text;

}  // namespace shaders
