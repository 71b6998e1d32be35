// The renderer's demo clip as a host input picture: a performer keyed with
// soft edges on a transparent background who stands, sprints and jumps, so
// the mask, motion, physics and debris all have something to act on.
#pragma once

#include "host/HostTextures.h"

namespace qgtest {

// The clip's frame at a time, premultiplied, rows bottom to top as GL stores
// them.
ffglhost::RgbaImage DemoClipFrame(double seconds, int width, int height);

} // namespace qgtest
