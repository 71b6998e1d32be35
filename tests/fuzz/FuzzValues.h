// The values a hostile or careless host sends, chosen by the fuzzer's bytes:
// mostly ordinary ones, with the edges (0, one past the end, the largest
// numbers, NaN and infinities) and the odd raw value mixed in.
#pragma once

#include "ByteReader.h"

#include <cstdint>
#include <cstring>

namespace qgfuzz {

// A parameter or option index: mostly inside or just past the 22-entry
// table, sometimes far outside it.
inline std::uint32_t PickIndex(ByteReader& in)
{
    const std::uint8_t mode = in.U8();
    if (mode < 224) {
        return mode % 26u;
    }
    static const std::uint32_t kFar[] = {255u, 256u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
    return mode < 248 ? in.Pick(kFar) : in.U32();
}

// A float as its bit pattern.
inline std::uint32_t PickFloatBits(ByteReader& in)
{
    static const std::uint32_t kBits[] = {
        0x00000000u, // 0
        0x80000000u, // -0
        0x3F800000u, // 1
        0x3F000000u, // 0.5
        0x3E800000u, // 0.25
        0x3F400000u, // 0.75
        0xBF800000u, // -1
        0x40000000u, // 2
        0x40400000u, // 3 (the last option of a four-way choice)
        0x41100000u, // 9 (past every option)
        0x42C80000u, // 100
        0x7149F2CAu, // 1e30
        0xF149F2CAu, // -1e30
        0x7F7FFFFFu, // largest float
        0xFF7FFFFFu, // lowest float
        0x00800000u, // smallest normal
        0x00000001u, // smallest subnormal
        0x7F800000u, // +inf
        0xFF800000u, // -inf
        0x7FC00000u, // quiet NaN
        0xFFC00000u, // negative quiet NaN
        0x7F800001u, // signalling NaN
    };
    const std::uint8_t mode = in.U8();
    return mode < 232 ? kBits[mode % (sizeof kBits / sizeof kBits[0])] : in.U32();
}

inline float PickFloat(ByteReader& in)
{
    const std::uint32_t bits = PickFloatBits(in);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Host time in seconds.
inline double PickSeconds(ByteReader& in)
{
    static const double kSeconds[] = {0.0, 1.0 / 60.0, 0.5, 1.0, 2.0, 10.0, -1.0, 1e9, -1e300, 1e300,
                                      5e-324, 1.7976931348623157e308};
    const std::uint8_t mode = in.U8();
    if (mode < 128) {
        // Mostly a clock that moves forward by about a frame.
        return mode / 60.0;
    }
    if (mode < 240) {
        return kSeconds[mode % (sizeof kSeconds / sizeof kSeconds[0])];
    }
    std::uint64_t bits = in.U64();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value; // NaN and infinities among them
}

// A viewport side: mostly small, so that frames stay cheap; the edges and
// raw values reach creation and resize too.
inline std::uint32_t PickSide(ByteReader& in)
{
    static const std::uint32_t kEdges[] = {0u,      1u,      15u,     16u,         17u,         480u,
                                           481u,    1920u,   4096u,   16384u,      16385u,      65535u,
                                           65536u,  100000u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
    const std::uint8_t mode = in.U8();
    if (mode < 192) {
        return 1u + mode % 64u;
    }
    return mode < 248 ? in.Pick(kEdges) : in.U32();
}

// A texture record side relative to the real one: the same, 0, one smaller
// or larger, or anything.
inline std::uint32_t PickTextureSide(ByteReader& in, std::uint32_t real)
{
    const std::uint32_t choices[] = {real, real, real, 0u, real - 1u, real + 1u, 1u, real * 2u, 0xFFFFFFFFu};
    const std::uint8_t mode = in.U8();
    return mode < 240 ? choices[mode % (sizeof choices / sizeof choices[0])] : in.U32();
}

} // namespace qgfuzz
