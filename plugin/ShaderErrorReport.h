#pragma once

#include <string>

namespace ffglqs {

// A line of a program assembled from parts: the part's name and the line
// within it; part nullptr for a location the namer does not know.
struct PartLine {
    const char* part = nullptr;
    int line = 0;
};

// Tells the part and its own line from a location in the driver's terms
// (source string number, line number).
using SourceNamer = PartLine (*)(int sourceNumber, int lineNumber);

// The driver's log with each location that leads a line ("0:200002(5): ",
// "0(200002) : ", "ERROR: 0:200002: ") given as the named part and its line:
// "effect, line 2, column 5: ". Lines whose location has no name stay as the
// driver wrote them.
std::string NameSourceParts(const std::string& log, SourceNamer namer);

// Writes one compile or link report ("Vertex Shader error: " + log, ...) to
// standard output with a line feed, and reports it through the plugin's
// failure report (the host's log or the debugger output) in the same form,
// followed by the program's label in brackets. With a namer, the log's
// locations name the program's parts.
void ReportShaderError(const char* label, const char* stagePrefix, const std::string& log,
                       SourceNamer namer = nullptr);

} // namespace ffglqs
