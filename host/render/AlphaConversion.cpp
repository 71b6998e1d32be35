/*
 * Converts RGBA bytes between straight and premultiplied alpha in place, and composites
 * premultiplied pixels into packed RGB. FlattenToRgb adds the colour without scaling it by alpha,
 * so a straight-alpha picture has to go through PremultiplyInPlace first. Results are rounded to 8
 * bits, so a round trip at low alpha loses colour detail.
 */
#include "host/render/AlphaConversion.h"

#include <algorithm>

namespace ffglrender {

namespace {

std::uint8_t MultiplyByte(unsigned value, unsigned alpha)
{
    // Rounded value * alpha / 255 without division.
    unsigned t = value * alpha + 128u;
    // For 200 at alpha 128, t is 25728 and the result is 100 (exactly 100.39).
    return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
}

} // namespace

void PremultiplyInPlace(Picture* image)
{
    std::uint8_t* p = image->pixels.data();
    const std::size_t count = image->pixels.size() / 4u;
    for (std::size_t i = 0; i < count; ++i, p += 4) {
        const unsigned a = p[3];
        if (a == 255u) {
            continue;
        }
        p[0] = MultiplyByte(p[0], a);
        p[1] = MultiplyByte(p[1], a);
        p[2] = MultiplyByte(p[2], a);
    }
}

void UnpremultiplyInPlace(Picture* image)
{
    std::uint8_t* p = image->pixels.data();
    const std::size_t count = image->pixels.size() / 4u;
    for (std::size_t i = 0; i < count; ++i, p += 4) {
        const unsigned a = p[3];
        if (a == 255u) {
            continue;
        }
        // Alpha 0 has no colour to recover, and would divide by zero below.
        if (a == 0u) {
            p[0] = p[1] = p[2] = 0;
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            // Adding a / 2 rounds to nearest. Colour 200 at alpha 100 gives 510, which the next
            // line clamps to 255.
            const unsigned v = (p[c] * 255u + a / 2u) / a;
            p[c] = static_cast<std::uint8_t>(std::min(v, 255u));
        }
    }
}

std::uint8_t CheckerboardGrey(int x, int y)
{
    // Squares alternate by the parity of column plus row: (16, 0) gives 102, (16, 16) gives 153.
    return ((x / kCheckerSquare + y / kCheckerSquare) & 1) ? 102 : 153;
}

void FlattenToRgb(const Picture& premultiplied, Background background, std::vector<std::uint8_t>* rgb)
{
    rgb->resize(static_cast<std::size_t>(premultiplied.width) * static_cast<std::size_t>(premultiplied.height) * 3u);
    std::uint8_t* out = rgb->data();
    for (int y = 0; y < premultiplied.height; ++y) {
        const std::uint8_t* in = premultiplied.Row(y);
        for (int x = 0; x < premultiplied.width; ++x, in += 4, out += 3) {
            // Black adds nothing, so premultiplied colour is already the finished composite.
            if (background == Background::Black) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                continue;
            }
            // The background shows through by what alpha leaves: alpha 128 over grey 153 adds 76.
            const unsigned under = MultiplyByte(CheckerboardGrey(x, y), 255u - in[3]);
            for (int c = 0; c < 3; ++c) {
                out[c] = static_cast<std::uint8_t>(std::min(255u, in[c] + under));
            }
        }
    }
}

} // namespace ffglrender
