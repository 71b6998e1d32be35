// ffgl-render run as a program on real files, real video made with ffmpeg
// and real GL. Most runs load the test plugin, which copies its input and
// stamps what it was sent into the top-left corner (see RenderTestPlugin.cpp),
// so the output frames show exactly what reached the plugin.
#include "host/PluginHost.h"
#include "host/PluginLibrary.h"
#include "host/render/ParameterCatalog.h"
#include "host/render/PngIo.h"
#include "host/render/VideoPipe.h"

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

namespace {

using ffglrender::Picture;
using rendertest::Describe;
using rendertest::FolderEntries;
using rendertest::ProgramRun;
using rendertest::TempFolder;

// Takes the list by value and puts the plugin option in front, so the caller's own arguments
// follow it in their order.
std::vector<std::string> WithTestPlugin(std::vector<std::string> args)
{
    args.insert(args.begin(), {"--plugin", QG_RENDER_TEST_PLUGIN_PATH});
    return args;
}

// Sequence frame f: a left-right and top-bottom asymmetric pattern whose
// blue channel is 40 * f, alpha from 128 up so that premultiplying and back
// loses at most one step.
Picture SequenceFrame(int f, int width = 40, int height = 30)
{
    // At the default 40x30 no channel overflows: red ends at 39 * 6 = 234, green at 29 * 8 = 232
    // and alpha at 128 + 39 * 3 = 245. Larger sizes wrap modulo 256, which is harmless as long as
    // both sides of a comparison come from the same picture. Blue tells frames apart up to f = 6,
    // where it is 240.
    return rendertest::MakePicture(width, height, [f](int x, int y) {
        return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(x * 6), static_cast<std::uint8_t>(y * 8),
                                           static_cast<std::uint8_t>(40 * f), static_cast<std::uint8_t>(128 + x * 3)};
    });
}

// Compares an output frame with the picture sent in, outside the stamp.
void ExpectSamePicture(const Picture& actual, const Picture& expected, int tolerance, const std::string& what)
{
    // The loops below use the actual size to index both pictures, so a size mismatch has to end
    // the comparison here.
    ASSERT_EQ(actual.width, expected.width) << what;
    ASSERT_EQ(actual.height, expected.height) << what;
    int worst = 0;
    for (int y = 0; y < actual.height; ++y) {
        for (int x = 0; x < actual.width; ++x) {
            // The plugin's stamp covers the 8x4 block in the top-left corner, which therefore
            // differs from the input.
            if (y < 4 && x < 8) {
                continue;
            }
            for (int c = 0; c < 4; ++c) {
                // Keeping the largest channel difference gives one failure per picture rather than
                // one per pixel.
                worst = std::max(worst, std::abs(actual.Pixel(x, y)[c] - expected.Pixel(x, y)[c]));
            }
        }
    }
    EXPECT_LE(worst, tolerance) << what;
}

// Builds the path at which the renderer is expected to put a frame: stem "still" and frame 2 give
// out/still-frames/still-000002.png. Frame numbers count from 0 in each run, whatever number or
// start time the input began with.
std::string FramePath(const std::string& out, const std::string& stem, int frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "-%06d.png", frame);
    return out + "/" + stem + "-frames/" + stem + name;
}

// Covers the default path with the real plugin: without --input the outputs are named "demo", and
// without --fps the video runs at 30 frames per second. The exact folder listing also proves that
// no temporary file stays behind. The MP4 is probed again rather than trusted to exist, so its
// size, rate and frame count come from the encoded file itself.
TEST(Renderer, DemoClipThroughTheRealPluginWritesMp4SheetAndFrames)
{
    TempFolder folder;
    const std::string out = folder / "out";
    const ProgramRun run = rendertest::RunRenderer({"--plugin", QG_PLUGIN_PATH, "--size", "192x108", "--frames", "8",
                                                    "--write", "png,mp4,sheet", "--out", out});
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_EQ(FolderEntries(out), (std::vector<std::string>{"demo-frames", "demo-sheet.png", "demo.mp4"}));
    EXPECT_EQ(FolderEntries(out + "/demo-frames").size(), 8u);
    ffglrender::VideoInfo info;
    std::string error;
    ASSERT_TRUE(ffglrender::ProbeVideo(out + "/demo.mp4", &info, &error)) << error;
    EXPECT_EQ(info.width, 192);
    EXPECT_EQ(info.height, 108);
    EXPECT_EQ(info.frameCount, 8);
    EXPECT_NEAR(info.fps, 30.0, 1e-6);
    const Picture sheet = rendertest::ReadTestPng(out + "/demo-sheet.png");
    // The sheet has to be wider than a single 192-pixel frame.
    EXPECT_GT(sheet.width, 320);
    EXPECT_TRUE(std::regex_search(run.out, std::regex("rendered 8 frames of 192x108")));
    EXPECT_TRUE(std::regex_search(run.out, std::regex("mean [0-9.]+ ms, median [0-9.]+ ms, max [0-9.]+ ms"))) << run.out;
}

