// The physics pass driven frame after frame on small float fields, the way
// the pipeline drives it: the flow terms draw, then one draw writes both
// outputs from the previous-frame pair, then the pair flips. Each scenario is checked against a CPU model of the pass
// (same bilinear sampling) and against the physics it is meant to show.
#include "shaders/PhysicsPass.h"
#include "support/PassHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr float kTau = 6.28318530718f;

float SmoothStep(float e0, float e1, float x)
{
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

struct PhysicsUniforms {
    float dt;
    float warm;
    float inertia;
};

struct PhysicsFrame {
    qgtest::CpuImage phys;  // rg body velocity, ba spring displacement
    qgtest::CpuImage physV; // rg spring velocity, b soft mask, a luma
};

// One frame of the physics pass, both stages, on the CPU.
PhysicsFrame PhysicsModel(const qgtest::CpuImage& field, const PhysicsFrame& prev, const PhysicsUniforms& u)
{
    const int w = field.width;
    const int h = field.height;
    const float ex = 1.0f / static_cast<float>(w);
    const float ey = 1.0f / static_cast<float>(h);
    const float dt = std::max(u.dt, 1e-3f);
    auto sig = [&](float x, float y) { return 0.75f * field.Sample(x, y, 1) + 0.25f * field.Sample(x, y, 3); };

    PhysicsFrame next{qgtest::CpuImage(w, h, 0, 0, 0, 0), qgtest::CpuImage(w, h, 0, 0, 0, 0)};
    for (int py = 0; py < h; ++py) {
        for (int px = 0; px < w; ++px) {
            const float ux = qgtest::CentreU(px, w);
            const float uy = qgtest::CentreU(py, h);
            const float* F = field.At(px, py);
            const float* Pp = prev.phys.At(px, py);
            const float* Vp = prev.physV.At(px, py);

            float sxx = 0, sxy = 0, syy = 0, sxt = 0, syt = 0;
            for (int j = -2; j <= 2; ++j) {
                for (int i = -2; i <= 2; ++i) {
                    float qx = ux + static_cast<float>(i) * ex * 1.5f;
                    float qy = uy + static_cast<float>(j) * ey * 1.5f;
                    float gx = (sig(qx + ex, qy) - sig(qx - ex, qy)) / (2.0f * ex);
                    float gy = (sig(qx, qy + ey) - sig(qx, qy - ey)) / (2.0f * ey);
                    float before = 0.75f * prev.physV.Sample(qx, qy, 2) + 0.25f * prev.physV.Sample(qx, qy, 3);
                    float t = (sig(qx, qy) - before) / dt;
                    float wgt = std::exp(-static_cast<float>(i * i + j * j) * 0.25f);
                    sxx += gx * gx * wgt;
                    sxy += gx * gy * wgt;
                    syy += gy * gy * wgt;
                    sxt += gx * t * wgt;
                    syt += gy * t * wgt;
                }
            }
            float tr = sxx + syy;
            float lambda = 0.02f * tr + 0.001f;
            float det = std::max((sxx + lambda) * (syy + lambda) - sxy * sxy, 1e-6f);
            float vnx = std::clamp(-((syy + lambda) * sxt - sxy * syt) / det, -4.0f, 4.0f);
            float vny = std::clamp(-((sxx + lambda) * syt - sxy * sxt) / det, -4.0f, 4.0f);
            float gate = SmoothStep(0.03f, 0.09f, std::sqrt(vnx * vnx + vny * vny));
            vnx *= gate;
            vny *= gate;
            float confidence = SmoothStep(20.0f, 200.0f, tr) * u.warm;

            float nx = 0, ny = 0, nw = 0;
            for (int k = 0; k < 8; ++k) {
                float theta = 6.2831853f * static_cast<float>(k) / 8.0f;
                float qx = ux + std::cos(theta) * ex * 2.5f;
                float qy = uy + std::sin(theta) * ey * 2.5f;
                float m = 0.3f + field.Sample(qx, qy, 1);
                nx += m * prev.phys.Sample(qx, qy, 0);
                ny += m * prev.phys.Sample(qx, qy, 1);
                nw += m;
            }
            nx /= nw;
            ny /= nw;

            float inside = SmoothStep(0.3f, 0.7f, F[1]);
            float keep = std::exp(-dt * (4.0f + (1.5f - 4.0f) * inside));
            float a = 0.6f * confidence;
            float velx = ((nx + (Pp[0] - nx) * 0.35f) * keep * (1.0f - a) + vnx * a) * u.warm;
            float vely = ((ny + (Pp[1] - ny) * 0.35f) * keep * (1.0f - a) + vny * a) * u.warm;
            float accx = std::clamp((velx - Pp[0]) / dt, -6.0f, 6.0f);
            float accy = std::clamp((vely - Pp[1]) / dt, -6.0f, 6.0f);

            const float stiffness = 101.0f;
            const float damping = 2.0f * 0.35f * std::sqrt(101.0f);
            float svx = Vp[0] + (-stiffness * Pp[2] - damping * Vp[0] - 3.0f * u.inertia * accx) * dt;
            float svy = Vp[1] + (-stiffness * Pp[3] - damping * Vp[1] - 3.0f * u.inertia * accy) * dt;
            float dx = std::clamp(Pp[2] + svx * dt, -0.08f, 0.08f);
            float dy = std::clamp(Pp[3] + svy * dt, -0.08f, 0.08f);

            float* v = next.physV.At(px, py);
            v[0] = svx * u.warm;
            v[1] = svy * u.warm;
            v[2] = F[1];
            v[3] = F[3];
            float* p = next.phys.At(px, py);
            p[0] = velx;
            p[1] = vely;
            p[2] = dx * u.warm;
            p[3] = dy * u.warm;
        }
    }
    return next;
}

class PhysicsPass : public qgtest::PassTest {
protected:
    void SetUp() override
    {
        qgtest::PassTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(program.Compile(shaders::kPhysicsFS));
        ASSERT_TRUE(flowProgram.Compile(shaders::kFlowTermsFS));
    }
    void TearDown() override
    {
        program.Release();
        flowProgram.Release();
        field.Release();
        flow.Release();
        for (int i = 0; i < 2; ++i) {
            phys[i].Release();
            physV[i].Release();
        }
        qgtest::PassTest::TearDown();
    }

    // Loads a starting state into both the GPU pair and the CPU model.
    void Start(const PhysicsFrame& state, GLenum format = GL_RGBA32F)
    {
        const int w = state.phys.width;
        const int h = state.phys.height;
        index = 0;
        ASSERT_TRUE(phys[0].Create(w, h, state.phys.rgba.data(), format));
        ASSERT_TRUE(physV[0].Create(w, h, state.physV.rgba.data(), format));
        ASSERT_TRUE(phys[1].Create(w, h, nullptr, format));
        ASSERT_TRUE(physV[1].Create(w, h, nullptr, format));
        ASSERT_TRUE(field.Create(w, h));
        ASSERT_TRUE(flow.Create(w, h));
        model = state;
    }

    // One frame on the GPU and in the model; returns the GPU's new state.
    PhysicsFrame Step(const qgtest::CpuImage& fieldImage, const PhysicsUniforms& u)
    {
        field.Upload(fieldImage.rgba);
        const int w = fieldImage.width;
        const int h = fieldImage.height;
        flowProgram.Draw(flow, {{"fieldTex", &field}, {"physVTex", &physV[index]}},
                         {{"fieldTexel", 1.0f / w, 1.0f / h}});
        // One draw writes the physics field and the spring velocity texture.
        qgtest::PassImageSet outputs;
        EXPECT_TRUE(outputs.Create({&phys[index ^ 1], &physV[index ^ 1]}));
        program.Draw(outputs.target,
                     {{"fieldTex", &field}, {"physTex", &phys[index]}, {"physVTex", &physV[index]}, {"flowTex", &flow}},
                     {{"fieldTexel", 1.0f / w, 1.0f / h}, {"dt", u.dt}, {"warm", u.warm}, {"inertia", u.inertia}});
        outputs.Release();
        index ^= 1;
        model = PhysicsModel(fieldImage, model, u);
        return PhysicsFrame{qgtest::CpuImage(w, h, phys[index].Read()), qgtest::CpuImage(w, h, physV[index].Read())};
    }

    // The GPU state agrees with the model at every texel.
    void ExpectMatchesModel(const PhysicsFrame& gpu, float velTolerance, float dispTolerance, int frame)
    {
        for (size_t i = 0; i < gpu.phys.rgba.size(); ++i) {
            float tolerance = (i % 4) < 2 ? velTolerance : dispTolerance;
            ASSERT_NEAR(gpu.phys.rgba[i], model.phys.rgba[i], tolerance)
                << "physics field, frame " << frame << ", texel " << i / 4 << ", channel " << i % 4;
            ASSERT_NEAR(gpu.physV.rgba[i], model.physV.rgba[i], (i % 4) < 2 ? velTolerance : 1e-6f)
                << "spring velocity texture, frame " << frame << ", texel " << i / 4 << ", channel " << i % 4;
        }
    }

    qgtest::PassProgram program;
    qgtest::PassProgram flowProgram;
    qgtest::PassImage field;
    qgtest::PassImage flow;
    qgtest::PassImage phys[2];
    qgtest::PassImage physV[2];
    int index = 0;
    PhysicsFrame model;
};

// A mask field whose soft mask is a stripe pattern (16 texels a period)
// moving along x: structure everywhere, so the flow is trusted everywhere.
qgtest::CpuImage Stripes(int w, int h, float offsetUv)
{
    qgtest::CpuImage image(w, h, 1.0f, 0.0f, 1.0f, 0.4f);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float u = qgtest::CentreU(x, w) - offsetUv;
            image.At(x, y)[1] = 0.5f + 0.35f * std::sin(kTau * u * static_cast<float>(w) / 16.0f);
        }
    }
    return image;
}

