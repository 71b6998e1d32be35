/*
 * Keeps one duration per frame in the order added and works out the mean, median and maximum
 * afresh at each call, so they can be read in mid-render. With no samples they return 0.
 */
#include "host/render/FrameTimings.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace ffglrender {

void FrameTimings::Reserve(int frames)
{
    if (frames > 0) {
        samples_.reserve(static_cast<std::size_t>(frames));
    }
}

void FrameTimings::Add(double milliseconds)
{
    samples_.push_back(milliseconds);
}

double FrameTimings::Mean() const
{
    return samples_.empty() ? 0.0 : std::accumulate(samples_.begin(), samples_.end(), 0.0) / samples_.size();
}

double FrameTimings::Median() const
{
    if (samples_.empty()) {
        return 0.0;
    }
    // Sorts a copy, leaving the samples in frame order. For 30, 4, 10, 8 the sorted middle pair is
    // 8 and 10, giving 9.
    std::vector<double> sorted = samples_;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    return n % 2 ? sorted[n / 2] : 0.5 * (sorted[n / 2 - 1] + sorted[n / 2]);
}

double FrameTimings::Max() const
{
    return samples_.empty() ? 0.0 : *std::max_element(samples_.begin(), samples_.end());
}

std::string FrameTimings::Summary() const
{
    if (samples_.empty()) {
        return "no frames";
    }
    char text[128];
    std::snprintf(text, sizeof text, "mean %.2f ms, median %.2f ms, max %.2f ms", Mean(), Median(), Max());
    return text;
}

} // namespace ffglrender
