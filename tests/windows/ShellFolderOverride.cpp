/*
 * Redirects the registry value behind the shell's documents folder: the constructor opens the key,
 * saves the present value and writes the new one, and the destructor undoes that through the same
 * open key. Two free helpers supply the temporary path and UTF-8 text.
 */
#include "ShellFolderOverride.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace qgtest {

namespace {

const wchar_t kShellFoldersKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

} // namespace

DocumentsFolderOverride::DocumentsFolderOverride(const std::wstring& folder)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kShellFoldersKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    key_ = key;
    wchar_t old[1024] = {};
    // One wchar_t is held back so the zeroed last element still terminates a string the registry
    // stored without its null: 2048 - 2 = 2046 bytes.
    DWORD size = sizeof old - sizeof(wchar_t);
    DWORD type = REG_EXPAND_SZ;
    hadOld_ = RegQueryValueExW(key, L"Personal", nullptr, &type, reinterpret_cast<BYTE*>(old), &size) == ERROR_SUCCESS;
    if (hadOld_) {
        old_.assign(old);
        oldType_ = type;
    }
    ok_ = Set(REG_SZ, folder);
}

DocumentsFolderOverride::~DocumentsFolderOverride()
{
    if (!key_)
        return;
    // Restoring the saved type too keeps a REG_EXPAND_SZ value expandable.
    if (hadOld_)
        Set(oldType_, old_);
    else
        RegDeleteValueW(static_cast<HKEY>(key_), L"Personal");
    RegCloseKey(static_cast<HKEY>(key_));
}

bool DocumentsFolderOverride::Set(unsigned long type, const std::wstring& value)
{
    // Counted in bytes with the terminator: four characters give (4 + 1) * 2 = 10.
    const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(static_cast<HKEY>(key_), L"Personal", 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                          bytes) == ERROR_SUCCESS;
}

std::wstring TempFolder()
{
    wchar_t path[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, path);
    return path;
}

std::string Utf8FromWide(const std::wstring& wide)
{
    // Length -1 counts the terminator too, so 0 is failure and 1 empty text; "Ω" gives 3, later
    // cut to 2.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1)
        return std::string();
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &out[0], bytes, nullptr, nullptr);
    out.resize(static_cast<size_t>(bytes - 1));
    return out;
}

} // namespace qgtest
