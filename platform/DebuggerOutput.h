#pragma once

namespace platform {

// Writes text to an attached debugger; a no-op where there is no such channel.
void WriteDebuggerOutput(const char* text);

} // namespace platform
