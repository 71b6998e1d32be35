// The inertia low-pass: nine golden-angle taps over a disc of 0.04 picture
// heights, made round on screen by aspYX, against a CPU model.
#include "shaders/InertiaLowPass.h"
#include "support/PassHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kW = 48;
constexpr int kH = 27;

// Mirrors the shader's contract on the CPU: displacement is read from channels 2 and 3 of the
// input and written to channels 0 and 1, while the fill values leave blue at 0 and alpha at 1, so
// the tests can compare all four channels.
qgtest::CpuImage InertiaModel(const qgtest::CpuImage& phys, float aspYX)
{
    qgtest::CpuImage out(phys.width, phys.height, 0.0f, 0.0f, 0.0f, 1.0f);
    for (int y = 0; y < phys.height; ++y) {
        for (int x = 0; x < phys.width; ++x) {
            float u = qgtest::CentreU(x, phys.width);
            float v = qgtest::CentreU(y, phys.height);
            float sx = 0.0f;
            float sy = 0.0f;
            for (int k = 0; k <= 8; ++k) {
                float theta = 2.39996f * static_cast<float>(k);
                // The square root spreads the taps evenly by area instead of crowding them at the
                // centre: k = 2 lands at 0.02, k = 8 on the rim at 0.04.
                float r = k == 0 ? 0.0f : 0.04f * std::sqrt(static_cast<float>(k) / 8.0f);
                float weight = k == 0 ? 2.0f : 1.0f;
                // The radius is in picture heights, so only x is scaled. At aspYX 0.5625 the rim
                // reaches at most 0.0225 in u. Clamping makes taps beyond the border repeat the
                // edge value.
                float qx = std::clamp(u + std::cos(theta) * r * aspYX, 0.0f, 1.0f);
                float qy = std::clamp(v + std::sin(theta) * r, 0.0f, 1.0f);
                sx += weight * phys.Sample(qx, qy, 2);
                sy += weight * phys.Sample(qx, qy, 3);
            }
            // The weights sum to 10: 2 for the centre tap plus 1 for each of the 8 others.
            out.At(x, y)[0] = sx / 10.0f;
            out.At(x, y)[1] = sy / 10.0f;
        }
    }
    return out;
}

class InertiaLowPass : public qgtest::PassTest {
protected:
    void SetUp() override
    {
        qgtest::PassTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked before any GL work here.
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(program.Compile(shaders::kInertiaFS));
        ASSERT_TRUE(target.Create(kW, kH));
    }
    void TearDown() override
    {
        program.Release();
        phys.Release();
        target.Release();
        qgtest::PassTest::TearDown();
    }
    std::vector<float> Run(const qgtest::CpuImage& field, float aspYX)
    {
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_TRUE(phys.Create(field.width, field.height, field.rgba));
        program.Draw(target, {{"physTex", &phys}}, {{"aspYX", aspYX}});
        return target.Read();
    }

    qgtest::PassProgram program;
    qgtest::PassImage phys;
    qgtest::PassImage target;
};

// With a constant field the tap positions cannot matter, so this isolates the weight normalisation
// and the choice of channels. Dividing by 9, for example, would give 0.0333 instead of 0.03.
TEST_F(InertiaLowPass, AUniformDisplacementPassesUnchangedEvenAtTheEdges)
{
    // Body velocity in rg must not leak into the result.
    qgtest::CpuImage field(kW, kH, 2.5f, -1.0f, 0.03f, -0.05f);
    for (float aspYX : {0.5625f, 1.0f, 1.7777778f}) {
        std::vector<float> out = Run(field, aspYX);
        for (int i = 0; i < kW * kH; ++i) {
            ASSERT_NEAR(out[static_cast<size_t>(i * 4 + 0)], 0.03f, 1e-7f) << "aspYX " << aspYX << ", texel " << i;
            ASSERT_NEAR(out[static_cast<size_t>(i * 4 + 1)], -0.05f, 1e-7f) << "aspYX " << aspYX << ", texel " << i;
            ASSERT_EQ(out[static_cast<size_t>(i * 4 + 2)], 0.0f);
            ASSERT_EQ(out[static_cast<size_t>(i * 4 + 3)], 1.0f);
        }
    }
}

TEST_F(InertiaLowPass, AveragesOverARoundDiscWithClampedTaps)
{
    // A displacement with sharp features in x and y, reaching the edges.
    qgtest::CpuImage field(kW, kH, 0.0f, 0.0f, 0.0f, 0.0f);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            float* p = field.At(x, y);
            // The ramps along the other axis make rows and columns differ too: texel (10, 4) holds
            // 0.08 - 0.008 = 0.072 here and 0.01 + 0.01 = 0.02 in the next channel.
            p[2] = (x % 5 == 0 ? 0.08f : 0.0f) - 0.002f * static_cast<float>(y);
            p[3] = (y % 3 == 0 ? -0.06f : 0.01f) + 0.001f * static_cast<float>(x);
        }
    }
    for (float aspYX : {0.5625f, 1.0f}) {
        std::vector<float> out = Run(field, aspYX);
        qgtest::CpuImage expected = InertiaModel(field, aspYX);
        for (size_t i = 0; i < out.size(); ++i) {
            ASSERT_NEAR(out[i], expected.rgba[i], 2e-5f) << "aspYX " << aspYX << ", texel " << i / 4 << ", channel " << i % 4;
        }
    }
    // The disc is squeezed in uv by aspYX: on a wide output the x taps must
    // reach less far than the y taps. A lone column is seen by fewer taps.
    qgtest::CpuImage column(kW, kH, 0.0f, 0.0f, 0.0f, 0.0f);
    for (int y = 0; y < kH; ++y) {
        column.At(kW / 2, y)[2] = 1.0f;
    }
    std::vector<float> round = Run(column, 1.0f);
    std::vector<float> squeezed = Run(column, 0.5625f);
    // Red channel of the texel just right of the lit column, in the middle row. The disc spans up
    // to 1.92 texels sideways at aspYX 1 but 1.08 at 0.5625, so the column's share changes here.
    const size_t probe = static_cast<size_t>(((kH / 2) * kW + kW / 2 + 1) * 4);
    EXPECT_NEAR(squeezed[probe], InertiaModel(column, 0.5625f).rgba[probe], 2e-5f);
    EXPECT_NE(squeezed[probe], round[probe]);
}

}  // namespace
