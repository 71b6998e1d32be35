// Failures say what failed, once, through the host's log function; and the
// names C++ and GLSL share are checked while FX_CHECK_NAMES is set (the test
// binary sets it).
#include "effects/Kalo_Glimmet.h"
#include "gl/PassDraw.h"
#include "gl/RenderTarget.h"
#include "plugin/ScreenQuad.h"
#include "plugin/ShaderProgram.h"
#include "shaders/PassVertexShader.h"

#include "support/DemoClipFrame.h"
#include "support/DirectFrame.h"
#include "support/FailureLog.h"
#include "support/SetParam.h"
#include "support/SharedGlContext.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Provokes failures in the GL wrappers and counts the lines that reach the failure log, then
// checks that correct use adds none. The fixture owns one compiled program, an 8 by 8 target and a
// quad, which the tests share through DrawWith. The log outlives a single test, so each test notes
// its length first and judges only the reports added after that. The last test runs the whole
// effect instead of the fixture's own program.
const char* const kSampleFragment = R"(#version 410 core
in vec2 i_uv;
uniform sampler2D src;
uniform sampler2D other;
uniform float declaredButUnused;
out vec4 fragColor;
void main() { fragColor = texture(src, i_uv) + texture(other, i_uv); }
)";

class FailureReportTest : public qgtest::GlTest {
protected:
    void SetUp() override
    {
        qgtest::GlTest::SetUp();
        // A skip or fatal failure in the base set-up returns only from that function, so it has to
        // be asked for here before any GL object is made.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(quad_.Create());
        ASSERT_TRUE(target_.Create(8, 8, GL_RGBA8));
        // The label is part of the reports: the uniform case below expects its line to begin with
        // this text.
        program_.SetLabel("report probe");
        ASSERT_TRUE(program_.Compile(shaders::kPassVS, std::string(), kSampleFragment));
    }
    void TearDown() override
    {
        program_.Release();
        target_.Release();
        quad_.Release();
        qgtest::GlTest::TearDown();
    }

    // Draws one pass into the small target with the given inputs. The first number of an input is
    // its texture unit and the last its sampler name; the empty callback sets no further uniforms.
    void DrawWith(std::initializer_list<gl::PassInput> inputs)
    {
        gl::DrawPass(target_, gl::FramebufferBindings::Current(), program_, quad_, inputs,
                     [](ffglqs::ShaderProgram&) {});
    }

    ffglqs::ScreenQuad quad_;
    gl::RenderTarget target_;
    ffglqs::ShaderProgram program_;
};

// Each case fails twice in a row; the log holds exactly one line naming it.
TEST_F(FailureReportTest, EachFailureIsReportedOnceAndSaysWhatFailed)
{
    struct Case {
        // The text shown when an expectation fails; it plays no part in the matching.
        const char* what;
        std::function<void()> fail;
        // A part of the report, not the whole line. It holds the numbers or names of this case, so
        // a report of another failure does not match.
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"a target of no width",
         [] {
             gl::RenderTarget t;
             EXPECT_FALSE(t.Create(0, 23, GL_RGBA8));
         },
         "render target 0x23"},
        {"a target of a format that is not a colour format",
         [] {
             gl::RenderTarget t;
             // The size is valid here, so the format alone is at fault; GL_DEPTH_COMPONENT24 is
             // 0x81a6, the number the report must show.
             EXPECT_FALSE(t.Create(17, 19, GL_DEPTH_COMPONENT24));
         },
         "render target 17x19, format 0x81a6"},
        {"a fragment text that does not compile",
         [] {
             ffglqs::ShaderProgram broken;
             broken.SetLabel("broken probe");
             EXPECT_FALSE(broken.Compile(shaders::kPassVS, std::string(),
                                         "#version 410 core\nvoid main() { not glsl }\n"));
             broken.Release();
         },
         "(broken probe)"},
        {"a uniform set that the text does not declare",
         [this] {
             gl::ScopedProgramBinding bound(program_.Name());
             program_.SetFloat("renamedInGlsl", 1.0f);
         },
         "report probe: uniform \"renamedInGlsl\" is set but its texts do not declare it"},
        {"two inputs on one texture unit",
         [this] {
             // The sampler names differ and only the unit is shared, so the report has to name
             // both inputs and unit 0.
             DrawWith({{0, 0, "src"}, {0, 0, "other"}});
         },
         "binds \"src\" and \"other\" to one texture unit, 0"},
        {"more inputs than a pass binds",
         [this] {
             // The units 0 to 8 are all different, so the count of nine is what gets reported and
             // not a shared unit.
             DrawWith({{0, 0, "src"}, {1, 0, "src"}, {2, 0, "src"}, {3, 0, "src"}, {4, 0, "src"}, {5, 0, "src"},
                       {6, 0, "src"}, {7, 0, "other"}, {8, 0, "other"}});
         },
         "a pass has 9 inputs"},
    };
    for (const Case& c : cases) {
        // Taken anew for each case, so that reports of earlier cases are not counted.
        const std::size_t before = qgtest::FailureReports().size();
        c.fail();
        c.fail();
        EXPECT_EQ(qgtest::CountReportsContaining(c.expected, before), 1) << c.what;
        // The check above counts only matching lines; this one also rules out a second report with
        // other wording.
        EXPECT_EQ(qgtest::FailureReports().size(), before + 1) << c.what << ": one report, not one per failure";
        // The failing calls must leave no GL error behind, or it would show up in the next case.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.what;
    }
}

