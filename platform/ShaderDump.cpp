/*
 * Writes shader text to disk when the environment names a folder. DumpShaderText asks for that
 * folder anew on each call, makes it, joins it to a file name built from cleaned words and writes
 * the text. A failure at any of these steps comes back as false.
 */
#include "platform/ShaderDump.h"

#include "platform/FileAccess.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

// Names stay short whatever the label.
constexpr std::size_t kMaxWordLength = 48;

// Lower-case letters and digits; runs of anything else become one "-", and
// none leads or trails.
void AppendWord(std::string& out, std::string_view word)
{
    std::size_t written = 0;
    bool dash = false;
    for (const char c : word) {
        if (written >= kMaxWordLength)
            break;
        const bool digit = c >= '0' && c <= '9';
        const bool lower = c >= 'a' && c <= 'z';
        const bool upper = c >= 'A' && c <= 'Z';
        if (digit || lower || upper) {
            // A dash waits for the next kept character, so none leads or trails: "My  Effect!"
            // gives "my-effect".
            if (dash && written > 0) {
                out += '-';
                ++written;
            }
            out += upper ? static_cast<char>(c - 'A' + 'a') : c;
            ++written;
            dash = false;
        } else {
            dash = true;
        }
    }
    // A word without a letter or digit, such as "***", would otherwise leave its part of the name
    // empty.
    if (written == 0)
        out += "unnamed";
}

} // namespace

const char* ShaderDumpFolder()
{
    const char* value = std::getenv("FX_DUMP_SHADERS");
    return value != nullptr && *value != '\0' ? value : nullptr;
}

std::string ShaderDumpFileName(std::string_view program, int variant, std::string_view stage)
{
    std::string name;
    AppendWord(name, program);
    if (variant >= 0) {
        name += ".variant-";
        name += std::to_string(variant);
    }
    name += '.';
    AppendWord(name, stage);
    name += ".glsl";
    return name;
}

bool DumpShaderText(std::string_view program, int variant, std::string_view stage, const std::string& text)
{
    const char* folder = ShaderDumpFolder();
    // Having no folder set counts as success, so false always means a failed dump.
    if (folder == nullptr)
        return true;
    if (!MakeFolder(folder))
        return false;
    std::string path = folder;
    // back() needs a non-empty string, which holds because ShaderDumpFolder turns an empty value
    // into nullptr.
    if (path.back() != '/' && path.back() != kPathSeparator)
        path += kPathSeparator;
    path += ShaderDumpFileName(program, variant, stage);
    std::FILE* file = OpenForWrite(path);
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose comes first so that the file is closed even after a short write; it also reports
    // buffered text that could not be flushed.
    return std::fclose(file) == 0 && written;
}

} // namespace platform
