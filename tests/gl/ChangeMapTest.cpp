// The change map the input smoothing writes for the motion reveal: 1 where
// the smoothed picture it stores differs from the previous one by the change
// test, exactly as a read of the two stored pictures decides it. The pass
// tests the value the 8-bit target will hold; these tests hold the driver's
// conversion to that, and the map to the stored pictures, fixture by fixture
// and over demo clip frames through the whole pipeline.
#include "effects/Kalo_Glimmet.h"
#include "fx/AnalysisFields.h"
#include "shaders/InputSmoothingPass.h"
#include "support/ChangeDecision.h"
#include "support/DemoClipFrame.h"
#include "support/DirectFrame.h"
#include "support/PassHarness.h"
#include "support/SetParam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

std::uint32_t Bits(float f)
{
    std::uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

int Level(float stored) { return static_cast<int>(std::lround(stored * 255.0f)); }

// Rows 0..254: the 1024 floats nearest the rounding point between levels y
// and y + 1, one float apart. The last row: NaN, both infinities, and a ramp
// from -1.5 to 2.5.
const char* const kProbeValues = R"GLSL(
float probeValue()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    if (p.y < 255) {
        uint point = floatBitsToUint((float(p.y) + 0.5) / 255.0);
        return uintBitsToFloat(uint(int(point) + p.x - 512));
    }
    if (p.x < 3) {
        float inf = uintBitsToFloat(0x7f800000u);
        return p.x == 0 ? uintBitsToFloat(0x7fc00000u) : p.x == 1 ? inf : -inf;
    }
    return float(p.x) / 256.0 - 1.5;
}
)GLSL";

class StoredByteValue : public qgtest::PassTest {};

// What the change test sees must be what the target holds: storing v and
// storing storedByteValue(v) give the same level, and a fetch of it returns
// storedByteValue(v) bit for bit. Holds on llvmpipe, zink and softpipe.
TEST_F(StoredByteValue, IsTheLevelAnRgba8TargetHoldsAsAFetchReadsIt)
{
    constexpr int w = 1024;
    constexpr int h = 256;
    const std::string write = std::string("#version 410 core\n") + shaders::kStoredByteValueText + kProbeValues +
                              R"GLSL(
in vec2 uv;
out vec4 fragColor;
uniform float quantised;
void main()
{
    float v = probeValue();
    fragColor = quantised > 0.5 ? storedByteValue(vec4(v)) : vec4(v);
}
)GLSL";
    const char* const fetch = R"GLSL(#version 410 core
in vec2 uv;
out vec4 fragColor;
uniform sampler2D src;
void main() { fragColor = texelFetch(src, ivec2(gl_FragCoord.xy), 0); }
)GLSL";
    qgtest::PassProgram writer, fetcher;
    ASSERT_TRUE(writer.Compile(write.c_str()));
    ASSERT_TRUE(fetcher.Compile(fetch));
    qgtest::PassImage raw, quantised, quantisedFloat, fetched;
    ASSERT_TRUE(raw.Create(w, h, nullptr, GL_RGBA8));
    ASSERT_TRUE(quantised.Create(w, h, nullptr, GL_RGBA8));
    ASSERT_TRUE(quantisedFloat.Create(w, h, nullptr, GL_RGBA32F));
    ASSERT_TRUE(fetched.Create(w, h, nullptr, GL_RGBA32F));
    writer.Draw(raw, {}, {{"quantised", 0.0f}});
    writer.Draw(quantised, {}, {{"quantised", 1.0f}});
    writer.Draw(quantisedFloat, {}, {{"quantised", 1.0f}});
    fetcher.Draw(fetched, {{"src", &raw}}, {});
    const std::vector<float> a = raw.Read(), b = quantised.Read(), q = quantisedFloat.Read(), f = fetched.Read();
    int levelsDiffer = 0, fetchesDiffer = 0;
    for (size_t i = 0; i < a.size(); i += 4) {
        if (Level(a[i]) != Level(b[i]) && ++levelsDiffer <= 5)
            ADD_FAILURE() << "texel " << i / 4 << ": v stores as level " << Level(a[i]) << ", its value as "
                          << Level(b[i]);
        if (Bits(f[i]) != Bits(q[i]) && ++fetchesDiffer <= 5)
            ADD_FAILURE() << "texel " << i / 4 << ": a fetch reads " << f[i] << ", the value is " << q[i];
    }
    EXPECT_EQ(levelsDiffer, 0);
    EXPECT_EQ(fetchesDiffer, 0);
    for (qgtest::PassProgram* p : {&writer, &fetcher})
        p->Release();
    for (qgtest::PassImage* image : {&raw, &quantised, &quantisedFloat, &fetched})
        image->Release();
}

