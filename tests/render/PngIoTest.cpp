/*
 * Checks PNG reading, PNG writing and the alpha arithmetic on small pictures whose bytes are known
 * in advance. The format tests build their file with libpng or ffmpeg and load it through
 * ReadTestPng, so the reader is judged on files from other writers too. The failure tests call
 * ReadPng and WritePng directly, because they need the return value and the error text. The alpha
 * tests work in memory and touch no files.
 */
#include "host/render/AlphaConversion.h"
#include "host/render/PngIo.h"

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <png.h>

namespace {

using ffglrender::Picture;
using rendertest::TempFolder;

TEST(PngIo, RoundTripKeepsEveryByteAndTheTopRowFirst)
{
    TempFolder folder;
    // The size is not square and each channel has its own formula, so swapped axes, flipped rows
    // or exchanged channels would change the bytes. No value wraps: x * 7 ends at 252, y * 23 at
    // 230 and alpha runs from 255 down to 147.
    const Picture written = rendertest::MakePicture(37, 11, [](int x, int y) {
        return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 23),
                                           static_cast<std::uint8_t>(x ^ y), static_cast<std::uint8_t>(255 - x * 3)};
    });
    rendertest::WriteTestPng(folder / "a.png", written);
    const Picture read = rendertest::ReadTestPng(folder / "a.png");
    EXPECT_EQ(read.width, 37);
    EXPECT_EQ(read.height, 11);
    EXPECT_EQ(read.pixels, written.pixels);
    EXPECT_EQ(rendertest::FolderEntries(folder.Path()), std::vector<std::string>{"a.png"}) << "no temporary left";
}

TEST(PngIo, GreyFilesReadAsOpaqueRgba)
{
    TempFolder folder;
    const std::string path = folder / "grey.png";
    png_image png;
    // libpng's simplified API expects the struct zeroed and its version set before the first call.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = 3;
    png.height = 2;
    png.format = PNG_FORMAT_GRAY;
    const std::uint8_t grey[6] = {0, 100, 200, 255, 50, 7};
    // The first 0 keeps the data as it is without a 16-to-8-bit conversion; the second lets libpng
    // work out a tightly packed row stride. No colour map is passed because the format has none.
    ASSERT_TRUE(png_image_write_to_file(&png, path.c_str(), 0, grey, 0, nullptr));
    const Picture read = rendertest::ReadTestPng(path);
    // 3 x 2 pixels of 4 bytes each, although the file stores one byte per pixel. It has to stop
    // the test here, since the loop indexes up to byte 23.
    ASSERT_EQ(read.ByteCount(), 24u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(read.pixels[i * 4 + 0], grey[i]);
        EXPECT_EQ(read.pixels[i * 4 + 1], grey[i]);
        EXPECT_EQ(read.pixels[i * 4 + 2], grey[i]);
        EXPECT_EQ(read.pixels[i * 4 + 3], 255);
    }
}

TEST(PngIo, SixteenBitSamplesKeepTheirValue)
{
    // 0x8080 of 0xFFFF is 128 of 255 as stored; no gamma is applied.
    TempFolder folder;
    // One flat frame with 16 bits per channel in big-endian order, as PNG stores them. The colour
    // checks allow one level for ffmpeg's own conversion; alpha is fully opaque and must be exact.
    rendertest::RunFfmpeg({"-f", "lavfi", "-i", "color=c=0x8040C0:s=4x4", "-frames:v", "1", "-pix_fmt", "rgba64be",
                           folder / "deep.png"});
    const Picture read = rendertest::ReadTestPng(folder / "deep.png");
    ASSERT_EQ(read.width, 4);
    EXPECT_NEAR(read.Pixel(1, 1)[0], 0x80, 1);
    EXPECT_NEAR(read.Pixel(1, 1)[1], 0x40, 1);
    EXPECT_NEAR(read.Pixel(1, 1)[2], 0xC0, 1);
    EXPECT_EQ(read.Pixel(1, 1)[3], 255);
}

TEST(PngIo, PaletteFilesWithTransparencyReadAsRgba)
{
    TempFolder folder;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = 2;
    png.height = 1;
    // With the colour map flag the pixel data are one-byte indices, and the RGBA part describes
    // the entries of the map.
    png.format = PNG_FORMAT_RGBA | PNG_FORMAT_FLAG_COLORMAP;
    png.colormap_entries = 2;
    const std::uint8_t colormap[8] = {255, 0, 0, 255, 0, 0, 255, 64};
    // The indices run against the map order: pixel 0 takes entry 1, blue with alpha 64, and pixel
    // 1 takes entry 0, opaque red. A reader returning raw indices or map order would fail.
    const std::uint8_t indices[2] = {1, 0};
    ASSERT_TRUE(png_image_write_to_file(&png, (folder / "palette.png").c_str(), 0, indices, 0, colormap)) << png.message;
    const Picture read = rendertest::ReadTestPng(folder / "palette.png");
    ASSERT_EQ(read.ByteCount(), 8u);
    EXPECT_EQ(read.Pixel(0, 0)[2], 255);
    EXPECT_EQ(read.Pixel(0, 0)[3], 64);
    EXPECT_EQ(read.Pixel(1, 0)[0], 255);
    EXPECT_EQ(read.Pixel(1, 0)[3], 255);
}

