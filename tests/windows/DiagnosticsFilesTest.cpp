// The Windows side of what the diagnostics touch: the documents folder from
// the shell, UTF-8 paths through the wide-character file calls (and the ANSI
// code page for paths that are not UTF-8), and local time. Everything lives in
// the Wine prefix inside the build folder.
#include "ShellFolderOverride.h"

#include "platform/DocumentsFolder.h"
#include "platform/FileAccess.h"
#include "platform/LocalTime.h"

#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// "Dokumente Ω 文書" and "qg Ω文": names outside any single ANSI code page.
const wchar_t kUnicodeDocuments[] = L"Dokumente \u03A9 \u6587\u66F8";
const char kUnicodeDocumentsUtf8[] = "Dokumente \xCE\xA9 \xE6\x96\x87\xE6\x9B\xB8";
const wchar_t kUnicodeFolder[] = L"qg \u03A9\u6587";
const char kUnicodeFolderUtf8[] = "qg \xCE\xA9\xE6\x96\x87";

using qgtest::TempFolder;
using qgtest::Utf8FromWide;

TEST(WindowsDiagnosticsFiles, DocumentsFolderIsTheShellsFolderInUtf8)
{
    const std::wstring documents = TempFolder() + kUnicodeDocuments;
    ASSERT_TRUE(CreateDirectoryW(documents.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    {
        qgtest::DocumentsFolderOverride personal(documents);
        ASSERT_TRUE(personal.Ok());
        const std::string folder = platform::DocumentsFolder();
        EXPECT_EQ(folder, Utf8FromWide(TempFolder()) + kUnicodeDocumentsUtf8);
        EXPECT_TRUE(platform::PathEntryExists(folder)) << folder;
    }
    RemoveDirectoryW(documents.c_str());

    // The user's own folder, as the shell keeps it for this prefix.
    const std::string own = platform::DocumentsFolder();
    ASSERT_FALSE(own.empty());
    EXPECT_NE(own.back(), '\\') << own;
    EXPECT_TRUE(platform::PathEntryExists(own)) << own;
}

TEST(WindowsDiagnosticsFiles, Utf8PathsReachTheWideFileCalls)
{
    const std::wstring folder = TempFolder() + kUnicodeFolder;
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    const std::wstring logWide = folder + L"\\perf.log";
    DeleteFileW(logWide.c_str());
    const std::string folderUtf8 = Utf8FromWide(TempFolder()) + kUnicodeFolderUtf8;

    EXPECT_TRUE(platform::PathEntryExists(folderUtf8));
    EXPECT_FALSE(platform::PathEntryExists(folderUtf8 + "\\perf.log"));
    for (const char* text : {"first\n", "second\n"}) {
        std::FILE* file = platform::OpenForAppend(folderUtf8 + "\\perf.log");
        ASSERT_NE(file, nullptr);
        std::fputs(text, file);
        std::fclose(file);
    }
    EXPECT_TRUE(platform::PathEntryExists(folderUtf8 + "\\perf.log"));

    // Read back through the wide name: the bytes went to the very file.
    std::FILE* file = _wfopen(logWide.c_str(), L"rb");
    ASSERT_NE(file, nullptr);
    char content[64] = {};
    const size_t length = std::fread(content, 1, sizeof content - 1, file);
    std::fclose(file);
    EXPECT_EQ(std::string(content, length), "first\nsecond\n");

    DeleteFileW(logWide.c_str());
    RemoveDirectoryW(folder.c_str());
}

// Environment values come in the ANSI code page; a path that is not UTF-8
// must still name the file the ANSI calls see.
TEST(WindowsDiagnosticsFiles, NonUtf8PathsAreTakenInTheAnsiCodePage)
{
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string path = std::string(temp) + "qg caf\xE9 \xB5.txt"; // not valid UTF-8
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    CloseHandle(handle);

    EXPECT_TRUE(platform::PathEntryExists(path));
    std::FILE* file = platform::OpenForAppend(path);
    ASSERT_NE(file, nullptr);
    std::fputs("x", file);
    std::fclose(file);

    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, 1u) << "the append went to another file";
    DeleteFileA(path.c_str());
}

TEST(WindowsDiagnosticsFiles, LocalTimeAgreesWithTheSystemsConversion)
{
    const std::time_t t = 1700000000; // 2023-11-14 22:13:20 UTC
    char text[32] = {};
    ASSERT_TRUE(platform::FormatLocalTime(t, "%Y-%m-%d %H:%M:%S", text, sizeof text));

    // The same instant through the system's own UTC-to-local conversion.
    ULARGE_INTEGER ticks;
    ticks.QuadPart = static_cast<ULONGLONG>(t) * 10000000ull + 116444736000000000ull;
    FILETIME utc{ticks.LowPart, ticks.HighPart};
    FILETIME local{};
    SYSTEMTIME parts{};
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    ASSERT_TRUE(FileTimeToSystemTime(&local, &parts));
    char expected[32];
    std::snprintf(expected, sizeof expected, "%04u-%02u-%02u %02u:%02u:%02u", parts.wYear, parts.wMonth, parts.wDay,
                  parts.wHour, parts.wMinute, parts.wSecond);
    EXPECT_STREQ(text, expected);

    char tiny[4];
    EXPECT_FALSE(platform::FormatLocalTime(t, "%Y-%m-%d", tiny, sizeof tiny));
    EXPECT_STREQ(tiny, "");
}

} // namespace
