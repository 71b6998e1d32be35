// Milliseconds per frame, collected over a render, and their summary.
#pragma once

#include <string>
#include <vector>

namespace ffglrender {

class FrameTimings {
public:
    // Room for the expected count, so adding does not allocate mid-render.
    void Reserve(int frames);
    void Add(double milliseconds);

    int Count() const { return static_cast<int>(samples_.size()); }
    double Mean() const;
    double Median() const; // the middle sample, or the mean of the two middle ones
    double Max() const;

    // "mean 12.3 ms, median 11.8 ms, max 20.4 ms"; "no frames" when empty.
    std::string Summary() const;

private:
    std::vector<double> samples_;
};

} // namespace ffglrender
