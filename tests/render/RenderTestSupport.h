// Helpers of the renderer's tests: temporary folders, small PNG files made
// on the spot, and runs of the built programs (ffgl-render, ffgl-preview).
#pragma once

#include "host/render/Picture.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace rendertest {

// A fresh folder under the system's temporary folder, removed with all its
// contents at the end of the test.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Every entry name of a folder, hidden ones included, sorted; empty when the
// folder does not exist.
std::vector<std::string> FolderEntries(const std::string& folder);

// A picture whose pixel (x, y) (y from the top) is colour(x, y).
ffglrender::Picture MakePicture(int width, int height,
                                const std::function<std::array<std::uint8_t, 4>(int x, int y)>& colour);

// Writes a picture (straight alpha) as PNG; fails the test on error.
void WriteTestPng(const std::string& path, const ffglrender::Picture& picture);
ffglrender::Picture ReadTestPng(const std::string& path);

struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a program (a path) with these arguments; env entries are set (or,
// with an empty value and name starting with '-', removed) in the child.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::pair<std::string, std::string>>& env = {});

// "exit N", then what the run wrote to stdout and stderr: for failure messages.
std::string Describe(const ProgramRun& run);

// RunProgram for the built ffgl-render.
ProgramRun RunRenderer(const std::vector<std::string>& args,
                       const std::vector<std::pair<std::string, std::string>>& env = {});

// Runs ffmpeg with these arguments (after "-v error -y"); fails the test when
// it fails.
void RunFfmpeg(const std::vector<std::string>& args);

// The number of lines of text that contain the needle.
int CountLinesContaining(const std::string& text, const std::string& needle);

} // namespace rendertest
