// One run of the preview: load the plugin, open a window with a GL 4.1 core
// context, and draw the input through a plugin instance every frame, with
// the controls beside the picture, until the window closes or a headless run
// has drawn its frames.
#pragma once

#include "host/preview/PreviewOptions.h"

#include <cstdio>

namespace ffglpreview {

// Exit codes besides ffgl-render's (0 success, 1 failure, 2 usage).
constexpr int kExitNoWindow = 3; // no display to open a window on

// Messages for the user go to out (results) and err (errors: one line
// "ffgl-preview: error: ..." per failure).
int RunPreview(const PreviewOptions& options, std::FILE* out, std::FILE* err);

} // namespace ffglpreview
