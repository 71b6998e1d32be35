// The work counter of the GPU model on small programs whose work is known
// by hand, compiled by the same tools as the plugin's passes.
#include "gpumodel/FrameWorkModel.h"
#include "gpumodel/ShaderWorkCount.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

std::string Fragment(const std::string& body)
{
    return "#version 410 core\nin vec2 uv;\nout vec4 o;\nuniform sampler2D tex;\nuniform vec4 a;\nuniform vec4 b;\n"
           "uniform float k;\nuniform int n;\n" +
           body;
}

struct Known {
    const char* name;
    std::string source;
    double alu, transcendentals, filteredReads, fetches;
    int loopsLeft;
};

bool Matches(const qggpu::FragmentWork& w, const Known& c)
{
    return w.compiled && w.alu == c.alu && w.transcendentals == c.transcendentals &&
           w.filteredReads == c.filteredReads && w.fetches == c.fetches && w.loopsLeft == c.loopsLeft;
}

// Eight taps of a fixed loop: the first is scaled (4), each later one moves
// its coordinate (2), is scaled (4) and added (4).
const Known kFixedLoop = {
    "fixed loop of eight taps",
    Fragment("void main() { vec4 s = vec4(0.0);\n"
             "  for (int i = 0; i < 8; ++i) s += texture(tex, uv + float(i) * 0.01) * k;\n"
             "  o = s; }\n"),
    4 + 7 * 10, 0, 8, 0, 0};

const Known kCases[] = {
    // Per scalar component: a multiply and an add, which the optimiser
    // fuses into one FMA each.
    {"vector multiply-add", Fragment("void main() { o = a * b + a; }\n"), 4, 0, 0, 0, 0},
    {"vector arithmetic", Fragment("void main() { o = (a - b) * (a + b); }\n"), 12, 0, 0, 0, 0},
    // A division is a reciprocal and a multiply per component.
    {"division", Fragment("void main() { o = a / b; }\n"), 4, 4, 0, 0, 0},
    // exp per component (4), the add (4), the coordinate's conversion (2).
    {"fetch and transcendentals",
     Fragment("void main() { o = exp(a) + texelFetch(tex, ivec2(gl_FragCoord.xy), 0); }\n"), 6, 4, 0, 1, 0},
    // The costlier side only: two vec4 multiplies (8) over one exp, plus
    // the compare.
    {"branch counts its costlier side",
     Fragment("void main() { if (a.x > 0.5) o = vec4(exp(a.y)); else o = a * b * b; }\n"), 9, 0, 0, 0, 0},
    // The side with the read is the costlier one, however few its ops.
    {"branch with a read",
     Fragment("void main() { if (a.x > 0.5) o = texture(tex, uv); else o = a * b * b; }\n"), 1, 0, 1, 0, 0},
    kFixedLoop,
    // A count the compiler cannot know: the body once, and the loop is
    // reported; the compare and the counter (2), the add (4).
    {"loop of unknown count",
     Fragment("void main() { vec4 s = vec4(0.0);\n"
              "  for (int i = 0; i < n; ++i) s += a;\n"
              "  o = s; }\n"),
     6, 0, 0, 0, 1},
};

TEST(ShaderWorkCount, KnownProgramsCountAsByHand)
{
    for (const Known& c : kCases) {
        const qggpu::FragmentWork w = qggpu::CountFragmentWork(c.source);
        ASSERT_TRUE(w.compiled) << c.name << ": " << w.error;
        EXPECT_TRUE(Matches(w, c)) << c.name << ": alu " << w.alu << ", transcendentals " << w.transcendentals
                                   << ", filtered " << w.filteredReads << ", fetches " << w.fetches << ", loops left "
                                   << w.loopsLeft;
    }
}

// The fixed-loop case catches a counter that does not unroll: it sees one
// tap and a loop where there are eight taps and none.
TEST(ShaderWorkCount, ACounterThatIgnoresLoopsFailsTheLoopCase)
{
    qggpu::CountOptions broken;
    broken.unrollLoops = false;
    const qggpu::FragmentWork w = qggpu::CountFragmentWork(kFixedLoop.source, broken);
    ASSERT_TRUE(w.compiled) << w.error;
    EXPECT_FALSE(Matches(w, kFixedLoop));
    EXPECT_EQ(w.filteredReads, 1);
}

// Samples passed undercount the fragments of a program that discards: the
// model must know which programs do.
TEST(ShaderWorkCount, ProgramsThatDiscardAreKnown)
{
    EXPECT_TRUE(qggpu::CountFragmentWork(Fragment("void main() { if (a.x > 0.5) discard; o = a; }\n")).discards);
    EXPECT_FALSE(qggpu::CountFragmentWork(Fragment("void main() { o = a.x > 0.5 ? b : a; }\n")).discards);
}

TEST(ShaderWorkCount, AProgramThatDoesNotCompileSaysWhy)
{
    const qggpu::FragmentWork w = qggpu::CountFragmentWork(Fragment("void main() { o = undefinedName; }\n"));
    EXPECT_FALSE(w.compiled);
    EXPECT_NE(w.error.find("undefinedName"), std::string::npos) << w.error;
}

// Bytes follow the textures a program reads: both sides of a branch read,
// and a texture asked only for its size reads nothing.
const char* const kTwoSamplers = R"GLSL(#version 410 core
in vec2 uv;
out vec4 o;
uniform sampler2D picture;
uniform sampler2D sized;
uniform sampler2D unused;
void main() {
    vec2 px = uv * vec2(textureSize(sized, 0));
    if (px.x > 100.0) o = texture(picture, uv) + texture(picture, uv * 0.5);
    else o = texelFetch(picture, ivec2(px), 0);
}
)GLSL";

TEST(ShaderWorkCount, ReadsAreCountedPerSampler)
{
    const qggpu::FragmentWork w = qggpu::CountFragmentWork(kTwoSamplers);
    ASSERT_TRUE(w.compiled) << w.error;
    const std::map<std::string, double> expected = {{"picture", 3.0}};
    EXPECT_EQ(w.readsBySampler, expected);
}

// A pass over 100x100 fragments with three 100x100 RGBA8 textures bound
// moves the one texture it reads (40 kB) and writes its target (40 kB); a
// model that charges every bound texture would say 160 kB.
TEST(FrameWorkModel, APassMovesTheBytesOfTheTexturesItReads)
{
    qggpu::DrawRecord draw;
    draw.fragmentSource = kTwoSamplers;
    draw.width = draw.height = 100;
    draw.fragments = 100.0 * 100.0;
    draw.bytesPerPixel = 4;
    draw.colourTargets = 1;
    draw.fullScreen = true;
    for (const char* name : {"picture", "sized", "unused"}) {
        qggpu::TextureRead t;
        t.sampler = name;
        t.width = t.height = 100;
        t.bytesPerTexel = 4;
        draw.textures.push_back(t);
    }
    const qggpu::PassWork pass = qggpu::MeasurePass(draw);
    EXPECT_DOUBLE_EQ(pass.bytesRead, 40000.0);
    EXPECT_DOUBLE_EQ(pass.bytesWritten, 40000.0);
}

} // namespace
