#include "platform/FileAccess.h"

#ifdef _WIN32
#include <windows.h>

#include <sys/stat.h>
#include <sys/types.h>
#else
#include <sys/stat.h>
#endif

namespace platform {

#ifdef _WIN32

namespace {

// UTF-8 with invalid sequences rejected; a path that is not UTF-8 is taken in
// the ANSI code page, as the environment delivered it.
std::wstring ToWide(const std::string& path)
{
    if (path.empty()) {
        return std::wstring();
    }
    const int size = static_cast<int>(path.size());
    for (const UINT codePage : {static_cast<UINT>(CP_UTF8), static_cast<UINT>(CP_ACP)}) {
        const DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
        const int chars = MultiByteToWideChar(codePage, flags, path.data(), size, nullptr, 0);
        if (chars <= 0) {
            continue;
        }
        std::wstring wide(static_cast<size_t>(chars), L'\0');
        if (MultiByteToWideChar(codePage, flags, path.data(), size, wide.data(), chars) == chars) {
            return wide;
        }
    }
    return std::wstring();
}

} // namespace

bool PathEntryExists(const std::string& path)
{
    const std::wstring wide = ToWide(path);
    struct _stat64 status;
    return !wide.empty() && _wstat64(wide.c_str(), &status) == 0;
}

std::FILE* OpenForAppend(const std::string& path)
{
    const std::wstring wide = ToWide(path);
    if (wide.empty()) {
        return nullptr;
    }
    return _wfopen(wide.c_str(), L"ab");
}

#else

bool PathEntryExists(const std::string& path)
{
    struct stat status;
    return !path.empty() && stat(path.c_str(), &status) == 0;
}

std::FILE* OpenForAppend(const std::string& path)
{
    if (path.empty()) {
        return nullptr;
    }
    return std::fopen(path.c_str(), "ab");
}

#endif

} // namespace platform
