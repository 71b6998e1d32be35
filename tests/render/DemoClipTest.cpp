#include "host/render/DemoClip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace {

using ffglrender::DemoClip;
using ffglrender::Picture;

Picture Draw(double seconds, int width = 320, int height = 180)
{
    Picture picture;
    picture.Resize(width, height);
    DemoClip::Draw(seconds, &picture);
    return picture;
}

// Alpha-weighted mean column of the performer, in picture heights from the
// centre.
double CentreOfMass(const Picture& p)
{
    double sum = 0.0;
    double weight = 0.0;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const double a = p.Pixel(x, y)[3];
            sum += a * (x + 0.5);
            weight += a;
        }
    }
    return (sum / weight - p.width * 0.5) / p.height;
}

TEST(DemoClip, SameTimeGivesSamePixelsAndTheLoopRepeats)
{
    const Picture a = Draw(2.4);
    const Picture b = Draw(2.4);
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_EQ(Draw(2.4 + DemoClip::kLoopSeconds).pixels, a.pixels);
    // A reused buffer holding an older frame gives the same result.
    Picture reused = Draw(5.0);
    DemoClip::Draw(2.4, &reused);
    EXPECT_EQ(reused.pixels, a.pixels);
}

TEST(DemoClip, PerformerIsKeyedWithSoftEdgesOnTransparency)
{
    for (double t : {0.0, 1.7, 2.9, 4.3, 6.5}) {
        const Picture p = Draw(t);
        int opaque = 0;
        int edge = 0;
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                const std::uint8_t* px = p.Pixel(x, y);
                ASSERT_LE(std::max({px[0], px[1], px[2]}), px[3]) << "premultiplied colour at " << x << "," << y;
                opaque += px[3] == 255;
                edge += px[3] > 0 && px[3] < 255;
            }
        }
        // The figure covers a few percent of the picture, bounded by a soft rim.
        EXPECT_GT(opaque, p.width * p.height / 50) << t;
        EXPECT_LT(opaque, p.width * p.height / 3) << t;
        EXPECT_GT(edge, opaque / 20) << t;
        for (int x : {0, p.width - 1}) {
            EXPECT_EQ(p.Pixel(x, 0)[3], 0) << "corner at " << t;
            EXPECT_EQ(p.Pixel(x, p.height - 1)[3], 0) << "corner at " << t;
        }
    }
}

TEST(DemoClip, ColourIsTexturedNotFlat)
{
    const Picture p = Draw(0.5);
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i < p.pixels.size(); i += 4) {
        if (p.pixels[i + 3] == 255) {
            colours.insert(p.pixels[i] << 16 | p.pixels[i + 1] << 8 | p.pixels[i + 2]);
        }
    }
    EXPECT_GT(colours.size(), 200u);
}

TEST(DemoClip, FramesFollowTheMotionWithStopsAndTurns)
{
    const double aspect = 320.0 / 180.0;
    // Standing still at first, then speeding up to a dead stop at 2.6 s.
    EXPECT_EQ(Draw(0.2).pixels != Draw(0.25).pixels, true) << "even standing, the performer breathes";
    EXPECT_NEAR(DemoClip::RootSpeed(0.5, aspect), 0.0, 1e-9);
    EXPECT_GT(DemoClip::RootSpeed(2.55, aspect), DemoClip::RootSpeed(1.8, aspect));
    EXPECT_GT(DemoClip::RootSpeed(2.58, aspect), 0.5);
    EXPECT_NEAR(DemoClip::RootSpeed(2.63, aspect), 0.0, 1e-9);
    // The frames show the performer where the motion puts them.
    for (double t : {0.5, 2.0, 3.0, 4.8, 7.2}) {
        EXPECT_NEAR(CentreOfMass(Draw(t)), DemoClip::RootOffset(t, aspect), 0.06) << t;
    }
    // Both sides of the picture are visited.
    EXPECT_GT(DemoClip::RootOffset(3.0, aspect), 0.3);
    EXPECT_LT(DemoClip::RootOffset(5.5, aspect), -0.3);
    // Across a turn the performer is mirrored: the silhouette changes
    // while the place does not.
    EXPECT_NEAR(DemoClip::RootOffset(3.62, aspect), DemoClip::RootOffset(3.88, aspect), 1e-9);
    const double before = CentreOfMass(Draw(3.62));
    const double after = CentreOfMass(Draw(3.88));
    EXPECT_NE(Draw(3.62).pixels, Draw(3.88).pixels);
    EXPECT_NEAR(before, after, 0.03);
}

TEST(DemoClip, AnySizeIsFilled)
{
    for (auto [w, h] : {std::pair{1, 1}, std::pair{7, 3}, std::pair{90, 160}, std::pair{1920, 1080}}) {
        const Picture p = Draw(3.0, w, h);
        EXPECT_EQ(p.ByteCount(), static_cast<std::size_t>(w) * h * 4u);
    }
    // Portrait pictures keep the performer inside.
    const Picture tall = Draw(3.0, 90, 160);
    EXPECT_LT(std::fabs(CentreOfMass(tall)), 0.5 * 90.0 / 160.0);
}

} // namespace
