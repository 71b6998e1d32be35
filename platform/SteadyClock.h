#pragma once

#include <cstdint>

namespace platform {

// Monotonic time in nanoseconds from an arbitrary origin.
std::int64_t SteadyNanoseconds();

} // namespace platform
