// PluginLibrary on Windows: LoadLibraryW and GetProcAddress.
#include "host/PluginLibrary.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace ffglhost {

namespace {

// Paths arrive as UTF-8; the wide call is the one that takes any file name.
std::wstring WideFromUtf8(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    // This first call has no output buffer and only measures. The length is passed explicitly, so
    // the count includes no terminator. The flag makes malformed UTF-8 fail with 0 instead of
    // being replaced by substitute characters, which could name a different file.
    const int count = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                          static_cast<int>(text.size()), nullptr, 0);
    // An empty result therefore means either an empty path or a malformed one, and Load() refuses
    // both.
    if (count <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(count), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        &wide[0], count);
    return wide;
}

std::string SystemMessage(DWORD code)
{
    char* buffer = nullptr;
    // The system allocates the text itself and stores its address through the buffer argument,
    // hence the cast; LocalFree below releases it. Inserts are ignored because no arguments are
    // passed to fill them.
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string message = "error " + std::to_string(code);
    if (length > 0 && buffer) {
        std::string text(buffer, length);
        // System messages usually end in a line break, which would split the caller's one-line
        // error. When no text was found, the number stands alone, as in "error 126".
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
            text.pop_back();
        message += ": " + text;
    }
    if (buffer)
        LocalFree(buffer);
    return message;
}

template <typename Function>
Function Resolve(HMODULE module, const char* name)
{
    // GetProcAddress answers a generic function pointer; the export's real
    // type is known from the binary interface.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

} // namespace

std::unique_ptr<PluginLibrary> PluginLibrary::Load(const std::string& path, std::string* error)
{
    const std::wstring widePath = WideFromUtf8(path);
    if (widePath.empty()) {
        if (error)
            *error = "cannot load '" + path + "': not a valid UTF-8 path";
        return nullptr;
    }
    HMODULE module = LoadLibraryW(widePath.c_str());
    if (!module) {
        if (error)
            *error = "cannot load '" + path + "': " + SystemMessage(GetLastError());
        return nullptr;
    }

    // Uses plain new because the constructor is private and out of reach of std::make_unique. Once
    // handle_ is set, the object owns the module.
    std::unique_ptr<PluginLibrary> library(new PluginLibrary());
    library->handle_ = module;
    library->path_ = path;
    library->plugMain_ = Resolve<PlugMainFunction>(module, "plugMain");
    // This export is optional: the pointer stays null without it and loading still succeeds.
    library->setLogCallback_ = Resolve<SetLogCallbackFunction>(module, "SetLogCallback");
    if (!library->plugMain_) {
        if (error)
            *error = "'" + path + "' does not export plugMain";
        return nullptr; // the destructor unloads it
    }
    return library;
}

PluginLibrary::~PluginLibrary()
{
    if (handle_) {
        // Gives back the one reference Load() took; Windows unmaps the module when its last
        // reference goes.
        FreeLibrary(static_cast<HMODULE>(handle_));
        handle_ = nullptr;
    }
}

} // namespace ffglhost
