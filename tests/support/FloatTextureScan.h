// Reads back every float texture a plugin made and looks for NaN and infinity.
// Temporal state (smoothed fields, physics springs, debris pieces) feeds the
// next frame: a non-finite texel there poisons every later frame even where
// the output guard hides it from the host today.
#pragma once

#include "host/HostGl.h"

#include <set>
#include <string>

namespace qgtest {

// Texture names alive in the current context (every name below the next one
// the driver would hand out).
std::set<GLuint> LiveTextureNames();

// Checks every float texture (16- or 32-bit float formats) among names whose
// name is not in ignore. "" when all their texels are finite; otherwise one
// line per texture with the count and the first bad texel, and a line for a
// GL error left pending before the scan. The texture binding of the active
// unit and the pixel pack state are left as found.
std::string NonFiniteTexels(const std::set<GLuint>& names, const std::set<GLuint>& ignore);

} // namespace qgtest
