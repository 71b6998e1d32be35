#pragma once

#include <string>

namespace ffglqs {

// Writes one compile or link report ("Vertex Shader error: " + log, ...) to
// standard output with a line feed, and reports it, named by the program's
// label, through the plugin's failure report (the host's log or the debugger
// output).
void ReportShaderError(const char* label, const char* stagePrefix, const std::string& log);

} // namespace ffglqs