// At rest: no velocity, and the tracked signal of the previous frame equal
// to this field's, so nothing counts as change.
PhysicsFrame RestingOn(const qgtest::CpuImage& fieldImage)
{
    PhysicsFrame state{qgtest::CpuImage(fieldImage.width, fieldImage.height, 0, 0, 0, 0),
                       qgtest::CpuImage(fieldImage.width, fieldImage.height, 0, 0, 0, 0)};
    for (int y = 0; y < fieldImage.height; ++y) {
        for (int x = 0; x < fieldImage.width; ++x) {
            state.physV.At(x, y)[2] = fieldImage.At(x, y)[1];
            state.physV.At(x, y)[3] = fieldImage.At(x, y)[3];
        }
    }
    return state;
}

TEST_F(PhysicsPass, ColdWritesZeroVelocitySpringVelocityAndDisplacement)
{
    const int w = 24;
    const int h = 16;
    qgtest::CpuImage fieldImage = Stripes(w, h, 0.0f);
    PhysicsFrame state{qgtest::CpuImage(w, h, 1.5f, -2.0f, 0.05f, -0.07f),
                       qgtest::CpuImage(w, h, 3.0f, -1.0f, 0.0f, 1.0f)};
    ASSERT_NO_FATAL_FAILURE(Start(state));
    PhysicsFrame gpu = Step(fieldImage, {1.0f / 60.0f, 0.0f, 1.0f});
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 4; ++c) {
                ASSERT_EQ(gpu.phys.At(x, y)[c], 0.0f) << "physics field " << x << ", " << y << ", channel " << c;
            }
            ASSERT_EQ(gpu.physV.At(x, y)[0], 0.0f);
            ASSERT_EQ(gpu.physV.At(x, y)[1], 0.0f);
            ASSERT_NEAR(gpu.physV.At(x, y)[2], fieldImage.At(x, y)[1], 1e-6f) << "the soft mask is carried on";
            ASSERT_NEAR(gpu.physV.At(x, y)[3], fieldImage.At(x, y)[3], 1e-6f) << "the luma is carried on";
        }
    }
}

