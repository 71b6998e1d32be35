// Whether a float picture read back from the GPU is what every output of the
// plugin must be: finite, valid premultiplied colour, 0 <= rgb <= a <= 1.
#pragma once

#include <string>
#include <vector>

namespace qgtest {

// rgba holds width-wide rows of four floats. "" when every pixel is finite
// valid premultiplied colour within tolerance; otherwise the count of those
// that are not and the first of them, for a failure message.
std::string InvalidPremultipliedPixels(const std::vector<float>& rgba, int width, float tolerance);

// A float as printf's %g writes it ("nan", "inf", "1e+30").
std::string DescribeFloat(float v);

} // namespace qgtest
