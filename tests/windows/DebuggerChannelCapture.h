// Catches what this process writes to the debugger channel. OutputDebugStringA
// announces its text as a DBG_PRINTEXCEPTION_C exception that the system
// swallows when no debugger listens; a vectored handler sees it first.
#pragma once

#include <string>

namespace qgtest {

class DebuggerChannelCapture {
public:
    DebuggerChannelCapture();  // starts catching
    ~DebuggerChannelCapture(); // stops
    DebuggerChannelCapture(const DebuggerChannelCapture&) = delete;
    DebuggerChannelCapture& operator=(const DebuggerChannelCapture&) = delete;

    // Everything written since the capture started, in order.
    std::string Text() const;

private:
    void* handler_ = nullptr;
};

} // namespace qgtest
