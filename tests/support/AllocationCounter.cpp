#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {

// Per thread: a GL driver's own threads (shader compilers, queues) allocate
// with the binary's operator new while the test's thread runs its frames.
thread_local std::int64_t tAllocations = 0;

void* CountedAllocate(std::size_t size)
{
    ++tAllocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

} // namespace

namespace qgtest {

std::int64_t AllocationCount()
{
    return tAllocations;
}

} // namespace qgtest

void* operator new(std::size_t size) { return CountedAllocate(size); }
void* operator new[](std::size_t size) { return CountedAllocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

#if defined(__SANITIZE_ADDRESS__)
// Memory that the runtime libraries allocate with the sanitizer's operator new
// is freed here with free(), which the sanitizer would flag as a mismatch.
extern "C" const char* __asan_default_options()
{
    return "alloc_dealloc_mismatch=0";
}
#endif
