// Debris where the mask has no outline: the effect's defaults (Full Frame)
// on the demo clip, and an opaque camera-like picture with Person scope and
// no key. Pieces must fly and show, read against the same frames drawn by a
// second instance without debris.
#include "debris/DebrisLayer.h"
#include "effects/Kalo_Glimmet.h"
#include "host/HostTextures.h"

#include "support/DebrisHarness.h"
#include "support/DemoClipFrame.h"
#include "support/PassHarness.h"
#include "support/SetParam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using qgtest::SetParam;

constexpr int kWidth = 128, kHeight = 72;
// Option value of the Material parameter, set only on the instance that throws debris.
constexpr float kSparks = 9.0f;

// An opaque grey room with a bright opaque figure striding across it.
ffglhost::RgbaImage OpaqueStride(double seconds, int width, int height)
{
    // The ellipse is measured in picture heights, so it keeps its shape at any aspect: half axes
    // sqrt(0.02) = 0.14 and sqrt(0.12) = 0.35, about 10 by 25 pixels at 128 x 72.
    ffglhost::RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    // The centre crosses from 0.2 to 0.8 of the width in 1.25 s, then jumps back. Twelve frames at
    // 30 per second take it from 0.2 to about 0.38, some 2 pixels a frame, so the jump is not
    // reached.
    const double cx = 0.2 + 0.6 * std::fmod(seconds * 0.8, 1.0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double dx = (x + 0.5) / height - cx * width / height, dy = (y + 0.5) / height - 0.5;
            const bool figure = dx * dx / 0.02 + dy * dy / 0.12 < 1.0;
            std::uint8_t* p = image.At(x, y);
            // The checkerboard of 8-pixel squares, grey 60 or 90, does not depend on time; only
            // the figure moves.
            const std::uint8_t grey = static_cast<std::uint8_t>(60 + 30 * ((x / 8 + y / 8) % 2));
            p[0] = figure ? 240 : grey;
            p[1] = figure ? 200 : grey;
            p[2] = figure ? 150 : grey;
            // Alpha is 255 on figure and room alike, so alpha gives no outline between them.
            p[3] = 255;
        }
    }
    return image;
}

struct Case {
    const char* label;
    std::function<ffglhost::RgbaImage(double, int, int)> picture;
    double start; // seconds into the clip
    float scope;  // -1: the effect's default
    // Counts only pixels where the input alpha is 0. It must stay false for the opaque pictures:
    // their alpha is 255 everywhere, so every pixel would be skipped and the count would stay 0.
    bool offFigureOnly;
};

class DebrisWithoutMaskOutlineTest : public qgtest::PassTest {};

TEST_F(DebrisWithoutMaskOutlineTest, PiecesFlyAndShowWhereThePictureMoves)
{
    const Case cases[] = {
        // The performer sprints from about 2.4 s into the loop.
        {"demo clip at the defaults", qgtest::DemoClipFrame, 2.4, -1.0f, true},
        {"opaque picture, Person scope without key", OpaqueStride, 0.0, 1.0f, false},
        {"opaque picture, Full Frame", OpaqueStride, 0.0, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string error;
        ffglhost::InputTexture input;
        ASSERT_TRUE(input.Create(c.picture(c.start, kWidth, kHeight), &error)) << error;
        qgtest::PassImage withDebris, without;
        ASSERT_TRUE(withDebris.Create(kWidth, kHeight));
        ASSERT_TRUE(without.Create(kWidth, kHeight));
        Kalo_Glimmet thrower, plain;
        const FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(kWidth), static_cast<FFUInt32>(kHeight)};
        ASSERT_EQ(thrower.SetupGl(viewport), ffgl::kSuccess);
        ASSERT_EQ(plain.SetupGl(viewport), ffgl::kSuccess);
        SetParam(thrower, "Material", kSparks);
        SetParam(thrower, "Debris", 1.0f);
        if (c.scope >= 0.0f) {
            SetParam(thrower, "Scope", c.scope);
            SetParam(plain, "Scope", c.scope);
        }

        int maxAlive = 0, maxShowing = 0;
        // 0.6 s of it: over 0.4 s how many tiny sparks have flown off the
        // figure still varies with the random sequence by a factor of four.
        for (int frame = 0; frame < 18; ++frame) {
            const double t = c.start + frame / 30.0;
            const ffglhost::RgbaImage picture = c.picture(t, kWidth, kHeight);
            ASSERT_TRUE(input.Update(picture));
            std::vector<float> outputs[2];
            int k = 0;
            for (auto [effect, host] : {std::pair<Kalo_Glimmet*, qgtest::PassImage*>{&thrower, &withDebris},
                                        std::pair<Kalo_Glimmet*, qgtest::PassImage*>{&plain, &without}}) {
                effect->SetHostTime(t);
                FFGLTextureStruct record = input.record;
                FFGLTextureStruct* records[1] = {&record};
                ProcessOpenGLStruct call{1, records, host->framebuffer};
                glBindFramebuffer(GL_FRAMEBUFFER, host->framebuffer);
                glViewport(0, 0, kWidth, kHeight);
                ASSERT_EQ(effect->DrawFrame(call), ffgl::kSuccess);
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                outputs[k++] = host->Read();
            }
            maxAlive = std::max(maxAlive, qgtest::AlivePieces(qgtest::DebrisLayerOf(thrower)));
            // Pixels the pieces change clearly, off the figure where asked.
            int showing = 0;
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    const std::size_t at = (static_cast<std::size_t>(y) * kWidth + x) * 4;
                    if (c.offFigureOnly && picture.pixels[at + 3] != 0)
                        continue;
                    float diff = 0.0f;
                    for (int ch = 0; ch < 4; ++ch)
                        diff = std::max(diff, std::fabs(outputs[0][at + ch] - outputs[1][at + ch]));
                    showing += diff > 8.0f / 255.0f ? 1 : 0;
                }
            }
            maxShowing = std::max(maxShowing, showing);
        }
        EXPECT_GT(maxAlive, 10) << "too few pieces fly";
        EXPECT_GT(maxShowing, 20) << "the pieces do not show";
        thrower.ReleaseGl();
        plain.ReleaseGl();
        withDebris.Release();
        without.Release();
        input.Release();
    }
}

} // namespace
