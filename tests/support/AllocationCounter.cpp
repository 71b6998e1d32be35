#include "support/AllocationCounter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Per thread: a GL driver's own threads (shader compilers, queues) allocate
// with the binary's operator new while the test's thread runs its frames.
thread_local std::int64_t tAllocations = 0;
std::atomic<std::int64_t> gLiveBytes{0};

void* CountedAllocate(std::size_t size)
{
    ++tAllocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        gLiveBytes += static_cast<std::int64_t>(malloc_usable_size(p));
        return p;
    }
    throw std::bad_alloc();
}

void CountedFree(void* p) noexcept
{
    if (p == nullptr) {
        return;
    }
    gLiveBytes -= static_cast<std::int64_t>(malloc_usable_size(p));
    std::free(p);
}

} // namespace

namespace qgtest {

std::int64_t AllocationCount()
{
    return tAllocations;
}

std::int64_t LiveNewBytes()
{
    return gLiveBytes.load();
}

} // namespace qgtest

void* operator new(std::size_t size) { return CountedAllocate(size); }
void* operator new[](std::size_t size) { return CountedAllocate(size); }
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, std::size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { CountedFree(p); }

#if defined(__SANITIZE_ADDRESS__)
// Memory that the runtime libraries allocate with the sanitizer's operator new
// is freed here with free(), which the sanitizer would flag as a mismatch.
extern "C" const char* __asan_default_options()
{
    return "alloc_dealloc_mismatch=0";
}
#endif