TEST_F(FailureReportTest, DeclaredUniformsAreNotReportedEvenWhenTheCompilerDroppedThem)
{
    const std::size_t before = qgtest::FailureReports().size();
    gl::ScopedProgramBinding bound(program_.Name());
    // GL answers -1 both for a dropped uniform and for an unknown name, so the location cannot
    // tell them apart; the declaration in the shader text has to.
    program_.SetFloat("declaredButUnused", 1.0f);
    EXPECT_EQ(program_.Location("declaredButUnused"), -1) << "the driver dropped the unused uniform";
    DrawWith({{0, 0, "src"}, {1, 0, "other"}});
    EXPECT_EQ(qgtest::FailureReports().size(), before);
}

// Every framework pass, every program variant and the debris layer set only
// uniforms their texts declare and bind each unit once: a uniform renamed on
// one side shows here.
TEST_F(FailureReportTest, EveryPathOfTheEffectSetsOnlyNamesItsProgramsDeclare)
{
    constexpr int kW = 64, kH = 36;
    const std::vector<std::vector<std::pair<const char*, float>>> paths = {
        {},
        {{"Scope", 1.0f}, {"Mask_Source", 1.0f}, {"Motion_Mode", 1.0f}, {"Inertia", 2.0f}, {"Studio_3D", 1.0f},
         {"Volume_3D", 1.0f}, {"Mix", 0.7f}},
        {{"Render_Scale", 3.0f}, {"Studio_3D", 1.0f}},
        {{"Scope", 1.0f}, {"Material", 9.0f}, {"Debris", 1.0f}},
    };
    const std::size_t before = qgtest::FailureReports().size();
    for (const auto& settings : paths) {
        qgtest::DirectFrame frame;
        ASSERT_TRUE(frame.Create(kW, kH, qgtest::DemoClipFrame(1.0, kW, kH)));
        Kalo_Glimmet effect;
        ASSERT_TRUE(frame.Setup(effect));
        // Settings are applied once before the first frame and hold for all four.
        for (const auto& [name, value] : settings)
            qgtest::SetParam(effect, name, value);
        for (int f = 0; f < 4; ++f) {
            ASSERT_TRUE(frame.Update(qgtest::DemoClipFrame(1.0 + f / 10.0, kW, kH)));
            EXPECT_EQ(frame.Draw(effect, 1.0 + f / 30.0), ffgl::kSuccess);
        }
        effect.ReleaseGl();
        frame.Release();
    }
    const std::vector<std::string> reports = qgtest::FailureReports();
    // Each new report becomes its own failure with its text, which names the uniform or unit at
    // fault.
    for (std::size_t i = before; i < reports.size(); ++i)
        ADD_FAILURE() << reports[i];
}

} // namespace
