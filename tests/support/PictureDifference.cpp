/*
 * Tallies how two float arrays differ and words the tally as a failure message. Describe must get
 * the same two arrays as ComparePictures, because it indexes them with firstOver.
 */
#include "support/PictureDifference.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace qgtest {

PictureDifference ComparePictures(const std::vector<float>& a, const std::vector<float>& b, float tolerance,
                                  float relative)
{
    PictureDifference d;
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const float difference = std::fabs(a[i] - b[i]);
        d.differing += a[i] != b[i] ? 1 : 0;
        // Once largest is NaN it stays so: std::max returns its first argument when the comparison
        // is false.
        d.largest = std::isnan(difference) ? difference : std::max(d.largest, difference);
        const float allowed = tolerance + relative * std::max(std::fabs(a[i]), std::fabs(b[i]));
        // Written as a negation so that a NaN difference counts as over.
        if (!(difference <= allowed) && d.over++ == 0) {
            d.firstOver = i;
        }
    }
    // Values without a partner count as over: 12 against 8 adds 4.
    d.over += std::max(a.size(), b.size()) - n;
    return d;
}

std::string Describe(const PictureDifference& d, const std::vector<float>& a, const std::vector<float>& b)
{
    std::ostringstream text;
    text << "largest difference " << d.largest << "; " << d.differing << " of " << a.size() << " values differ, "
         << d.over << " beyond the tolerance";
    if (a.size() != b.size()) {
        text << " (" << a.size() << " values against " << b.size() << ")";
    } else if (d.over > 0) {
        // Four floats to a texel: index 13 is texel 3 channel 1.
        text << ", the first at texel " << d.firstOver / 4 << " channel " << d.firstOver % 4 << ": "
             << a[d.firstOver] << " vs " << b[d.firstOver];
    }
    return text.str();
}

} // namespace qgtest
