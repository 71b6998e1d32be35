#pragma once

// Reading a GLSL text as code: which words are identifiers the compiler sees,
// as opposed to words inside comments or string literals. Pure text work for
// the assembly of effect programs.

#include <cstddef>
#include <string_view>
#include <vector>

namespace fx {

// A letter, digit or "_" (ASCII only: shader texts are bytes, and <cctype>
// on a byte above 127 is undefined behaviour).
bool IsIdentifierChar(char c);

struct TextSpan {
    std::size_t pos = 0;
    std::size_t length = 0;
};

// Every identifier that stands in code, in text order: not inside a "//" or
// "/* */" comment, not inside a "..." literal, and not the tail of a number
// (the "e5" of 1e5, the "u" of 3u). Words of preprocessor lines count.
std::vector<TextSpan> CodeIdentifiers(std::string_view text);

// The first position at or after pos that is neither white space (line
// breaks included) nor inside a comment; text.size() when none is left.
std::size_t SkipSpaceAndComments(std::string_view text, std::size_t pos);

// Some identifier in code contains `part` ("inertiaD" contains "inertia").
bool CodeHasIdentifierContaining(std::string_view text, std::string_view part);

}  // namespace fx
