// PNG files through libpng: any PNG colour type and depth in, 8-bit RGBA out
// (straight alpha, as PNG stores it).
#pragma once

#include "host/render/Picture.h"

#include <string>

namespace ffglrender {

// Reads the whole file into an RGBA image with straight alpha. On failure
// the error names the file and the reason.
bool ReadPng(const std::string& path, Picture* image, std::string* error);

// Writes straight-alpha RGBA under a temporary name and renames it into
// place when complete.
bool WritePng(const std::string& path, const Picture& image, std::string* error);

// Reads only the size from the header.
bool ReadPngSize(const std::string& path, int* width, int* height, std::string* error);

} // namespace ffglrender
