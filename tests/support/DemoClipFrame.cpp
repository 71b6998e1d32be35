/*
 * Draws one frame of the demo clip and copies it into a host image with the row order reversed.
 */
#include "support/DemoClipFrame.h"

#include "host/render/DemoClip.h"

#include <algorithm>
#include <cstddef>

namespace qgtest {

ffglhost::RgbaImage DemoClipFrame(double seconds, int width, int height)
{
    ffglrender::Picture picture;
    picture.Resize(width, height);
    ffglrender::DemoClip::Draw(seconds, &picture);
    ffglhost::RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(picture.pixels.size());
    // The picture's rows run from the top.
    for (int y = 0; y < height; ++y) {
        // With height 4, output row 0 takes picture row 3 and output row 3 takes picture row 0.
        const std::uint8_t* row = picture.Row(height - 1 - y);
        std::copy(row, row + static_cast<std::size_t>(width) * 4, image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * width * 4);
    }
    return image;
}

} // namespace qgtest
