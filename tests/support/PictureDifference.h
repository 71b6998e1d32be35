// Two read-backs of one picture drawn two ways, compared value by value: for
// tests whose two paths agree bit for bit on one driver and only within a
// rounding step on another (a filtered read at a texel's centre, the same
// pixel rasterised from other triangles).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qgtest {

struct PictureDifference {
    float largest = 0.0f;    // the largest absolute difference of one value
    std::size_t differing = 0; // values that differ at all
    std::size_t firstOver = 0; // index of the first value beyond the tolerance
    std::size_t over = 0;      // values beyond the tolerance
};

// Values may differ by tolerance plus relative times the larger of the two;
// a and b must hold the same number of values; NaN anywhere counts as over.
PictureDifference ComparePictures(const std::vector<float>& a, const std::vector<float>& b, float tolerance,
                                  float relative = 0.0f);

// "largest 0.0039 over 12 of 2000 values, the first at texel 3 channel 1: 0.5 vs 0.51".
std::string Describe(const PictureDifference& d, const std::vector<float>& a, const std::vector<float>& b);

} // namespace qgtest
