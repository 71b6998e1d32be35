/*
 * Measures how far two frames are apart and can draw the differences as a picture. CompareImages
 * walks the channel bytes once and fills an ImageDifference, which Describe turns into one line of
 * text. DifferenceImage checks no sizes itself, so call it only for frames that CompareImages
 * found to have sameSize set.
 */
#include "host/wintest/ImageDifference.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace crosscheck {

std::string ImageDifference::Describe() const
{
    if (!sameSize)
        return "the frames differ in size";
    char text[160];
    std::snprintf(text, sizeof text, "max %d levels at (%d, %d), mean %.4f levels, %.4f%% of channels off by more than 1",
                  maxLevels, worstX, worstY, meanLevels, overOneFraction * 100.0);
    return text;
}

ImageDifference CompareImages(const ffglhost::RgbaImage& expected, const ffglhost::RgbaImage& actual)
{
    ImageDifference result;
    // Two empty frames also count as not the same size, which keeps the divisions by count below
    // away from zero.
    result.sameSize = expected.width == actual.width && expected.height == actual.height &&
                      expected.pixels.size() == actual.pixels.size() && !expected.pixels.empty();
    if (!result.sameSize)
        return result;
    unsigned long long sum = 0;
    size_t overOne = 0;
    const size_t count = expected.pixels.size();
    for (size_t i = 0; i < count; ++i) {
        const int d = std::abs(int(expected.pixels[i]) - int(actual.pixels[i]));
        sum += static_cast<unsigned>(d);
        if (d > 1)
            ++overOne;
        // The strict comparison keeps the first of several equal maxima; identical frames leave
        // the position at (0, 0).
        if (d > result.maxLevels) {
            result.maxLevels = d;
            // Four channels make a pixel: at width 1280, channel 5130 belongs to pixel 1282, which
            // is x 2, y 1.
            const size_t pixel = i / 4;
            result.worstX = static_cast<int>(pixel % static_cast<size_t>(expected.width));
            result.worstY = static_cast<int>(pixel / static_cast<size_t>(expected.width));
        }
    }
    result.meanLevels = double(sum) / double(count);
    result.overOneFraction = double(overOne) / double(count);
    return result;
}

ffglhost::RgbaImage DifferenceImage(const ffglhost::RgbaImage& expected, const ffglhost::RgbaImage& actual,
                                    int gain)
{
    ffglhost::RgbaImage out;
    out.width = expected.width;
    out.height = expected.height;
    out.pixels.resize(expected.pixels.size());
    for (size_t i = 0; i < out.pixels.size(); i += 4) {
        // Alpha differences show in blue's place would hide colour ones; fold
        // them into all three channels instead.
        const int da = std::abs(int(expected.pixels[i + 3]) - int(actual.pixels[i + 3]));
        for (int c = 0; c < 3; ++c) {
            // The larger of the colour and alpha differences wins. With gain 20, a colour
            // difference of 3 and an alpha difference of 10 give 200; a difference of 13 would
            // give 260 and is held at 255, as the cast to a byte would otherwise wrap.
            const int d = std::max(std::abs(int(expected.pixels[i + c]) - int(actual.pixels[i + c])), da);
            out.pixels[i + c] = static_cast<std::uint8_t>(std::min(255, d * gain));
        }
        out.pixels[i + 3] = 255;
    }
    return out;
}

} // namespace crosscheck
