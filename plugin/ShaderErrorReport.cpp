#include "plugin/ShaderErrorReport.h"

#include "ffgl/FailureReport.h"

#include <cstdio>

namespace ffglqs {

void ReportShaderError(const char* label, const char* stagePrefix, const std::string& log)
{
    std::fputs(stagePrefix, stdout);
    std::fputs(log.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    // The stage's words lead, as on standard output; the program's label
    // follows the driver's log.
    const bool logEndsLine = !log.empty() && log.back() == '\n';
    ffgl::ReportFailure("%s%s%s(%s)", stagePrefix, log.c_str(), logEndsLine ? "" : " ", label);
}

} // namespace ffglqs
