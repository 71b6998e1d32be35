// FX_DUMP_SHADERS=DIR: every program text the plugin hands to the driver is
// also written to the folder DIR (made when missing), one file per stage,
// named by program and variant: "effect-program.fragment.glsl",
// "effect-program-variant.variant-5.fragment.glsl". A diagnostic for effect
// authors: what the driver's line numbers refer to.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The folder FX_DUMP_SHADERS names, read at each call (programs are compiled
// at set-up, and a variable set later still counts); nullptr when the
// variable is unset or empty.
const char* ShaderDumpFolder();

// The file name for one stage of one program: made only of the program's and
// the stage's letters and digits (lower case; every other character becomes
// "-"), and the variant number when variant is 0 or more. No part of it can
// leave the folder.
std::string ShaderDumpFileName(std::string_view program, int variant, std::string_view stage);

// Writes text to that file in the dump folder; does nothing when no folder
// is set. False when the folder is set and the file cannot be written.
bool DumpShaderText(std::string_view program, int variant, std::string_view stage, const std::string& text);

} // namespace platform
