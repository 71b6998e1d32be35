// The fuzzer's bytes, read front to back as the choices of a call sequence.
// Past the end every read answers 0, so any input is a complete script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qgfuzz {

class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool Empty() const { return position_ >= size_; }

    std::uint8_t U8() { return position_ < size_ ? data_[position_++] : 0; }

    std::uint32_t U32()
    {
        std::uint32_t value = 0;
        Fill(&value, sizeof value);
        return value;
    }

    std::uint64_t U64()
    {
        std::uint64_t value = 0;
        Fill(&value, sizeof value);
        return value;
    }

    // One of the values of a table, by the next byte.
    template <typename T, std::size_t N>
    T Pick(const T (&table)[N])
    {
        return table[U8() % N];
    }

    // Copies the next bytes into out; what runs past the end stays zero.
    void Fill(void* out, std::size_t count)
    {
        std::memset(out, 0, count);
        const std::size_t available = position_ < size_ ? size_ - position_ : 0;
        const std::size_t taken = count < available ? count : available;
        if (taken > 0) {
            std::memcpy(out, data_ + position_, taken);
            position_ += taken;
        }
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

} // namespace qgfuzz
