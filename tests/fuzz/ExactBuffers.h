// Heap blocks of exactly the size a call's records and buffers claim, kept
// until the call has returned. AddressSanitizer guards the bytes on either
// side of each block, so a plugin that reads past a record or writes past a
// host buffer is caught at that access.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

namespace qgfuzz {

class ExactBuffers {
public:
    // count bytes (0 gives a valid pointer to no bytes at all), zeroed.
    void* Bytes(std::size_t count)
    {
        blocks_.push_back(std::make_unique<unsigned char[]>(count));
        return blocks_.back().get();
    }

    // A copy of value in a block of exactly its size.
    template <typename T>
    T* Record(const T& value)
    {
        void* block = Bytes(sizeof(T));
        std::memcpy(block, &value, sizeof(T));
        return static_cast<T*>(block);
    }

    void Clear() { blocks_.clear(); }

private:
    std::vector<std::unique_ptr<unsigned char[]>> blocks_;
};

} // namespace qgfuzz
