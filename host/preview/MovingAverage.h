// The mean of the last few samples (frame times), kept without allocating.
#pragma once

#include <array>
#include <cstddef>

namespace ffglpreview {

class MovingAverage {
public:
    static constexpr std::size_t kSamples = 30;

    void Add(double sample)
    {
        sum_ += sample - samples_[next_];
        samples_[next_] = sample;
        next_ = (next_ + 1) % kSamples;
        count_ = count_ < kSamples ? count_ + 1 : kSamples;
    }
    // 0 before the first sample.
    double Mean() const { return count_ ? sum_ / static_cast<double>(count_) : 0.0; }

private:
    std::array<double, kSamples> samples_{};
    double sum_ = 0.0;
    std::size_t next_ = 0;
    std::size_t count_ = 0;
};

} // namespace ffglpreview
