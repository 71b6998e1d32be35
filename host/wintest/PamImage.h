// RGBA8 frames as PAM files ("P7", TUPLTYPE RGB_ALPHA): lossless, tiny to
// read and write, and shown by ordinary image viewers.
#pragma once

#include "host/HostTextures.h"

#include <string>

namespace crosscheck {

// The image's rows run bottom to top; the file's run top to bottom, so the
// picture shows upright.
bool WritePam(const std::string& path, const ffglhost::RgbaImage& image, std::string* error);
bool ReadPam(const std::string& path, ffglhost::RgbaImage* image, std::string* error);

} // namespace crosscheck
