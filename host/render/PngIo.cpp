#include "host/render/PngIo.h"

#include "host/render/PendingFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <png.h>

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

bool BeginRead(const std::string& path, png_image* png, std::string* error)
{
    if (!CheckReadable(path, error)) {
        return false;
    }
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

bool ReadPng(const std::string& path, Picture* image, std::string* error)
{
    png_image png;
    if (!BeginRead(path, &png, error)) {
        return false;
    }
    png.format = PNG_FORMAT_RGBA;
    image->Resize(static_cast<int>(png.width), static_cast<int>(png.height));
    if (!png_image_finish_read(&png, nullptr, image->pixels.data(), 0, nullptr)) {
        *error = "cannot read '" + path + "' as PNG: " + png.message;
        png_image_free(&png);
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
    if (!png_image_write_to_file(&png, file.TempPath().c_str(), 0, image.pixels.data(), 0, nullptr)) {
        *error = "cannot write '" + path + "': " + png.message;
        png_image_free(&png);
        return false;
    }
    return file.Commit(error);
}

} // namespace ffglrender
