// Local wall-clock time as text.
#pragma once

#include <cstddef>
#include <ctime>

namespace platform {

// The local time of t formatted with strftime's format into out (size
// bytes); false, with out empty, when the time cannot be converted or does
// not fit.
bool FormatLocalTime(std::time_t t, const char* format, char* out, std::size_t size);

} // namespace platform
