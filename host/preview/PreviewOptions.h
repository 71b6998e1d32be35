// The preview's command line: what to load and read, how to drive the
// plugin, the window, and the headless run that tests use.
#pragma once

#include "host/render/AlphaConversion.h"
#include "host/render/CommandLine.h"

#include <string>
#include <vector>

namespace ffglpreview {

// A parameter change made by script at the start of a frame, as if its
// control had been moved just before that frame was drawn.
struct ScriptedChange {
    int frame = 0;
    std::string assignment; // "Name=value", as --set takes it
};

// The run options as ffgl-render has them; a V4L2 camera (/dev/video0) is one
// more kind of input.
struct PreviewOptions : ffglrender::RunOptions {
    std::vector<ScriptedChange> scriptedChanges; // --set-at (a test hook)
    int windowWidth = 1280;
    int windowHeight = 720;
    bool sideBySide = false;           // the input beside the output
    ffglrender::Background background = ffglrender::Background::Checkerboard;
    bool paused = false;
    bool loop = true;
    int frames = 0;                    // 0 = until the window closes; N = N frames on a fixed clock, then close
    std::string screenshot;            // PNG of the whole window after the last of --frames
    bool help = false;
};

// Fills options from argv (argv[0] is the program). On a bad argument returns
// false with one line naming it.
bool ParsePreviewCommandLine(int argc, const char* const* argv, PreviewOptions* options, std::string* error);

std::string PreviewUsageText();

} // namespace ffglpreview
