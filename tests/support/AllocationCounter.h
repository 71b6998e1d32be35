// Counts the C++ heap allocations the calling thread makes in the test binary
// it is linked into, so a test can state that a per-frame call allocates
// nothing.
#pragma once

#include <cstdint>

namespace qgtest {

std::int64_t AllocationCount();

} // namespace qgtest
