/*
 * Turns argv into option structs through one shared walk. ScanCommandLine splits each argument
 * into a name and a value, hands the names in kRunOptions to TakeRunOption and passes the rest to
 * the caller's own.take, which ParseCommandLine supplies for the renderer. Values go through the
 * small Parse functions, which report only true or false; BadValue adds the option's name and the
 * expected form. The first bad argument ends the walk, and by then earlier options, and sometimes
 * the bad value itself, are already stored, so the structs are meaningful only after a true
 * result.
 */
#include "host/render/CommandLine.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace ffglrender {

// Wraps strtod, which is more lenient than a command line should be. *value is written only on
// success, so a default held there survives a failed parse. The decimal sign follows the C locale
// in force, a point unless the program has changed it.
bool ParseDouble(const std::string& text, double* value)
{
    // Both cases would slip past strtod: for "" it converts nothing and leaves end on the
    // terminating zero, which looks like a complete read of 0, and for " 5" it skips the space.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    // strtod sets errno on a range error but does not clear it on success, so a value left by an
    // earlier call would reject a good number.
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // "12abc" leaves end on the 'a', and "1e999" sets errno. "inf" and "nan" are read without any
    // error, so isfinite has to turn them away.
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) {
        return false;
    }
    *value = v;
    return true;
}

// The same scheme as ParseDouble with strtol in base 10, so "0x10" stops at the 'x' and fails,
// while "010" is ten. A leading sign is accepted; callers that want none must check for it
// themselves.
bool ParseInt(const std::string& text, int* value)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // Where long is wider than int, 3000000000 converts without an error and only the INT_MAX test
    // catches it. Where the two are equally wide, strtol reports the overflow through errno.
    if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX) {
        return false;
    }
    *value = static_cast<int>(v);
    return true;
}

bool ParseSize(const std::string& text, int* width, int* height)
{
    // Splitting at the first x leaves any later one in the right half, where ParseInt refuses it:
    // "1280x720x2" gives "1280" and "720x2" and fails.
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos) {
        return false;
    }
    int w = 0;
    int h = 0;
    const std::string left = text.substr(0, x);
    const std::string right = text.substr(x + 1);
    // ParseInt takes signs, so "+1280x720" would pass without these tests. Both halves are parsed
    // into locals first, so width and height change together or not at all.
    if (left.empty() || right.empty() || left[0] == '-' || left[0] == '+' || right[0] == '-' || right[0] == '+' ||
        !ParseInt(left, &w) || !ParseInt(right, &h)) {
        return false;
    }
    *width = w;
    *height = h;
    return true;
}

// A fraction keeps rates exact that a short decimal cannot: "30000/1001" gives 29.97002997. Only
// the first slash splits, so "30/1/1" fails because "1/1" is not a number.
bool ParseRate(const std::string& text, double* rate)
{
    const std::size_t slash = text.find('/');
    double v = 0.0;
    if (slash == std::string::npos) {
        if (!ParseDouble(text, &v)) {
            return false;
        }
    } else {
        double num = 0.0;
        double den = 0.0;
        if (!ParseDouble(text.substr(0, slash), &num) || !ParseDouble(text.substr(slash + 1), &den) || den == 0.0) {
            return false;
        }
        v = num / den;
    }
    // The range is tested on the quotient, not on its parts, so "60000/1001" is fine although its
    // numerator is far above 1000. A division that overflows to infinity fails the upper bound.
    if (!(v > 0.0) || v > 1000.0) {
        return false;
    }
    *rate = v;
    return true;
}

namespace {

bool ParseOutputs(const std::string& text, RenderOptions* options)
{
    // Clearing all three first makes the list replace the defaults instead of adding to them:
    // "png" alone turns the MP4 and the sheet off. The flags stay cleared when the list turns out
    // to be bad.
    options->writePng = options->writeMp4 = options->writeSheet = false;
    std::stringstream list(text);
    std::string item;
    bool any = false;
    // getline yields an empty item for "png,,mp4", which matches no name and fails, but none after
    // a trailing comma, so "png," is accepted.
    while (std::getline(list, item, ',')) {
        if (item == "png") {
            options->writePng = true;
        } else if (item == "mp4") {
            options->writeMp4 = true;
        } else if (item == "sheet") {
            options->writeSheet = true;
        } else {
            return false;
        }
        any = true;
    }
    // An empty text yields no items at all; without this it would count as a valid request to
    // write nothing.
    return any;
}

} // namespace

