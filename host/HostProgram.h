// A GL program the host side draws with itself (test and benchmark passes,
// state probes), compiled and linked from two shader texts.
#pragma once

#include "host/HostGl.h"

namespace ffglhost {

// The linked program, or 0 when a stage does not compile or the link fails.
GLuint LinkHostProgram(const char* vertex, const char* fragment);

} // namespace ffglhost
