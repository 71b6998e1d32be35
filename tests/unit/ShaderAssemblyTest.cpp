/*
 * Checks the text passes that turn an effect's GLSL into a compilable program, by comparing
 * generated text with literal strings and without compiling a shader. GuardRewrite swaps built-in
 * math calls for fx ones, while RewriteEffectText renames the effect's main and i_uv. The assembly
 * functions join those results with the switch block, shared declarations, the guard library and
 * the wrapper, so their tests rest on the smaller passes tested ahead of them. The yes-or-no scans
 * (NeedsGenericInertia, UsesVolumeLighting, MayDiscard) are tested on small snippets, and some of
 * them also on the real shader texts.
 */
#include "fx/ShaderAssembly.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "shaders/CommonPrelude.h"
#include "shaders/KaloGlimmet.h"
#include "shaders/MainWrapper.h"
#include "shaders/MathGuards.h"

namespace {

// One row of the table below. Both pointers refer to string literals, which live as long as the
// program, so copying a row into the parameter generator is cheap and leaves nothing to free.
struct RewriteCase {
    const char* input;
    const char* expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as RewriteCase. A failing row is then shown by its input text rather than as the raw
// bytes of two pointers.
void PrintTo(const RewriteCase& c, std::ostream* os) { *os << '"' << c.input << '"'; }

class GuardRewriteTest : public ::testing::TestWithParam<RewriteCase> {};

// Runs once per row. A row whose input and expected text are equal states that the rewrite must
// leave that text alone.
TEST_P(GuardRewriteTest, RewritesOnlyRealCalls)
{
    EXPECT_EQ(fx::GuardRewrite(GetParam().input), GetParam().expected);
}

// A name is rewritten only as a whole word that an opening parenthesis follows. A letter, digit,
// underscore or dot right before it rules the match out, so 2sqrt(x) stays while -pow(a,b) becomes
// -fxPow(a,b). The scan must also go on after a rejected name: in "inversesqrt(x) * sqrt(x)" the
// first sqrt is skipped and the second still becomes fxSqrt.
INSTANTIATE_TEST_SUITE_P(
    Calls, GuardRewriteTest,
    ::testing::Values(
        // Each guarded name.
        RewriteCase{"pow(a, b)", "fxPow(a, b)"},
        RewriteCase{"sqrt(x)", "fxSqrt(x)"},
        RewriteCase{"log(x)", "fxLog(x)"},
        RewriteCase{"log2(x)", "fxLog2(x)"},
        RewriteCase{"atan(y, x)", "fxAtan(y, x)"},
        RewriteCase{"normalize(v)", "fxNormalize(v)"},
        RewriteCase{"smoothstep(0.0, 1.0, x)", "fxSmoothstep(0.0, 1.0, x)"},
        // Spaces and tabs before the parenthesis are skipped, line breaks are not.
        RewriteCase{"pow (a, b)", "fxPow (a, b)"},
        RewriteCase{"pow \t (a, b)", "fxPow \t (a, b)"},
        RewriteCase{"pow\n(a, b)", "pow\n(a, b)"},
        RewriteCase{"pow \r\n(a, b)", "pow \r\n(a, b)"},
        // Not a call of the built-in: part of a longer name or a member.
        RewriteCase{"mypow(a, b)", "mypow(a, b)"},
        RewriteCase{"x.pow(a)", "x.pow(a)"},
        RewriteCase{"_log(x)", "_log(x)"},
        RewriteCase{"2sqrt(x)", "2sqrt(x)"},
        RewriteCase{"inversesqrt(x)", "inversesqrt(x)"},
        RewriteCase{"atanh(x)", "atanh(x)"},
        RewriteCase{"pow2(x)", "pow2(x)"},
        RewriteCase{"powpow(x)", "powpow(x)"},
        RewriteCase{"float pow;", "float pow;"},
        RewriteCase{"x = pow", "x = pow"},
        RewriteCase{"x = pow  ", "x = pow  "},
        // Already guarded calls stay as they are.
        RewriteCase{"fxPow(a, b) + fxLog2(x) + fxSmoothstep(0.0, 1.0, x)",
                    "fxPow(a, b) + fxLog2(x) + fxSmoothstep(0.0, 1.0, x)"},
        // Operators and punctuation before a call do not block it.
        RewriteCase{"-pow(a,b)*(sqrt(x))+vec2(log(y))", "-fxPow(a,b)*(fxSqrt(x))+vec2(fxLog(y))"},
        // Nested and repeated calls, after a call that was left alone.
        RewriteCase{"mypow(1) pow(sqrt(x), log(y)) pow(z, w)",
                    "mypow(1) fxPow(fxSqrt(x), fxLog(y)) fxPow(z, w)"},
        RewriteCase{"inversesqrt(x) * sqrt(x) * log2(y) * log(y)",
                    "inversesqrt(x) * fxSqrt(x) * fxLog2(y) * fxLog(y)"},
        // Comments are text like any other.
        RewriteCase{"// pow(a, b) here\n", "// fxPow(a, b) here\n"},
        RewriteCase{"", ""}));

// A second pass must find nothing to do. The first gives "a = fxPow(fxNormalize(v).x, 2.0) +
// fxAtan (y, x);", where the guarded names carry a capital after fx and so no longer match the
// lower-case built-ins. Without this property a text guarded twice could end up with doubled
// prefixes.
TEST(GuardRewrite, IsIdempotent)
{
    const std::string once = fx::GuardRewrite("a = pow(normalize(v).x, 2.0) + atan (y, x);");
    EXPECT_EQ(fx::GuardRewrite(once), once);
}

// The wrapper brings a main of its own, so the effect's has to give up the name. Only the word
// itself is replaced; the white space and comments around it come out unchanged, which keeps every
// later token on its line for the driver's error locations.
TEST(RewriteEffectText, RecognisesMainInEveryFormGlslAllows)
{
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"void main() {}", "void fxMainQar() {}"},
        {"void main(void) {}", "void fxMainQar(void) {}"},
        {"void main () {}", "void fxMainQar () {}"},
        {"void main\t( void ) {}", "void fxMainQar\t( void ) {}"},
        // Line breaks and comments between the tokens; the lines stay.
        {"void\nmain\n(\nvoid\n)\n{}", "void\nfxMainQar\n(\nvoid\n)\n{}"},
        {"void /* entry */ main /* here */ ( /* none */ void ) {}",
         "void /* entry */ fxMainQar /* here */ ( /* none */ void ) {}"},
        {"void main // the entry\n() {}", "void fxMainQar // the entry\n() {}"},
        // A declaration ahead of the definition names the same function.
        {"void main();\nvoid main() {}", "void fxMainQar();\nvoid fxMainQar() {}"},
        // Words in comments and other names stay.
        {"// void main() here\n/* main() */ void main() {}", "// void main() here\n/* main() */ void fxMainQar() {}"},
        {"float mainly; vec2 main_uv; void domain() {} float x = s.main;",
         "float mainly; vec2 main_uv; void domain() {} float x = s.main;"},
        {"float x;", "float x;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fx::RewriteEffectText(c.text), c.expected) << c.text;
}

// Comments are skipped here, whereas GuardRewrite rewrites inside them. A dot before the name does
// not protect it either: s.i_uv becomes s.fxUV, although x.pow(a) is left alone by the guard pass.
TEST(RewriteEffectText, RenamesIUvOnlyAsAWholeIdentifier)
{
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"vec2 p = i_uv / maxUV;", "vec2 p = fxUV / maxUV;"},
        // Other names that contain it stay.
        {"vec2 vi_uv = i_uv2 + xi_uv + I_uv + i_uvB + _i_uv + i_uv_;",
         "vec2 vi_uv = i_uv2 + xi_uv + I_uv + i_uvB + _i_uv + i_uv_;"},
        {"vec2 vi_uv = i_uv; vec2 i_uv2 = vi_uv * i_uv;", "vec2 vi_uv = fxUV; vec2 i_uv2 = vi_uv * fxUV;"},
        // Swizzles, calls, operators and both ends of the text; comments keep
        // the author's words.
        {"i_uv.x+f(i_uv)*i_uv[0]// i_uv\ni_uv", "fxUV.x+f(fxUV)*fxUV[0]// i_uv\nfxUV"},
        {"/* i_uv */ i_uv", "/* i_uv */ fxUV"},
        {"s.i_uv", "s.fxUV"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fx::RewriteEffectText(c.text), c.expected) << c.text;
}

// Renaming and guarding are separate passes. Both names change in this text while pow stays, so a
// caller that needs guarded math must run GuardRewrite as well.
TEST(RewriteEffectText, DoesNotGuardCalls)
{
    EXPECT_EQ(fx::RewriteEffectText("void main() { x = pow(i_uv.x, 2.0); }"),
              "void fxMainQar() { x = pow(fxUV.x, 2.0); }");
}

// The braces fill AssemblySwitches in declaration order: generic inertia, make 3D, motion reveal.
// The three rows with a single switch on would expose two swapped fields, which the all-on and
// all-off rows cannot. The block ends without a line feed, so whoever appends text to it has to
// add one.
TEST(SwitchBlock, WritesEachSwitchAsOneOrZero)
{
    struct Case {
        fx::AssemblySwitches switches;
        const char* expected;
    };
    const Case cases[] = {
        {{true, true, true},
         "#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 1\n#define FX_MOTION_REVEAL 1"},
        {{false, false, false},
         "#define FX_GENERIC_INERTIA 0\n#define FX_MAKE_3D 0\n#define FX_MOTION_REVEAL 0"},
        {{true, false, false},
         "#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 0\n#define FX_MOTION_REVEAL 0"},
        {{false, true, false},
         "#define FX_GENERIC_INERTIA 0\n#define FX_MAKE_3D 1\n#define FX_MOTION_REVEAL 0"},
        {{false, false, true},
         "#define FX_GENERIC_INERTIA 0\n#define FX_MAKE_3D 0\n#define FX_MOTION_REVEAL 1"},
    };
    for (const Case& c : cases) EXPECT_EQ(fx::SwitchBlock(c.switches), c.expected);
}

// True means the framework's own inertia stays on. An effect that names bodyVel, bodyVelP,
// inertiaD or inertiaP in code handles the motion itself and gets false. A macro body counts as
// code, because the macro may be expanded anywhere later in the effect.
TEST(NeedsGenericInertia, OnlyIdentifiersInCodeTurnItOff)
{
    const struct {
        const char* text;
        bool generic;
    } cases[] = {
        {"void main() { fragColor = vec4(1.0); }", true},
        {"float Inertia; vec2 bodyvel;", true},  // case matters
        {"vec2 v = bodyVel(uv);", false},
        {"vec2 v = bodyVelP(toP(uv));", false},
        {"vec2 d = inertiaD(uv);", false},
        {"vec2 d =\n  inertiaP(p);", false},
        {"#define MOVE(p) bodyVel(p)\n", false},
        // Remarks and literals are not code.
        {"// leaves inertia to the framework\nvoid main() {}", true},
        {"/* reads bodyVel? no:\n   inertia stays generic */ void main() {}", true},
        {"void main() {} // bodyVel", true},
        {"#error \"no inertia\"\nvoid main() {}", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fx::NeedsGenericInertia(c.text), c.generic) << c.text;
}

// Only the vol3D and vol3DPM helpers count. Declaring the Volume_3D uniform or calling make3DPM is
// not enough, so those two snippets must give false.
TEST(UsesVolumeLighting, OnlyIdentifiersInCodeCount)
{
    EXPECT_TRUE(fx::UsesVolumeLighting("vec3 c = vol3D(col, uv, 0.5);"));
    EXPECT_TRUE(fx::UsesVolumeLighting("fragColor = vol3DPM(c, uv, Volume_3D);"));
    EXPECT_FALSE(fx::UsesVolumeLighting("uniform float Volume_3D; vec3 vol3d;"));  // case matters
    EXPECT_FALSE(fx::UsesVolumeLighting("void main() { fragColor = make3DPM(c, uv, 1.0, 1.0, 1.0); }"));
    EXPECT_FALSE(fx::UsesVolumeLighting("// no vol3D here\nvoid main() {}"));
    EXPECT_FALSE(fx::UsesVolumeLighting("/* vol3DPM(c, uv, 1.0) */ void main() {}"));
}

// The answer leans towards true, since a wrong false would let a draw skip a clear it needs. Any
// ## paste is therefore enough: CAT(dis, card) yields discard only after preprocessing, which a
// scan of the source text does not perform.
TEST(MayDiscard, TheWordInCodeOrAPastedTokenCounts)
{
    struct Case {
        const char* text;
        bool discards;
    };
    const Case cases[] = {
        {"void main() { if (i_uv.x < 0.5) discard; fragColor = vec4(1.0); }", true},
        {"#define KILL discard\nvoid main() { KILL; }", true},
        {"#define CAT(a, b) a##b\nvoid main() { CAT(dis, card); }", true}, // could spell it
        {"void main() { fragColor = vec4(1.0); }", false},
        {"// discard where dark\nvoid main() { fragColor = vec4(1.0); }", false},
        {"/* discard; */ void main() { fragColor = vec4(1.0); }", false},
        {"float discarded = 0.0; void main() { fragColor = vec4(discarded); }", false}, // another name
    };
    for (const Case& c : cases)
        EXPECT_EQ(fx::MayDiscard(c.text), c.discards) << c.text;
}

// The effect's draw into a shared target leaves out the target's clear when
// the effect and the prelude cannot discard (ours cannot), so the main that
// draws the effect must not either: the wrapper's one discard is the moving
// pixels' mark, a program of its own.
TEST(MayDiscard, TheWrapperDiscardsOnlyInTheMovingPixelsMark)
{
    // The wrapper is cut into three pieces: the text before the mark, the branch from #ifdef up to
    // #else, and the rest starting at #else. Only the middle one may discard. The search takes the
    // first #else after the mark, so a nested conditional with its own #else inside that branch
    // would end the middle piece too early.
    const std::string_view wrapper = shaders::kMainWrapper;
    EXPECT_FALSE(fx::MayDiscard(shaders::kCommonPrelude));
    EXPECT_FALSE(fx::MayDiscard(shaders::kKaloGlimmetShader));
    const std::size_t mark = wrapper.find("#ifdef FX_MARK_MOVING");
    // The test has to stop here if the marker is gone, because substr throws std::out_of_range
    // when its start lies past the end, as npos would.
    ASSERT_NE(mark, std::string_view::npos);
    const std::size_t markEnd = wrapper.find("#else", mark);
    ASSERT_NE(markEnd, std::string_view::npos);
    EXPECT_TRUE(fx::MayDiscard(wrapper.substr(mark, markEnd - mark)));
    EXPECT_FALSE(fx::MayDiscard(wrapper.substr(0, mark)));
    EXPECT_FALSE(fx::MayDiscard(wrapper.substr(markEnd)));
}

// Small stand-ins that show where each text lands and which parts are guarded.
constexpr char kPrelude[] = "float preludeFn(vec2 i_uv) { return pow(i_uv.x, 2.0); }\n";
// Uses i_uv, a main and two guarded built-ins, one of them around a nested call, so a pass that is
// left out or applied to the wrong part shows up in the assembled text.
constexpr char kEffect[] =
    "float helper() { return sqrt(i_uv.x); }\n"
    "void main() { fragColor = vec4(log2(helper())); }\n";
// Calls fxMainQar, a name that exists only once the effect's main has been renamed. The i_uv here
// is the real input and has to survive, as it is what fxUV is filled from.
constexpr char kWrapper[] = "void main() { fxUV = i_uv; fxMainQar(); }\n";

TEST(AssembleEffectBody, JoinsSwitchesDeclarationsGuardsAndGuardedTexts)
{
    const fx::AssemblyInputs inputs{{true, false, true}, kPrelude, kEffect, kWrapper};
    const std::string expected =
        std::string("#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 0\n#define FX_MOTION_REVEAL 1"
                    "\n"
                    "vec2 fxUV;\n"
                    "vec2 fxUV0;\n"
                    "#define fxScreenUV fxUV0\n"
                    "uniform sampler2D revealField;\n"
                    "uniform sampler2D inertiaField;\n"
                    "uniform float fxInertiaPre;\n") +
        shaders::kMathGuardLibrary +
        // Each part counts its lines from 1, under its own source number. The
        // prelude and the wrapper keep i_uv and their main; both are guarded.
        "#line 100001 1\n"
        "float preludeFn(vec2 i_uv) { return fxPow(i_uv.x, 2.0); }\n"
        "#line 200001 2\n"
        "float helper() { return fxSqrt(fxUV.x); }\n"
        "void fxMainQar() { fragColor = vec4(fxLog2(helper())); }\n"
        "#line 300001 3\n"
        "void main() { fxUV = i_uv; fxMainQar(); }\n";
    EXPECT_EQ(fx::AssembleEffectBody(inputs), expected);
}

// The pass has its own main, which hands coordinates to fxPre directly, so the effect keeps i_uv
// and fxScreenUV stands for i_uv too. The effect's main becomes fxUnusedMainQar to avoid a second
// definition, and its calls are still guarded. In the generated main, mix replaces each NaN
// component by 0 before the clamp, since clamping a NaN has no defined result; an infinite
// component ends at plus or minus 65000.
TEST(AssemblePrePassText, CallsFxPreWithTheUnrewrittenEffect)
{
    const std::string expected =
        std::string("#define FX_PRE 1\n"
                    "vec2 fxUV;\n"
                    "vec2 fxUV0;\n"
                    "#define fxScreenUV i_uv\n"
                    "uniform sampler2D revealField;\n") +
        shaders::kMathGuardLibrary +
        "#line 100001 1\n"
        "float preludeFn(vec2 i_uv) { return fxPow(i_uv.x, 2.0); }\n"
        "#line 200001 2\n"
        "float helper() { return fxSqrt(i_uv.x); }\n"
        "void fxUnusedMainQar() { fragColor = vec4(fxLog2(helper())); }\n"
        "#line 300001 3\n"
        "\n"
        "void main() {\n"
        "    vec4 fxValue = fxPre(i_uv / maxUV);\n"
        "    fragColor = clamp(mix(fxValue, vec4(0.0), isnan(fxValue)), vec4(-65000.0), vec4(65000.0));\n"
        "}\n";
    EXPECT_EQ(fx::AssemblePrePassText(kPrelude, kEffect), expected);
}

// Differs from the pre-pass text in the FX_STATE define, the fxState call and the lower bound: a
// component of -3.0 is stored as 0.0 here, while the pre-pass keeps it.
TEST(AssembleStateText, CallsFxStateClampedToPositiveRange)
{
    const std::string expected =
        std::string("#define FX_STATE 1\n"
                    "vec2 fxUV;\n"
                    "vec2 fxUV0;\n"
                    "#define fxScreenUV i_uv\n"
                    "uniform sampler2D revealField;\n") +
        shaders::kMathGuardLibrary +
        "#line 100001 1\n"
        "float preludeFn(vec2 i_uv) { return fxPow(i_uv.x, 2.0); }\n"
        "#line 200001 2\n"
        "float helper() { return fxSqrt(i_uv.x); }\n"
        "void fxUnusedMainQar() { fragColor = vec4(fxLog2(helper())); }\n"
        "#line 300001 3\n"
        "\n"
        "void main() {\n"
        "    vec4 fxValue = fxState(i_uv / maxUV);\n"
        "    fragColor = clamp(mix(fxValue, vec4(0.0), isnan(fxValue)), vec4(0.0), vec4(65000.0));\n"
        "}\n";
    EXPECT_EQ(fx::AssembleStateText(kPrelude, kEffect), expected);
}

// The leading line feed puts the library on a fresh line even when the text before it ends without
// one. Testing for the terminator first tells an empty library apart from one that starts with
// another character.
TEST(MathGuardLibrary, StartsWithALineFeed)
{
    ASSERT_NE(shaders::kMathGuardLibrary[0], '\0');
    EXPECT_EQ(shaders::kMathGuardLibrary[0], '\n');
}

// The library must offer exactly these overloads, in this order: a missing one
// turns a rewritten call into a compile error, an extra one hides such errors.
TEST(MathGuardLibrary, DefinesExactlyTheGuardOverloadsInOrder)
{
    using Signature = std::tuple<std::string, std::string, std::string>;
    // Return type, name and argument types of each overload. fxLog and fxLog2 have no vec2 or vec4
    // form, so log(v) on a vec2 fails to compile once rewritten.
    const std::vector<Signature> expected = {
        {"float", "fxPow", "float,float"},
        {"vec2", "fxPow", "vec2,vec2"},
        {"vec3", "fxPow", "vec3,vec3"},
        {"vec4", "fxPow", "vec4,vec4"},
        {"float", "fxSqrt", "float"},
        {"vec2", "fxSqrt", "vec2"},
        {"vec3", "fxSqrt", "vec3"},
        {"vec4", "fxSqrt", "vec4"},
        {"float", "fxLog", "float"},
        {"vec3", "fxLog", "vec3"},
        {"float", "fxLog2", "float"},
        {"vec3", "fxLog2", "vec3"},
        {"float", "fxAtan", "float,float"},
        {"float", "fxAtan", "float"},
        {"vec2", "fxNormalize", "vec2"},
        {"vec3", "fxNormalize", "vec3"},
        {"vec4", "fxNormalize", "vec4"},
        {"float", "fxSmoothstep", "float,float,float"},
        {"vec2", "fxSmoothstep", "float,float,vec2"},
        {"vec3", "fxSmoothstep", "float,float,vec3"},
        {"vec4", "fxSmoothstep", "float,float,vec4"},
        {"vec2", "fxSmoothstep", "vec2,vec2,vec2"},
        {"vec3", "fxSmoothstep", "vec3,vec3,vec3"},
        {"vec4", "fxSmoothstep", "vec4,vec4,vec4"},
    };

    // Every definition is a line "<type> <name>(<type> <arg>, ...) {".
    const std::string library = shaders::kMathGuardLibrary;
    // With multiline, ^ matches at each line start and not just at the start of the library.
    // Indented or reformatted definitions are not found, so the library has to keep this one-line
    // layout.
    const std::regex definition(R"(^(\w+) (\w+)\(([^)]*)\) \{)", std::regex::multiline);
    // Keeps the first word of each pair, so "float a, float b" gives "float,float". A qualifier
    // would be taken for the type: "in float x" would give "in".
    const std::regex argument(R"((\w+) \w+)");
    std::vector<Signature> found;
    for (auto it = std::sregex_iterator(library.begin(), library.end(), definition);
         it != std::sregex_iterator(); ++it) {
        // Needs to be a named string, since the argument iterators point into it and a temporary
        // would be gone before the loop ends.
        const std::string args = (*it)[3];
        std::string types;
        for (auto a = std::sregex_iterator(args.begin(), args.end(), argument);
             a != std::sregex_iterator(); ++a) {
            if (!types.empty()) types += ',';
            types += (*a)[1];
        }
        found.emplace_back((*it)[1], (*it)[2], types);
    }
    // Comparing the vectors checks number, order and content at once, so a new overload has to be
    // entered above at its exact place.
    EXPECT_EQ(found, expected);
}

// The search is for this exact spelling, starting one character after the first hit to find a
// second. Two mains would both be renamed to fxMainQar and clash when compiled.
TEST(KaloGlimmetShader, LeavesTheGenericInertiaOnAndHasOneMain)
{
    const std::string text = shaders::kKaloGlimmetShader;
    // A stray "inertia" even in a comment would silently turn the inertia off.
    EXPECT_TRUE(fx::NeedsGenericInertia(text));
    const size_t first = text.find("void main()");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(text.find("void main()", first + 1), std::string::npos);
}

}  // namespace
