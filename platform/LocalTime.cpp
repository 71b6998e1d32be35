/*
 * Converts a time to local calendar fields with the platform's reentrant call, then prints them
 * with strftime.
 */
#include "platform/LocalTime.h"

namespace platform {

bool FormatLocalTime(std::time_t t, const char* format, char* out, std::size_t size)
{
    if (out == nullptr || size == 0) {
        return false;
    }
    out[0] = '\0';
    std::tm local{};
#ifdef _WIN32
    if (localtime_s(&local, &t) != 0) {
        return false;
    }
#else
    if (localtime_r(&t, &local) == nullptr) {
        return false;
    }
#endif
    if (std::strftime(out, size, format, &local) == 0) {
        // After a 0 from strftime the buffer's contents are unspecified, so it is emptied again. A
        // format that prints nothing also returns 0 and counts as a failure.
        out[0] = '\0';
        return false;
    }
    return true;
}

} // namespace platform
