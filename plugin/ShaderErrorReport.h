#pragma once

#include <string>

namespace ffglqs {

// Writes one compile or link report ("Vertex Shader error: " + log, ...) to
// standard output with a line feed, and reports it through the plugin's
// failure report (the host's log or the debugger output) in the same form,
// followed by the program's label in brackets.
void ReportShaderError(const char* label, const char* stagePrefix, const std::string& log);

} // namespace ffglqs
