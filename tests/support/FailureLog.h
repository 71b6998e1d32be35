// The failure reports of the plugin code linked into the test binary, kept in
// order: the GL test main hands the report function this log as the host's.
#pragma once

#include <string>
#include <vector>

namespace qgtest {

// Installs the log as the host's log function of the linked plugin code.
void InstallFailureLog();

// Every report since the binary started, one line each (without line feed).
std::vector<std::string> FailureReports();

// Reports after the first `from` that contain `text`.
int CountReportsContaining(const std::string& text, std::size_t from = 0);

} // namespace qgtest
