/*
 * Gives an output a temporary path beside its final one, for the caller to fill and then commit;
 * two helpers create the folders it needs.
 */
#include "host/render/PendingFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace ffglrender {

namespace fs = std::filesystem;

PendingFile::PendingFile(std::string finalPath)
    : finalPath_(std::move(finalPath))
{
    // For "out/a.png" in process 42 this gives "out/.a.png.partial-42", so two processes writing
    // the same file use different names.
    const fs::path final(finalPath_);
    const std::string hidden = "." + final.filename().string() + ".partial-" + std::to_string(::getpid());
    tempPath_ = (final.parent_path() / hidden).string();
}

PendingFile::~PendingFile()
{
    Discard();
}

bool PendingFile::Commit(std::string* error)
{
    if (std::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) {
        *error = "cannot move the finished file to '" + finalPath_ + "': " + std::strerror(errno);
        return false;
    }
    committed_ = true;
    return true;
}

void PendingFile::Discard()
{
    // After a failed Commit the flag is still false, so the destructor removes the leftover.
    if (!committed_) {
        std::remove(tempPath_.c_str());
    }
}

bool EnsureFolder(const std::string& path, std::string* error)
{
    std::error_code ec;
    // The return value is not used: it is also false for a folder that already exists, so the
    // check below decides.
    fs::create_directories(path, ec);
    if (fs::is_directory(path, ec)) {
        return true;
    }
    *error = "cannot create the folder '" + path + "'" + (ec ? ": " + ec.message() : std::string(": a file of that name exists"));
    return false;
}

bool EnsureParentFolder(const std::string& filePath, std::string* error)
{
    const fs::path parent = fs::path(filePath).parent_path();
    return parent.empty() || EnsureFolder(parent.string(), error);
}

} // namespace ffglrender
