/*
 * Puts a pipe in place of file descriptor 2, so even output that bypasses stdio passes through a
 * reader thread. Install swaps the descriptor and starts the thread, which copies raw bytes to the
 * saved stream and then cuts them into lines for the pass-time parser. The newest parsed report
 * and its count are shared with callers under the mutex. The destructor undoes the swap, which is
 * also what lets the thread end.
 */
#include "host/preview/StderrTap.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ffglpreview {

namespace {

void WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

} // namespace

bool StderrTap::Install(std::string* error)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        *error = std::string("cannot make a pipe for the error output: ") + std::strerror(errno);
        return false;
    }
    // Text still buffered in stdio belongs to the real stream, so it goes out before the swap.
    std::fflush(stderr);
    realStderr_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (realStderr_ < 0 || ::dup2(ends[1], STDERR_FILENO) < 0) {
        *error = std::string("cannot redirect the error output: ") + std::strerror(errno);
        ::close(ends[0]);
        ::close(ends[1]);
        if (realStderr_ >= 0) {
            ::close(realStderr_);
            realStderr_ = -1;
        }
        return false;
    }
    ::close(ends[1]);
    readEnd_ = ends[0];
    reader_ = std::thread([this] { Forward(); });
    return true;
}

StderrTap::~StderrTap()
{
    // Still negative unless Install succeeded, so there is no thread to join.
    if (realStderr_ < 0) {
        return;
    }
    // Putting the real stream back closes the pipe's last write end, so the
    // reader sees the end after forwarding what is left.
    std::fflush(stderr);
    ::dup2(realStderr_, STDERR_FILENO);
    // The join comes before the closes because the thread uses both descriptors until it ends.
    reader_.join();
    ::close(readEnd_);
    ::close(realStderr_);
}

int StderrTap::LatestPassTimes(std::vector<StageTime>* stages) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    *stages = latest_;
    return reports_;
}

void StderrTap::Forward()
{
    // Holds a line split across reads: "ab\ncd" hands on "ab" and keeps "cd" for the next read.
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(readEnd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        WriteAll(realStderr_, buffer, static_cast<std::size_t>(n));
        pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            TakeLine(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
    }
    if (!pending.empty()) {
        TakeLine(pending);
    }
}

void StderrTap::TakeLine(const std::string& line)
{
    std::vector<StageTime> stages;
    if (!ParsePassTimesLine(line, &stages)) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Stages and count change under one lock, so a caller that sees a new count also gets its
    // stages.
    latest_ = std::move(stages);
    ++reports_;
}

} // namespace ffglpreview
