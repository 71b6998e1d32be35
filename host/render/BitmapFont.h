// A tiny built-in 5 x 7 pixel font for the labels of the contact sheet and
// the picture guide: digits, letters and a few signs, so labels need no font
// file.
#pragma once

#include "host/render/Picture.h"

#include <cstdint>
#include <string>

namespace ffglrender {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kGlyphAdvance = 6; // one blank column between glyphs

// True when the glyph has a lit pixel at column x, row y (row 0 on top).
// Characters outside the font are blank.
bool GlyphPixel(char c, int x, int y);

// Width and height in pixels of the text drawn at the given scale.
int TextWidth(const std::string& text, int scale);
int TextHeight(int scale);

// Draws opaque text with its top-left corner at (x, y); pixels outside the
// picture are skipped.
void DrawText(Picture* picture, int x, int y, const std::string& text, int scale, const std::uint8_t rgba[4]);

// Fills a rectangle, clipped to the picture.
void FillRect(Picture* picture, int x, int y, int width, int height, const std::uint8_t rgba[4]);

} // namespace ffglrender
