// A helper program (ffmpeg, ffprobe) run with one pipe to or from it. Its
// error output goes to a private temporary file so that a failure can be
// reported with the program's own last words.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace ffglrender {

class ChildProcess {
public:
    enum class Pipe { ToChild, FromChild };

    // Starts argv[0] (searched on PATH) with its standard input (ToChild) or
    // output (FromChild) connected to us; the other one goes to /dev/null.
    static std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& argv, Pipe pipe, std::string* error);

    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // False once the child stops reading (it exited or failed).
    bool WriteAll(const void* data, std::size_t size);

    // Reads exactly size bytes; false when the output ends first (*got tells
    // how many bytes came).
    bool ReadAll(void* data, std::size_t size, std::size_t* got);

    // Closes our end of the pipe and waits for the child: its exit code, or
    // -1 when a signal ended it.
    int Wait();

    // Ends a child we no longer need (a decoder we stop early) and waits.
    void Stop();

    // The last non-empty line the child wrote to its error output.
    std::string ErrorTail() const;

private:
    ChildProcess() = default;
    void ClosePipe();

    int pid_ = -1;
    int fd_ = -1;
    int errorFd_ = -1;
    int exitCode_ = -1;
    bool waited_ = false;
};

// Runs a program to its end and collects its standard output.
bool RunAndCapture(const std::vector<std::string>& argv, std::string* output, int* exitCode, std::string* errorTail,
                   std::string* error);

// The full path of a program found on PATH (or the path itself when it
// names a file with a folder); "" when there is none that can run.
std::string FindProgram(const std::string& name);

} // namespace ffglrender
