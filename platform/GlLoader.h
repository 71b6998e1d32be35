#pragma once

namespace platform {

// Loads the GL entry points once per process, with a context current, from
// any thread. A call with no context current answers false and leaves the
// load to a later call; a load that failed with a context stays failed:
// every later call answers false without trying again.
bool LoadGlEntryPoints();

} // namespace platform
