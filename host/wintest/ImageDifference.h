// How far two RGBA8 frames are apart, channel by channel, in 8-bit levels.
#pragma once

#include "host/HostTextures.h"

#include <string>

namespace crosscheck {

struct ImageDifference {
    bool sameSize = false;
    int maxLevels = 0;          // largest difference of any channel of any pixel
    double meanLevels = 0.0;    // mean over every channel of every pixel
    double overOneFraction = 0; // share of channels that differ by more than one level
    int worstX = 0, worstY = 0; // where maxLevels was first found (bottom-left origin)

    std::string Describe() const;
};

ImageDifference CompareImages(const ffglhost::RgbaImage& expected, const ffglhost::RgbaImage& actual);

// Per-channel |expected - actual| scaled by gain (clamped), alpha forced
// opaque so the picture of the differences is visible. Same size required.
ffglhost::RgbaImage DifferenceImage(const ffglhost::RgbaImage& expected, const ffglhost::RgbaImage& actual,
                                    int gain);

} // namespace crosscheck