// Names are matched exactly and in lower case; *background keeps its old value when none fits.
bool ParseBackground(const std::string& text, Background* background)
{
    if (text == "black") {
        *background = Background::Black;
    } else if (text == "checker" || text == "checkerboard") {
        *background = Background::Checkerboard;
    } else {
        return false;
    }
    return true;
}

// For "--fps 0" the message begins "bad value '0' for --fps: expected frames per second". It
// overwrites whatever *error held, and the pointer must not be null.
bool BadValue(const std::string& option, const std::string& value, const std::string& what, std::string* error)
{
    *error = "bad value '" + value + "' for " + option + ": " + what;
    return false;
}

namespace {

bool IsOneOf(const std::string& arg, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        if (arg == name) {
            return true;
        }
    }
    return false;
}

bool TakeInput(const std::string& value, RunOptions* run, bool* inputGiven, std::string* error)
{
    // A separate flag is needed because run->input starts as "demo", so its content cannot tell
    // whether the user named an input. Naming the same input twice is refused too.
    if (*inputGiven) {
        *error = "more than one input given: '" + run->input + "' and '" + value + "'";
        return false;
    }
    run->input = value;
    *inputGiven = true;
    return true;
}

// The options of RunOptions; false with the error set when the value is bad.
bool TakeRunOption(const std::string& arg, const std::string& value, RunOptions* run, bool* inputGiven,
                   std::string* error)
{
    auto bad = [&](const std::string& what) { return BadValue(arg, value, what, error); };
    if (arg == "--plugin") {
        // An empty path is the marker for the default plugin in RunOptions, so "--plugin=" is
        // refused instead of quietly meaning the default.
        if (value.empty()) {
            return bad("expected a plugin file");
        }
        run->pluginPath = value;
    } else if (arg == "--input") {
        if (value.empty()) {
            return bad("expected \"demo\", a PNG, a numbered PNG sequence or a video file");
        }
        return TakeInput(value, run, inputGiven, error);
    } else if (arg == "--size") {
        if (!ParseSize(value, &run->width, &run->height)) {
            return bad("expected WIDTHxHEIGHT, for example 1280x720");
        }
        // ParseSize lets zero through, but in RunOptions 0 stands for the input's size, so an
        // explicit "0x720" must stop here or it would be taken for that marker.
        if (run->width < 1 || run->height < 1) {
            return bad("width and height must be at least 1 pixel");
        }
    } else if (arg == "--fps") {
        if (!ParseRate(value, &run->fps)) {
            return bad("expected frames per second above 0 and at most 1000, for example 30 or 30000/1001");
        }
    } else if (arg == "--start") {
        // ParseDouble stores the number before its range is tested, so after "--start -1" the
        // field already holds -1 when the error is returned. The tempo and bar phase below work
        // the same way, while ParseRate tests the range before it stores.
        if (!ParseDouble(value, &run->start) || run->start < 0.0) {
            return bad("expected seconds, 0 or more");
        }
    } else if (arg == "--bpm") {
        if (!ParseDouble(value, &run->bpm) || !(run->bpm > 0.0) || run->bpm > 999.0) {
            return bad("expected beats per minute above 0 and at most 999");
        }
    } else if (arg == "--bar-phase") {
        if (!ParseDouble(value, &run->barPhase) || run->barPhase < 0.0 || run->barPhase >= 1.0) {
            return bad("expected a phase from 0 up to (not including) 1");
        }
    } else if (arg == "--set") {
        // Only the shape is checked: some name before the first '='. "Hue=" with an empty value
        // passes. Repeated settings are appended in the order given.
        if (value.find('=') == std::string::npos || value[0] == '=') {
            return bad("expected Name=value, for example Dot_Size=14");
        }
        run->assignments.push_back(value);
    }
    return true;
}

