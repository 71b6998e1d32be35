#pragma once

// Body velocity by regularised Lucas-Kanade flow of the soft mask, spread over
// the body, and a damped spring displacement driven by the body's
// acceleration. One draw per frame from the previous frame's pair writes both
// outputs: the physics field (attachment 0) and the spring velocity texture
// (attachment 1), so the flow window is evaluated once per texel.
namespace shaders {

inline constexpr const char* kPhysicsFS = R"GLSL(#version 410 core
in vec2 uv;
layout(location = 0) out vec4 fragColor;
layout(location = 1) out vec4 springVelocity;

uniform sampler2D fieldTex;
uniform sampler2D physTex;
uniform sampler2D physVTex;
uniform vec2 fieldTexel;
uniform float dt;
uniform float warm;
uniform float inertia;

// Stiffness of a 1.6 Hz spring; damping for a damping ratio of 0.35.
const float kStiffness = 101.0;
const float kDamping = 2.0 * 0.35 * 10.04987562;

// The tracked signal: three quarters soft mask, one quarter luma.
float sig(vec2 p)
{
    vec4 f = texture(fieldTex, p);
    return 0.75 * f.g + 0.25 * f.a;
}

void main()
{
    vec2 e = fieldTexel;
    // A zero step would turn every rate into Inf or NaN and poison the state.
    float h = max(dt, 1e-3);
    vec4 F = texture(fieldTex, uv);
    vec4 Pp = texture(physTex, uv);
    vec4 Vp = texture(physVTex, uv);

    float sxx = 0.0;
    float sxy = 0.0;
    float syy = 0.0;
    float sxt = 0.0;
    float syt = 0.0;
    for (int j = -2; j <= 2; ++j) {
        for (int i = -2; i <= 2; ++i) {
            vec2 q = uv + vec2(float(i), float(j)) * e * 1.5;
            float gx = (sig(q + vec2(e.x, 0.0)) - sig(q - vec2(e.x, 0.0))) / (2.0 * e.x);
            float gy = (sig(q + vec2(0.0, e.y)) - sig(q - vec2(0.0, e.y))) / (2.0 * e.y);
            vec4 prev = texture(physVTex, q);
            float t = (sig(q) - (0.75 * prev.b + 0.25 * prev.a)) / h;
            float w = exp(-float(i * i + j * j) * 0.25);
            sxx += gx * gx * w;
            sxy += gx * gy * w;
            syy += gy * gy * w;
            sxt += gx * t * w;
            syt += gy * t * w;
        }
    }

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

}  // namespace shaders
