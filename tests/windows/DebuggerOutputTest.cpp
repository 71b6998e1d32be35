// The Windows debugger channel: shader error reports must reach it, because
// on a user's machine that is where a failed compile can be seen.
#include "DebuggerChannelCapture.h"
#include "WglTestContext.h"

#include "platform/DebuggerOutput.h"
#include "plugin/ShaderProgram.h"

#include <gtest/gtest.h>

namespace {

TEST(DebuggerOutput, TextReachesTheDebuggerChannel)
{
    qgtest::DebuggerChannelCapture capture;
    platform::WriteDebuggerOutput("qg marker 7f3a");
    platform::WriteDebuggerOutput(nullptr); // tolerated, writes nothing
    EXPECT_EQ(capture.Text(), "qg marker 7f3a");
}

TEST(DebuggerOutput, FailedFragmentCompileIsReportedWithItsStage)
{
    qgtest::WglTestContext context;
    ASSERT_TRUE(context.Ready()) << context.Error();

    const char* vertex = "#version 410 core\nlayout(location = 0) in vec2 p;\nvoid main() { gl_Position = vec4(p, 0.0, 1.0); }\n";
    const char* brokenFragment = "#version 410 core\nout vec4 c;\nvoid main() { c = vec4(undeclaredName); }\n";

    qgtest::DebuggerChannelCapture capture;
    ffglqs::ShaderProgram program;
    EXPECT_FALSE(program.Compile(vertex, "", brokenFragment));
    program.Release();

    const std::string text = capture.Text();
    EXPECT_EQ(text.rfind("Fragment Shader error: ", 0), 0u) << "debugger channel got: " << text;
    EXPECT_NE(text.find("undeclaredName"), std::string::npos) << "the driver's log should be in the report: " << text;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
