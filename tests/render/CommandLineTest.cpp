/*
 * Checks how ffgl-render's command line becomes a RenderOptions, without rendering anything. The
 * tests go through a local Parse helper that builds the argument array, then compare either the
 * filled options or the error text. Good input is covered by the defaults, by one long command
 * line and by a positional input; bad input by a table of arguments with a piece of the message
 * each must give. The last test calls ParseRate directly, to pin down which texts count as a frame
 * rate.
 */
#include "host/render/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ffglrender::ParseCommandLine;
using ffglrender::RenderOptions;

// The pointers in argv refer to the strings in args, so the program name is inserted before they
// are gathered: a later insertion would move the strings and leave the pointers dangling.
bool Parse(std::vector<std::string> args, RenderOptions* options, std::string* error)
{
    args.insert(args.begin(), "ffgl-render");
    std::vector<const char*> argv;
    for (const std::string& a : args) {
        argv.push_back(a.c_str());
    }
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options, error);
}

TEST(CommandLine, DefaultsRenderTheDemoClipToMp4AndSheetUnderOut)
{
    RenderOptions options;
    std::string error;
    ASSERT_TRUE(Parse({}, &options, &error)) << error;
    EXPECT_EQ(options.input, "demo");
    EXPECT_EQ(options.outDir, "out");
    EXPECT_TRUE(options.writeMp4);
    EXPECT_TRUE(options.writeSheet);
    EXPECT_FALSE(options.writePng);
    // Zero means not given for the size and the frame count. It cannot be confused with a user's
    // value, as "--size 0x720" and "--frames 0" are both refused below.
    EXPECT_EQ(options.width, 0);
    EXPECT_EQ(options.frames, 0);
    EXPECT_DOUBLE_EQ(options.bpm, 120.0);
}

TEST(CommandLine, ReadsEveryOptionInBothSpellings)
{
    RenderOptions options;
    std::string error;
    // Options with a value appear both as "--fps=30000/1001" and as "--frames 12", and --set and
    // --guide-with are given once in each form.
    ASSERT_TRUE(Parse({"--plugin", "p.so", "--input=clip.mov", "--size", "640x360", "--fps=30000/1001", "--frames", "12",
                       "--start", "1.5", "--bpm=98", "--bar-phase", "0.25", "--set", "Dot_Size=14", "--set=Material=Sparks",
                       "--out", "o", "--name", "take", "--write", "png,sheet", "--background", "checker",
                       "--sheet-tiles", "6", "--sheet-columns=3", "--sheet-width", "200", "--list-markdown",
                       "--guide", "g.png", "--guide-only=Dot_Size,Material", "--guide-with", "Debris,Ground:Material=Sand Dust",
                       "--guide-with=Luma_Key:Mask_Source=1", "--guide-columns", "4", "--guide-panels", "both",
                       "--guide-shrink", "3", "--guide-crop", "10,20,30x40", "--guide-moments", "2,5",
                       "--guide-values", "Hue=0,0.5", "--guide-report", "r.tsv", "--guide-title", "T", "--guide-as-set"},
                      &options, &error))
        << error;
    EXPECT_EQ(options.pluginPath, "p.so");
    EXPECT_EQ(options.input, "clip.mov");
    EXPECT_EQ(options.width, 640);
    EXPECT_EQ(options.height, 360);
    // 30000 / 1001 is 29.97002997, hence the tolerance.
    EXPECT_NEAR(options.fps, 29.97003, 1e-4);
    EXPECT_EQ(options.frames, 12);
    EXPECT_DOUBLE_EQ(options.start, 1.5);
    EXPECT_DOUBLE_EQ(options.bpm, 98.0);
    EXPECT_DOUBLE_EQ(options.barPhase, 0.25);
    // A repeated --set adds to the list in the order given instead of replacing the earlier one.
    EXPECT_EQ(options.assignments, (std::vector<std::string>{"Dot_Size=14", "Material=Sparks"}));
    EXPECT_EQ(options.outDir, "o");
    EXPECT_EQ(options.name, "take");
    // --write replaces the default outputs and does not add to them: mp4 is on by default, but
    // "png,sheet" turns it off.
    EXPECT_TRUE(options.writePng);
    EXPECT_FALSE(options.writeMp4);
    EXPECT_TRUE(options.writeSheet);
    EXPECT_EQ(options.background, ffglrender::Background::Checkerboard);
    EXPECT_EQ(options.sheet.tiles, 6);
    EXPECT_EQ(options.sheet.columns, 3);
    EXPECT_EQ(options.sheet.tileWidth, 200);
    EXPECT_TRUE(options.listMarkdown);
    EXPECT_EQ(options.guidePath, "g.png");
    // This list is split at its commas, while --guide-with and --guide-values below keep each
    // argument as one text, commas included.
    EXPECT_EQ(options.guideOnly, (std::vector<std::string>{"Dot_Size", "Material"}));
    EXPECT_EQ(options.guideWith,
              (std::vector<std::string>{"Debris,Ground:Material=Sand Dust", "Luma_Key:Mask_Source=1"}));
    EXPECT_EQ(options.guideColumns, 4);
    // "both" sets the two flags together; they are not exclusive choices.
    EXPECT_TRUE(options.guideView.whole && options.guideView.crop);
    EXPECT_EQ(options.guideView.shrink, 3);
    // "10,20,30x40" reads as left, top, then width x height.
    EXPECT_EQ(options.guideView.cropX, 10);
    EXPECT_EQ(options.guideView.cropY, 20);
    EXPECT_EQ(options.guideView.cropWidth, 30);
    EXPECT_EQ(options.guideView.cropHeight, 40);
    EXPECT_EQ(options.guideView.moments, (std::vector<int>{2, 5}));
    EXPECT_EQ(options.guideValues, (std::vector<std::string>{"Hue=0,0.5"}));
    EXPECT_EQ(options.guideReport, "r.tsv");
    EXPECT_EQ(options.guideTitle, "T");
    EXPECT_TRUE(options.guideAsSet);
}

