// A compile report of a program assembled from parts names the part and the
// line within it, in the forms drivers write their locations; the shader dump
// names its files from program and variant alone.
#include "fx/ShaderAssembly.h"
#include "platform/ShaderDump.h"
#include "plugin/ShaderErrorReport.h"

#include <gtest/gtest.h>

namespace {

TEST(NameSourceParts, GivesThePartAndItsOwnLine)
{
    const struct {
        const char* log;
        const char* expected;
    } cases[] = {
        // Mesa
        {"0:200002(5): error: `brokenName' undeclared\n", "effect, line 2, column 5: error: `brokenName' undeclared\n"},
        {"0:100614(12): warning: `fxUV' used uninitialized\n",
         "prelude, line 614, column 12: warning: `fxUV' used uninitialized\n"},
        // Drivers that keep the directive's source number, and other forms
        {"2:200007(1): error: x\n", "effect, line 7, column 1: error: x\n"},
        {"0(200007) : error C1008: undefined variable\n", "effect, line 7 : error C1008: undefined variable\n"},
        {"ERROR: 3:300012: 'x' : undeclared identifier\n", "ERROR: wrapper, line 12: 'x' : undeclared identifier\n"},
        {"0:3(1): error: syntax error", "framework, line 3, column 1: error: syntax error"},
        // Several lines, each on its own; what has no location stays.
        {"0:100001(1): error: a\nerror: linking failed\n0:200009(2): error: b\n",
         "prelude, line 1, column 1: error: a\nerror: linking failed\neffect, line 9, column 2: error: b\n"},
        // A line past the last part, and texts that only look like locations.
        {"0:400002(5): error: x\n", "0:400002(5): error: x\n"},
        {"0:x(5): error\n12 errors\n", "0:x(5): error\n12 errors\n"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ffglqs::NameSourceParts(c.log, &fx::NamePartLine), c.expected) << c.log;
    // Without a namer the log is the driver's.
    EXPECT_EQ(ffglqs::NameSourceParts("0:200002(5): error\n", nullptr), "0:200002(5): error\n");
}

TEST(ShaderDumpFileName, IsMadeOfProgramVariantAndStageAlone)
{
    const struct {
        const char* program;
        int variant;
        const char* stage;
        const char* expected;
    } cases[] = {
        {"effect program", -1, "fragment", "effect-program.fragment.glsl"},
        {"effect program variant", 5, "fragment", "effect-program-variant.variant-5.fragment.glsl"},
        {"Mask Field", -1, "vertex", "mask-field.vertex.glsl"},
        // Nothing of a label can reach outside the folder.
        {"../../etc/passwd", -1, "fragment", "etc-passwd.fragment.glsl"},
        {"a/b\\c:d", 2, "../x", "a-b-c-d.variant-2.x.glsl"},
        {"", -1, "", "unnamed.unnamed.glsl"},
        {"\xC3\xA9t\xC3\xA9 pass", -1, "fragment", "t-pass.fragment.glsl"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::ShaderDumpFileName(c.program, c.variant, c.stage), c.expected) << c.program;
}

} // namespace
