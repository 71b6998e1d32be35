/*
 * Checks the video reader, writer and probe against real ffmpeg, and the child process helpers
 * beneath them. Most tests make a small clip in a temporary folder, either with WriteClip or with
 * ffmpeg directly, then probe it and decode it again. Clips from WriteClip carry the frame number
 * in the red channel, so a decoded colour tells which frame arrived. A writer is opened, fed whole
 * frames and then finished or abandoned; a reader is opened with the frame size and read until it
 * reports the end.
 */
#include "host/render/ChildProcess.h"
#include "host/render/FrameSource.h"
#include "host/render/VideoPipe.h"

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

using ffglrender::Picture;
using rendertest::TempFolder;

// Frame f: flat colour with red 40 * f.
std::vector<std::uint8_t> FlatRgb(int width, int height, int f)
{
    // Three bytes per pixel, without alpha. Red stays within a byte up to f = 6, which gives 240;
    // f = 7 would wrap to 24.
    std::vector<std::uint8_t> rgb;
    for (int i = 0; i < width * height; ++i) {
        rgb.insert(rgb.end(), {static_cast<std::uint8_t>(40 * f), 90, 160});
    }
    return rgb;
}

void WriteClip(const std::string& path, int width, int height, int frames, double fps)
{
    ffglrender::VideoWriter writer;
    std::string error;
    // An ASSERT leaves this helper but not the test that called it, so after a failure the caller
    // goes on and fails at its own checks too.
    ASSERT_TRUE(writer.Open(path, width, height, fps, &error)) << error;
    for (int f = 0; f < frames; ++f) {
        ASSERT_TRUE(writer.Write(FlatRgb(width, height, f), &error)) << error;
    }
    // The encoder may still hold frames at this point; the clip is complete once Finish has
    // succeeded.
    ASSERT_TRUE(writer.Finish(&error)) << error;
}

TEST(VideoPipe, EncodedFramesDecodeBackInOrder)
{
    TempFolder folder;
    const std::string path = folder / "clip.mp4";
    WriteClip(path, 64, 48, 6, 25.0);
    EXPECT_EQ(rendertest::FolderEntries(folder.Path()), std::vector<std::string>{"clip.mp4"}) << "no temporary left";

    ffglrender::VideoInfo info;
    std::string error;
    ASSERT_TRUE(ffglrender::ProbeVideo(path, &info, &error)) << error;
    EXPECT_EQ(info.width, 64);
    EXPECT_EQ(info.height, 48);
    EXPECT_NEAR(info.fps, 25.0, 1e-6);
    EXPECT_EQ(info.frameCount, 6);

    ffglrender::VideoReader reader;
    ASSERT_TRUE(reader.Open(path, info.width, info.height, 0.0, &error)) << error;
    Picture frame;
    // Read returns false at the end of the video, and this flag is what marks that as a normal
    // end.
    bool ended = false;
    for (int f = 0; f < 6; ++f) {
        ASSERT_TRUE(reader.Read(&frame, &ended, &error)) << f << ": " << error;
        // H.264 at this quality keeps flat colours within a few steps.
        const std::uint8_t* centre = frame.Pixel(32, 24);
        EXPECT_NEAR(centre[0], 40 * f, 4) << f;
        EXPECT_NEAR(centre[1], 90, 4) << f;
        EXPECT_NEAR(centre[2], 160, 4) << f;
        EXPECT_EQ(centre[3], 255) << "no alpha in H.264: opaque";
    }
    // Asking for a seventh frame proves that the clip holds no extra or repeated one.
    EXPECT_FALSE(reader.Read(&frame, &ended, &error));
    EXPECT_TRUE(ended) << error;
}

TEST(VideoPipe, StartTimeSkipsIntoTheVideo)
{
    TempFolder folder;
    const std::string path = folder / "clip.mp4";
    WriteClip(path, 32, 32, 6, 10.0);
    ffglrender::VideoReader reader;
    std::string error;
    // At 10 frames per second, 0.3 s is the start of frame 3, whose red is 40 * 3 = 120. Being one
    // frame off would give 80 or 160, far outside the tolerance.
    ASSERT_TRUE(reader.Open(path, 32, 32, 0.3, &error)) << error;
    Picture frame;
    bool ended = false;
    ASSERT_TRUE(reader.Read(&frame, &ended, &error)) << error;
    EXPECT_NEAR(frame.Pixel(16, 16)[0], 120, 4) << "frame 3 comes first";
}

TEST(VideoPipe, OddSizesArePaddedToEven)
{
    TempFolder folder;
    const std::string path = folder / "odd.mp4";
    // The writer is given frames of 33x17, and the padding happens on its side: each size grows by
    // one, to 34x18.
    WriteClip(path, 33, 17, 2, 30.0);
    ffglrender::VideoInfo info;
    std::string error;
    ASSERT_TRUE(ffglrender::ProbeVideo(path, &info, &error)) << error;
    EXPECT_EQ(info.width, 34);
    EXPECT_EQ(info.height, 18);
}

