// One run of the renderer: load the plugin, answer --list, or render the
// input through a plugin instance on a headless GL context into PNG frames,
// an MP4 and a contact sheet, reporting progress and frame times.
#pragma once

#include "host/render/CommandLine.h"

#include <cstdio>
#include <string>

namespace ffglrender {

// Exit codes of the program.
constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;   // input, plugin, GL or output failure
constexpr int kExitUsage = 2;     // bad option, parameter name or value

// The plugin loaded when --plugin is not given: the one built beside the
// program.
std::string DefaultPluginPath();

// Runs the job; messages for the user go to out (results) and err
// (progress, errors: one line "ffgl-render: error: ..." per failure).
int RunRenderJob(const RenderOptions& options, std::FILE* out, std::FILE* err);

} // namespace ffglrender
