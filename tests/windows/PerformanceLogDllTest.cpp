// The performance log of the shipped DLL on Windows: with FX_PERF set, the
// plugin finds the documents folder through the shell and appends its line to
// "QarFX\perf.log" there, through the wide-character calls.
#include "ShellFolderOverride.h"
#include "WglTestContext.h"

#include "host/HostGl.h"
#include "host/HostTextures.h"
#include "host/PluginHost.h"
#include "host/PluginLibrary.h"

#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Sets a variable of the C runtime's environment, which the DLL shares with
// this program (both use msvcrt), and removes it again.
class EnvironmentOverride {
public:
    EnvironmentOverride(const char* name, const char* value) : name_(name) { _putenv_s(name, value); }
    ~EnvironmentOverride() { _putenv_s(name_, ""); }

private:
    const char* name_;
};

std::string ReadWholeFile(const std::wstring& path)
{
    std::string content;
    std::FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file)
        return content;
    char buffer[4096];
    size_t length;
    while ((length = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        content.append(buffer, length);
    std::fclose(file);
    return content;
}

bool FileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(WindowsPerformanceLog, PluginAppendsItsLineInTheDocumentsFolder)
{
    const std::wstring documents = qgtest::TempFolder() + L"qg perf \u03A9";
    const std::wstring folder = documents + L"\\QarFX";
    const std::wstring log = folder + L"\\perf.log";
    CreateDirectoryW(documents.c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
    DeleteFileW(log.c_str());
    ASSERT_TRUE(FileExists(folder));

    qgtest::DocumentsFolderOverride personal(documents);
    ASSERT_TRUE(personal.Ok());
    EnvironmentOverride perf("FX_PERF", "1");

    qgtest::WglTestContext context;
    ASSERT_TRUE(context.Ready()) << context.Error();
    std::string error;
    // Loaded here, after the overrides, so that its folder list is fresh.
    auto library = ffglhost::PluginLibrary::Load(QG_PLUGIN_DLL, &error);
    ASSERT_TRUE(library) << error;
    ffglhost::PluginHost host(*library);
    ASSERT_TRUE(host.Initialise().Succeeded());

    constexpr int kSize = 64;
    void* instance = host.Instantiate(FFGLViewportStruct{0, 0, kSize, kSize}).Pointer();
    ASSERT_NE(instance, nullptr);
    const std::uint8_t grey[4] = {128, 128, 128, 255};
    ffglhost::InputTexture input;
    ASSERT_TRUE(input.Create(ffglhost::MakeSolidImage(kSize, kSize, grey), &error)) << error;
    ffglhost::HostFramebuffer target;
    ASSERT_TRUE(target.Create(kSize, kSize, &error)) << error;

    // A line is due five seconds after the first frame; allow three times that.
    const auto start = std::chrono::steady_clock::now();
    int frames = 0;
    while (!FileExists(log) && std::chrono::steady_clock::now() - start < std::chrono::seconds(15)) {
        host.SetTime(instance, frames / 60.0);
        glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        glViewport(0, 0, kSize, kSize);
        ASSERT_TRUE(host.Process(instance, &input.record, target.framebuffer).Succeeded());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        ++frames;
        Sleep(10);
    }

    EXPECT_TRUE(host.Deinstantiate(instance).Succeeded());
    EXPECT_TRUE(host.Deinitialise().Succeeded());
    input.Release();
    target.Release();

    const std::string content = ReadWholeFile(log);
    ASSERT_FALSE(content.empty()) << "no perf.log in the documents folder after " << frames << " frames";
    EXPECT_NE(content.find("Qari Glimmet"), std::string::npos) << content;
    EXPECT_NE(content.find("   64x64    scale 100%"), std::string::npos) << content;
    EXPECT_NE(content.find(" fps  gpu "), std::string::npos) << content;
    EXPECT_EQ(content.back(), '\n');

    DeleteFileW(log.c_str());
    RemoveDirectoryW(folder.c_str());
    RemoveDirectoryW(documents.c_str());
}

} // namespace
