// Where the plugin reads what a host's pointer points at. Some hosts send a
// small integer (a parameter index) where a record pointer belongs; no
// address below 64 KiB is ever mapped on Windows or Linux, so such a pointer
// is taken for no record at all, like a null one. Every record, and every
// pointer inside one, is read through here.
#pragma once

#include "ffgl/FFGLTypes.h"

#include <cstdint>

namespace ffgl {

inline constexpr std::uintptr_t kLowestRecordAddress = 0x10000;

// The pointer when it can point at a record, otherwise nullptr.
template <typename T>
T* HostRecord(T* address)
{
    return reinterpret_cast<std::uintptr_t>(address) >= kLowestRecordAddress ? address : nullptr;
}

// The record an input value points at, or nullptr.
template <typename T>
T* HostRecord(const FFMixed& input)
{
    return HostRecord(static_cast<T*>(input.PointerValue));
}

} // namespace ffgl
