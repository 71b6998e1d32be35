/*
 * Scans a float picture for pixels that are not valid premultiplied colour and turns the findings
 * into one message, empty when there are none.
 */
#include "support/PremultipliedCheck.h"

#include <cmath>
#include <cstdio>

namespace qgtest {

std::string DescribeFloat(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

std::string InvalidPremultipliedPixels(const std::vector<float>& rgba, int width, float tolerance)
{
    int bad = 0;
    std::string first;
    // A tail of fewer than four floats is ignored.
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const float r = rgba[i], g = rgba[i + 1], b = rgba[i + 2], a = rgba[i + 3];
        const bool finite = std::isfinite(r) && std::isfinite(g) && std::isfinite(b) && std::isfinite(a);
        // Tolerance loosens only the upper bounds: with 0.01, red 0.505 at alpha 0.5 passes, but
        // red -0.001 fails.
        const bool valid = finite && a >= 0.0f && a <= 1.0f + tolerance && r >= 0.0f && g >= 0.0f && b >= 0.0f &&
                           r <= a + tolerance && g <= a + tolerance && b <= a + tolerance;
        if (valid)
            continue;
        if (bad++ == 0) {
            // Pixel index to column and row: with width 3, i = 20 is pixel 5, at (2, 1).
            const int pixel = static_cast<int>(i / 4);
            first = " first at (" + std::to_string(pixel % width) + ", " + std::to_string(pixel / width) + "): (" +
                    DescribeFloat(r) + ", " + DescribeFloat(g) + ", " + DescribeFloat(b) + ", " + DescribeFloat(a) +
                    ")";
        }
    }
    if (bad == 0)
        return "";
    return std::to_string(bad) + " pixels not finite valid premultiplied;" + first;
}

} // namespace qgtest
