#include "plugin/ShaderErrorReport.h"

#include "platform/DebuggerOutput.h"

#include <cstdio>

namespace ffglqs {

void ReportShaderError(const char* stagePrefix, const std::string& log)
{
    const std::string report = std::string(stagePrefix) + log;
    platform::WriteDebuggerOutput(report.c_str());
    platform::WriteDebuggerOutput("\n");
    std::fputs(report.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace ffglqs
