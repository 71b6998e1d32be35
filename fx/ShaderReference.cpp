/*
 * Builds a Markdown reference of shader helpers by scanning GLSL text line by line rather than
 * parsing it. The scanner tracks brace depth so that only top-level lines count, and it gathers
 * the comment lines directly above a declaration, whose first sentence becomes the summary. A
 * declaration is recognised by how its line begins and goes into one of three lists, in text
 * order. The Markdown writer then turns each list into a table. This works only while the shader
 * texts start each declaration on its own line.
 */
#include "fx/ShaderReference.h"

#include "fx/GlslCode.h"
#include "plugin/QuickStartShaders.h"
#include "shaders/CommonPrelude.h"

namespace fx {
namespace {

// A carriage return counts as space, so text with CRLF line ends scans the same as text without; a
// line of blanks comes back empty.
std::string Trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return std::string();
    const size_t last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// Runs of spaces and line breaks as one space.
std::string OneLine(std::string_view text)
{
    std::string out;
    bool space = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            // A run is only noted here and written ahead of the next visible character, so leading
            // and trailing space disappears: " vec4 a(\n  vec2 p) " becomes "vec4 a( vec2 p)".
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// The first sentence of a comment: up to the first ". " or the end.
std::string FirstSentence(const std::string& comment)
{
    // The space after the full stop is part of the test, so "moves 0.1 cells" is not cut at its
    // decimal point. The full stop itself is kept.
    const size_t end = comment.find(". ");
    return end == std::string::npos ? comment : comment.substr(0, end + 1);
}

// The views point into the given text, which must outlive them. Text that ends in a line feed
// yields one more, empty line, and empty text yields a single empty line.
std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// "type name(" at the start of a line: the name, or empty.
std::string FunctionNameAt(std::string_view line)
{
    // For "vec4 srcPM(vec2 p)" the first scan stops at 4, the name starts at 5 and the second scan
    // stops at 10, which gives "srcPM". Exactly one space must separate type and name, and "("
    // must follow the name at once. A line that opens with a qualifier such as const gives no
    // name, because its second word is the type.
    size_t pos = 0;
    while (pos < line.size() && IsIdentifierChar(line[pos])) ++pos;  // return type
    if (pos == 0 || pos >= line.size() || line[pos] != ' ') return std::string();
    const size_t nameStart = ++pos;
    while (pos < line.size() && IsIdentifierChar(line[pos])) ++pos;
    if (pos == nameStart || pos >= line.size() || line[pos] != '(') return std::string();
    return std::string(line.substr(nameStart, pos - nameStart));
}

}  // namespace

ShaderReference ReadShaderReference(std::string_view text)
{
    ShaderReference reference;
    const std::vector<std::string_view> lines = Lines(text);
    std::string comment;  // the comment lines right above the current line
    int depth = 0;        // braces open before the current line
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string line = Trimmed(lines[i]);
        // The depth ahead of the line decides, so "void f() {" at top level is still read, while
        // its body and its closing brace are skipped.
        const int depthBefore = depth;
        for (char c : lines[i]) depth += c == '{' ? 1 : c == '}' ? -1 : 0;
        if (depthBefore != 0) continue;
        if (line.rfind("//", 0) == 0) {
            const std::string words = Trimmed(std::string_view(line).substr(2));
            // An empty "//" line lands here too, since it has no character other than "=", so it
            // also drops the words gathered above it.
            if (words.find_first_not_of("=") == std::string::npos || words.find("=====") != std::string::npos) {
                comment.clear();  // a banner, not a description
            } else {
                comment += comment.empty() ? words : " " + words;
            }
            continue;
        }
        // The gathered comment is used up before the blank-line test, so a blank line between a
        // comment and a declaration separates the two, and no comment carries over to a second
        // declaration.
        std::string summary = FirstSentence(comment);
        comment.clear();
        if (line.empty()) continue;
        // A comment after the declaration on its own line describes it too.
        const size_t trailing = line.find("//");
        const std::string code = Trimmed(std::string_view(line).substr(0, trailing));
        if (summary.empty() && trailing != std::string::npos)
            summary = FirstSentence(Trimmed(std::string_view(line).substr(trailing + 2)));

        if (code.rfind("uniform ", 0) == 0 || code.rfind("in ", 0) == 0 || code.rfind("out ", 0) == 0) {
            // "uniform vec2 maxUV;" becomes the declaration "uniform vec2 maxUV", and the word
            // after its last space, "maxUV", is the name. Without a semicolon the whole line is
            // taken.
            const size_t semicolon = code.find(';');
            const std::string declaration = code.substr(0, semicolon);
            const std::string name = declaration.substr(declaration.rfind(' ') + 1);
            if (!name.empty() && name[0] != '_') reference.uniforms.push_back({name, declaration, summary});
        } else if (code.rfind("#define ", 0) == 0) {
            // "#define PI 3.14159265359" gives the name "PI" and keeps the whole line as its
            // declaration. A define without a value has no space after its name, so the rest of
            // the line is the name. FX_ names are left out of the list.
            const std::string rest = code.substr(8);
            const std::string name = rest.substr(0, rest.find(' '));
            if (!name.empty() && name[0] != '_' && name.rfind("FX_", 0) != 0)
                reference.constants.push_back({name, code, summary});
        } else {
            const std::string name = FunctionNameAt(code);
            if (name.empty() || name[0] == '_') continue;
            // The signature may go on over further lines, up to its ")".
            std::string signature;
            // Reads ahead without moving i: the outer loop still visits the continuation lines,
            // where text such as "vec2 q)" matches no declaration.
            for (size_t k = i; k < lines.size(); ++k) {
                signature += lines[k];
                signature += ' ';
                if (lines[k].find(')') != std::string_view::npos) break;
            }
            // Cuts after the first ")", which drops an opening brace or semicolon. If no ")" was
            // found, npos + 1 wraps to 0 and the signature is empty.
            signature = OneLine(signature.substr(0, signature.find(')') + 1));
            reference.functions.push_back({name, signature, summary});
        }
    }
    return reference;
}

ShaderReference EffectShaderReference()
{
    // The order of joining is the order of the entries within each table.
    std::string text = ffglqs::kQuickStartFragmentHeader;
    text += ffglqs::kQuickStartEffectInputs;
    text += shaders::kCommonPrelude;
    return ReadShaderReference(text);
}

std::string ShaderReferenceMarkdown(const ShaderReference& reference)
{
    std::string out =
        "# QarFX shader reference\n"
        "\n"
        "Made by the build from the texts every effect program is compiled with (the\n"
        "program header and the common prelude), so it lists what they hold: do not\n"
        "edit it by hand. See \"Writing an effect\" in README.md for the contract.\n"
        "\n"
        "An effect's text also finds one `float` uniform per parameter, named as the\n"
        "parameter (its own and the framework's, `Inertia`, `Scope`, ...), and two\n"
        "coordinates: `i_uv`, where the effect samples, in input-texture units (it\n"
        "follows the moving body under `Inertia`; `i_uv / maxUV` is the picture's uv),\n"
        "and `fxScreenUV`, the fragment's own coordinate in the same units, fixed on\n"
        "the screen.\n";
    // The entries point into the caller's reference, so nothing is copied.
    const struct {
        const char* title;
        const std::vector<ReferenceEntry>* entries;
    } sections[] = {
        {"Functions", &reference.functions},
        {"Uniforms, input and output", &reference.uniforms},
        {"Constants", &reference.constants},
    };
    for (const auto& section : sections) {
        out += "\n## ";
        out += section.title;
        out += "\n\n| name | declaration | what it is |\n|---|---|---|\n";
        for (const ReferenceEntry& entry : *section.entries) {
            out += "| `" + entry.name + "` | `" + entry.declaration + "` | " + entry.summary + " |\n";
        }
    }
    return out;
}

}  // namespace fx