// Must stay in step with the branches of TakeRunOption: a name listed here without a branch there
// would be accepted and its value dropped, and a branch without an entry here is never reached.
const std::vector<std::string> kRunOptions = {"--plugin", "--input", "--size", "--fps",
                                              "--start",  "--bpm",   "--bar-phase", "--set"};

} // namespace

bool ScanCommandLine(int argc, const char* const* argv, RunOptions* run, const OwnOptions& own, std::string* error)
{
    bool inputGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // The short form goes straight to own.take as "--help", without a look at own.flags, so
        // each caller's take has to cope with that name. The walk then goes on, so a bad argument
        // after a help request still fails.
        if (arg == "-h") {
            if (!own.take("--help", "", error)) {
                return false;
            }
            continue;
        }
        // Keeps a mistyped "-fps" from being taken for an input file. A file whose name starts
        // with a dash can still be given through --input, whose value is not tested for dashes.
        if (!arg.empty() && arg[0] == '-' && arg.compare(0, 2, "--") != 0) {
            *error = "unknown option '" + arg + "' (see --help)";
            return false;
        }
        if (arg.compare(0, 2, "--") != 0) {
            if (arg.empty()) {
                *error = "empty input name";
                return false;
            }
            if (!TakeInput(arg, run, &inputGiven, error)) {
                return false;
            }
            continue;
        }
        std::string value;
        bool hasValue = false;
        // Only the first '=' splits, so "--set=Dot_Size=14" becomes "--set" with the value
        // "Dot_Size=14". hasValue is kept apart from the text so that "--name=" counts as an empty
        // value and does not swallow the next argument.
        const std::size_t eq = arg.find('=');
        if (eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }

        if (IsOneOf(arg, own.flags)) {
            if (hasValue) {
                *error = "option " + arg + " takes no value";
                return false;
            }
            if (!own.take(arg, "", error)) {
                return false;
            }
            continue;
        }
        const bool runOption = IsOneOf(arg, kRunOptions);
        if (!runOption && !IsOneOf(arg, own.withValue)) {
            *error = "unknown option '" + arg + "' (see --help)";
            return false;
        }
        if (!hasValue) {
            if (i + 1 >= argc) {
                *error = "option " + arg + " needs a value";
                return false;
            }
            // The next argument is taken whatever it looks like. That lets "--start -5" reach the
            // range message instead of "unknown option", but also makes "--out --list" name a
            // folder "--list". The increment keeps the loop from reading it again.
            value = argv[++i];
        }
        const bool taken = runOption ? TakeRunOption(arg, value, run, &inputGiven, error) : own.take(arg, value, error);
        if (!taken) {
            return false;
        }
    }
    return true;
}

