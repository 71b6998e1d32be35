/*
 * Draws labels by looking characters up in a small table of bit rows and painting each lit bit as
 * a square of scale by scale pixels. DrawText asks GlyphPixel about each cell and paints through
 * FillRect, which does the clipping, so text may hang over any edge. TextWidth uses the same
 * advance as DrawText, so callers can measure a label before placing it.
 */
#include "host/render/BitmapFont.h"

#include <algorithm>
#include <cstring>

namespace ffglrender {

namespace {

struct Glyph {
    char c;
    std::uint8_t rows[kGlyphHeight]; // bit 4 is the leftmost column
};

const Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'#', {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'/', {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10}},
};

const Glyph* FindGlyph(char c)
{
    for (const Glyph& g : kGlyphs) {
        if (g.c == c) {
            return &g;
        }
    }
    return nullptr;
}

} // namespace

bool GlyphPixel(char c, int x, int y)
{
    const Glyph* g = FindGlyph(c);
    // The range checks also keep the row index and the shift below valid.
    if (!g || x < 0 || x >= kGlyphWidth || y < 0 || y >= kGlyphHeight) {
        return false;
    }
    // Column 0 is shifted down by 4. Row 1 of '1' is 0x0C, binary 01100, so columns 1 and 2 are
    // lit.
    return (g->rows[y] >> (kGlyphWidth - 1 - x)) & 1u;
}

int TextWidth(const std::string& text, int scale)
{
    // The blank column after the last glyph is not counted: two characters at scale 3 are (12 - 1)
    // * 3 = 33 pixels wide.
    return text.empty() ? 0 : (static_cast<int>(text.size()) * kGlyphAdvance - 1) * scale;
}

int TextHeight(int scale)
{
    return kGlyphHeight * scale;
}

void FillRect(Picture* picture, int x, int y, int width, int height, const std::uint8_t rgba[4])
{
    // Clipping first keeps Pixel within the picture: x = -3 with width 5 fills columns 0 and 1. A
    // rectangle wholly outside leaves an empty range.
    const int x0 = std::max(0, x);
    const int y0 = std::max(0, y);
    const int x1 = std::min(picture->width, x + width);
    const int y1 = std::min(picture->height, y + height);
    for (int py = y0; py < y1; ++py) {
        for (int px = x0; px < x1; ++px) {
            // All four bytes are replaced without blending, so rgba must be in the picture's own
            // alpha form.
            std::memcpy(picture->Pixel(px, py), rgba, 4);
        }
    }
}

void DrawText(Picture* picture, int x, int y, const std::string& text, int scale, const std::uint8_t rgba[4])
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The position depends on the index alone, so a character without a glyph leaves a gap of
        // full width.
        const int left = x + static_cast<int>(i) * kGlyphAdvance * scale;
        for (int gy = 0; gy < kGlyphHeight; ++gy) {
            for (int gx = 0; gx < kGlyphWidth; ++gx) {
                if (GlyphPixel(text[i], gx, gy)) {
                    FillRect(picture, left + gx * scale, y + gy * scale, scale, scale, rgba);
                }
            }
        }
    }
}

} // namespace ffglrender
