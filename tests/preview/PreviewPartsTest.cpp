// The preview's parts that need no window: its command line, the reading of
// the plugin's stage-time reports, the playback clock, the fitting of the
// picture and the --set text of the controls.
#include "host/preview/ParameterPanel.h"
#include "host/preview/PassTimes.h"
#include "host/preview/PictureView.h"
#include "host/preview/PlaybackClock.h"
#include "host/preview/PreviewOptions.h"

#include <gtest/gtest.h>

namespace {

using ffglpreview::PreviewOptions;

// Puts the program name in front, because the parser is handed a C-style argument list whose first
// entry is the program. The vector comes by value, so the insertion leaves the case tables below
// untouched.
bool Parse(std::vector<const char*> args, PreviewOptions* options, std::string* error)
{
    args.insert(args.begin(), "ffgl-preview");
    return ffglpreview::ParsePreviewCommandLine(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(PreviewCommandLine, TakesTheRenderersRunOptionsAndItsOwn)
{
    PreviewOptions options;
    std::string error;
    // Mixes the spellings "--size 640x360" and "--window=960x360"; the bare clip.mp4 has no option
    // name and becomes the input.
    ASSERT_TRUE(Parse({"clip.mp4", "--size", "640x360", "--set", "Dot_Size=14", "--window=960x360", "--frames", "6",
                       "--screenshot", "shot.png", "--set-at", "3:Gap=0.5", "--set-at=0:Material=Sparks",
                       "--background", "black", "--side-by-side", "--paused", "--no-loop"},
                      &options, &error))
        << error;
    EXPECT_EQ(options.input, "clip.mp4");
    EXPECT_EQ(options.width, 640);
    EXPECT_EQ(options.assignments, std::vector<std::string>{"Dot_Size=14"});
    EXPECT_EQ(options.windowWidth, 960);
    EXPECT_EQ(options.windowHeight, 360);
    EXPECT_EQ(options.frames, 6);
    EXPECT_EQ(options.screenshot, "shot.png");
    // Scripted changes keep the order of the command line and are not sorted by frame: the one for
    // frame 3 stays ahead of the one for frame 0. The size is asserted first because the lines
    // below index into the list.
    ASSERT_EQ(options.scriptedChanges.size(), 2u);
    EXPECT_EQ(options.scriptedChanges[0].frame, 3);
    EXPECT_EQ(options.scriptedChanges[0].assignment, "Gap=0.5");
    EXPECT_EQ(options.scriptedChanges[1].frame, 0);
    EXPECT_EQ(options.scriptedChanges[1].assignment, "Material=Sparks");
    EXPECT_EQ(options.background, ffglrender::Background::Black);
    EXPECT_TRUE(options.sideBySide);
    EXPECT_TRUE(options.paused);
    EXPECT_FALSE(options.loop);
}

TEST(PreviewCommandLine, RefusesBadArgumentsByName)
{
    struct Case {
        std::vector<const char*> args;
        const char* message;
    };
    // Messages are compared whole, so a change of wording in the parser has to be repeated here.
    // The cases cover a missing frame, a negative frame, an empty name, a zero width, an option
    // that depends on another, an unknown option and a value given to a plain switch.
    const Case cases[] = {
        {{"--set-at", "Dot_Size=14"}, "bad value 'Dot_Size=14' for --set-at: expected FRAME:Name=value, for example 10:Dot_Size=14"},
        {{"--set-at", "-1:Dot_Size=14"}, "bad value '-1:Dot_Size=14' for --set-at: expected FRAME:Name=value, for example 10:Dot_Size=14"},
        {{"--set-at", "2:=4"}, "bad value '2:=4' for --set-at: expected FRAME:Name=value, for example 10:Dot_Size=14"},
        {{"--window", "0x10"}, "bad value '0x10' for --window: expected WIDTHxHEIGHT, for example 1280x720"},
        {{"--screenshot", "a.png"}, "--screenshot needs --frames: the window is saved after the last frame"},
        {{"--write", "png"}, "unknown option '--write' (see --help)"},
        {{"--paused=1"}, "option --paused takes no value"},
        {{"--size", "10"}, "bad value '10' for --size: expected WIDTHxHEIGHT, for example 1280x720"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so an error text left by one case cannot satisfy the next.
        PreviewOptions options;
        std::string error;
        EXPECT_FALSE(Parse(c.args, &options, &error)) << c.message;
        EXPECT_EQ(error, c.message);
    }
}

TEST(PassTimes, ReadsTheStagesOfAReportLineAndNothingElse)
{
    std::vector<ffglpreview::StageTime> stages;
    ASSERT_TRUE(ffglpreview::ParsePassTimesLine(
        "passes ms: stab 0.120 fields 1.500 hist 0.000 pre 0.000 state 0.000 main 2.250 blit 0.000 debris 0.375",
        &stages));
    // Must hold before the entries are read, since the checks go up to index 7. Stages with a time
    // of 0.000 are counted too.
    ASSERT_EQ(stages.size(), 8u);
    EXPECT_EQ(stages[0].stage, "stab");
    EXPECT_DOUBLE_EQ(stages[0].milliseconds, 0.12);
    EXPECT_EQ(stages[5].stage, "main");
    EXPECT_DOUBLE_EQ(stages[5].milliseconds, 2.25);
    EXPECT_EQ(stages[7].stage, "debris");

    // A prefix with no stages after it is refused, not read as an empty report, and so is a name
    // whose number is missing or is no number.
    const char* const others[] = {
        "ffgl-preview: demo clip through Qari Glimmet at 640x360, 30 fps",
        "passes ms:",
        "passes ms: stab 0.120 fields",   // broken off
        "passes ms: stab fast",
    };
    for (const char* line : others) {
        // Starts with one entry to show that a refused line leaves the caller's list alone. In the
        // broken-off line "stab 0.120" is a good pair, yet it must not reach the list before the
        // rest has been read.
        std::vector<ffglpreview::StageTime> none = {{"kept", 1.0}};
        EXPECT_FALSE(ffglpreview::ParsePassTimesLine(line, &none)) << line;
        EXPECT_EQ(none.size(), 1u) << line;
    }
}

TEST(PlaybackClock, AFixedClockGivesFrameIAtIOverFps)
{
    // The second argument is what differs from the clock in the next test: with it true, each
    // Advance moves on by one frame whatever time it is given.
    ffglpreview::PlaybackClock clock(30.0, true, true);
    for (int i = 0; i < 100; ++i) {
        clock.Advance(0.5); // the wall clock does not count
        // Compared exactly: the time has to come from dividing the frame number, as adding 1/30
        // again and again would gather rounding errors. The first Advance yields frame 0, so the
        // clock is advanced before it is read.
        EXPECT_EQ(clock.Seconds(), i / 30.0) << i;
        EXPECT_EQ(clock.InputFrame(), i);
    }
}

TEST(PlaybackClock, PausesStepsAndLoopsWithoutTurningTimeBack)
{
    ffglpreview::PlaybackClock clock(25.0, false, true);
    // The second passed here is dropped, otherwise the next Advance would end at 1.1 instead of
    // 0.1.
    clock.Advance(1.0); // the first frame shows the start
    clock.Advance(0.1);
    EXPECT_DOUBLE_EQ(clock.Seconds(), 0.1);
    // 0.1 s at 25 fps is 2.5 frames, rounded down to frame 2.
    EXPECT_EQ(clock.InputFrame(), 2);
    // Stepping also pauses, and it lands on the start of the next frame: 3 / 25 = 0.12 s, not 0.1
    // + 0.04 = 0.14 s. The last check of this test depends on that.
    clock.Step();
    EXPECT_FALSE(clock.Playing());
    EXPECT_EQ(clock.InputFrame(), 3);
    // While paused, elapsed time is ignored.
    clock.Advance(1.0);
    EXPECT_EQ(clock.InputFrame(), 3);
    // Only the input goes back to its first frame; the time in seconds stays at 0.12.
    clock.RestartInput();
    EXPECT_EQ(clock.InputFrame(), 0);
    EXPECT_DOUBLE_EQ(clock.Seconds(), 0.12);
}

TEST(FitPicture, KeepsTheAspectCentredOnWholePixels)
{
    struct Case {
        int w, h;
        ffglpreview::PixelRect area;
        ffglpreview::PixelRect fitted;
    };
    // The smaller of the two scales wins and the spare room is halved. 1280x720 in 960x720:
    // min(0.75, 1) gives 960x540, and the 180 spare rows put y at 90. 100x100 in a 300-wide area
    // starting at x 10: 200 spare columns give 10 + 100 = 110. An area without width gives an
    // empty rectangle.
    const Case cases[] = {
        {640, 360, {0, 0, 640, 360}, {0, 0, 640, 360}},   // scale 1: pixel for pixel
        {1280, 720, {0, 0, 960, 720}, {0, 90, 960, 540}}, // wider area than picture
        {100, 100, {10, 0, 300, 100}, {110, 0, 100, 100}},
        {100, 100, {0, 0, 0, 100}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const ffglpreview::PixelRect r = ffglpreview::FitPicture(c.w, c.h, c.area);
        EXPECT_EQ(r.x, c.fitted.x);
        EXPECT_EQ(r.y, c.fitted.y);
        EXPECT_EQ(r.width, c.fitted.width);
        EXPECT_EQ(r.height, c.fitted.height);
    }
}

TEST(ParameterPanel, PrintsTheChangedParametersAsSetArguments)
{
    // Gap is never changed below, so it must not show up in any of the printed texts.
    std::vector<ffglrender::ParameterInfo> list(3);
    list[0].name = "Dot_Size";
    list[0].min = 3.0f;
    list[0].max = 40.0f;
    list[0].defaultValue = 9.0f;
    list[1].index = 1;
    list[1].name = "Material";
    list[1].type = ffgl::kTypeOption;
    list[1].optionNames = {"None", "Leaf Paper", "It's"};
    list[1].optionValues = {0.0f, 1.0f, 2.0f};
    list[2].index = 2;
    list[2].name = "Gap";
    list[2].defaultValue = 0.3f;
    ffglpreview::ParameterPanel panel(list);
    EXPECT_EQ(panel.SetArguments(), "");
    panel.Change({0, 14.5f});
    panel.Change({1, 1.0f});
    // An option is printed by the name that belongs to its value, here 1 for Leaf Paper. The space
    // in that name puts the whole argument in quotes, while Dot_Size=14.5 needs none.
    EXPECT_EQ(panel.SetArguments(), "--set Dot_Size=14.5 --set 'Material=Leaf Paper'");
    panel.Change({1, 2.0f});
    panel.Reset(0);
    // Without the C++ escapes the text is 'Material=It'\''s': the quote is closed, an escaped
    // apostrophe added and the quote opened again, so a POSIX shell reads it as one argument.
    // Dot_Size is gone because Reset put it back to its default.
    EXPECT_EQ(panel.SetArguments(), "--set 'Material=It'\\''s'");
    panel.ResetAll();
    EXPECT_EQ(panel.SetArguments(), "");
}

TEST(ControlNotes, TheFileBesideThePluginGivesTheControlsTooltips)
{
    // The extension is replaced, behind either kind of slash. In the third path the dot belongs to
    // the folder, so the file name has no extension and the new one is appended.
    EXPECT_EQ(ffglpreview::ControlNotesPath("build/QariGlimmet.so"), "build/QariGlimmet.controls");
    EXPECT_EQ(ffglpreview::ControlNotesPath("C:\\FFGL\\QariGlimmet.dll"), "C:\\FFGL\\QariGlimmet.controls");
    EXPECT_EQ(ffglpreview::ControlNotesPath("plugins.d/Plain"), "plugins.d/Plain.controls");

    // Fields are split at tabs: name, what it does, what it needs. The first line ends in a
    // carriage return that must not end up in its empty last field, the third has no tab and is
    // skipped, and the fourth leaves the last field out.
    const auto notes = ffglpreview::ParseControlNotes("Dot_Size\tdot pitch\t\r\n"
                                                      "Luma_Key\tbrightness that counts\tneeds Scope \"Person\"\n"
                                                      "no tab here\n"
                                                      "Old\tonly what it does\n");
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes.at("Dot_Size").does, "dot pitch");
    EXPECT_EQ(notes.at("Dot_Size").needs, "");
    EXPECT_EQ(notes.at("Old").needs, "");

    std::vector<ffglrender::ParameterInfo> list(3);
    list[0].name = "Dot_Size";
    list[1].index = 1;
    list[1].name = "Luma_Key";
    list[2].index = 2;
    list[2].name = "Unnoted";
    ffglpreview::ParameterPanel panel(list);
    panel.SetNotes(notes);
    // An empty second part adds no line break to the tooltip, and a parameter without a note gets
    // an empty one.
    EXPECT_EQ(panel.Tooltip(0), "dot pitch");
    EXPECT_EQ(panel.Tooltip(1), "brightness that counts\nneeds Scope \"Person\"");
    EXPECT_EQ(panel.Tooltip(2), "");
}

} // namespace
