// Says what failed, once: a failure that repeats every frame is reported on
// its first occurrence only. Reports go to the host's log function when the
// host gave one (SetLogCallback), otherwise to the platform's debugger output.
#pragma once

#include "ffgl/FFGLTypes.h"

#include <cstddef>

namespace ffgl {

// printf-style; the text is cut at 511 characters. Allocates nothing.
void ReportFailure(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// The host's log function, or nullptr to go back to the debugger output.
void SetHostLog(LogCallbackFunction callback);

// Reports made so far in this process, repeats not counted.
std::size_t FailureReportCount();

} // namespace ffgl
