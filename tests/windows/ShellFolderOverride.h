// Points the user's documents folder ("Personal" among the shell folders of
// the current user) somewhere else for one test and puts the old value back
// afterwards. Under Wine the registry is the prefix's, inside the build folder.
#pragma once

#include <string>

namespace qgtest {

class DocumentsFolderOverride {
public:
    explicit DocumentsFolderOverride(const std::wstring& folder);
    ~DocumentsFolderOverride();
    DocumentsFolderOverride(const DocumentsFolderOverride&) = delete;
    DocumentsFolderOverride& operator=(const DocumentsFolderOverride&) = delete;

    bool Ok() const { return ok_; }

private:
    bool Set(unsigned long type, const std::wstring& value);

    void* key_ = nullptr; // HKEY
    bool ok_ = false;
    bool hadOld_ = false;
    unsigned long oldType_ = 0;
    std::wstring old_;
};

// The user's temporary folder, ending in a backslash.
std::wstring TempFolder();

std::string Utf8FromWide(const std::wstring& wide);

} // namespace qgtest