TEST(Renderer, StillImageReachesThePluginUnchangedEveryFrame)
{
    TempFolder folder;
    // Frame 3 has blue 120, so all four channels carry something to compare.
    const Picture picture = SequenceFrame(3);
    rendertest::WriteTestPng(folder / "still.png", picture);
    const std::string out = folder / "out";
    const ProgramRun run = rendertest::RunRenderer(
        WithTestPlugin({"--input", folder / "still.png", "--frames", "3", "--write", "png", "--out", out}));
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_EQ(FolderEntries(out + "/still-frames").size(), 3u);
    for (int f = 0; f < 3; ++f) {
        // A tolerance of 1 allows for the step lost when colour is multiplied by alpha and divided
        // again.
        ExpectSamePicture(rendertest::ReadTestPng(FramePath(out, "still", f)), picture, 1, "frame " + std::to_string(f));
    }
}

TEST(Renderer, NumberedSequencesInEveryFormPlayInOrder)
{
    TempFolder folder;
    std::filesystem::create_directory(folder / "seq");
    for (int f = 0; f < 5; ++f) {
        char name[32];
        // File numbers begin at 1 while frames begin at 0, so shot_0001.png holds
        // SequenceFrame(0). A reader that expected a file numbered 0 would fail here.
        std::snprintf(name, sizeof name, "seq/shot_%04d.png", f + 1);
        rendertest::WriteTestPng(folder / name, SequenceFrame(f));
    }
    struct Case {
        std::string input;
        std::vector<std::string> extra;
        int firstFrame;
        int frames;
    };
    // The first three forms name the same five files: a printf pattern, a hash pattern and the
    // bare folder. The last one starts 0.2 s in at 10 frames per second, which is frame 2, and
    // leaves 5 - 2 = 3 frames. Its %d also has to match numbers padded with zeros.
    const Case cases[] = {
        {folder / "seq/shot_%04d.png", {}, 0, 5},
        {folder / "seq/shot_####.png", {}, 0, 5},
        {folder / "seq", {}, 0, 5},
        {folder / "seq/shot_%d.png", {"--fps", "10", "--start", "0.2"}, 2, 3},
    };
    for (const Case& c : cases) {
        const std::string out = folder / "out";
        // A fixed --name gives each case the same output paths, whatever stem its input form would
        // lead to.
        std::vector<std::string> args = {"--input", c.input, "--write", "png", "--name", "s", "--out", out};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const ProgramRun run = rendertest::RunRenderer(WithTestPlugin(args));
        ASSERT_EQ(run.exitCode, 0) << c.input << "\n" << Describe(run);
        // An assertion, because the loop below opens exactly this many files.
        ASSERT_EQ(FolderEntries(out + "/s-frames").size(), static_cast<std::size_t>(c.frames)) << c.input;
        for (int i = 0; i < c.frames; ++i) {
            // Output frame i is matched with source frame firstFrame + i, so a sequence played in
            // the wrong order or from the wrong start shows up in the blue channel.
            ExpectSamePicture(rendertest::ReadTestPng(FramePath(out, "s", i)), SequenceFrame(c.firstFrame + i), 1,
                              c.input + " frame " + std::to_string(i));
        }
        // The last case writes fewer frames than the ones before it; files left from an earlier
        // case would spoil its count.
        std::filesystem::remove_all(out);
    }
}

