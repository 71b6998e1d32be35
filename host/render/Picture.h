// A picture in memory: four bytes per pixel, red first, rows from the top
// (the order files and ffmpeg use). Whether the colour is premultiplied is
// the caller's knowledge; the renderer keeps premultiplied colour between
// its stages and converts only at file boundaries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ffglrender {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    // Keeps the storage when the size shrinks or stays, so a frame buffer
    // reused every frame allocates only once.
    void Resize(int w, int h)
    {
        width = w;
        height = h;
        pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4u);
    }

    std::size_t ByteCount() const { return pixels.size(); }
    std::uint8_t* Row(int y) { return pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4u; }
    const std::uint8_t* Row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4u; }
    std::uint8_t* Pixel(int x, int y) { return Row(y) + static_cast<std::size_t>(x) * 4u; }
    const std::uint8_t* Pixel(int x, int y) const { return Row(y) + static_cast<std::size_t>(x) * 4u; }
};

} // namespace ffglrender
