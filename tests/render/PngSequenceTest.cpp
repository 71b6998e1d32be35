/*
 * Checks how a numbered series of pictures is described and found on disk. ParseSequencePattern
 * splits a text into folder, prefix, suffix and digit count; SequenceFileName builds a name from
 * that, and ListSequence finds the existing files that match. ListPngFolder needs no pattern and
 * takes a whole folder. The test files hold just an "x", so listing has to go by name without
 * decoding.
 */
#include "host/render/PngSequence.h"

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using ffglrender::SequencePattern;

TEST(PngSequence, PatternsAreRecognised)
{
    struct Case {
        const char* text;
        bool ok;
        const char* folder;
        const char* prefix;
        const char* suffix;
        int digits;
    };
    // A digit count of 0 stands for any number of digits, and a bare file name gets the folder
    // ".". Refused are a percent sign without a number conversion, two placeholders, and none at
    // all.
    const Case cases[] = {
        {"shots/frame_%04d.png", true, "shots", "frame_", ".png", 4},
        {"frame%d.png", true, ".", "frame", ".png", 0},
        {"/tmp/a/b_####.png", true, "/tmp/a", "b_", ".png", 4},
        {"%3d.png", true, ".", "", ".png", 3},
        {"100%.png", false, "", "", "", 0},
        {"frame_%s.png", false, "", "", "", 0},
        {"a_%d_%d.png", false, "", "", "", 0},
        {"a_##_##.png", false, "", "", "", 0},
        {"plain.png", false, "", "", "", 0},
    };
    for (const Case& c : cases) {
        SequencePattern p;
        EXPECT_EQ(ffglrender::ParseSequencePattern(c.text, &p), c.ok) << c.text;
        // The fields of refused patterns are left unchecked; the empty strings in those rows only
        // fill the struct.
        if (c.ok) {
            EXPECT_EQ(p.folder, c.folder) << c.text;
            EXPECT_EQ(p.prefix, c.prefix) << c.text;
            EXPECT_EQ(p.suffix, c.suffix) << c.text;
            EXPECT_EQ(p.digits, c.digits) << c.text;
        }
    }
    SequencePattern p;
    ASSERT_TRUE(ffglrender::ParseSequencePattern("x_%04d.png", &p));
    EXPECT_EQ(ffglrender::SequenceFileName(p, 7), "x_0007.png");
}

TEST(PngSequence, MembersAreListedInNumberOrder)
{
    rendertest::TempFolder folder;
    // Created out of order and mixed with near misses for %04d: three digits, another extension,
    // another prefix, and a letter among the digits.
    for (const char* name : {"f_0010.png", "f_0002.png", "f_0003.png", "f_002.png", "f_0004.txt", "g_0001.png",
                             "f_00x1.png"}) {
        std::ofstream(folder / name) << "x";
    }
    SequencePattern pattern;
    std::vector<std::string> files;
    std::string error;
    ASSERT_TRUE(ffglrender::ParseSequencePattern(folder / "f_%04d.png", &pattern));
    ASSERT_TRUE(ffglrender::ListSequence(pattern, &files, &error)) << error;
    EXPECT_EQ(files, (std::vector<std::string>{folder / "f_0002.png", folder / "f_0003.png", folder / "f_0010.png"}));

    // Any digit count with %d: 002 and 0002 are both frame 2.
    ASSERT_TRUE(ffglrender::ParseSequencePattern(folder / "f_%d.png", &pattern));
    ASSERT_TRUE(ffglrender::ListSequence(pattern, &files, &error)) << error;
    // 0010, 0002, 0003 and 002. Both files of frame 2 are kept, and only the count is checked, so
    // their order is left open.
    EXPECT_EQ(files.size(), 4u);

    ASSERT_TRUE(ffglrender::ParseSequencePattern(folder / "none_%04d.png", &pattern));
    EXPECT_FALSE(ffglrender::ListSequence(pattern, &files, &error));
    // The error spells the placeholder as one # per digit, so %04d appears as ####.
    EXPECT_NE(error.find("none_####.png"), std::string::npos) << error;
}

TEST(PngSequence, FolderIsOrderedByTheNumberInTheName)
{
    rendertest::TempFolder folder;
    // Sorting by text would put shot10 before shot2. The upper-case extension counts as PNG, while
    // the hidden file and the text file are passed over.
    for (const char* name : {"shot10.png", "shot2.png", "shot1.PNG", "notes.txt", ".hidden3.png"}) {
        std::ofstream(folder / name) << "x";
    }
    std::vector<std::string> files;
    std::string error;
    ASSERT_TRUE(ffglrender::ListPngFolder(folder.Path(), &files, &error)) << error;
    EXPECT_EQ(files, (std::vector<std::string>{folder / "shot1.PNG", folder / "shot2.png", folder / "shot10.png"}));

    rendertest::TempFolder empty;
    // An empty folder is a failure with a message, not a success with an empty list.
    EXPECT_FALSE(ffglrender::ListPngFolder(empty.Path(), &files, &error));
    EXPECT_NE(error.find("holds no PNG files"), std::string::npos) << error;
}

} // namespace