TEST(Renderer, AskingBeyondTheEndOfASequenceStopsThereAndSaysSo)
{
    TempFolder folder;
    for (int f = 0; f < 3; ++f) {
        rendertest::WriteTestPng(folder / ("f" + std::to_string(f) + ".png"), SequenceFrame(f));
    }
    // Three files exist and seven frames are asked for. Running out of input is no failure: the
    // exit code stays 0, the three frames are kept and stderr carries a note. The stem "f" comes
    // from the part of the pattern before the number.
    const ProgramRun run = rendertest::RunRenderer(
        WithTestPlugin({"--input", folder / "f%d.png", "--frames", "7", "--write", "png,sheet", "--out", folder / "out"}));
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_NE(run.err.find("the input ended after 3 of 7 frames"), std::string::npos) << run.err;
    EXPECT_EQ(FolderEntries(folder / "out/f-frames").size(), 3u);
}

TEST(Renderer, RealVideoDecodedByFfmpegKeepsItsFramesRateAndAlpha)
{
    TempFolder folder;
    for (int f = 0; f < 5; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "src_%02d.png", f);
        // Opaque for H.264, which has no alpha.
        Picture opaque = SequenceFrame(f, 64, 48);
        // Pixels are four bytes with alpha last, so starting at 3 and stepping by 4 touches alpha
        // alone.
        for (std::size_t i = 3; i < opaque.pixels.size(); i += 4) {
            opaque.pixels[i] = 255;
        }
        rendertest::WriteTestPng(folder / name, opaque);
    }
    // yuv444p stores colour at full resolution. A subsampled format would blend the colours of
    // neighbouring pixels and push this pattern past the tolerance used below.
    rendertest::RunFfmpeg({"-framerate", "10", "-i", folder / "src_%02d.png", "-c:v", "libx264", "-pix_fmt", "yuv444p",
                           "-crf", "0", folder / "clip.mp4"});
    const std::string out = folder / "out";
    // No --fps or --frames is given, so both the rate and the length have to come from the clip.
    ProgramRun run = rendertest::RunRenderer(WithTestPlugin({"--input", folder / "clip.mp4", "--write", "png", "--out", out}));
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    ASSERT_EQ(FolderEntries(out + "/clip-frames").size(), 5u);
    for (int f = 0; f < 5; ++f) {
        // The green byte of pixel (0, 0) holds the fraction of the host time's second: frame 3 is
        // at 0.3 s, so about 76.5 is expected. Had the clip's 10 frames per second been replaced
        // by 30, the same frame would show 25.5.
        const Picture frame = rendertest::ReadTestPng(FramePath(out, "clip", f));
        // The frame number has one digit here, so "src_0" plus the number matches the %02d names
        // written above.
        const Picture source = rendertest::ReadTestPng(folder / ("src_0" + std::to_string(f) + ".png"));
        // Lossless H.264 still passes through YUV: a few steps of rounding.
        ExpectSamePicture(frame, source, 4, "video frame " + std::to_string(f));
        // The video's own rate sets the host time: frame f at f / 10 s.
        EXPECT_NEAR(frame.Pixel(0, 0)[1], std::fmod(f / 10.0, 1.0) * 255.0, 1.5) << f;
    }

    // A format with alpha keeps it through to the plugin.
    rendertest::RunFfmpeg({"-f", "lavfi", "-i", "color=c=0x3366CC@0.5:s=40x30:r=10,format=rgba", "-frames:v", "2",
                           "-c:v", "png", folder / "alpha.mov"});
    // The same output folder can be used again because the stem "alpha" leads to a frame folder of
    // its own.
    run = rendertest::RunRenderer(WithTestPlugin({"--input", folder / "alpha.mov", "--write", "png", "--out", out}));
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    const Picture frame = rendertest::ReadTestPng(FramePath(out, "alpha", 1));
    // Half opacity is 127.5 of 255. The pixel (20, 20) lies outside the stamp, so this is the
    // picture's own alpha.
    EXPECT_NEAR(frame.Pixel(20, 20)[3], 128, 1);
    // Colour has to come back unmultiplied: blue left multiplied by alpha would be near 102
    // instead of 204.
    EXPECT_NEAR(frame.Pixel(20, 20)[2], 0xCC, 2);
}

