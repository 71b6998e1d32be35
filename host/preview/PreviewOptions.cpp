/*
 * Reads the preview's command line into PreviewOptions. The options the preview adds are described
 * in an OwnOptions table with a callback that checks and stores them, and ScanCommandLine is given
 * that table together with the options struct. Conditions between two options are checked after
 * the scan, when both are known. The usage text stands beside the parser and has to be kept in
 * step with it by hand.
 */
#include "host/preview/PreviewOptions.h"

namespace ffglpreview {

namespace {

// "12:Dot_Size=14": the frame, then the assignment.
bool ParseScriptedChange(const std::string& text, ScriptedChange* change)
{
    // The first colon splits the text, so the value after the equals sign may contain colons
    // itself. A colon at position 0 means that the frame number is missing.
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0) {
        return false;
    }
    const std::string assignment = text.substr(colon + 1);
    // The number may be stored before a later test fails, so a caller must not use *change after
    // false. In the example the frame is 12 and the assignment "Dot_Size=14"; "12:=14" is refused
    // for its empty name. Whether the plugin has such a parameter is not checked here, as no
    // plugin is open yet.
    if (!ffglrender::ParseInt(text.substr(0, colon), &change->frame) || change->frame < 0 ||
        assignment.find('=') == std::string::npos || assignment[0] == '=') {
        return false;
    }
    change->assignment = assignment;
    return true;
}

} // namespace

bool ParsePreviewCommandLine(int argc, const char* const* argv, PreviewOptions* options, std::string* error)
{
    ffglrender::OwnOptions own;
    // A new option needs its name in one of these lists and a branch in take. A name without a
    // branch would fall through to the final return and be accepted without effect.
    own.flags = {"--help", "--side-by-side", "--paused", "--no-loop"};
    own.withValue = {"--window", "--background", "--frames", "--screenshot", "--set-at"};
    // options is captured as a pointer, so the callback writes directly into the caller's struct.
    // Its error parameter hides the outer one of the same name.
    own.take = [options](const std::string& arg, const std::string& value, std::string* error) {
        // Ties the option's name and value into the message, so that a branch can return the
        // refusal in one statement.
        auto bad = [&](const std::string& what) { return ffglrender::BadValue(arg, value, what, error); };
        if (arg == "--help") {
            options->help = true;
        } else if (arg == "--side-by-side") {
            options->sideBySide = true;
        } else if (arg == "--paused") {
            options->paused = true;
        } else if (arg == "--no-loop") {
            options->loop = false;
        } else if (arg == "--window") {
            // The size is written straight into the options, so after a refusal the struct may
            // hold part of it.
            if (!ffglrender::ParseSize(value, &options->windowWidth, &options->windowHeight) ||
                options->windowWidth < 1 || options->windowHeight < 1) {
                return bad("expected WIDTHxHEIGHT, for example 1280x720");
            }
        } else if (arg == "--background") {
            if (!ffglrender::ParseBackground(value, &options->background)) {
                return bad("expected black or checker");
            }
        } else if (arg == "--frames") {
            // 0 is refused because it is the stored default that stands for running until the
            // window closes.
            if (!ffglrender::ParseInt(value, &options->frames) || options->frames < 1) {
                return bad("expected a whole number of frames, at least 1");
            }
        } else if (arg == "--screenshot") {
            // An empty name has to be refused, since an empty screenshot field means that none was
            // asked for.
            if (value.empty()) {
                return bad("expected a PNG file");
            }
            options->screenshot = value;
        } else if (arg == "--set-at") {
            ScriptedChange change;
            if (!ParseScriptedChange(value, &change)) {
                return bad("expected FRAME:Name=value, for example 10:Dot_Size=14");
            }
            // Repeats are kept in command-line order, so of two changes to one parameter at the
            // same frame the later one wins.
            options->scriptedChanges.push_back(change);
        }
        return true;
    };
    if (!ffglrender::ScanCommandLine(argc, argv, options, own, error)) {
        return false;
    }
    // Tested after the scan because --frames may come after --screenshot on the command line.
    if (!options->screenshot.empty() && options->frames == 0) {
        *error = "--screenshot needs --frames: the window is saved after the last frame";
        return false;
    }
    return true;
}

std::string PreviewUsageText()
{
    // The window size, panel width and default rate are typed out here and do not follow the
    // constants in the code.
    return R"(usage: ffgl-preview [options] [INPUT]

Shows an FFGL 2.x plugin live in a window, with a control for each of its
parameters.

Input (INPUT or --input), played in a loop:
  demo                  the built-in demo clip of a moving performer (default)
  FILE.png              one still image
  PATTERN               a numbered PNG sequence: shot_%04d.png, shot_####.png,
                        or a folder of numbered PNGs
  VIDEO                 any video ffmpeg can decode
  /dev/videoN           a V4L2 camera, through ffmpeg

Plugin (as ffgl-render takes them):
  --plugin PATH         plugin to load (default: QariGlimmet.so next to ffgl-preview)
  --set NAME=VALUE      start with a parameter set; repeatable
  --size WxH            the plugin's viewport (default: the input's size)
  --fps RATE            playback rate (default: the video's rate, else 30)
  --start SECONDS       start time in the input and of host time (default 0)
  --bpm BPM             tempo (default 120)
  --bar-phase PHASE     bar phase at the start, 0..1 (default 0)

Window:
  --window WxH          window size (default 1280x720); the controls take
                        the right-hand 320 pixels, the picture is fitted
                        into the rest
  --side-by-side        the input beside the output
  --background KIND     under transparent areas: checker (default) or black
  --paused              start paused
  --no-loop             stop at the end of the input instead of looping

Keys: Space play/pause, Right step one frame, I input beside output,
B background, S save the plugin's frame as PNG, P print the settings as
--set arguments for ffgl-render, Esc quit.

Headless runs (tests; any X server, Xvfb too):
  --frames N            draw N frames on a fixed clock (frame i at START + i/FPS,
                        as ffgl-render does), then close and print what was
                        left alive
  --screenshot FILE     save the whole window, controls included, as PNG
                        after the last frame
  --set-at FRAME:NAME=VALUE
                        test hook: change a parameter through its control at
                        the start of frame FRAME (0 is the first); repeatable
)";
}

} // namespace ffglpreview
