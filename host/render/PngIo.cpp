/*
 * Moves pictures between PNG files and memory by two libpng routes. ReadPngSize and WritePng use
 * the simplified png_image interface, while ReadPng decodes through the classic one, which lets it
 * choose how samples are converted. There libpng reports errors by a long jump: OnPngError stores
 * the text in a ReadFailure, and DecodePng returns false to ReadPng, which owns the file and the
 * buffers.
 */
#include "host/render/PngIo.h"

#include "host/render/PendingFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <vector>

namespace ffglrender {

namespace {

// A file must open before libpng sees it, so that a missing or unreadable
// file reports the system's reason rather than libpng's.
bool CheckReadable(const std::string& path, std::string* error)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        *error = "cannot read '" + path + "': " + std::strerror(errno);
        return false;
    }
    std::fclose(f);
    return true;
}

// On success the caller has to release what libpng allocated with png_image_free; on failure that
// is already done.
bool BeginRead(const std::string& path, png_image* png, std::string* error)
{
    if (!CheckReadable(path, error)) {
        return false;
    }
    // libpng requires a zeroed structure with the version set before the first call.
    std::memset(png, 0, sizeof *png);
    png->version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(png, path.c_str())) {
        *error = "cannot read '" + path + "' as PNG: " + png->message;
        png_image_free(png);
        return false;
    }
    return true;
}

} // namespace

bool ReadPngSize(const std::string& path, int* width, int* height, std::string* error)
{
    png_image png;
    if (!BeginRead(path, &png, error)) {
        return false;
    }
    *width = static_cast<int>(png.width);
    *height = static_cast<int>(png.height);
    png_image_free(&png);
    return true;
}

namespace {

// Filled by OnPngError and read after the jump. A fixed array needs no destructor, and longer
// messages are cut to 255 characters.
struct ReadFailure {
    char message[256];
};

extern "C" void OnPngError(png_structp png, png_const_charp message)
{
    auto* failure = static_cast<ReadFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    // An error handler must not return to libpng, so control goes back to the setjmp in DecodePng.
    png_longjmp(png, 1);
}

extern "C" void OnPngWarning(png_structp, png_const_charp) {}

// Plain data only between setjmp and any longjmp back to it. Sample values
// are kept as stored: 16-bit samples are scaled to 8 bits with rounding and
// no gamma conversion (libpng's simplified reader would treat them as
// linear light and brighten them).
bool DecodePng(std::FILE* file, Picture* image, std::vector<png_bytep>* rows, ReadFailure* failure)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, failure, OnPngError, OnPngWarning);
    if (!png) {
        std::snprintf(failure->message, sizeof failure->message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 at first and non-zero when OnPngError jumps back, so this branch also
    // cleans up after later libpng errors. The variables png and info are not changed between the
    // two, which keeps their values defined after the jump.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    png_set_expand(png);      // palette and low-depth grey to 8 bits, tRNS to alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    // Pictures without alpha get an opaque fourth byte after blue; those that have alpha keep it.
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Makes the row size below describe the converted rows rather than the stored ones.
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // Rows are decoded straight into the picture at four bytes a pixel, so a width of 100 must
    // give 400; a larger row would run over its end.
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4u) {
        std::snprintf(failure->message, sizeof failure->message, "unexpected row layout");
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    image->Resize(static_cast<int>(width), static_cast<int>(height));
    rows->resize(height);
    for (png_uint_32 y = 0; y < height; ++y) {
        (*rows)[y] = image->Row(static_cast<int>(y));
    }
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

bool ReadPng(const std::string& path, Picture* image, std::string* error)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        *error = "cannot read '" + path + "': " + std::strerror(errno);
        return false;
    }
    unsigned char signature[8] = {0};
    const bool isPng = std::fread(signature, 1, sizeof signature, file) == sizeof signature &&
                       png_sig_cmp(signature, 0, sizeof signature) == 0;
    // DecodePng does not tell libpng that the signature was read, so reading must start at byte 0
    // again.
    std::rewind(file);
    ReadFailure failure{};
    std::vector<png_bytep> rows;
    const bool decoded = isPng && DecodePng(file, image, &rows, &failure);
    std::fclose(file);
    if (!decoded) {
        *error = "cannot read '" + path + "' as PNG: " + (isPng ? failure.message : "not a PNG file");
        return false;
    }
    return true;
}

bool WritePng(const std::string& path, const Picture& image, std::string* error)
{
    if (image.width <= 0 || image.height <= 0) {
        *error = "cannot write '" + path + "': the picture is empty";
        return false;
    }
    if (!EnsureParentFolder(path, error)) {
        return false;
    }
    PendingFile file(path);
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    // A row stride of 0 means that the rows follow each other without gaps, as Picture stores
    // them. On failure the destructor of file removes the partial output.
    if (!png_image_write_to_file(&png, file.TempPath().c_str(), 0, image.pixels.data(), 0, nullptr)) {
        *error = "cannot write '" + path + "': " + png.message;
        png_image_free(&png);
        return false;
    }
    return file.Commit(error);
}

} // namespace ffglrender
