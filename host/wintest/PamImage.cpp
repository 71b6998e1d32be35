/*
 * Saves a frame as a short text header followed by raw RGBA bytes, and loads it back. Both
 * directions walk the image rows from the highest index down, so a written file reads back in the
 * same row order. A failure returns false with a message in *error, which is left untouched on
 * success, and the File wrapper closes the handle on every way out.
 */
#include "host/wintest/PamImage.h"

#include <cstdio>
#include <memory>

namespace crosscheck {

namespace {

// unique_ptr calls its deleter only for a non-null handle, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Reads one header line that is not a comment; false at end of file.
bool ReadHeaderLine(std::FILE* file, std::string* line)
{
    for (;;) {
        line->clear();
        // An int, not a char, so that EOF stays distinct from the byte 255.
        int c;
        while ((c = std::fgetc(file)) != EOF && c != '\n')
            line->push_back(static_cast<char>(c));
        // A last line without a newline is still handed out; the call after it returns false.
        if (c == EOF && line->empty())
            return false;
        if (!line->empty() && (*line)[0] == '#')
            continue;
        return true;
    }
}

} // namespace

bool WritePam(const std::string& path, const ffglhost::RgbaImage& image, std::string* error)
{
    // Binary mode matters on Windows, where text mode would put a carriage return before each
    // pixel byte of value 10.
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        *error = "cannot write " + path;
        return false;
    }
    std::fprintf(file.get(), "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
                 image.width, image.height);
    const size_t rowBytes = static_cast<size_t>(image.width) * 4;
    for (int y = image.height - 1; y >= 0; --y) {
        if (std::fwrite(image.At(0, y), 1, rowBytes, file.get()) != rowBytes) {
            *error = "short write to " + path;
            return false;
        }
    }
    // Flushed here because the last bytes may still sit in the buffer, and FileCloser drops the
    // result of fclose.
    if (std::fflush(file.get()) != 0) {
        *error = "cannot finish " + path;
        return false;
    }
    return true;
}

bool ReadPam(const std::string& path, ffglhost::RgbaImage* image, std::string* error)
{
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        *error = "cannot read " + path;
        return false;
    }
    std::string line;
    if (!ReadHeaderLine(file.get(), &line) || line != "P7") {
        *error = path + " is not a PAM file";
        return false;
    }
    int width = -1, height = -1, depth = -1, maxval = -1;
    for (;;) {
        if (!ReadHeaderLine(file.get(), &line)) {
            *error = path + ": header has no ENDHDR";
            return false;
        }
        if (line == "ENDHDR")
            break;
        // Each scan changes its variable only when the keyword matches, so every line is tried
        // against all four and other lines pass without effect. A missing keyword leaves -1, which
        // the check below turns down.
        std::sscanf(line.c_str(), "WIDTH %d", &width);
        std::sscanf(line.c_str(), "HEIGHT %d", &height);
        std::sscanf(line.c_str(), "DEPTH %d", &depth);
        std::sscanf(line.c_str(), "MAXVAL %d", &maxval);
    }
    // The bound keeps a damaged header from asking for gigabytes.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || depth != 4 || maxval != 255) {
        *error = path + ": not an 8-bit RGBA PAM of a sensible size";
        return false;
    }
    // The caller's image is replaced only once the header has passed. If the pixel data then ends
    // early, the rows not reached stay zero.
    image->width = width;
    image->height = height;
    image->pixels.assign(static_cast<size_t>(width) * height * 4, 0);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int y = height - 1; y >= 0; --y) {
        if (std::fread(image->At(0, y), 1, rowBytes, file.get()) != rowBytes) {
            *error = path + ": pixel data ends early";
            return false;
        }
    }
    return true;
}

} // namespace crosscheck