TEST(CommandLine, PositionalArgumentIsTheInput)
{
    RenderOptions options;
    std::string error;
    // The frame pattern is passed on as written, with its %04d not filled in. An option may follow
    // the positional argument.
    ASSERT_TRUE(Parse({"shots/frame_%04d.png", "--list"}, &options, &error)) << error;
    EXPECT_EQ(options.input, "shots/frame_%04d.png");
    EXPECT_TRUE(options.list);
}

TEST(CommandLine, BadArgumentsNameTheOptionAndTheProblem)
{
    // The message is only a piece that the error must contain, so wording around it may change
    // without touching the table.
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // A zero size and a malformed one get different messages: "0x720" has the right form but no
    // width. "-5x10" shows that the text after --size is taken as its value even though it starts
    // with a dash. A bar phase of 1 is refused, so the range stops short of a whole bar. The last
    // two cases count a positional input and --input together.
    const Case cases[] = {
        {{"--size", "0x720"}, "at least 1 pixel"},
        {{"--size", "1280x0"}, "at least 1 pixel"},
        {{"--size", "1280"}, "WIDTHxHEIGHT"},
        {{"--size", "-5x10"}, "WIDTHxHEIGHT"},
        {{"--size", "12.5x10"}, "WIDTHxHEIGHT"},
        {{"--fps", "0"}, "--fps"},
        {{"--fps", "30/0"}, "--fps"},
        {{"--fps", "nan"}, "--fps"},
        {{"--frames", "0"}, "at least 1"},
        {{"--frames", "ten"}, "--frames"},
        {{"--start", "-1"}, "--start"},
        {{"--bpm", "0"}, "--bpm"},
        {{"--bar-phase", "1"}, "--bar-phase"},
        {{"--set", "Dot_Size"}, "Name=value"},
        {{"--set", "=3"}, "Name=value"},
        {{"--write", "gif"}, "png, mp4 and sheet"},
        {{"--write", ""}, "png, mp4 and sheet"},
        {{"--background", "white"}, "black or checker"},
        {{"--name", "a/b"}, "--name"},
        {{"--sheet-tiles", "0"}, "--sheet-tiles"},
        {{"--frames"}, "--frames needs a value"},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--list=yes"}, "takes no value"},
        {{"--guide", ""}, "expected a PNG file"},
        {{"--guide-only", "Gap,,Glow"}, "comma-separated list of parameter names"},
        {{"--guide-with", "Material=Sparks"}, "KNOB[,KNOB...]:Name=value"},
        {{"--guide-with", "Debris:Material"}, "KNOB[,KNOB...]:Name=value"},
        {{"--guide-columns", "0"}, "--guide-columns"},
        {{"--guide-panels", "some"}, "whole, crop or both"},
        {{"--guide-crop", "10,20"}, "X,Y,WxH"},
        {{"--guide-crop", "-1,0,8x8"}, "X,Y,WxH"},
        {{"--guide-moments", "1,,2"}, "frames of the run"},
        {{"--guide-shrink", "0"}, "whole factor"},
        {{"--guide-values", "Hue"}, "KNOB=v1,v2"},
        {{"a.png", "b.png"}, "more than one input"},
        {{"a.png", "--input", "b.png"}, "more than one input"},
    };
    for (const Case& c : cases) {
        RenderOptions options;
        std::string error;
        EXPECT_FALSE(Parse(c.args, &options, &error)) << c.args[0];
        EXPECT_NE(error.find(c.message), std::string::npos) << c.args[0] << ": " << error;
        // The error has to stay on a single line, for each of the cases.
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    }
}

TEST(CommandLine, NumbersMustBeWholeTexts)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // The whole text must be used up: "30fps" and " 30" fail, although strtod alone would read 30
    // from both. "1e3" passes with 1000 while "1001" fails, so the upper limit lies between them.
    // "24000/1001" is divided out to 23.976, and a fraction without a numerator is refused.
    const Case cases[] = {{"30", true, 30.0}, {"29.97", true, 29.97}, {"24000/1001", true, 23.976023976},
                          {"1e3", true, 1000.0}, {"1001", false, 0}, {"30fps", false, 0}, {" 30", false, 0},
                          {"", false, 0}, {"/2", false, 0}, {"inf", false, 0}};
    for (const Case& c : cases) {
        double rate = 0.0;
        EXPECT_EQ(ffglrender::ParseRate(c.text, &rate), c.ok) << c.text;
        // The rate is looked at only after success; what a refused text leaves in it is not
        // tested.
        if (c.ok) {
            EXPECT_NEAR(rate, c.value, 1e-6) << c.text;
        }
    }
}

} // namespace
