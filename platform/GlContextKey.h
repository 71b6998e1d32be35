// Identifies the GL context current on this thread, so that objects made in one
// context are only reused there.
#pragma once

namespace platform {

// The current context, or nullptr when none is current.
void* CurrentGlContextKey();

} // namespace platform
