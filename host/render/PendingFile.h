// An output file written under a temporary name next to its final place and
// renamed only when complete, so an interrupted or failed run never leaves a
// file that looks finished. The temporary file is removed unless committed.
#pragma once

#include <string>

namespace ffglrender {

class PendingFile {
public:
    explicit PendingFile(std::string finalPath);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Hidden name in the same folder (a rename across file systems would copy).
    const std::string& TempPath() const { return tempPath_; }
    const std::string& FinalPath() const { return finalPath_; }

    // Renames the temporary file over the final path.
    bool Commit(std::string* error);

    // Removes the temporary file now (also done by the destructor).
    void Discard();

private:
    std::string finalPath_;
    std::string tempPath_;
    bool committed_ = false;
};

// Creates the folder and its parents; true when it exists afterwards.
bool EnsureFolder(const std::string& path, std::string* error);

// Creates the folder that will hold the file, when the path names one.
bool EnsureParentFolder(const std::string& filePath, std::string* error);

} // namespace ffglrender
