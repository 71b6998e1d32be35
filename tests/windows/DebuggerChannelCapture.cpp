/*
 * Collects the text this process sends to the debugger with OutputDebugString, which Windows
 * raises as an exception that a vectored handler can read. The constructor empties the buffer
 * before registering the handler, and the destructor unregisters it. Buffer and mutex are
 * file-wide because the callback receives no object pointer, so overlapping captures share one
 * text and a new one clears it.
 */
#include "DebuggerChannelCapture.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <mutex>

namespace qgtest {

namespace {

std::mutex captureMutex;
std::string captured;

LONG CALLBACK OnException(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    // Parameters: the text's length including its terminator, then its address.
    if (record->ExceptionCode == DBG_PRINTEXCEPTION_C && record->NumberParameters >= 2) {
        const auto length = static_cast<size_t>(record->ExceptionInformation[0]);
        const auto* text = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
        if (text && length > 0) {
            std::lock_guard<std::mutex> lock(captureMutex);
            // The length counts the terminator, so "abc" arrives as 4 and adds 3 characters.
            captured.append(text, length - 1);
        }
    }
    // The exception is only observed, so the search for a handler goes on as usual.
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

DebuggerChannelCapture::DebuggerChannelCapture()
{
    {
        std::lock_guard<std::mutex> lock(captureMutex);
        captured.clear();
    }
    handler_ = AddVectoredExceptionHandler(1, OnException);
}

DebuggerChannelCapture::~DebuggerChannelCapture()
{
    if (handler_)
        RemoveVectoredExceptionHandler(handler_);
}

std::string DebuggerChannelCapture::Text() const
{
    std::lock_guard<std::mutex> lock(captureMutex);
    return captured;
}

} // namespace qgtest
