// The process's standard error stream run through a pipe: a reader thread
// forwards every byte to the real stream at once and keeps the last report
// of per-stage GPU times that went past. Installed for the whole run; the
// destructor puts the real stream back.
#pragma once

#include "host/preview/PassTimes.h"

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ffglpreview {

class StderrTap {
public:
    StderrTap() = default;
    ~StderrTap();
    StderrTap(const StderrTap&) = delete;
    StderrTap& operator=(const StderrTap&) = delete;

    // False (and nothing changed) when the pipe cannot be made.
    bool Install(std::string* error);

    // The stages of the latest report and how many reports came so far.
    int LatestPassTimes(std::vector<StageTime>* stages) const;

private:
    void Forward();
    void TakeLine(const std::string& line);

    int realStderr_ = -1;
    int readEnd_ = -1;
    std::thread reader_;
    mutable std::mutex mutex_;
    std::vector<StageTime> latest_;
    int reports_ = 0;
};

} // namespace ffglpreview
