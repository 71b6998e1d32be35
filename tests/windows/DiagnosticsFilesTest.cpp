// The Windows side of what the diagnostics touch: the documents folder from
// the shell, UTF-8 paths through the wide-character file calls (and the ANSI
// code page for paths that are not UTF-8), and local time. Everything lives in
// the Wine prefix inside the build folder.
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

std::string Utf8FromWide(const std::wstring& wide)
{
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(bytes > 0 ? bytes : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &out[0], bytes, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

std::wstring TempFolder()
{
    wchar_t path[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, path);
    return path; // ends in a backslash
}

// Points the user's "Personal" shell folder somewhere else for one test and
// puts the old value back afterwards.
class PersonalFolderOverride {
public:
    explicit PersonalFolderOverride(const std::wstring& folder)
    {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_, nullptr) !=
            ERROR_SUCCESS)
            return;
        wchar_t old[1024] = {};
        DWORD size = sizeof old;
        hadOld_ = RegQueryValueExW(key_, L"Personal", nullptr, &oldType_, reinterpret_cast<BYTE*>(old), &size) ==
                  ERROR_SUCCESS;
        if (hadOld_)
            old_.assign(old);
        ok_ = Set(REG_SZ, folder);
    }

    ~PersonalFolderOverride()
    {
        if (!key_)
            return;
        if (hadOld_)
            Set(oldType_, old_);
        else
            RegDeleteValueW(key_, L"Personal");
        RegCloseKey(key_);
    }

    bool Ok() const { return ok_; }

private:
    static constexpr const wchar_t* kKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

    bool Set(DWORD type, const std::wstring& value)
    {
        const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
        return RegSetValueExW(key_, L"Personal", 0, type, reinterpret_cast<const BYTE*>(value.c_str()), bytes) ==
               ERROR_SUCCESS;
    }

    HKEY key_ = nullptr;
    bool ok_ = false;
    bool hadOld_ = false;
    DWORD oldType_ = REG_EXPAND_SZ;
    std::wstring old_;
};

TEST(WindowsDiagnosticsFiles, DocumentsFolderIsTheShellsFolderInUtf8)
{
    const std::wstring documents = TempFolder() + kUnicodeDocuments;
    ASSERT_TRUE(CreateDirectoryW(documents.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    {
        PersonalFolderOverride personal(documents);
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
