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
    ffgl::ReportFailure("%s: %s%s", label, stagePrefix, log.c_str());
}

} // namespace ffglqs
