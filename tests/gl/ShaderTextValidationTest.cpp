// Every shader text of the project through glslangValidator as GLSL 4.10
// core (stricter than Mesa), and every analysis pass program through the real
// driver with the uniforms the pipeline sets.
#include "plugin/QuickStartShaders.h"
#include "shaders/AllShaderTexts.h"
#include "shaders/FieldBlurPass.h"
#include "shaders/InertiaLowPass.h"
#include "shaders/InputCopyPass.h"
#include "shaders/InputSmoothingPass.h"
#include "shaders/MaskFieldPass.h"
#include "shaders/MaskSmoothingPass.h"
#include "shaders/MotionPass.h"
#include "shaders/PhysicsPass.h"
#include "shaders/PlainCopyPass.h"
#include "shaders/RevealHistoryPass.h"
#include "support/PassHarness.h"
#include "support/SharedGlContext.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// glslangValidator takes the shader stage from the file extension, so a wrong one here would check
// a text under another stage's rules.
const char* StageExtension(shaders::ShaderStage stage)
{
    switch (stage) {
    case shaders::ShaderStage::Vertex: return ".vert";
    case shaders::ShaderStage::Geometry: return ".geom";
    case shaders::ShaderStage::Fragment: return ".frag";
    }
    // Reached only by a value that is none of the enumerators. The switch has no default, so a
    // compiler that warns about unhandled enumerators can point at a newly added stage.
    return ".frag";
}

// A file that cannot be opened gives an empty string, so a missing log only shortens the failure
// message.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The shader library's texts, plus the complete texts the plugin base keeps
// itself (shaders/ cannot list those: it depends on nothing).
std::vector<shaders::NamedShaderText> EveryShaderText()
{
    // Copies the library's table so that the plugin base's text can be added without touching it.
    // The entry's name becomes a file name in the test below, so it has to be unique and usable as
    // one.
    std::vector<shaders::NamedShaderText> texts(std::begin(shaders::kAllShaderTexts), std::end(shaders::kAllShaderTexts));
    texts.push_back({"QuickStartVertexShader", shaders::ShaderStage::Vertex, ffglqs::kQuickStartVertexShader});
    return texts;
}

