// Viewports at the edges of real use, from a single pixel to LED strips and
// 16384 texels on either side: each draws, at the defaults, a finite valid
// premultiplied picture with no GL error, and its analysis fields stay within
// their bounds however thin and tall the viewport.
#include "effects/Kalo_Glimmet.h"
#include "fx/FrameSizes.h"

#include "support/FloatFrame.h"
#include "support/PassHarness.h"
#include "support/PluginSession.h"
#include "support/PremultipliedCheck.h"
#include "support/SharedGlContext.h"

#include <gtest/gtest.h>

#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QG_SWEEP_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QG_SWEEP_UNDER_ASAN 1
#endif

namespace {

class ViewportSweepTest : public qgtest::PassTest {};

TEST_F(ViewportSweepTest, EverySizeDrawsAValidPremultipliedPicture)
{
#if defined(QG_SWEEP_UNDER_ASAN)
    // After these sizes LeakSanitizer's own tracer crashes at exit (signal 11,
    // no report) on Mesa llvmpipe, and the sweep takes two minutes there; the
    // plain build runs it.
    GTEST_SKIP() << "not under AddressSanitizer";
#endif
    const struct {
        int width, height;
    } cases[] = {
        {1, 1}, {8, 4320}, {36, 1080}, {1080, 36}, {1080, 1920}, {1920, 1080}, {16384, 16}, {16, 16384}, {1, 16384},
    };
    // The output guard clamps exactly; only the float target's own rounding.
    constexpr float kTolerance = 1e-6f;
    for (const auto& c : cases) {
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        SCOPED_TRACE(size);
        qgtest::FloatFrame frame;
        ASSERT_TRUE(frame.Create(c.width, c.height, qgtest::MakeTestPicture(c.width, c.height)));
        Kalo_Glimmet effect;
        ASSERT_TRUE(frame.Setup(effect));
        // The second frame reads what the first left in the temporal pairs.
        for (int f = 0; f < 2; ++f) {
            ASSERT_EQ(frame.Draw(effect, 1.0 + f / 60.0), ffgl::kSuccess) << "frame " << f;
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "frame " << f;
        }
        EXPECT_EQ(qgtest::InvalidPremultipliedPixels(frame.Target().Read(), c.width, kTolerance), "");

        const fx::Size2 field = effect.LastFrame().field;
        EXPECT_GE(field.width, fx::kMinFieldSide);
        EXPECT_GE(field.height, fx::kMinFieldSide);
        EXPECT_LE(field.width, fx::kFieldWidth);
        EXPECT_LE(field.height, fx::kMaxFieldHeight);
        effect.ReleaseGl();
        frame.Release();
    }
}

} // namespace