TEST_F(PhysicsPass, AStillSceneRingsTheSpringDownAt16HzWithDampingRatio035)
{
    const int w = 8;
    const int h = 8;
    const float dt = 1.0f / 60.0f;
    qgtest::CpuImage flat(w, h, 1.0f, 1.0f, 1.0f, 0.5f);
    PhysicsFrame state = RestingOn(flat);
    for (size_t i = 0; i < state.phys.rgba.size(); i += 4) {
        state.phys.rgba[i + 2] = 0.05f;
        state.phys.rgba[i + 3] = -0.03f;
    }
    // Full floats against the model; half floats, as the pipeline stores the
    // physics, must ring and settle the same way.
    const struct {
        GLenum format;
        const char* name;
        float springTolerance;
        float dispTolerance;
    } formats[] = {{GL_RGBA32F, "RGBA32F", 1e-6f, 2e-6f}, {GL_RGBA16F, "RGBA16F", 2e-3f, 5e-4f}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.name);
        ASSERT_NO_FATAL_FAILURE(Start(state, f.format));
        std::vector<float> dx;
        dx.push_back(0.05f);
        for (int frame = 1; frame <= 300; ++frame) {
            PhysicsFrame gpu = Step(flat, {dt, 1.0f, 1.0f});
            ExpectMatchesModel(gpu, f.springTolerance, f.dispTolerance, frame);
            ASSERT_EQ(gpu.phys.At(3, 3)[0], 0.0f) << "a still body gets no velocity";
            dx.push_back(gpu.phys.At(3, 3)[2]);
            EXPECT_NEAR(gpu.phys.At(3, 3)[3] / 0.03f, -dx.back() / 0.05f, 20.0f * f.dispTolerance) << "y rings the same way";
        }

        // Fit a damped oscillator: period from the downward zero crossings
        // (interpolated between frames), decay from successive positive peaks.
        std::vector<float> crossings;
        std::vector<float> peaks{dx[0]};
        for (size_t n = 1; n < dx.size(); ++n) {
            if (dx[n - 1] > 0.0f && dx[n] <= 0.0f) {
                crossings.push_back((static_cast<float>(n - 1) + dx[n - 1] / (dx[n - 1] - dx[n])) * dt);
            }
            if (n + 1 < dx.size() && dx[n] > dx[n - 1] && dx[n] >= dx[n + 1] && dx[n] > 0.0f) {
                peaks.push_back(dx[n]);
            }
        }
        ASSERT_GE(crossings.size(), 3u);
        ASSERT_GE(peaks.size(), 3u);
        const double period = (crossings[2] - crossings[0]) / 2.0;
        const double decrement = std::log(static_cast<double>(peaks[1]) / peaks[2]);
        const double zeta = decrement / std::sqrt(4.0 * M_PI * M_PI + decrement * decrement);
        const double naturalHz = 1.0 / (period * std::sqrt(1.0 - zeta * zeta));
        // Semi-implicit Euler at 60 frames per second stays within a few
        // percent of the continuous spring.
        EXPECT_NEAR(naturalHz, 1.6, 0.08) << "period " << period << " s";
        EXPECT_NEAR(zeta, 0.35, 0.0175) << "logarithmic decrement " << decrement;
        // Overshoot: the first swing goes past zero.
        EXPECT_LT(*std::min_element(dx.begin(), dx.begin() + 40), -0.005f);
        // Settled after five seconds, without a residual limit cycle.
        float tail = 0.0f;
        for (size_t n = dx.size() - 60; n < dx.size(); ++n) {
            tail = std::max(tail, std::fabs(dx[n]));
        }
        EXPECT_LT(tail, 1e-5f);
    }
}

