// Everything written to the process's standard error stream while the
// capture runs, including what a loaded plugin writes.
#pragma once

#include <string>

namespace qgtest {

class StderrCapture {
public:
    // Starts capturing into a temporary file.
    StderrCapture();
    // Stops if still running.
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    bool Capturing() const { return savedFd_ >= 0; }

    // What has been written so far; capture continues.
    std::string Text() const;

    // Puts the standard error stream back.
    void Stop();

private:
    int savedFd_ = -1;
    int fileFd_ = -1;
};

} // namespace qgtest