TEST(Renderer, HostTimeTempoAndParametersReachThePlugin)
{
    TempFolder folder;
    const std::string out = folder / "out";
    // The start of 2.25 s and the bar phase of 0.5 are both non-zero, so a renderer that dropped
    // either option would fail on the first frame.
    const ProgramRun run = rendertest::RunRenderer(WithTestPlugin(
        {"--size", "32x16", "--fps", "8", "--start", "2.25", "--frames", "3", "--bpm", "60", "--bar-phase", "0.5",
         "--set", "Level=1.5", "--set", "Mode=Gamma Ray", "--set", "flag=on", "--write", "png", "--out", out}));
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    for (int f = 0; f < 3; ++f) {
        const Picture frame = rendertest::ReadTestPng(FramePath(out, "demo", f));
        ASSERT_EQ(frame.width, 32);
        // The stamp is read at two pixels four columns apart: a holds Level, host time and Mode, b
        // holds bar phase and Flag.
        const std::uint8_t* a = frame.Pixel(0, 0);
        // A bar of four beats lasts 4 s at 60 bpm and a frame lasts 1/8 s, so the phase moves by
        // 1/32 per frame: 0.5, 0.53125, 0.5625.
        const std::uint8_t* b = frame.Pixel(4, 0);
        // Level runs from 0 to 2 and is stamped as a share of that range: 1.5 / 2 = 0.75, or about
        // 191.
        EXPECT_NEAR(a[0], 0.75 * 255, 1) << "Level 1.5";
        // Only the fraction of the second fits in a byte: frame 1 is at 2.375 s and shows 0.375 *
        // 255, about 96.
        EXPECT_NEAR(a[1], std::fmod(2.25 + f / 8.0, 1.0) * 255, 1) << "host time of frame " << f;
        EXPECT_NEAR(a[2], 0.75 * 255, 1) << "option 2 of Mode";
        // Four beats to the bar at 60 bpm: a sixteenth of a bar per frame.
        EXPECT_NEAR(b[0], (0.5 + f / 32.0) * 255, 1) << "bar phase of frame " << f;
        EXPECT_EQ(b[1], 255) << "Flag on";
    }
    // Unset parameters keep the plugin's own defaults.
    const ProgramRun plain = rendertest::RunRenderer(
        WithTestPlugin({"--size", "16x16", "--frames", "1", "--write", "png", "--out", out, "--name", "plain"}));
    ASSERT_EQ(plain.exitCode, 0) << Describe(plain);
    // The default Level of 1 is half of its range, hence 128 in the red byte.
    EXPECT_NEAR(rendertest::ReadTestPng(FramePath(out, "plain", 0)).Pixel(0, 0)[0], 128, 1);
}

TEST(Renderer, ListShowsEveryParameterOfThePlugin)
{
    ProgramRun run = rendertest::RunRenderer(WithTestPlugin({"--list"}));
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_NE(run.out.find("Render Test (RTST), 4 parameters"), std::string::npos) << run.out;
    // The patterns accept any number of spaces between columns, so a change of column width does
    // not break them, while the order of the columns and the values are fixed.
    EXPECT_TRUE(std::regex_search(run.out, std::regex(" 0  Level +ranged +0 to 2 +1\n"))) << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex(" 1  Mode +option +3 options +0 \\(\"Alpha\"\\)\n"))) << run.out;
    EXPECT_NE(run.out.find("options: 0 \"Alpha\", 1 \"Beta\", 2 \"Gamma Ray\""), std::string::npos) << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex(" 2  Note +text"))) << run.out;

    // The real plugin: one row per parameter it reports.
    run = rendertest::RunRenderer({"--plugin", QG_PLUGIN_PATH, "--list"});
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    // The match results point into run.out, so run must not be assigned again before header[1] has
    // been read.
    std::smatch header;
    ASSERT_TRUE(std::regex_search(run.out, header, std::regex("Qari Glimmet \\(QG07\\), ([0-9]+) parameters"))) << run.out;
    const int count = std::stoi(header[1]);
    EXPECT_GT(count, 0);
    for (int i = 0; i < count; ++i) {
        // The leading newline and spaces tie the number to the start of a row, so row 1 cannot be
        // satisfied by the end of row 11.
        EXPECT_TRUE(std::regex_search(run.out, std::regex("\n +" + std::to_string(i) + "  [A-Za-z0-9_]+ "))) << i;
    }
}

