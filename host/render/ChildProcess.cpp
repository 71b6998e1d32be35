/*
 * Runs an external program with one pipe, to its standard input or from its standard output, and
 * collects its error output in an unlinked temporary file. Start sets up the descriptors and
 * spawns; the caller then moves bytes with WriteAll or ReadAll, calls Wait for the exit code and
 * can read ErrorTail after that. waited_ keeps the child from being waited for twice, and
 * destroying an object that was not waited for terminates the child first. RunAndCapture wraps the
 * whole sequence for output that fits in memory.
 */
#include "host/render/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ffglrender {

std::string FindProgram(const std::string& name)
{
    auto runnable = [](const std::string& path) {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
    };
    // A name with a slash is a path already and is not searched for.
    if (name.find('/') != std::string::npos) {
        return runnable(name) ? name : std::string();
    }
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t begin = 0;
    // The <= lets an empty last entry count: for "/bin:" the second pass starts at 5, the size,
    // and yields ".".
    while (begin <= folders.size()) {
        std::size_t end = folders.find(':', begin);
        if (end == std::string::npos) {
            end = folders.size();
        }
        // An empty PATH entry means the current folder, by POSIX convention.
        const std::string folder = end > begin ? folders.substr(begin, end - begin) : std::string(".");
        const std::string candidate = folder + "/" + name;
        if (runnable(candidate)) {
            return candidate;
        }
        begin = end + 1;
    }
    return std::string();
}

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::vector<std::string>& argv, Pipe pipe, std::string* error)
{
    // at() throws on an empty argv, so the later argv[0] is valid.
    const std::string program = FindProgram(argv.at(0));
    if (program.empty()) {
        *error = "the program '" + argv[0] + "' was not found on PATH";
        return nullptr;
    }
    char errorName[] = "/tmp/ffgl-render-stderr-XXXXXX";
    // Error output goes to a file, not a second pipe, so the child cannot block on a full pipe
    // that nobody is reading.
    const int errorFd = ::mkstemp(errorName);
    if (errorFd < 0) {
        *error = std::string("cannot make a temporary file: ") + std::strerror(errno);
        return nullptr;
    }
    ::unlink(errorName); // only we and the child hold it
    ::fcntl(errorFd, F_SETFD, FD_CLOEXEC);

    int ends[2];
    // Close-on-exec keeps our end out of the child. A child holding a write end of its own input
    // would never see that input end. The dup2 actions below make copies without the flag.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        *error = std::string("cannot make a pipe: ") + std::strerror(errno);
        ::close(errorFd);
        return nullptr;
    }
    // ends[0] is the read end and ends[1] the write end.
    const int childEnd = pipe == Pipe::ToChild ? ends[0] : ends[1];
    const int ourEnd = pipe == Pipe::ToChild ? ends[1] : ends[0];

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (pipe == Pipe::ToChild) {
        posix_spawn_file_actions_adddup2(&actions, childEnd, STDIN_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, childEnd, STDOUT_FILENO);
    }
    posix_spawn_file_actions_adddup2(&actions, errorFd, STDERR_FILENO);

    // The child starts with default signal handling even though we ignore
    // SIGPIPE ourselves.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // The signal set above has no effect without this flag.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> args;
    for (const std::string& a : argv) {
        // The pointers borrow the strings in argv, which outlive the spawn call.
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, args.data(), environ);
    // The child has its own copies by now. Our copy of its end is closed whether or not the spawn
    // worked: a write end left open here would keep ReadAll from ever seeing the end of the
    // output.
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(childEnd);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (spawned != 0) {
        *error = "cannot start '" + program + "': " + std::strerror(spawned);
        ::close(ourEnd);
        ::close(errorFd);
        return nullptr;
    }
    // From here the object owns the process and both descriptors.
    std::unique_ptr<ChildProcess> child(new ChildProcess());
    child->pid_ = pid;
    child->fd_ = ourEnd;
    child->errorFd_ = errorFd;
    return child;
}

ChildProcess::~ChildProcess()
{
    if (!waited_) {
        Stop();
    }
    if (errorFd_ >= 0) {
        ::close(errorFd_);
    }
}

void ChildProcess::ClosePipe()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

// Loops because a pipe may take only part of the data. With SIGPIPE ignored, a child that quit
// early shows up as a failed write and gives false, as does a pipe already closed with bytes left
// to send.
bool ChildProcess::WriteAll(const void* data, std::size_t size)
{
    const auto* p = static_cast<const char*>(data);
    while (size > 0 && fd_ >= 0) {
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return size == 0;
}

// False covers both end of data and a read error, with got telling how much arrived: if the child
// sends 10 bytes and exits, a request for 4096 returns false with got = 10.
bool ChildProcess::ReadAll(void* data, std::size_t size, std::size_t* got)
{
    auto* p = static_cast<char*>(data);
    std::size_t total = 0;
    while (total < size && fd_ >= 0) {
        const ssize_t n = ::read(fd_, p + total, size - total);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (n == 0) {
            break;
        }
        total += static_cast<std::size_t>(n);
    }
    *got = total;
    return total == size;
}

int ChildProcess::Wait()
{
    // Closing first lets a child that reads its input see the end and finish, and keeps one that
    // is still writing from blocking on a full pipe. Output not yet read is lost, so read it
    // before calling this.
    ClosePipe();
    if (waited_) {
        return exitCode_;
    }
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, 0);
    } while (r < 0 && errno == EINTR);
    waited_ = true;
    // -1 stands for a child ended by a signal or a failed waitpid.
    exitCode_ = (r == pid_ && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    return exitCode_;
}

void ChildProcess::Stop()
{
    if (!waited_ && pid_ > 0) {
        ::kill(pid_, SIGTERM);
    }
    // Waiting after the signal reaps the child, so no zombie stays behind.
    Wait();
}

std::string ChildProcess::ErrorTail() const
{
    if (errorFd_ < 0) {
        return std::string();
    }
    // The file offset is shared with the child's descriptor. It is left at the end, where further
    // writes belong, and pread does not move it.
    const off_t size = ::lseek(errorFd_, 0, SEEK_END);
    const off_t from = size > 4096 ? size - 4096 : 0;
    std::string text(static_cast<std::size_t>(size - from), '\0');
    if (::pread(errorFd_, text.data(), text.size(), from) < 0) {
        return std::string();
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    // A carriage return also starts a line, so a progress line rewritten in place yields just its
    // last state. "warn\nfailed\n" gives "failed".
    const std::size_t lineStart = text.find_last_of("\r\n");
    return lineStart == std::string::npos ? text : text.substr(lineStart + 1);
}

// True means that the program was started and waited for, not that it succeeded; exitCode tells
// that.
bool RunAndCapture(const std::vector<std::string>& argv, std::string* output, int* exitCode, std::string* errorTail,
                   std::string* error)
{
    std::unique_ptr<ChildProcess> child = ChildProcess::Start(argv, ChildProcess::Pipe::FromChild, error);
    if (!child) {
        return false;
    }
    output->clear();
    char buffer[4096];
    for (;;) {
        std::size_t got = 0;
        child->ReadAll(buffer, sizeof buffer, &got);
        output->append(buffer, got);
        // ReadAll comes back short only at the end or on an error. Output of exactly 4096 bytes
        // takes a second pass that gets 0.
        if (got < sizeof buffer) {
            break;
        }
    }
    *exitCode = child->Wait();
    *errorTail = child->ErrorTail();
    return true;
}

} // namespace ffglrender
