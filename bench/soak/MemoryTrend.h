// The memory readings of a session as a straight line. One reading against
// another moves by about a MiB either way from one fresh GL context to the
// next (the driver's own anonymous pages), while a leak grows with the
// frames played; a least-squares line through every checkpoint keeps the
// growth and averages the context-to-context noise away.
#pragma once

#include <cmath>
#include <vector>

namespace qgsoak {

class MemoryTrend {
public:
    void Add(long long frame, long long bytes) { points_.push_back({static_cast<double>(frame), static_cast<double>(bytes)}); }

    int Count() const { return static_cast<int>(points_.size()); }

    // Growth the line gives between two frames; 0 with fewer than two frames.
    double Growth(long long fromFrame, long long toFrame) const
    {
        return Slope() * static_cast<double>(toFrame - fromFrame);
    }

    // How far the readings lie from the line (their standard deviation).
    double Scatter() const
    {
        if (points_.size() < 3)
            return 0.0;
        const Line line = Fit();
        double sum = 0.0;
        for (const Point& p : points_) {
            const double off = p.bytes - (line.intercept + line.slope * p.frame);
            sum += off * off;
        }
        return std::sqrt(sum / static_cast<double>(points_.size() - 2));
    }

private:
    struct Point {
        double frame;
        double bytes;
    };
    struct Line {
        double slope = 0.0;
        double intercept = 0.0;
    };

    double Slope() const { return Fit().slope; }

    Line Fit() const
    {
        Line line;
        if (points_.empty())
            return line;
        double meanFrame = 0.0, meanBytes = 0.0;
        for (const Point& p : points_) {
            meanFrame += p.frame;
            meanBytes += p.bytes;
        }
        meanFrame /= static_cast<double>(points_.size());
        meanBytes /= static_cast<double>(points_.size());
        double covariance = 0.0, variance = 0.0;
        for (const Point& p : points_) {
            covariance += (p.frame - meanFrame) * (p.bytes - meanBytes);
            variance += (p.frame - meanFrame) * (p.frame - meanFrame);
        }
        if (variance > 0.0)
            line.slope = covariance / variance;
        line.intercept = meanBytes - line.slope * meanFrame;
        return line;
    }

    std::vector<Point> points_;
};

} // namespace qgsoak