TEST(Renderer, RealPluginTakesItsParametersByNameAndOptionName)
{
    // Whatever parameters the plugin has: pick one ranged and one option.
    std::string error;
    // The plugin is loaded into the test process just to learn its parameters; the rendering below
    // happens in child processes. The library has to outlive the host built on it, which the inner
    // scope ensures.
    std::unique_ptr<ffglhost::PluginLibrary> library = ffglhost::PluginLibrary::Load(QG_PLUGIN_PATH, &error);
    ASSERT_TRUE(library) << error;
    std::vector<ffglrender::ParameterInfo> parameters;
    {
        ffglhost::PluginHost host(*library);
        ASSERT_TRUE(host.Initialise().Succeeded());
        ASSERT_TRUE(ffglrender::ReadParameters(host, &parameters, &error)) << error;
        // Ends what Initialise began while the host still exists. The parameter list is declared
        // outside this scope because the rest of the test reads it.
        host.Deinitialise();
    }
    // Both pointers refer to elements of parameters, so the vector must not change from here on.
    const ffglrender::ParameterInfo* ranged = nullptr;
    const ffglrender::ParameterInfo* option = nullptr;
    for (const auto& p : parameters) {
        // A range of zero width would not do: the value computed below as out of range would equal
        // the maximum and be accepted.
        if (!ranged && p.type == ffgl::kTypeStandard && p.max > p.min) {
            ranged = &p;
        }
        // With two or more names, the last one differs in position from the first, so choosing it
        // by name really selects something.
        if (!option && p.type == ffgl::kTypeOption && p.optionNames.size() >= 2) {
            option = &p;
        }
    }
    // A ranged parameter is required, while the option checks are skipped for a plugin that has
    // none.
    ASSERT_NE(ranged, nullptr);
    TempFolder folder;
    std::vector<std::string> args = {"--plugin", QG_PLUGIN_PATH, "--size", "64x36", "--frames", "1", "--write", "png",
                                     "--out", folder / "out", "--set", ranged->name + "=" + ffglrender::FormatNumber(ranged->max)};
    if (option) {
        args.insert(args.end(), {"--set", option->name + "=" + option->optionNames.back()});
    }
    ProgramRun run = rendertest::RunRenderer(args);
    EXPECT_EQ(run.exitCode, 0) << Describe(run);

    // One full width past the maximum: a range of 0 to 2 gives 4.
    const float beyond = ranged->max + (ranged->max - ranged->min);
    run = rendertest::RunRenderer({"--plugin", QG_PLUGIN_PATH, "--frames", "1", "--out", folder / "out", "--set",
                                   ranged->name + "=" + ffglrender::FormatNumber(beyond)});
    EXPECT_EQ(run.exitCode, 2) << Describe(run);
    EXPECT_NE(run.err.find("outside its range"), std::string::npos) << Describe(run);
    if (option) {
        run = rendertest::RunRenderer({"--plugin", QG_PLUGIN_PATH, "--frames", "1", "--out", folder / "out", "--set",
                                       option->name + "=No Such Option"});
        EXPECT_EQ(run.exitCode, 2) << Describe(run);
        EXPECT_NE(run.err.find("unknown option 'No Such Option' for " + option->name), std::string::npos) << Describe(run);
    }
}

