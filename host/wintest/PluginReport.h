// What a host reads from the plugin, as text lines: description, capabilities,
// parameter table and an instance's display names and texts. Two builds of
// the plugin must give the same lines.
#pragma once

#include "host/PluginHost.h"

#include <string>
#include <vector>

namespace crosscheck {

// Plugin-wide answers (codes 0, 13, 10, 4, 5, 6, 15, 41, 31, 35, 36). Call
// after initialise. Appends a line starting "error:" for each answer that
// failed where it must not.
void DescribePlugin(const ffglhost::PluginHost& host, std::vector<std::string>* lines);

// Per-instance answers (codes 51, 7, 9) for every parameter.
void DescribeInstance(const ffglhost::PluginHost& host, void* instance, const std::string& label,
                      std::vector<std::string>* lines);

// The first differing line of two reports ("" when equal).
std::string FirstDifference(const std::vector<std::string>& expected, const std::vector<std::string>& actual);

} // namespace crosscheck
