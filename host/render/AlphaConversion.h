// Conversions between straight alpha (files, ffmpeg) and premultiplied alpha
// (everything the plugin reads and writes), and flattening onto a background
// for formats without alpha.
#pragma once

#include "host/render/Picture.h"

#include <cstdint>
#include <vector>

namespace ffglrender {

void PremultiplyInPlace(Picture* image);

// Colour of a pixel with alpha 0 becomes black; colour above alpha (not a
// valid premultiplied value) is clamped to 255.
void UnpremultiplyInPlace(Picture* image);

enum class Background { Black, Checkerboard };

// Size in pixels of one checkerboard square.
constexpr int kCheckerSquare = 16;

// Composites premultiplied colour over the background into tightly packed
// RGB bytes (width * height * 3), reusing the output's storage.
void FlattenToRgb(const Picture& premultiplied, Background background, std::vector<std::uint8_t>* rgb);

// The checkerboard grey under pixel (x, y), for callers that flatten by hand.
std::uint8_t CheckerboardGrey(int x, int y);

} // namespace ffglrender
