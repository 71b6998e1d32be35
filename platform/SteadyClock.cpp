/*
 * Reads the standard library's steady clock, which changes to the system time do not move.
 */
#include "platform/SteadyClock.h"

#include <chrono>

namespace platform {

std::int64_t SteadyNanoseconds()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace platform
