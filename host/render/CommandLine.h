// The renderer's command line: what to load, what to read, how to drive the
// plugin and what to write.
#pragma once

#include "host/render/AlphaConversion.h"
#include "host/render/ContactSheet.h"
#include "host/render/GuideView.h"

#include <functional>
#include <string>
#include <vector>

namespace ffglrender {

// What every program on the host library takes: the plugin, the input and
// how the plugin is driven.
struct RunOptions {
    std::string pluginPath;            // "" = QariGlimmet.so next to the program
    std::string input = "demo";        // "demo", a PNG, a numbered PNG sequence, or a video
    int width = 0;                     // viewport; 0 = the input's size
    int height = 0;
    double fps = 0.0;                  // 0 = the video's rate, else 30
    double start = 0.0;                // seconds into the input and of host time
    double bpm = 120.0;
    double barPhase = 0.0;             // at the start time; advances with the tempo
    std::vector<std::string> assignments; // "Name=value" from --set, in order
};

struct RenderOptions : RunOptions {
    int frames = 0;                    // 0 = the input's length (demo clip: 120, still image: 1)
    bool list = false;
    bool listMarkdown = false;         // the parameter table as markdown
    bool help = false;
    std::string guidePath;             // "": no guide; else the picture guide's PNG
    std::vector<std::string> guideOnly; // the knobs on the guide; empty = all
    std::vector<std::string> guideWith; // "KNOB[,KNOB...]:Name=value", in order
    int guideColumns = 3;
    GuideView guideView;               // what each tile shows of its run
    std::vector<std::string> guideValues; // "KNOB=v1,v2,...": shown at these values
    std::string guideReport;           // "": none; else the neighbour differences
    std::string guideTitle;            // "": the plugin and "one knob moved"
    bool guideAsSet = false;           // one tile with the settings as given
    std::string outDir = "out";
    std::string name;                  // file stem; "" = from the input
    bool writePng = false;
    bool writeMp4 = true;
    bool writeSheet = true;
    Background background = Background::Black;
    SheetSettings sheet;
};

// A program's own options for ScanCommandLine: those without a value and
// those with one, and what to do with each ("" for a flag's value).
struct OwnOptions {
    std::vector<std::string> flags;
    std::vector<std::string> withValue;
    std::function<bool(const std::string& option, const std::string& value, std::string* error)> take;
};

// Walks argv (argv[0] is the program): one input as a plain argument or
// --input, "--option value" or "--option=value", the options of RunOptions
// into run and the program's own through own.take. On a bad argument returns
// false with one line naming it.
bool ScanCommandLine(int argc, const char* const* argv, RunOptions* run, const OwnOptions& own, std::string* error);

// "bad value 'V' for --OPTION: what"; returns false for the caller to return.
bool BadValue(const std::string& option, const std::string& value, const std::string& what, std::string* error);

// Fills options from argv (argv[0] is the program). On a bad argument returns
// false with one line naming it.
bool ParseCommandLine(int argc, const char* const* argv, RenderOptions* options, std::string* error);

std::string UsageText();

// Strict number reading: the whole text must be the number.
bool ParseDouble(const std::string& text, double* value);
bool ParseInt(const std::string& text, int* value);

// "1280x720" (also "1280X720"); both sides whole numbers. Zero is allowed
// here so the caller can name the problem.
bool ParseSize(const std::string& text, int* width, int* height);

// "black", "checker" or "checkerboard".
bool ParseBackground(const std::string& text, Background* background);

// "30", "29.97" or "30000/1001".
bool ParseRate(const std::string& text, double* rate);

} // namespace ffglrender