// Writes each text to a file of its own, runs the validator on it and reads the exit status.
// Failures are mostly EXPECT, so one rejected text does not hide the next.
TEST(ShaderTextValidation, EveryTextPassesGlslangAsGlsl410Core)
{
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / ("qg-glslang-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    // An existing folder is accepted, and files left in it under the same names are overwritten.
    fs::create_directories(folder);

    std::set<std::string> names;
    for (const shaders::NamedShaderText& entry : EveryShaderText()) {
        SCOPED_TRACE(entry.name);
        EXPECT_TRUE(names.insert(entry.name).second) << "two texts are listed under the name " << entry.name;
        // Has to stop the test, because strncmp and the stream below would read through the null
        // pointer.
        ASSERT_NE(entry.text, nullptr);
        // The 18 characters include the line break, so anything after "core" on that line fails as
        // well, and so does a blank line or comment before it.
        EXPECT_EQ(std::strncmp(entry.text, "#version 410 core\n", 18), 0)
            << entry.name << " must begin with \"#version 410 core\" on its first line";

        fs::path file = folder / (std::string(entry.name) + StageExtension(entry.stage));
        fs::path log = folder / (std::string(entry.name) + ".log");
        {
            // The inner block closes the stream, so the whole text is on disk before the validator
            // opens the file.
            std::ofstream out(file);
            out << entry.text;
        }
        // The paths are quoted for folders with spaces. Both output streams go to the log, which
        // is read only when the status is not 0.
        std::string command = std::string(QG_GLSLANG_VALIDATOR) + " \"" + file.string() + "\" > \"" + log.string() + "\" 2>&1";
        int status = std::system(command.c_str());
        EXPECT_EQ(status, 0) << entry.name << " is rejected by glslangValidator:\n" << ReadFile(log);
    }
    fs::remove_all(folder);
}

// A broken text must make the check fail, or the test above proves nothing.
TEST(ShaderTextValidation, GlslangRejectsWhatGlsl410Lacks)
{
    namespace fs = std::filesystem;
    // The .frag extension matters here too: the probe must be judged as a fragment shader, so that
    // the binding is what gets it rejected.
    fs::path file = fs::temp_directory_path() / "qg-glslang-probe.frag";
    {
        std::ofstream out(file);
        // Apart from the sampler binding, the probe is valid GLSL 4.10, so the rejection shows
        // that the validator holds to the version the text names.
        out << "#version 410 core\nlayout(binding = 0) uniform sampler2D s;\nout vec4 o;\n"
               "void main() { o = texture(s, vec2(0.5)); }\n";
    }
    fs::path log = fs::temp_directory_path() / "qg-glslang-probe.log";
    std::string command = std::string(QG_GLSLANG_VALIDATOR) + " \"" + file.string() + "\" > \"" + log.string() + "\" 2>&1";
    EXPECT_NE(std::system(command.c_str()), 0) << "sampler bindings in the text need GLSL 4.20";
    fs::remove(file);
    fs::remove(log);
}

// One program of the analysis chain with the uniform names it must keep active, samplers included.
// The name only labels failures.
struct PassProgramCase {
    const char* name;
    const char* fragment;
    std::vector<const char*> uniforms; // every uniform the pipeline sets
};

// Adds nothing to the pass fixture and only gives these tests a suite name of their own.
class AnalysisPassPrograms : public qgtest::PassTest {};

TEST_F(AnalysisPassPrograms, LinkOnTheDriverAndUseEveryUniformThePipelineSets)
{
    // The lists are kept by hand, so a uniform newly set by the pipeline is checked only once it
    // is added here. The smoothing variants that write the change map need thr as well; the reveal
    // programs do not, since they read the finished map.
    const PassProgramCase cases[] = {
        {"input smoothing", shaders::kInputSmoothingFS, {"inputTexture", "prevTex", "amin", "warm"}},
        {"input smoothing with the change map", shaders::kInputSmoothingWithChangeMapFS,
         {"inputTexture", "prevTex", "amin", "warm", "thr"}},
        {"input smoothing at the input's size with the change map", shaders::kInputSmoothingAtInputSizeWithChangeMapFS,
         {"inputTexture", "prevTex", "amin", "warm", "thr"}},
        {"mask field", shaders::kMaskFieldFS, {"inputTexture", "maxUV", "fieldTexel", "maskMode", "lumaKey"}},
        {"field blur", shaders::kFieldBlurFS, {"src", "dir", "passIndex"}},
        {"mask smoothing", shaders::kMaskSmoothingFS, {"curTex", "prevTex", "amin", "warm"}},
        {"input copy", shaders::kInputCopyFS, {"inputTexture", "maxUV"}},
        {"plain copy", shaders::kPlainCopyFS, {"src"}},
        {"motion", shaders::kMotionFS, {"inputTexture", "prevTex", "maxUV", "fieldTexel", "sens", "decay", "warm"}},
        {"reveal history", shaders::kRevealHistoryFS, {"changeMap", "histTex", "decay", "warm"}},
        {"reveal history with the moving map", shaders::kRevealHistoryWithMovingMapFS,
         {"changeMap", "histTex", "decay", "warm"}},
        {"flow terms", shaders::kFlowTermsFS, {"fieldTex", "physVTex", "fieldTexel"}},
        {"physics", shaders::kPhysicsFS,
         {"fieldTex", "physTex", "physVTex", "flowTex", "fieldTexel", "dt", "warm", "inertia"}},
        {"inertia low-pass", shaders::kInertiaFS, {"physTex", "aspYX"}},
    };
    for (const PassProgramCase& c : cases) {
        SCOPED_TRACE(c.name);
        ffglqs::ShaderProgram program;
        // Stops the whole test on failure, because a program that did not link has no uniform
        // locations to ask for.
        ASSERT_TRUE(program.Compile(shaders::kPassVS, "", c.fragment)) << c.name << " does not compile or link on Mesa";
        for (const char* uniform : c.uniforms) {
            // GL reports -1 for a name that is not an active uniform, which includes one that is
            // declared but optimised away, and it silently ignores values set at -1. Without this
            // check a misspelt or unused name would go unnoticed.
            EXPECT_NE(program.Location(uniform), -1)
                << c.name << ": uniform " << uniform << " is missing or unused, so the pipeline's value would be dropped";
        }
        program.Release();
    }
}

}  // namespace
