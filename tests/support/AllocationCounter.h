// Counts the C++ heap allocations the calling thread makes in the test binary
// it is linked into, so a test can state that a per-frame call allocates
// nothing; and the bytes the binary's operator new holds, so a test can state
// that a long run leaves nothing of the plugin code behind.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qgtest {

std::int64_t AllocationCount();

// Bytes allocated with operator new and not yet deleted, on every thread.
// The plugin code allocates only this way; the GL driver's own C heap (which
// may keep memory of its own for every program made) is not in it.
std::int64_t LiveNewBytes();

} // namespace qgtest