constexpr int kW = 48;
constexpr int kH = 32;

// Premultiplied 8-bit pictures of varied colour and alpha: some texels far
// apart, many a level or two apart, so the smoothed alpha and colour fall
// between levels and the change test near its threshold.
std::vector<float> Picture(unsigned seed, const std::vector<float>* near)
{
    std::vector<float> rgba(static_cast<size_t>(kW) * kH * 4);
    std::uint32_t s = seed;
    auto next = [&]() {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>((s >> 8) & 0xffffu) / 65535.0f;
    };
    for (size_t t = 0; t < rgba.size(); t += 4) {
        float a = std::round(next() * 255.0f) / 255.0f;
        if (near != nullptr && next() < 0.7f)
            a = std::fmin(1.0f, std::fmax(0.0f, (*near)[t + 3] + std::round((next() - 0.5f) * 60.0f) / 255.0f));
        for (size_t c = 0; c < 3; ++c)
            rgba[t + c] = std::round(next() * a * 255.0f) / 255.0f;
        rgba[t + 3] = a;
    }
    return rgba;
}

class ChangeMapPass : public qgtest::PassTest {
protected:
    void SetUp() override
    {
        qgtest::PassTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(decision.Compile());
        ASSERT_TRUE(plain.Compile(shaders::kInputSmoothingFS));
        const std::vector<float> previousPicture = Picture(7u, nullptr);
        ASSERT_TRUE(current.Create(kW, kH, Picture(11u, &previousPicture), GL_RGBA8));
        ASSERT_TRUE(previous.Create(kW, kH, previousPicture, GL_RGBA8));
        ASSERT_TRUE(smoothed.Create(kW, kH, nullptr, GL_RGBA8));
        ASSERT_TRUE(plainSmoothed.Create(kW, kH, nullptr, GL_RGBA8));
        ASSERT_TRUE(map.Create(kW, kH, nullptr, fx::kChangeMapFormat));
        ASSERT_TRUE(reference.Create(kW, kH, nullptr, fx::kChangeMapFormat));
        ASSERT_TRUE(outputs.Create({&smoothed, &map}));
    }
    void TearDown() override
    {
        decision.Release();
        plain.Release();
        outputs.Release();
        for (qgtest::PassImage* image : {&current, &previous, &smoothed, &plainSmoothed, &map, &reference})
            image->Release();
        qgtest::PassTest::TearDown();
    }

    qgtest::ChangeDecision decision;
    qgtest::PassProgram plain;
    qgtest::PassImage current, previous, smoothed, plainSmoothed, map, reference;
    qgtest::PassImageSet outputs;
};

// The luma and alpha differences of the stored pictures, for thresholds that
// fall exactly on some texels' differences.
std::vector<float> Differences(const std::vector<float>& cur, const std::vector<float>& prev)
{
    std::vector<float> d;
    for (size_t t = 0; t < cur.size(); t += 4) {
        const float lc = cur[t] * 0.299f + cur[t + 1] * 0.587f + cur[t + 2] * 0.114f;
        const float lp = prev[t] * 0.299f + prev[t + 1] * 0.587f + prev[t + 2] * 0.114f;
        d.push_back(std::fmax(std::fabs(lc - lp), std::fabs(cur[t + 3] - prev[t + 3]) * 0.8f));
    }
    return d;
}

