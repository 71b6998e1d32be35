#include "ffgl/FailureReport.h"

#include "platform/DebuggerOutput.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <new>

namespace ffgl {
namespace {

// Reports are remembered by a hash of their text; past this many distinct
// reports the newest ones are no longer told apart from repeats, and one line
// says so.
constexpr std::size_t kRemembered = 256;

struct ReportBook {
    std::mutex mutex;
    std::uint64_t seen[kRemembered] = {};
    std::size_t count = 0;
    bool fullNoticeSent = false;
};

// In static storage and never destroyed: instances may fail while the
// process exits, after static destructors have run, and a library unloaded
// with nothing left must hold no heap memory.
ReportBook& Book()
{
    alignas(ReportBook) static unsigned char storage[sizeof(ReportBook)];
    static ReportBook* const book = new (storage) ReportBook();
    return *book;
}

std::atomic<LogCallbackFunction> gHostLog{nullptr};

std::uint64_t HashOf(const char* text)
{
    std::uint64_t hash = 1469598103934665603ull; // FNV-1a
    for (; *text != '\0'; ++text) {
        hash ^= static_cast<unsigned char>(*text);
        hash *= 1099511628211ull;
    }
    return hash;
}

void Send(const char* line)
{
    const LogCallbackFunction hostLog = gHostLog.load();
    if (hostLog != nullptr) {
        hostLog(line);
        return;
    }
    platform::WriteDebuggerOutput(line);
}

} // namespace

void ReportFailure(const char* format, ...)
{
    char line[512];
    std::va_list arguments;
    va_start(arguments, format);
    const int written = std::vsnprintf(line, sizeof line - 1, format, arguments);
    va_end(arguments);
    if (written < 0)
        return;
    const std::size_t length = written < static_cast<int>(sizeof line - 2) ? static_cast<std::size_t>(written)
                                                                          : sizeof line - 2;
    line[length] = '\n';
    line[length + 1] = '\0';

    ReportBook& book = Book();
    const std::uint64_t hash = HashOf(line);
    {
        std::lock_guard<std::mutex> lock(book.mutex);
        for (std::size_t i = 0; i < book.count; ++i) {
            if (book.seen[i] == hash)
                return;
        }
        if (book.count == kRemembered) {
            if (book.fullNoticeSent)
                return;
            book.fullNoticeSent = true;
            Send("Qari Glimmet: too many different failures; the rest are not reported\n");
            return;
        }
        book.seen[book.count++] = hash;
    }
    Send(line);
}

void SetHostLog(LogCallbackFunction callback)
{
    gHostLog.store(callback);
}

std::size_t FailureReportCount()
{
    ReportBook& book = Book();
    std::lock_guard<std::mutex> lock(book.mutex);
    return book.count;
}

} // namespace ffgl