bool ParseCommandLine(int argc, const char* const* argv, RenderOptions* options, std::string* error)
{
    OwnOptions own;
    // Each name in these two lists needs a branch in the take function below, which returns true
    // for a name it does not know.
    own.flags = {"--help", "--list", "--list-markdown", "--guide-as-set"};
    own.withValue = {"--frames", "--out", "--name", "--write", "--background",
                     "--sheet-tiles", "--sheet-columns", "--sheet-width",
                     "--guide", "--guide-only", "--guide-with", "--guide-columns",
                     "--guide-shrink", "--guide-panels", "--guide-crop", "--guide-moments",
                     "--guide-values", "--guide-report", "--guide-title"};
    // Captures the same RenderOptions that is passed to ScanCommandLine as its RunOptions base, so
    // shared and own options land in one object. The error parameter hides the outer one; both are
    // the same pointer during the scan.
    own.take = [options](const std::string& arg, const std::string& value, std::string* error) {
        auto bad = [&](const std::string& what) { return BadValue(arg, value, what, error); };
        if (arg == "--help" || arg == "--list") {
            (arg == "--help" ? options->help : options->list) = true;
        } else if (arg == "--list-markdown") {
            options->listMarkdown = true;
        } else if (arg == "--guide-as-set") {
            options->guideAsSet = true;
        } else if (arg == "--guide-shrink") {
            if (!ParseInt(value, &options->guideView.shrink) || options->guideView.shrink < 1 ||
                options->guideView.shrink > 16) {
                return bad("expected a whole factor from 1 to 16");
            }
        } else if (arg == "--guide-panels") {
            if (!ParseGuidePanels(value, &options->guideView)) {
                return bad("expected whole, crop or both");
            }
        } else if (arg == "--guide-crop") {
            if (!ParseGuideCrop(value, &options->guideView)) {
                return bad("expected X,Y,WxH in drawn pixels from the top left, for example 480,200,320x180");
            }
        } else if (arg == "--guide-moments") {
            if (!ParseGuideMoments(value, &options->guideView)) {
                return bad("expected frames of the run from 0, comma-separated, for example 5,10,15");
            }
        } else if (arg == "--guide-values") {
            if (value.find('=') == std::string::npos) {
                return bad("expected KNOB=v1,v2,..., for example Hue=0,0.35,0.7");
            }
            options->guideValues.push_back(value);
        } else if (arg == "--guide-report" || arg == "--guide-title") {
            // An empty text means "no report" or "default title" in RenderOptions, so it cannot be
            // given explicitly.
            if (value.empty()) {
                return bad(arg == "--guide-report" ? "expected a file" : "expected a text");
            }
            (arg == "--guide-report" ? options->guideReport : options->guideTitle) = value;
        } else if (arg == "--guide") {
            if (value.empty()) {
                return bad("expected a PNG file");
            }
            options->guidePath = value;
        } else if (arg == "--guide-only") {
            std::stringstream names(value);
            std::string name;
            // Starts afresh, so a second --guide-only replaces the first, whereas --guide-with and
            // --guide-values add up. The names are not compared with the plugin's parameters here.
            options->guideOnly.clear();
            while (std::getline(names, name, ',')) {
                if (name.empty()) {
                    return bad("expected a comma-separated list of parameter names");
                }
                options->guideOnly.push_back(name);
            }
            if (options->guideOnly.empty()) {
                return bad("expected a comma-separated list of parameter names");
            }
        } else if (arg == "--guide-with") {
            const std::size_t colon = value.find(':');
            // The '=' is searched from the colon on, so one in the knob list does not count:
            // "A=B:C" is refused, while "Debris,Ground:Material=Sparks" has its colon at 13 and
            // its '=' after it.
            if (colon == std::string::npos || colon == 0 || value.find('=', colon) == std::string::npos) {
                return bad("expected KNOB[,KNOB...]:Name=value, for example Debris,Ground:Material=Sparks");
            }
            options->guideWith.push_back(value);
        } else if (arg == "--guide-columns") {
            if (!ParseInt(value, &options->guideColumns) || options->guideColumns < 1 || options->guideColumns > 100) {
                return bad("expected a number of columns from 1 to 100");
            }
        } else if (arg == "--frames") {
            // Zero frames stands for the input's length, which is reached by leaving the option
            // out, not by passing 0.
            if (!ParseInt(value, &options->frames) || options->frames < 1) {
                return bad("expected a whole number of frames, at least 1");
            }
        } else if (arg == "--out") {
            if (value.empty()) {
                return bad("expected a folder");
            }
            options->outDir = value;
        } else if (arg == "--name") {
            // The stem must not lead out of the output folder, which rules out any slash and,
            // through the leading dot, names such as "..".
            if (value.empty() || value.find('/') != std::string::npos || value[0] == '.') {
                return bad("expected a file name stem without folders");
            }
            options->name = value;
        } else if (arg == "--write") {
            if (!ParseOutputs(value, options)) {
                return bad("expected a comma-separated list of png, mp4 and sheet");
            }
        } else if (arg == "--background") {
            if (!ParseBackground(value, &options->background)) {
                return bad("expected black or checker");
            }
        } else if (arg == "--sheet-tiles") {
            if (!ParseInt(value, &options->sheet.tiles) || options->sheet.tiles < 1 || options->sheet.tiles > 1000) {
                return bad("expected a number of frames from 1 to 1000");
            }
        } else if (arg == "--sheet-columns") {
            if (!ParseInt(value, &options->sheet.columns) || options->sheet.columns < 1 || options->sheet.columns > 100) {
                return bad("expected a number of columns from 1 to 100");
            }
        } else if (arg == "--sheet-width") {
            if (!ParseInt(value, &options->sheet.tileWidth) || options->sheet.tileWidth < 16 ||
                options->sheet.tileWidth > 4096) {
                return bad("expected a tile width from 16 to 4096 pixels");
            }
        }
        return true;
    };
    return ScanCommandLine(argc, argv, options, own, error);
}