// Both reads of the input (filtered, and unfiltered at the input's size),
// warm and cold, at thresholds in the working range and on the texels' own
// differences: the map must equal the decision of the stored pictures at
// every texel, and the colour must be the plain program's, level for level.
TEST_F(ChangeMapPass, EqualsTheDecisionOfTheStoredPictures)
{
    const std::pair<const char*, const char*> programs[] = {
        {shaders::kInputSmoothingWithChangeMapFS, shaders::kInputSmoothingFS},
        {shaders::kInputSmoothingAtInputSizeWithChangeMapFS, shaders::kInputSmoothingAtInputSizeFS}};
    int changedTexels = 0, stillTexels = 0;
    for (const auto& [withMapText, plainText] : programs) {
        qgtest::PassProgram withMap;
        ASSERT_TRUE(withMap.Compile(withMapText));
        ASSERT_TRUE(plain.Compile(plainText));
        for (float warm : {0.0f, 1.0f}) {
            for (float amin : {0.1f, 0.5f}) {
                const std::initializer_list<qgtest::PassSampler> samplers = {{"inputTexture", &current},
                                                                             {"prevTex", &previous}};
                plain.Draw(plainSmoothed, samplers, {{"amin", amin}, {"warm", warm}});
                withMap.Draw(outputs.target, samplers, {{"amin", amin}, {"warm", warm}, {"thr", 0.08f}});
                const std::vector<float> stored = smoothed.Read();
                const std::vector<float> plainStored = plainSmoothed.Read();
                for (size_t i = 0; i < stored.size(); ++i)
                    ASSERT_EQ(Level(stored[i]), Level(plainStored[i]))
                        << "warm " << warm << ", amin " << amin << ": texel " << i / 4 << ", channel " << i % 4;
                std::vector<float> thresholds = {0.03f, 0.08f, 0.14f};
                const std::vector<float> d = Differences(stored, previous.Read());
                for (size_t t = 0; t < d.size(); t += 97)
                    thresholds.push_back(d[t]);
                for (float thr : thresholds) {
                    withMap.Draw(outputs.target, samplers, {{"amin", amin}, {"warm", warm}, {"thr", thr}});
                    decision.Draw(reference, smoothed, previous, thr);
                    const std::vector<float> got = map.Read();
                    const std::vector<float> want = reference.Read();
                    for (size_t i = 0; i < got.size(); i += 4) {
                        ASSERT_EQ(got[i], want[i]) << "warm " << warm << ", amin " << amin << ", thr " << thr
                                                   << ": texel " << i / 4;
                        (got[i] > 0.5f ? changedTexels : stillTexels) += 1;
                    }
                }
            }
        }
        withMap.Release();
    }
    EXPECT_GT(changedTexels, 0);
    EXPECT_GT(stillTexels, 0);
}

// Through the pipeline on demo clip frames, at the input's size and with a
// render scale (the filtered read): after every frame the change map equals
// the decision of the smoothed picture and the previous one.
class ChangeMapPipeline : public qgtest::PassTest {};

TEST_F(ChangeMapPipeline, EqualsTheDecisionOfTheStoredPicturesOnTheDemoClip)
{
    constexpr int w = 128;
    constexpr int h = 72;
    constexpr float sens = 0.7f;
    const float thr = 0.14f - 0.11f * sens;
    const struct {
        const char* what;
        float renderScale;
    } cases[] = {{"at the input's size", 0.0f}, {"at half the input's size", 3.0f}};
    qgtest::ChangeDecision decision;
    ASSERT_TRUE(decision.Compile());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qgtest::DirectFrame frame;
        ASSERT_TRUE(frame.Create(w, h, qgtest::DemoClipFrame(0.0, w, h)));
        Kalo_Glimmet effect;
        ASSERT_TRUE(frame.Setup(effect));
        qgtest::SetParam(effect, "Motion_Mode", 1.0f);
        qgtest::SetParam(effect, "Motion_Sens", sens);
        qgtest::SetParam(effect, "Scope", 1.0f);
        qgtest::SetParam(effect, "Render_Scale", c.renderScale);
        int changed = 0;
        for (int f = 0; f < 16; ++f) {
            ASSERT_TRUE(frame.Update(qgtest::DemoClipFrame(f / 8.0, w, h)));
            ASSERT_EQ(frame.Draw(effect, 1.0 + f / 30.0), ffgl::kSuccess);
            const fx::AnalysisFields& fields = effect.Fields();
            ASSERT_TRUE(fields.Report().revealRan) << "frame " << f;
            const fx::Size2 size = fields.SmoothedInputSize();
            qgtest::PassImage reference;
            ASSERT_TRUE(reference.Create(size.width, size.height, nullptr, fx::kChangeMapFormat));
            decision.Draw(reference, qgtest::Borrowed(fields.WorkingInput(), size.width, size.height),
                          qgtest::Borrowed(fields.PreviousSmoothedInput().colourTexture, size.width, size.height),
                          thr);
            const std::vector<float> want = reference.Read();
            const std::vector<float> got =
                qgtest::ReadFramebufferFloats(fields.ChangeMap().framebuffer, size.width, size.height);
            reference.Release();
            for (size_t i = 0; i < got.size(); i += 4) {
                ASSERT_EQ(got[i], want[i]) << "frame " << f << ", texel " << i / 4;
                changed += got[i] > 0.5f ? 1 : 0;
            }
        }
        EXPECT_GT(changed, 0) << "the clip changed nowhere";
        effect.ReleaseGl();
        frame.Release();
    }
    decision.Release();
}

}  // namespace
