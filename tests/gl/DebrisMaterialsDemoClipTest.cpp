// Every debris material over the demo clip's performer: pieces fly, and each
// output pixel is a valid premultiplied colour (no NaN, 0 <= rgb <= a <= 1),
// read from a float host framebuffer so nothing is hidden by rounding.
#include "debris/DebrisLayer.h"
#include "effects/Kalo_Glimmet.h"
#include "host/HostTextures.h"
#include "platform/GlLoader.h"

#include "support/DebrisHarness.h"
#include "support/DemoClipFrame.h"
#include "support/PassHarness.h"
#include "support/SetParam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using qgtest::SetParam;

class DebrisMaterialsDemoClipTest : public qgtest::PassTest {};

TEST_F(DebrisMaterialsDemoClipTest, EveryMaterialDrawsValidPremultipliedColour)
{
    const int width = 128, height = 72;
    // Labels for failure messages, indexed by material row: they must follow the table's order,
    // and there must be at least kMaterialCount of them.
    const char* const names[] = {"Fragment", "Solid", "Leaf Paper", "Water",   "Viscous",
                                 "Gas Fire", "Light", "Sparks",     "Sand Dust", "Digital"};
    std::string error;
    ffglhost::InputTexture input;
    ASSERT_TRUE(input.Create(qgtest::DemoClipFrame(0.0, width, height), &error)) << error;
    qgtest::PassImage host;
    ASSERT_TRUE(host.Create(width, height));

    for (int row = 0; row < debris::kMaterialCount; ++row) {
        SCOPED_TRACE(names[row]);
        // A new effect for each row, so no pieces thrown under the previous material are counted
        // or drawn here. The input and the host framebuffer are shared by all rows.
        Kalo_Glimmet effect;
        const FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(width), static_cast<FFUInt32>(height)};
        ASSERT_EQ(effect.SetupGl(viewport), ffgl::kSuccess);
        // The parameter's first two values are not table rows, so row 0 is value 2 and row 6,
        // "Light", is value 8.
        SetParam(effect, "Material", static_cast<float>(row + 2));
        SetParam(effect, "Debris", 1.0f);
        SetParam(effect, "Scope", 1.0f);
        int invalid = 0, maxAlive = 0;
        std::string first;
        // The performer sprints from about 2.4 s into the loop.
        for (int frame = 0; frame < 16; ++frame) {
            // Steps of a thirtieth of a second: frame 0 is at 2.4 s and frame 15 at 2.9 s. The
            // same t picks the clip's picture and sets the effect's clock, so the two stay in
            // step.
            const double t = 2.4 + frame / 30.0;
            ASSERT_TRUE(input.Update(qgtest::DemoClipFrame(t, width, height)));
            effect.SetHostTime(t);
            FFGLTextureStruct record = input.record;
            FFGLTextureStruct* records[1] = {&record};
            ProcessOpenGLStruct call{1, records, host.framebuffer};
            glBindFramebuffer(GL_FRAMEBUFFER, host.framebuffer);
            glViewport(0, 0, width, height);
            ASSERT_EQ(effect.DrawFrame(call), ffgl::kSuccess);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            // Without this check a frame that bypassed the debris layer could pass the colour test
            // and prove nothing about the material.
            ASSERT_EQ(effect.LastFrame().path, fx::OutputPath::Debris);
            // The peak over the run is kept, since pieces may have died again by the last frame.
            maxAlive = std::max(maxAlive, qgtest::AlivePieces(qgtest::DebrisLayerOf(effect)));
            const std::vector<float> out = host.Read();
            for (std::size_t i = 0; i < out.size(); i += 4) {
                const float a = out[i + 3];
                // Alpha is judged first because it is the upper limit for the colours: red 0.5
                // with alpha 0.4 is invalid although both lie within 0 to 1.
                bool ok = !std::isnan(a) && a >= 0.0f && a <= 1.0f;
                for (int c = 0; c < 3; ++c)
                    ok = ok && !std::isnan(out[i + c]) && out[i + c] >= 0.0f && out[i + c] <= a;
                // The count goes up for each bad pixel, but the text is built just for the first
                // one, which keeps the failure message short.
                if (!ok && invalid++ == 0) {
                    first = "frame " + std::to_string(frame) + " pixel " + std::to_string(i / 4) + ": " +
                            std::to_string(out[i]) + " " + std::to_string(out[i + 1]) + " " +
                            std::to_string(out[i + 2]) + " " + std::to_string(a);
                }
            }
        }
        EXPECT_EQ(invalid, 0) << first;
        EXPECT_GT(maxAlive, 5) << "the performer threw too few pieces";
        effect.ReleaseGl();
    }
    host.Release();
    input.Release();
}

} // namespace
