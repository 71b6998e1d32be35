#include "platform/FileAccess.h"

#ifdef _WIN32
#include <windows.h>

#include <direct.h>
#include <sys/stat.h>
#include <sys/types.h>
#else
#include <sys/stat.h>
#include <sys/types.h>
#endif

namespace platform {

#ifdef _WIN32

namespace {

// UTF-8 with invalid sequences rejected; a path that is not UTF-8 is taken in
// the ANSI code page, as the environment delivered it. Writes into out
// (capacity characters with the terminator) and answers the length, or 0
// when the path is empty, does not convert or does not fit.
int ToWide(const std::string& path, wchar_t* out, int capacity)
{
    if (path.empty() || capacity < 1) {
        return 0;
    }
    const int size = static_cast<int>(path.size());
    for (const UINT codePage : {static_cast<UINT>(CP_UTF8), static_cast<UINT>(CP_ACP)}) {
        const DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
        const int chars = MultiByteToWideChar(codePage, flags, path.data(), size, nullptr, 0);
        if (chars <= 0) {
            continue;
        }
        if (chars >= capacity) {
            return 0;
        }
        if (MultiByteToWideChar(codePage, flags, path.data(), size, out, chars) == chars) {
            out[chars] = L'\0';
            return chars;
        }
    }
    return 0;
}

// Room for any path the wide-character calls take without a long-path
// prefix; the switch check runs on the render thread and must not allocate.
constexpr int kWidePathCapacity = 4096;

} // namespace

bool PathEntryExists(const std::string& path)
{
    wchar_t wide[kWidePathCapacity];
    struct _stat64 status;
    return ToWide(path, wide, kWidePathCapacity) > 0 && _wstat64(wide, &status) == 0;
}

std::FILE* OpenForAppend(const std::string& path)
{
    wchar_t wide[kWidePathCapacity];
    if (ToWide(path, wide, kWidePathCapacity) == 0) {
        return nullptr;
    }
    return _wfopen(wide, L"ab");
}

std::FILE* OpenForWrite(const std::string& path)
{
    wchar_t wide[kWidePathCapacity];
    if (ToWide(path, wide, kWidePathCapacity) == 0) {
        return nullptr;
    }
    return _wfopen(wide, L"wb");
}

bool MakeFolder(const std::string& path)
{
    wchar_t wide[kWidePathCapacity];
    if (ToWide(path, wide, kWidePathCapacity) == 0) {
        return false;
    }
    _wmkdir(wide);
    struct _stat64 status;
    return _wstat64(wide, &status) == 0 && (status.st_mode & _S_IFDIR) != 0;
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

std::FILE* OpenForWrite(const std::string& path)
{
    if (path.empty()) {
        return nullptr;
    }
    return std::fopen(path.c_str(), "wb");
}

bool MakeFolder(const std::string& path)
{
    if (path.empty()) {
        return false;
    }
    mkdir(path.c_str(), 0777);
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

#endif

} // namespace platform
