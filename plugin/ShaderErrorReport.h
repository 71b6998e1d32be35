#pragma once

#include <string>

namespace ffglqs {

// Writes one compile or link report ("Vertex Shader error: " + log, ...) to the
// debugger output and to standard output, each with a line feed.
void ReportShaderError(const char* stagePrefix, const std::string& log);

} // namespace ffglqs
