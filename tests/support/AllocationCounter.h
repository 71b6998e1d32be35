// Counts the heap allocations of this test binary, so a test can state that a
// per-frame call allocates nothing.
#pragma once

#include <cstdint>

namespace qgtest {

std::int64_t AllocationCount();

} // namespace qgtest
