// Loading of the GL entry points the host library itself calls.
#pragma once

#include <string>

namespace ffglhost {

// Loads the entry points once per process with a context current; later calls
// return the first answer. Under EGL, GLEW reports a missing GLX display (4)
// after loading everything, which counts as success when the entry points the
// host uses are present.
bool LoadHostGlEntryPoints(std::string* error);

} // namespace ffglhost
