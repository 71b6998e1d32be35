#include "fx/GlslCode.h"

namespace fx {
namespace {

bool StartsIdentifier(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// pos is at "//" or "/*": the position right after that comment (an
// unclosed block comment runs to the end).
std::size_t SkipComment(std::string_view text, std::size_t pos)
{
    if (text[pos + 1] == '/') {
        const std::size_t end = text.find('\n', pos + 2);
        return end == std::string_view::npos ? text.size() : end;
    }
    const std::size_t end = text.find("*/", pos + 2);
    return end == std::string_view::npos ? text.size() : end + 2;
}

bool CommentAt(std::string_view text, std::size_t pos)
{
    return text[pos] == '/' && pos + 1 < text.size() && (text[pos + 1] == '/' || text[pos + 1] == '*');
}

}  // namespace

bool IsIdentifierChar(char c)
{
    return StartsIdentifier(c) || IsDigit(c);
}

std::vector<TextSpan> CodeIdentifiers(std::string_view text)
{
    std::vector<TextSpan> words;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (CommentAt(text, pos)) {
            pos = SkipComment(text, pos);
        } else if (c == '"') {
            // A literal ends at its closing quote or at the line's end.
            std::size_t end = pos + 1;
            while (end < text.size() && text[end] != '"' && text[end] != '\n') end += text[end] == '\\' ? 2 : 1;
            pos = end + 1;
        } else if (IsDigit(c) || (c == '.' && pos + 1 < text.size() && IsDigit(text[pos + 1]))) {
            // A number with its suffix and exponent letters; the exponent's
            // sign ends it and the digits after it are a number again.
            while (pos < text.size() && (IsIdentifierChar(text[pos]) || text[pos] == '.')) ++pos;
        } else if (StartsIdentifier(c)) {
            std::size_t end = pos + 1;
            while (end < text.size() && IsIdentifierChar(text[end])) ++end;
            words.push_back({pos, end - pos});
            pos = end;
        } else {
            ++pos;
        }
    }
    return words;
}

std::size_t SkipSpaceAndComments(std::string_view text, std::size_t pos)
{
    while (pos < text.size()) {
        if (IsSpace(text[pos]))
            ++pos;
        else if (CommentAt(text, pos))
            pos = SkipComment(text, pos);
        else
            break;
    }
    return pos;
}

bool CodeHasIdentifierContaining(std::string_view text, std::string_view part)
{
    for (const TextSpan& word : CodeIdentifiers(text))
        if (text.substr(word.pos, word.length).find(part) != std::string_view::npos) return true;
    return false;
}

}  // namespace fx
