/*
 * Gives the render tests scratch folders, test pictures and a way to run programs and look at the
 * result. RunProgram carries most of it: it forks, sends the child's stdout and stderr to two
 * files in a TempFolder, waits, then reads both files into the ProgramRun before that folder is
 * deleted. RunRenderer goes through it, while RunFfmpeg uses RunAndCapture and turns a failed run
 * into a test failure.
 */
#include "RenderTestSupport.h"

#include "host/render/ChildProcess.h"
#include "host/render/PngIo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace rendertest {

namespace fs = std::filesystem;

TempFolder::TempFolder()
{
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string,
    // and path_ is taken from it only after the call.
    std::string pattern = (fs::temp_directory_path() / "ffgl-render-test-XXXXXX").string();
    const char* made = ::mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr) << "mkdtemp failed";
    path_ = pattern;
}

TempFolder::~TempFolder()
{
    // The error_code form reports failure without throwing, which matters in a destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    // Directory iteration has no defined order; sorting lets tests compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

ffglrender::Picture MakePicture(int width, int height,
                                const std::function<std::array<std::uint8_t, 4>(int x, int y)>& colour)
{
    ffglrender::Picture picture;
    picture.Resize(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::array<std::uint8_t, 4> c = colour(x, y);
            std::copy(c.begin(), c.end(), picture.Pixel(x, y));
        }
    }
    return picture;
}

void WriteTestPng(const std::string& path, const ffglrender::Picture& picture)
{
    std::string error;
    ASSERT_TRUE(ffglrender::WritePng(path, picture, &error)) << error;
}

ffglrender::Picture ReadTestPng(const std::string& path)
{
    ffglrender::Picture picture;
    std::string error;
    // A function that returns a value cannot use ASSERT, so a failed read is recorded and the
    // picture is still returned.
    EXPECT_TRUE(ffglrender::ReadPng(path, &picture, &error)) << error;
    return picture;
}

namespace {

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::pair<std::string, std::string>>& env)
{
    TempFolder logs;
    const std::string outPath = logs / "stdout";
    const std::string errPath = logs / "stderr";
    const pid_t pid = ::fork();
    if (pid == 0) {
        // This runs in the child, so the test process keeps its own environment. The entry
        // {"-PATH", ""} removes PATH.
        for (const auto& [name, value] : env) {
            if (!name.empty() && name[0] == '-') {
                ::unsetenv(name.c_str() + 1);
            } else {
                ::setenv(name.c_str(), value.c_str(), 1);
            }
        }
        // 126 marks a failed redirection and 127 a failed exec. _exit skips the exit handlers
        // inherited from the test process.
        if (!std::freopen(outPath.c_str(), "w", stdout) || !std::freopen(errPath.c_str(), "w", stderr)) {
            ::_exit(126);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ProgramRun run;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Death by a signal is reported as a shell would: signal 11 gives 139.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadWhole(outPath);
    run.err = ReadWhole(errPath);
    return run;
}

std::string Describe(const ProgramRun& run)
{
    return "exit " + std::to_string(run.exitCode) + "\nstdout:\n" + run.out + "stderr:\n" + run.err;
}

ProgramRun RunRenderer(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& env)
{
    return RunProgram(QG_RENDER_PATH, args, env);
}

void RunFfmpeg(const std::vector<std::string>& args)
{
    // With -nostdin ffmpeg does not read the terminal, and with -y it overwrites without asking.
    std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-nostdin", "-y"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string output;
    std::string tail;
    std::string error;
    int code = -1;
    ASSERT_TRUE(ffglrender::RunAndCapture(argv, &output, &code, &tail, &error)) << error;
    ASSERT_EQ(code, 0) << "ffmpeg failed: " << tail;
}

int CountLinesContaining(const std::string& text, const std::string& needle)
{
    std::istringstream lines(text);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        // A line holding the needle twice still counts once.
        count += line.find(needle) != std::string::npos ? 1 : 0;
    }
    return count;
}

} // namespace rendertest