TEST(PngIo, ReadFailuresNameTheFileAndTheReason)
{
    TempFolder folder;
    std::ofstream(folder / "text.png") << "this is not a picture";
    std::ofstream(folder / "cut.png", std::ios::binary) << "\x89PNG\r\n\x1a\n\0\0\0\rIHDR";
    struct Case {
        std::string path;
        std::string message;
    };
    // The messages are matched as substrings. The missing file fails on opening and must carry the
    // system's reason; the other two open and fail as PNG data.
    const Case cases[] = {
        {folder / "missing.png", "cannot read '" + (folder / "missing.png") + "': No such file or directory"},
        {folder / "text.png", "cannot read '" + (folder / "text.png") + "' as PNG"},
        {folder / "cut.png", "as PNG"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so text left from an earlier failure cannot satisfy the check.
        Picture picture;
        std::string error;
        EXPECT_FALSE(ffglrender::ReadPng(c.path, &picture, &error)) << c.path;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(PngIo, FailedWriteLeavesNothingBehind)
{
    TempFolder folder;
    // A path below a regular file cannot be created whatever the user's rights, so the write fails
    // for root as well.
    std::ofstream(folder / "blocker") << "a file where a folder should be";
    Picture picture = rendertest::MakePicture(4, 4, [](int, int) { return std::array<std::uint8_t, 4>{1, 2, 3, 4}; });
    std::string error;
    EXPECT_FALSE(ffglrender::WritePng(folder / "blocker/x.png", picture, &error));
    EXPECT_NE(error.find("blocker"), std::string::npos) << error;
    // Listing the parent folder also catches a temporary file left beside the target.
    EXPECT_EQ(rendertest::FolderEntries(folder.Path()), std::vector<std::string>{"blocker"});
}

TEST(AlphaConversion, PremultiplyAndBackStayWithinRounding)
{
    // x is the alpha, so one row covers all 256 alpha values with the same straight colour.
    Picture p = rendertest::MakePicture(256, 1, [](int x, int) {
        return std::array<std::uint8_t, 4>{200, 37, 255, static_cast<std::uint8_t>(x)};
    });
    ffglrender::PremultiplyInPlace(&p);
    EXPECT_EQ(p.Pixel(0, 0)[0], 0);
    EXPECT_EQ(p.Pixel(128, 0)[0], 100); // 200 * 128 / 255 = 100.4
    EXPECT_EQ(p.Pixel(255, 0)[0], 200);
    ffglrender::UnpremultiplyInPlace(&p);
    // Alpha 0 is left out because its colour is lost. At alpha 1, 200 / 255 = 0.78 is stored as 1
    // and comes back as 255: 55 off, within the tolerance of 128. At alpha 128 the tolerance is
    // down to about 1.5.
    for (int a = 1; a < 256; ++a) {
        // Premultiplied bytes hold a / 255 of the precision: the error is
        // at most half a step of 255 / a.
        const double tolerance = 0.5 * 255.0 / a + 0.5;
        EXPECT_NEAR(p.Pixel(a, 0)[0], 200, tolerance) << a;
        EXPECT_NEAR(p.Pixel(a, 0)[2], 255, tolerance) << a;
        EXPECT_EQ(p.Pixel(a, 0)[3], a);
    }
    EXPECT_EQ(p.Pixel(0, 0)[0], 0) << "no colour without alpha";
}

TEST(AlphaConversion, FlatteningPutsTransparencyOverTheBackground)
{
    // Premultiplied: half-transparent red, clear, opaque blue.
    Picture p = rendertest::MakePicture(3, 1, [](int x, int) {
        const std::array<std::uint8_t, 4> pixels[3] = {{128, 0, 0, 128}, {0, 0, 0, 0}, {0, 0, 255, 255}};
        return pixels[x];
    });
    std::vector<std::uint8_t> rgb;
    // Black adds nothing to premultiplied colour, so the colour bytes come out unchanged and only
    // alpha is dropped.
    ffglrender::FlattenToRgb(p, ffglrender::Background::Black, &rgb);
    EXPECT_EQ(rgb, (std::vector<std::uint8_t>{128, 0, 0, 0, 0, 0, 0, 0, 255}));
    ffglrender::FlattenToRgb(p, ffglrender::Background::Checkerboard, &rgb);
    // The clear pixel 1 shows this grey unmixed. Pixel 0 is compared with the same grey, which
    // holds while a square is at least two pixels wide.
    const int grey = ffglrender::CheckerboardGrey(1, 0);
    EXPECT_EQ(rgb[3], grey);
    // 127 is what alpha 128 lets through of 255. With a grey of 100 that is 49, giving red 177 and
    // green 49; the margin of 1 covers the rounding of the integer division.
    EXPECT_NEAR(rgb[0], 128 + grey * 127 / 255, 1);
    EXPECT_NEAR(rgb[1], grey * 127 / 255, 1);
    EXPECT_EQ(rgb[8], 255);
    EXPECT_NE(ffglrender::CheckerboardGrey(0, 0), ffglrender::CheckerboardGrey(ffglrender::kCheckerSquare, 0));
}

} // namespace
