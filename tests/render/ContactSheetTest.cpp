/*
 * Tests the contact sheet, a grid of frames picked from a render and labelled with their numbers.
 * The choice of frames and the grid's measurements are tested on their own first. The later tests
 * offer frames to a ContactSheet in order, compose it, and use a PlanSheet layout to find the
 * pixels to check. Flat frames whose red channel encodes the frame number show which frame landed
 * in which tile.
 */
#include "host/render/BitmapFont.h"
#include "host/render/ContactSheet.h"

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using ffglrender::ContactSheet;
using ffglrender::Picture;
using ffglrender::SheetSettings;

TEST(ContactSheet, PicksEvenlySpacedFramesWithFirstAndLast)
{
    struct Case {
        int frames;
        int tiles;
        std::vector<int> expected;
    };
    // Tile i shows frame i * (frames - 1) / (tiles - 1), rounded to the nearest. With 120 frames
    // and 12 tiles the step is 119 / 11, about 10.82, so tile 3 falls on 32.45 and shows 32, and
    // tile 8 on 86.55 and shows 87. With 13 frames one is left out: tile 5 is at 5.45 and tile 6
    // at 6.55, which skips frame 6. A single tile has no step and shows frame 0.
    const Case cases[] = {
        {120, 12, {0, 11, 22, 32, 43, 54, 65, 76, 87, 97, 108, 119}},
        {10, 4, {0, 3, 6, 9}},
        {5, 12, {0, 1, 2, 3, 4}}, // fewer frames than tiles: every frame
        {13, 12, {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12}},
        {1, 12, {0}},
        {7, 1, {0}},
        {0, 12, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ffglrender::PickFrames(c.frames, c.tiles), c.expected) << c.frames << " frames, " << c.tiles << " tiles";
    }
}

TEST(ContactSheet, LayoutKeepsTheFramesAspect)
{
    SheetSettings settings;
    settings.tiles = 12;
    settings.columns = 4;
    settings.tileWidth = 320;
    const ffglrender::SheetLayout layout = ffglrender::PlanSheet(1280, 720, 120, settings);
    EXPECT_EQ(layout.columns, 4);
    EXPECT_EQ(layout.rows, 3);
    // 320 * 720 / 1280 = 180.
    EXPECT_EQ(layout.tileHeight, 180);
    // Margins surround the tiles as well as separating them, so four columns need five margins and
    // three rows need four.
    EXPECT_EQ(layout.width, 4 * 320 + 5 * layout.margin);
    EXPECT_EQ(layout.height, 3 * 180 + 4 * layout.margin);
    // Three frames only: one row of three.
    const ffglrender::SheetLayout small = ffglrender::PlanSheet(100, 300, 3, settings);
    EXPECT_EQ(small.columns, 3);
    EXPECT_EQ(small.rows, 1);
    // 320 * 300 / 100 = 960: the tile keeps its width and grows in height for a portrait frame.
    EXPECT_EQ(small.tileHeight, 960);
}

// Frame f is a flat colour whose red channel is 10 * f.
Picture FlatFrame(int f)
{
    // The cast to a byte limits f to 25, as 10 * 26 no longer fits. The highest frame used here is
    // 11, with red 110.
    return rendertest::MakePicture(64, 32, [f](int, int) {
        return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(10 * f), 40, 60, 255};
    });
}

TEST(ContactSheet, TilesShowTheirFramesUnderTheirNumbers)
{
    SheetSettings settings;
    settings.tiles = 4;
    settings.columns = 2;
    // Tiles as wide as the 64 x 32 frames.
    settings.tileWidth = 64;
    ContactSheet sheet(64, 32, 10, true, settings);
    ASSERT_EQ(sheet.PlannedFrames(), (std::vector<int>{0, 3, 6, 9}));
    // All ten frames are offered, though only the four planned ones should appear.
    for (int f = 0; f < 10; ++f) {
        sheet.Offer(f, FlatFrame(f));
    }
    const Picture composed = sheet.Compose();
    const ffglrender::SheetLayout layout = ffglrender::PlanSheet(64, 32, 4, settings);
    ASSERT_EQ(composed.width, layout.width);
    ASSERT_EQ(composed.height, layout.height);
    const int frames[] = {0, 3, 6, 9};
    for (int i = 0; i < 4; ++i) {
        // Away from the label the tile is the frame's colour.
        const std::uint8_t* inside = composed.Pixel(layout.TileX(i) + 50, layout.TileY(i) + 25);
        EXPECT_EQ(inside[0], 10 * frames[i]) << "tile " << i;
        EXPECT_EQ(inside[3], 255);
        // The label's digit is drawn in white at the tile's corner.
        const std::string label = std::to_string(frames[i]);
        int white = 0;
        int expected = 0;
        for (int y = 0; y < ffglrender::TextHeight(2); ++y) {
            for (int x = 0; x < ffglrender::TextWidth(label, 2); ++x) {
                // At scale 2 a character cell is 12 pixels wide and a glyph pixel covers 2 x 2.
                // For x = 7 that gives character 0 and glyph column 3.
                const bool lit = ffglrender::GlyphPixel(label[static_cast<std::size_t>(x / 12)], (x % 12) / 2, y / 2);
                expected += lit;
                const std::uint8_t* px = composed.Pixel(layout.TileX(i) + 3 + x, layout.TileY(i) + 3 + y);
                white += lit && px[0] == 255 && px[1] == 255 && px[2] == 255;
            }
        }
        // Without this, a font that drew nothing would pass the next check with 0 equal to 0.
        EXPECT_GT(expected, 0);
        EXPECT_EQ(white, expected) << "label of tile " << i;
    }
}

TEST(ContactSheet, TransparencyShowsAsCheckerboard)
{
    SheetSettings settings;
    settings.tiles = 1;
    settings.tileWidth = 64;
    ContactSheet sheet(64, 64, 1, true, settings);
    sheet.Offer(0, rendertest::MakePicture(64, 64, [](int, int) { return std::array<std::uint8_t, 4>{0, 0, 0, 0}; }));
    const Picture composed = sheet.Compose();
    const ffglrender::SheetLayout layout = ffglrender::PlanSheet(64, 64, 1, settings);
    std::set<int> greys;
    // Starts at row 20 to stay below the label, whose pixels would add values to the set. The
    // fully transparent frame must then leave exactly the two greys of the board.
    for (int y = 20; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            greys.insert(composed.Pixel(layout.TileX(0) + x, layout.TileY(0) + y)[0]);
        }
    }
    EXPECT_EQ(greys.size(), 2u);
}

TEST(ContactSheet, ShortInputPutsTheLastFrameInPlaceOfTheMissing)
{
    SheetSettings settings;
    settings.tiles = 4;
    settings.tileWidth = 64;
    // Four tiles over 100 frames plan frames 0, 33, 66 and 99, of which only frame 0 arrives.
    ContactSheet sheet(64, 32, 100, false, settings); // a video said 100 frames
    for (int f = 0; f < 12; ++f) {                    // but held 12
        sheet.Offer(f, FlatFrame(f));
    }
    const Picture composed = sheet.Compose();
    const ffglrender::SheetLayout layout = ffglrender::PlanSheet(64, 32, 2, settings);
    ASSERT_EQ(composed.width, layout.width) << "frame 0 and the last frame";
    // 110 is 10 * 11, the colour of frame 11, the last one offered.
    EXPECT_EQ(composed.Pixel(layout.TileX(1) + 50, layout.TileY(1) + 25)[0], 110);
}

} // namespace