TEST_F(PhysicsPass, AFlatPictureHasNoFlowConfidenceSoTheVelocityOnlyDecays)
{
    const int w = 8;
    const int h = 8;
    const float dt = 1.0f / 60.0f;
    // Mask 1 everywhere, uniform luma, and a previous frame that differs
    // (a flicker): with tr = 0 the huge temporal change must not turn into flow.
    qgtest::CpuImage flat(w, h, 1.0f, 1.0f, 1.0f, 0.8f);
    PhysicsFrame state{qgtest::CpuImage(w, h, 0.5f, -0.3f, 0.0f, 0.0f), qgtest::CpuImage(w, h, 0.0f, 0.0f, 0.2f, 0.1f)};
    ASSERT_NO_FATAL_FAILURE(Start(state));
    const float keep = std::exp(-dt * 1.5f);
    float expected = 0.5f;
    for (int frame = 1; frame <= 30; ++frame) {
        PhysicsFrame gpu = Step(flat, {dt, 1.0f, 1.0f});
        ExpectMatchesModel(gpu, 1e-5f, 1e-6f, frame);
        expected *= keep;
        ASSERT_NEAR(gpu.phys.At(4, 4)[0], expected, 1e-5f) << "frame " << frame;
        ASSERT_NEAR(gpu.phys.At(4, 4)[1], -0.6f * expected, 1e-5f) << "frame " << frame;
    }
}

