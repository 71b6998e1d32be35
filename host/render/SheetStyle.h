// What the renderer's pictures of many tiles share, so that the contact sheet
// and the picture guide read as one family: the grid's margin, the label
// text's scale and the background.
#pragma once

#include <cstdint>

namespace ffglrender {

constexpr int kSheetMargin = 8;       // pixels between tiles and around the grid
constexpr int kSheetLabelScale = 2;   // bitmap font pixels per glyph pixel
constexpr std::uint8_t kSheetBackground[4] = {28, 28, 30, 255};

} // namespace ffglrender