TEST(VideoPipe, TurnedVideoIsReadUpright)
{
    // Phone videos store landscape pictures with a quarter turn to apply.
    TempFolder folder;
    WriteClip(folder / "flat.mp4", 64, 32, 2, 10.0);
    // Copying the stream leaves the stored pixels at 64x32 and adds just the rotation tag, so the
    // upright 32x64 has to come from honouring that tag.
    rendertest::RunFfmpeg({"-i", folder / "flat.mp4", "-c", "copy", "-metadata:s:v:0", "rotate=90", folder / "turned.mp4"});
    ffglrender::VideoInfo info;
    std::string error;
    ASSERT_TRUE(ffglrender::ProbeVideo(folder / "turned.mp4", &info, &error)) << error;
    EXPECT_EQ(info.width, 32);
    EXPECT_EQ(info.height, 64);
    // Decoding yields exactly frames of that size: two, then the end.
    ffglrender::VideoReader reader;
    ASSERT_TRUE(reader.Open(folder / "turned.mp4", info.width, info.height, 0.0, &error)) << error;
    Picture frame;
    bool ended = false;
    for (int f = 0; f < 2; ++f) {
        ASSERT_TRUE(reader.Read(&frame, &ended, &error)) << error;
        // Row 60 exists only in the upright picture, as the stored one has 32 rows.
        EXPECT_NEAR(frame.Pixel(5, 60)[0], 40 * f, 4);
    }
    EXPECT_FALSE(reader.Read(&frame, &ended, &error));
    EXPECT_TRUE(ended);
}

TEST(VideoPipe, AlphaIsKeptWhereTheFormatHasIt)
{
    TempFolder folder;
    const std::string path = folder / "alpha.mov";
    // ffmpeg generates the source itself, and the png codec in a MOV file stores all four channels
    // without loss.
    rendertest::RunFfmpeg({"-f", "lavfi", "-i", "color=c=0x3366CC@0.5:s=40x30:r=10,format=rgba", "-frames:v", "3",
                           "-c:v", "png", path});
    ffglrender::VideoInfo info;
    std::string error;
    ASSERT_TRUE(ffglrender::ProbeVideo(path, &info, &error)) << error;
    ffglrender::VideoReader reader;
    ASSERT_TRUE(reader.Open(path, info.width, info.height, 0.0, &error)) << error;
    Picture frame;
    bool ended = false;
    ASSERT_TRUE(reader.Read(&frame, &ended, &error)) << error;
    const std::uint8_t* px = frame.Pixel(20, 15);
    EXPECT_NEAR(px[3], 128, 1);
    // Red multiplied by the half opacity would be about 26 instead of 51.
    EXPECT_NEAR(px[0], 0x33, 1) << "straight colour";
    EXPECT_NEAR(px[2], 0xCC, 1);
}

TEST(VideoPipe, FilesFfmpegCannotReadAreNamed)
{
    TempFolder folder;
    const std::string path = folder / "notes.mp4";
    std::ofstream(path) << "just some text, no video";
    ffglrender::VideoInfo info;
    std::string error;
    EXPECT_FALSE(ffglrender::ProbeVideo(path, &info, &error));
    EXPECT_NE(error.find("ffmpeg cannot read the video '" + path + "'"), std::string::npos) << error;
    EXPECT_NE(error.find("Invalid data"), std::string::npos) << "ffmpeg's own reason: " << error;
}

TEST(VideoPipe, CamerasAreReadWithTheV4l2InputAndFilesAsFiles)
{
    struct Case {
        const char* input;
        std::vector<std::string> arguments;
        const char* kind;
    };
    // The "file:" prefix keeps ffmpeg from taking the "a" of "a:b.mp4" for a protocol name. Device
    // paths get the v4l2 format and no prefix.
    const Case cases[] = {
        {"/dev/video0", {"-f", "v4l2", "-i", "/dev/video0"}, "camera"},
        {"/dev/video12", {"-f", "v4l2", "-i", "/dev/video12"}, "camera"},
        {"-clip.mp4", {"-i", "file:-clip.mp4"}, nullptr},
        {"a:b.mp4", {"-i", "file:a:b.mp4"}, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ffglrender::InputArguments(c.input), c.arguments) << c.input;
        // A null kind marks rows where just the arguments are compared.
        if (c.kind) {
            std::string error;
            EXPECT_EQ(ffglrender::InputKind(c.input, &error), c.kind) << c.input;
        }
    }
}

TEST(VideoPipe, AbandonedVideoLeavesNoFile)
{
    TempFolder folder;
    ffglrender::VideoWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(folder / "cut.mp4", 16, 16, 30.0, &error)) << error;
    // One frame is written first, so there is started output for Abandon to clear away.
    ASSERT_TRUE(writer.Write(FlatRgb(16, 16, 1), &error)) << error;
    writer.Abandon();
    EXPECT_TRUE(rendertest::FolderEntries(folder.Path()).empty());
}

TEST(ChildProcess, CapturesOutputExitCodeAndLastErrorLine)
{
    std::string output;
    std::string tail;
    std::string error;
    int code = 0;
    // A non-zero exit still counts as a successful call: the result says whether the program ran,
    // and code says how it ended. Output keeps its newline, while tail is the last stderr line
    // without one.
    ASSERT_TRUE(ffglrender::RunAndCapture({"sh", "-c", "echo out; echo first >&2; echo last words >&2; exit 3"}, &output,
                                          &code, &tail, &error))
        << error;
    EXPECT_EQ(output, "out\n");
    EXPECT_EQ(code, 3);
    EXPECT_EQ(tail, "last words");
    EXPECT_FALSE(ffglrender::RunAndCapture({"no-such-program-here"}, &output, &code, &tail, &error));
    EXPECT_NE(error.find("'no-such-program-here' was not found on PATH"), std::string::npos) << error;
    // A name with a slash is checked as a path and not searched for on PATH. /etc/passwd exists
    // but has no execute permission, so the answer is empty.
    EXPECT_EQ(ffglrender::FindProgram("/bin/sh"), "/bin/sh");
    EXPECT_EQ(ffglrender::FindProgram("/etc/passwd"), "") << "not runnable";
}

} // namespace