// Runs the renderer once per kind of mistake and checks four things each time: the exit code, the
// wording, that the error is a single last line, and that no finished-looking output remains. To
// add a mistake, add a row to the table; its arguments are appended to a valid command line.
TEST(Renderer, BadInputGivesOneClearErrorLineAndNoOutput)
{
    TempFolder folder;
    std::ofstream(folder / "notes.mp4") << "just text";
    // A correct PNG signature followed by junk, so the first eight bytes alone do not give the
    // file away.
    std::ofstream(folder / "broken.png", std::ios::binary) << "\x89PNG\r\n\x1a\n garbage";
    std::ofstream(folder / "plugin.so") << "not a library";
    // A regular file in the place of a folder, so the folder cannot be created whatever the user's
    // permissions are.
    std::ofstream(folder / "blocker") << "a file where the output folder should be";
    rendertest::WriteTestPng(folder / "ok.png", SequenceFrame(0));
    std::filesystem::create_directory(folder / "mixed");
    rendertest::WriteTestPng(folder / "mixed/m1.png", SequenceFrame(0));
    rendertest::WriteTestPng(folder / "mixed/m2.png", SequenceFrame(1));
    // The odd size comes third, so the sequence opens normally and the mismatch turns up at a
    // later frame.
    rendertest::WriteTestPng(folder / "mixed/m3.png", SequenceFrame(2, 20, 30));
    const std::string out = folder / "out";
    const std::string missing = folder / "missing.png";
    struct Case {
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> env;
        int exitCode;
        std::string message;
    };
    // Exit code 2 stands for a bad value on the command line and 1 for something that failed while
    // working: an input, the plugin, ffmpeg or the output folder. Rows with a second list change
    // the child's environment: RENDER_TEST_PLUGIN_FAIL tells the test plugin where to fail, and a
    // PATH set to the scratch folder hides ffmpeg.
    const Case cases[] = {
        {{"--input", missing}, {}, 1, "cannot read '" + missing + "': No such file or directory"},
        {{"--input", folder / "none_%04d.png"}, {}, 1, "no file of the sequence"},
        {{"--input", folder / "broken.png"}, {}, 1, "as PNG"},
        {{"--input", folder / "mixed"}, {}, 1, "the sequence frame '" + (folder / "mixed/m3.png") + "' is 20x30, but the sequence began at 40x30"},
        {{"--input", folder / "notes.mp4"}, {}, 1, "ffmpeg cannot read the video '" + (folder / "notes.mp4") + "'"},
        {{"--plugin", folder / "nothing.so"}, {}, 1, "cannot load the plugin '" + (folder / "nothing.so") + "'"},
        {{"--plugin", folder / "plugin.so"}, {}, 1, "cannot load the plugin"},
        {{"--set", "Levle=1"}, {}, 2, "unknown parameter 'Levle' (did you mean Level?)"},
        {{"--set", "Mode=Delta"}, {}, 2, "unknown option 'Delta' for Mode (did you mean \"Beta\"?); its options are 0 \"Alpha\""},
        {{"--set", "Level=2.5"}, {}, 2, "value 2.5 for Level is outside its range 0 to 2"},
        {{"--set", "Level=high"}, {}, 2, "bad value 'high' for Level"},
        {{"--size", "0x100"}, {}, 2, "width and height must be at least 1 pixel"},
        {{"--size", "100000x64"}, {}, 2, "the size 100000x64 is beyond this OpenGL's limit"},
        {{"--frames", "-3"}, {}, 2, "bad value '-3' for --frames"},
        {{}, {{"RENDER_TEST_PLUGIN_FAIL", "initialise"}}, 1, "the plugin 'Render Test' (" QG_RENDER_TEST_PLUGIN_PATH ") failed to initialise"},
        {{}, {{"RENDER_TEST_PLUGIN_FAIL", "instantiate"}}, 1, "the plugin 'Render Test' failed to create an instance at 64x36"},
        {{}, {{"RENDER_TEST_PLUGIN_FAIL", "process:2"}}, 1, "the plugin failed to draw frame 2"},
        {{}, {{"PATH", folder.Path()}}, 1, "the ffmpeg program was not found on PATH"},
        {{"--input", folder / "notes.mp4", "--write", "png"}, {{"PATH", folder.Path()}}, 1, "the ffmpeg program was not found on PATH"},
        {{"--out", folder / "blocker"}, {}, 1, "cannot create the folder '" + (folder / "blocker") + "'"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--size", "64x36", "--frames", "4", "--write", "png,mp4,sheet", "--out", out};
        // The row's arguments come after the defaults, so rows that repeat --size, --frames,
        // --write or --out depend on the last value winning.
        args.insert(args.end(), c.args.begin(), c.args.end());
        // Rows that name a plugin of their own must not get the test plugin as well.
        if (std::find(c.args.begin(), c.args.end(), "--plugin") == c.args.end()) {
            args = WithTestPlugin(args);
        }
        const ProgramRun run = rendertest::RunRenderer(args, c.env);
        const std::string what = c.message;
        EXPECT_EQ(run.exitCode, c.exitCode) << what << "\n" << Describe(run);
        // Checks that the error starts the last line. Searching back from size - 2 skips the
        // closing newline and finds the one before it. With "note\nffgl-render: error: x\n" that
        // newline is at 4, and 4 + 1 = 5 is where the error begins. If there is just one line, the
        // search gives npos, and adding 1 wraps to 0, again the position of the error.
        EXPECT_EQ(run.err.rfind("ffgl-render: error: "), run.err.rfind('\n', run.err.size() - 2) + 1) << what << "\n" << Describe(run);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << what << "\n" << Describe(run);
        // A second line with the word would mean that ffmpeg's or the plugin's messages leaked
        // through or that the failure was reported twice.
        EXPECT_EQ(rendertest::CountLinesContaining(run.err, "error"), 1) << what << "\n" << Describe(run);
        // No MP4 or sheet that looks complete, and no temporaries.
        for (const std::string& name : FolderEntries(out)) {
            EXPECT_TRUE(name == "demo-frames" || name == "mixed-frames") << what << ": left " << name;
        }
        // Without this, files left by one row would be blamed on the next.
        std::filesystem::remove_all(out);
    }
}

TEST(Renderer, Mp4ShowsTransparencyOverTheChosenBackground)
{
    TempFolder folder;
    // Fully transparent everywhere, so what the video shows outside the stamp is the background
    // alone.
    rendertest::WriteTestPng(folder / "clear.png", rendertest::MakePicture(64, 64, [](int, int) {
                                 return std::array<std::uint8_t, 4>{0, 0, 0, 0};
                             }));
    struct Case {
        const char* background;
        std::set<int> greys; // what the transparent area may show, within the codec's rounding
    };
    // The checker has two shades, and both have to turn up.
    const Case cases[] = {{"black", {0}}, {"checker", {102, 153}}};
    for (const Case& c : cases) {
        const ProgramRun run = rendertest::RunRenderer(WithTestPlugin(
            {"--input", folder / "clear.png", "--write", "mp4", "--background", c.background, "--out", folder / "out"}));
        ASSERT_EQ(run.exitCode, 0) << Describe(run);
        ffglrender::VideoReader reader;
        std::string error;
        ASSERT_TRUE(reader.Open(folder / "out/clear.mp4", 64, 64, 0.0, &error)) << error;
        Picture frame;
        bool ended = false;
        ASSERT_TRUE(reader.Read(&frame, &ended, &error)) << error;
        std::set<int> seen;
        // Samples lie at 8, 24, 40 and 56 on both axes: sixteen points, none of them inside the
        // 8x4 stamp.
        for (int y = 8; y < 64; y += 16) {
            for (int x = 8; x < 64; x += 16) {
                const int grey = frame.Pixel(x, y)[1];
                for (int expected : c.greys) {
                    // The two checker shades are 51 apart, so a sample within 4 of one cannot
                    // count for the other.
                    if (std::abs(grey - expected) <= 4) {
                        seen.insert(expected);
                    }
                }
            }
        }
        // Comparing sets requires each expected shade at least once; a checker drawn as one flat
        // grey would fail.
        EXPECT_EQ(seen, c.greys) << c.background;
    }
}

// PATH points to a folder without ffmpeg. The renderer itself still starts because it is run by
// its path, and neither the frames nor the sheet may depend on the program.
TEST(Renderer, PngOutputNeedsNoFfmpeg)
{
    TempFolder folder;
    const ProgramRun run = rendertest::RunRenderer(
        WithTestPlugin({"--size", "32x18", "--frames", "2", "--write", "png,sheet", "--out", folder / "out"}),
        {{"PATH", folder.Path()}});
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_EQ(FolderEntries(folder / "out"), (std::vector<std::string>{"demo-frames", "demo-sheet.png"}));
}

} // namespace
