/*
 * Points the standard error descriptor at a temporary file, so that writes through stdio and
 * direct writes are both caught, and keeps a duplicate for Stop to restore.
 */
#include "support/StderrCapture.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace qgtest {

StderrCapture::StderrCapture()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/qg-stderr-XXXXXX";
    fileFd_ = mkstemp(path.data());
    if (fileFd_ < 0)
        return;
    // The open descriptor keeps the file usable without a name.
    unlink(path.c_str());
    std::fflush(stderr);
    savedFd_ = dup(STDERR_FILENO);
    if (savedFd_ < 0 || dup2(fileFd_, STDERR_FILENO) < 0) {
        if (savedFd_ >= 0)
            close(savedFd_);
        savedFd_ = -1;
    }
}

StderrCapture::~StderrCapture()
{
    Stop();
    if (fileFd_ >= 0)
        close(fileFd_);
}

std::string StderrCapture::Text() const
{
    std::fflush(stderr);
    std::string text;
    if (fileFd_ < 0)
        return text;
    char buffer[4096];
    // pread takes its own offset, leaving the one stderr writes at unmoved.
    for (off_t offset = 0;;) {
        const ssize_t n = pread(fileFd_, buffer, sizeof buffer, offset);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
        offset += n;
    }
    return text;
}

void StderrCapture::Stop()
{
    if (savedFd_ < 0)
        return;
    // Buffered text must reach the file before the descriptor changes back.
    std::fflush(stderr);
    dup2(savedFd_, STDERR_FILENO);
    close(savedFd_);
    savedFd_ = -1;
}

} // namespace qgtest
