// The shader contract as an effect's author meets it, on the real driver:
// main written in any form GLSL allows sets up and draws; a compile report
// names the part of the program and the line within the effect's own text;
// FX_DUMP_SHADERS writes the assembled texts, named by program.
#include "fx/FXBase.h"
#include "platform/GlLoader.h"

#include "support/DirectFrame.h"
#include "support/ScopedEnvironment.h"
#include "support/SharedGlContext.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Turns a GLSL string into a complete effect and runs it through setup, drawing and release, so
// each test needs to supply only shader text. The shared fixture holds a 16 by 16 grey input and
// the target the effect draws into. One test reads back a pixel, one reads the compile report from
// standard output, and one reads the files left in a folder. In each, the text goes in at
// construction, setup must succeed before a draw, and ReleaseGl ends the effect's use.
class ContractProbe final : public fx::FXBase {
public:
    explicit ContractProbe(const std::string& text) { SetupEffect(text.c_str(), false, 0, 2); }
};

class EffectShaderContract : public qgtest::GlTest {
protected:
    void SetUp() override
    {
        qgtest::GlTest::SetUp();
        ASSERT_TRUE(platform::LoadGlEntryPoints());
        const unsigned char grey[4] = {128, 128, 128, 255};
        ASSERT_TRUE(frame_.Create(kSize, kSize, qgtest::SquareOn(kSize, kSize, grey, grey, 0, 0, 1)));
    }
    void TearDown() override { frame_.Release(); }

    static constexpr int kSize = 16;
    qgtest::DirectFrame frame_;
};

TEST_F(EffectShaderContract, MainInEveryFormGlslAllowsSetsUpAndDraws)
{
    // The forms vary what may stand between the tokens: spaces, line breaks, both kinds of
    // comment, and an explicit or missing void. Matching one fixed spelling of main would miss
    // some of them.
    const char* const forms[] = {
        "void main()",
        "void main(void)",
        "void main ( void )",
        "void\nmain\n(\n)",
        "void /* entry */ main /* of the effect */ ( /* nothing */ void )",
        "void main // the entry\n()",
    };
    for (const char* form : forms) {
        SCOPED_TRACE(form);
        // The remark puts a decoy main() ahead of the real one, so a rename that stopped at the
        // first textual match would leave the entry point under its old name.
        ContractProbe effect(std::string("// main() is renamed, this remark is not\n") + form +
                             " {\n    fragColor = vec4(0.25, 0.5, 0.75, 1.0);\n}\n");
        ::testing::internal::CaptureStdout();
        const bool setUp = frame_.Setup(effect);
        // Capture ends before the assertions, because a failing ASSERT returns at once and would
        // leave standard output redirected.
        const std::string report = ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(setUp) << report;
        EXPECT_EQ(report, "");
        ASSERT_EQ(frame_.Draw(effect, 1.0), ffgl::kSuccess);
        ffglhost::RgbaImage out;
        ASSERT_TRUE(frame_.Read(&out));
        // 8-bit output of 0.25, 0.5, 0.75: one step of rounding.
        const std::uint8_t* p = out.At(kSize / 2, kSize / 2);
        // Scaled by 255 the values are 63.75, 127.5 and 191.25; the middle one lies halfway, so
        // either 127 or 128 is accepted.
        const int expected[4] = {64, 128, 191, 255};
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(p[k], expected[k], 1) << "channel " << k;
        effect.ReleaseGl();
    }
}

TEST_F(EffectShaderContract, CompileReportsNameTheEffectsOwnLine)
{
    const struct {
        const char* text;
        const char* where;
    } cases[] = {
        {"void main() {\n    fragColor = brokenName;\n}\n", "effect, line 2"},
        {"// A remark.\n// Another.\n\nvoid main(void)\n{\n    vec4 c = srcPM(i_uv / maxUV);\n"
         "    fragColor = c * undeclaredScale;\n}\n",
         "effect, line 7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ContractProbe effect(c.text);
        ::testing::internal::CaptureStdout();
        const bool setUp = frame_.Setup(effect);
        const std::string report = ::testing::internal::GetCapturedStdout();
        EXPECT_FALSE(setUp);
        // A result of 0 from rfind with start 0 means the report begins with this prefix.
        EXPECT_EQ(report.rfind("Fragment Shader error: ", 0), 0u) << report;
        EXPECT_NE(report.find(c.where), std::string::npos) << report;
        effect.ReleaseGl();
    }
}

TEST_F(EffectShaderContract, DumpSwitchWritesEveryProgramTextByName)
{
    qgtest::TempFolder temp;
    ASSERT_TRUE(temp.Made());
    const std::string dump = temp / "dump"; // made by the plugin
    qgtest::ScopedEnvironment environment;
    // The variable must be set before setup, which builds the programs.
    environment.Set("FX_DUMP_SHADERS", dump);

    ContractProbe effect("void main() {\n    fragColor = srcPM(fxScreenUV / maxUV); // dumped\n}\n");
    ASSERT_TRUE(frame_.Setup(effect));
    ASSERT_EQ(frame_.Draw(effect, 1.0), ffgl::kSuccess);
    effect.ReleaseGl();

    const std::string fragment = qgtest::ReadTextFile(dump + "/effect-program.fragment.glsl");
    EXPECT_EQ(fragment.rfind("#version 410", 0), 0u) << "the whole program text, from its first line";
    // The match spans the line directive, the renamed entry point and the body with its trailing
    // remark, so nothing may come between them or be stripped.
    EXPECT_NE(fragment.find("#line 200001 2\nvoid fxMainQar() {\n    fragColor = srcPM(fxScreenUV / maxUV); // dumped\n"),
              std::string::npos);
    EXPECT_NE(qgtest::ReadTextFile(dump + "/effect-program.vertex.glsl").find("void main"), std::string::npos);
    // The framework's passes are there too, each under its own name.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dump)) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-."), std::string::npos) << name;
        ++files;
    }
    EXPECT_GT(files, 8);
    EXPECT_TRUE(std::filesystem::exists(dump + "/mask-field-pass.fragment.glsl"));
}

} // namespace