std::string UsageText()
{
    // A raw string, printed as laid out here; it ends at the first closing parenthesis followed by
    // a double quote, so the text must not contain that pair. The defaults are typed by hand and
    // have to be changed together with those in RunOptions, RenderOptions and SheetSettings.
    return R"(usage: ffgl-render [options] [INPUT]

Renders a clip through an FFGL 2.x plugin on a headless OpenGL context.

Input (INPUT or --input):
  demo                  the built-in demo clip of a moving performer (default)
  FILE.png              one still image, repeated for every frame
  PATTERN               a numbered PNG sequence: shot_%04d.png, shot_####.png,
                        or a folder of numbered PNGs
  VIDEO                 any video ffmpeg can decode (alpha kept when present)

Plugin:
  --plugin PATH         plugin to load (default: QariGlimmet.so next to ffgl-render)
  --list                print every parameter with type, range, default, options
  --list-markdown       print the parameters as a markdown table (display
                        name, range or options, default)
  --set NAME=VALUE      set a parameter; options by name or index
                        (--set Dot_Size=14 --set Material=Sparks); repeatable

Timing and viewport:
  --size WxH            viewport (default: the input's size; demo 1280x720)
  --fps RATE            frames per second (default: the video's rate, else 30)
  --frames N            frames to render (default: the whole input; demo 120)
  --start SECONDS       start time in the input and of host time (default 0)
  --bpm BPM             tempo (default 120)
  --bar-phase PHASE     bar phase at the start, 0..1 (default 0)

Output (under --out, default "out"):
  --write LIST          any of png,mp4,sheet (default mp4,sheet)
  --name STEM           file name stem (default: demo, or the input's name)
  --background KIND     under transparent areas in the MP4: black or checker
  --sheet-tiles N       frames on the contact sheet (default 12)
  --sheet-columns N     columns of the contact sheet (default 4)
  --sheet-width PX      width of one contact sheet tile (default 320)

Picture guide (instead of the outputs above):
  --guide FILE.png      every knob at its minimum, default and maximum (or at
                        each option), the others at their defaults and --set;
                        --size is what each tile's run draws (default
                        320x180), --frames the frames it runs (default 12)
  --guide-only LIST     only these knobs, comma-separated (Dot_Size,Material)
  --guide-with K:N=V    show the knobs K (comma-separated) with N set to V, for
                        a knob that does nothing otherwise; the tiles say so;
                        repeatable (--guide-with Debris,Ground:Material=Sparks)
  --guide-columns N     tiles per row; a knob with more wraps (default 3)
  --guide-values K=V,.. show the knob K at these values instead (Hue=0,0.35,0.7);
                        repeatable
  --guide-panels KIND   what a tile shows: whole (the frame, default), crop (the
                        --guide-crop region at 1:1) or both side by side
  --guide-shrink N      the whole frame at 1/N of --size (default 1)
  --guide-crop X,Y,WxH  the region at 1:1, in drawn pixels from the top left
  --guide-moments LIST  frames of each tile's run shown side by side, from 0
                        (5,10,15); default: the last frame
  --guide-report FILE   write how much neighbouring tiles differ: knob, the two
                        captions and the share of pixels, in percent, where a
                        channel differs by 6/255 or more; tab-separated
  --guide-title TEXT    the header line
  --guide-as-set        one tile with the --set settings, no knob moved
)";
}

} // namespace ffglrender
