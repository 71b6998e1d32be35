#include "support/HeapBytes.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QG_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QG_TEST_ASAN 1
#endif

#if defined(QG_TEST_ASAN)
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

namespace qgtest {

std::size_t HeapBytesInUse()
{
#if defined(QG_TEST_ASAN)
    return __sanitizer_get_current_allocated_bytes();
#else
    // Small blocks in the arenas plus the large ones glibc maps on its own.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

} // namespace qgtest