struct MovingCase {
    const char* what;
    float speed; // uv per second along x
    float inertia;
    int movingFrames;
};

TEST_F(PhysicsPass, ABodyStartingAtConstantSpeed)
{
    const int w = 48;
    const int h = 16;
    const float dt = 1.0f / 60.0f;
    const int stillFrames = 20;
    const int probeX = w / 2;
    const int probeY = h / 2;
    const MovingCase cases[] = {
        {"inertia 1", 0.3f, 1.0f, 200},
        {"inertia 0: no drive", 0.3f, 0.0f, 60},
        {"jitter below 0.03 uv/s", 0.01f, 1.0f, 60},
    };
    for (const MovingCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Start(PhysicsFrame{qgtest::CpuImage(w, h, 0, 0, 0, 0), qgtest::CpuImage(w, h, 0, 0, 0, 0)}));
        // Two cold frames as after allocation, a still moment, then motion.
        std::vector<float> vel;
        std::vector<float> disp;
        float maxAbsVel = 0.0f;
        float offset = 0.0f;
        for (int frame = 1; frame <= stillFrames + c.movingFrames; ++frame) {
            const bool moving = frame > stillFrames;
            if (moving) {
                offset += c.speed * dt;
            }
            PhysicsFrame gpu = Step(Stripes(w, h, offset), {dt, frame > 2 ? 1.0f : 0.0f, c.inertia});
            if (frame % 20 == 0) {
                ExpectMatchesModel(gpu, 2e-3f, 2e-5f, frame);
            }
            if (moving) {
                vel.push_back(gpu.phys.At(probeX, probeY)[0]);
                disp.push_back(gpu.phys.At(probeX, probeY)[2]);
                for (size_t i = 0; i < gpu.phys.rgba.size(); i += 4) {
                    maxAbsVel = std::max({maxAbsVel, std::fabs(gpu.phys.rgba[i]), std::fabs(gpu.phys.rgba[i + 1])});
                }
            }
        }
        if (c.speed < 0.03f) {
            EXPECT_LT(maxAbsVel, 1e-6f) << "slow jitter is treated as noise";
            EXPECT_LT(*std::max_element(disp.begin(), disp.end()), 1e-6f);
            EXPECT_GT(*std::min_element(disp.begin(), disp.end()), -1e-6f);
            continue;
        }
        // The velocity follows the body and stays.
        EXPECT_NEAR(vel.back(), c.speed, 0.15f * c.speed);
        EXPECT_NEAR(vel[vel.size() - 30], c.speed, 0.15f * c.speed);
        if (c.inertia == 0.0f) {
            EXPECT_EQ(*std::min_element(disp.begin(), disp.end()), 0.0f);
            EXPECT_EQ(*std::max_element(disp.begin(), disp.end()), 0.0f);
            continue;
        }
        const float lag = *std::min_element(disp.begin(), disp.begin() + 30);
        const float swing = *std::max_element(disp.begin() + 10, disp.begin() + 90);
        EXPECT_LT(lag, -0.01f) << "the displacement lags against the motion";
        // With damping ratio 0.35 the swing back overshoots by about 0.3 of the lag.
        EXPECT_GT(swing, 0.2f * -lag) << "and swings back past zero";
        // Then it settles: what is left over the last stripe period (1.1 s)
        // is a small ripple around zero, from the flow's dependence on the
        // stripe phase, with no lasting offset.
        const size_t tail = disp.size() - 66;
        float mean = 0.0f;
        float ripple = 0.0f;
        for (size_t i = tail; i < disp.size(); ++i) {
            mean += disp[i] / 66.0f;
            ripple = std::max(ripple, std::fabs(disp[i]));
        }
        EXPECT_LT(std::fabs(mean), 0.05f * -lag) << "and settles";
        EXPECT_LT(ripple, 0.2f * -lag) << "and settles";
    }
}

}  // namespace
