#include "platform/DocumentsFolder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#endif

namespace platform {

#ifdef _WIN32

namespace {

// SHGetFolderPathW's signature; looked up at run time so that the plugin
// imports nothing from the shell.
using GetFolderPathW = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
constexpr int kPersonalFolder = 0x0005; // CSIDL_PERSONAL

std::string WideToUtf8(const wchar_t* text)
{
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) {
        return std::string();
    }
    std::string out(static_cast<size_t>(bytes), '\0');
    if (WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), bytes, nullptr, nullptr) != bytes) {
        return std::string();
    }
    out.resize(static_cast<size_t>(bytes - 1));
    return out;
}

} // namespace

std::string DocumentsFolder()
{
    // The shell stays loaded: it may leave work behind that still runs its code.
    HMODULE shell = LoadLibraryA("shell32.dll");
    if (shell == nullptr) {
        return std::string();
    }
    const auto getFolderPath =
        reinterpret_cast<GetFolderPathW>(reinterpret_cast<void*>(GetProcAddress(shell, "SHGetFolderPathW")));
    if (getFolderPath == nullptr) {
        return std::string();
    }
    wchar_t path[MAX_PATH] = {};
    if (FAILED(getFolderPath(nullptr, kPersonalFolder, nullptr, 0, path))) {
        return std::string();
    }
    path[MAX_PATH - 1] = L'\0';
    return WideToUtf8(path);
}

#else

std::string DocumentsFolder()
{
    const char* xdg = std::getenv("XDG_DOCUMENTS_DIR");
    if (xdg != nullptr && xdg[0] != '\0') {
        return std::string(xdg);
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr) {
        return std::string(home) + "/Documents";
    }
    return std::string();
}

#endif

} // namespace platform
