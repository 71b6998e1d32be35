/*
 * Hands text to the debugger on Windows, skipping null; elsewhere the text is ignored.
 */
#include "platform/DebuggerOutput.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {

void WriteDebuggerOutput(const char* text)
{
#ifdef _WIN32
    if (text != nullptr) {
        OutputDebugStringA(text);
    }
#else
    (void)text;
#endif
}

} // namespace platform
