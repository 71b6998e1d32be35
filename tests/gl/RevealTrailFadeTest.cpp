// The motion reveal's trail behind a body that stopped: the reveal history
// pass over a still picture, in the history format the plugin stores, with
// the decay the plugin sends at each frame rate. The trail must fade to
// nothing in the time its decay law gives, and by the same share per second
// at every frame rate.
#include "fx/AnalysisFields.h"
#include "fx/FrameTiming.h"
#include "shaders/RevealHistoryPass.h"
#include "support/PassHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 8;
constexpr double kVisible = 1.0 / 255.0;

class RevealTrailFadeTest : public qgtest::PassTest {
protected:
    void SetUp() override
    {
        qgtest::PassTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(program_.Compile(shaders::kRevealHistoryFS));
        // A still picture changes nowhere.
        ASSERT_TRUE(still_.Create(kSize, kSize, nullptr, fx::kChangeMapFormat));
    }
    void TearDown() override
    {
        program_.Release();
        still_.Release();
        for (qgtest::PassImage& h : history_)
            h.Release();
        qgtest::PassTest::TearDown();
    }

    // The brightest texel of the trail after every whole second, for
    // `seconds` seconds at `fps` from a full trail, and after `frames`
    // frames (at least the last second's frames).
    struct Fade {
        std::vector<double> perSecond; // value at 0 s, 1 s, 2 s, ...
        double atEnd = 0.0;
    };
    Fade Run(float motionDecay, double fps, int seconds, int frames)
    {
        for (qgtest::PassImage& h : history_)
            h.Release();
        const std::vector<float> full(kSize * kSize * 4, 1.0f);
        EXPECT_TRUE(history_[0].Create(kSize, kSize, full, fx::kRevealHistoryFormat));
        EXPECT_TRUE(history_[1].Create(kSize, kSize, nullptr, fx::kRevealHistoryFormat));
        Fade fade;
        fade.perSecond.push_back(Brightest(history_[0]));
        int current = 0;
        const int total = std::max(frames, static_cast<int>(std::lround(seconds * fps)));
        for (int f = 1; f <= total; ++f) {
            // The frame step as the plugin measures it from the host's time.
            const float step = fx::FrameStep((f - 1) / fps, f / fps);
            program_.Draw(history_[current ^ 1],
                          {{"changeMap", &still_}, {"histTex", &history_[current]}},
                          {{"decay", fx::DecayPerFrame(motionDecay, step)}, {"warm", 1.0f}});
            current ^= 1;
            if (f == static_cast<int>(std::lround(fade.perSecond.size() * fps)) &&
                static_cast<int>(fade.perSecond.size()) <= seconds)
                fade.perSecond.push_back(Brightest(history_[current]));
            if (f == frames)
                fade.atEnd = Brightest(history_[current]);
        }
        return fade;
    }

    static double Brightest(const qgtest::PassImage& image)
    {
        const std::vector<float> texels = image.Read();
        double top = 0.0;
        for (std::size_t i = 0; i < texels.size(); i += 4)
            top = std::max(top, static_cast<double>(texels[i]));
        return top;
    }

    qgtest::PassProgram program_;
    qgtest::PassImage still_;
    qgtest::PassImage history_[2];
};

TEST_F(RevealTrailFadeTest, FadesToNothingInTheDecayLawsTimeAtAnyFrameRate)
{
    const double rates[] = {30.0, 60.0, 144.0};
    for (float decay : {0.99f, 0.92f}) {
        // Retention d^60 per second: from 1 to below 1/255 in lawSeconds.
        const double lawSeconds = std::log(kVisible) / (60.0 * std::log(static_cast<double>(decay)));
        const int wholeSeconds = static_cast<int>(std::floor(lawSeconds));
        std::vector<std::vector<double>> shares;
        for (double fps : rates) {
            SCOPED_TRACE("Motion_Decay " + std::to_string(decay) + " at " + std::to_string(fps) + " fps");
            const int frames = static_cast<int>(std::ceil(lawSeconds * fps)) + 1;
            const Fade fade = Run(decay, fps, std::max(wholeSeconds, 1), frames);
            std::printf("Motion_Decay %.2f at %3.0f fps: %.4f after %d frames (%.3f s, the law gives %.3f s);"
                        " per second",
                        decay, fps, fade.atEnd, frames, frames / fps, lawSeconds);
            std::vector<double> perSecond;
            for (std::size_t s = 1; s < fade.perSecond.size(); ++s) {
                perSecond.push_back(fade.perSecond[s] / fade.perSecond[s - 1]);
                std::printf(" %.4f", perSecond.back());
            }
            std::printf("\n");
            EXPECT_LT(fade.atEnd, kVisible) << "the trail still shows";
            shares.push_back(perSecond);
        }
        // The share kept over each second, the same at every frame rate.
        for (std::size_t r = 1; r < shares.size(); ++r) {
            for (std::size_t s = 0; s < shares[0].size() && s < shares[r].size(); ++s) {
                EXPECT_NEAR(shares[r][s] / shares[0][s], 1.0, 0.05)
                    << "Motion_Decay " << decay << ", second " << s + 1 << ": " << rates[r] << " against "
                    << rates[0] << " fps";
            }
        }
    }
}

} // namespace
