#pragma once

// Shader texts joined at compile time into one constant, for programs made
// of a shared text and their own.

#include <cstddef>

namespace shaders {

template <std::size_t Size>
struct JoinedText {
    char text[Size];
};

template <std::size_t N>
constexpr std::size_t JoinedSize(const char* const (&parts)[N])
{
    std::size_t size = 1;
    for (const char* part : parts)
        for (std::size_t i = 0; part[i] != '\0'; ++i) ++size;
    return size;
}

template <std::size_t Size, std::size_t N>
constexpr JoinedText<Size> JoinTexts(const char* const (&parts)[N])
{
    JoinedText<Size> joined{};
    std::size_t at = 0;
    for (const char* part : parts)
        for (std::size_t i = 0; part[i] != '\0'; ++i) joined.text[at++] = part[i];
    joined.text[at] = '\0';
    return joined;
}

}  // namespace shaders
