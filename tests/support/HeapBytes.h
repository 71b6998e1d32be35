// Bytes the process holds on its heap right now, for tests that check a long
// run does not grow. Under AddressSanitizer its own allocator answers, since
// it replaces malloc.
#pragma once

#include <cstddef>

namespace qgtest {

std::size_t HeapBytesInUse();

} // namespace qgtest
