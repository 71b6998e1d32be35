#pragma once

namespace platform {

// Loads the GL entry points once per process, with a context current. A failed
// load stays failed: every later call answers false without trying again.
bool LoadGlEntryPoints();

} // namespace platform
