// File system access for the diagnostics: paths are UTF-8 everywhere in the
// plugin; on Windows they become UTF-16 for the wide-character calls.
#pragma once

#include <cstdio>
#include <string>

namespace platform {

// Separator of the diagnostics folder paths.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Whether an entry of any kind (file or folder) exists at path.
bool PathEntryExists(const std::string& path);

// The file at path opened for appending in binary mode ("ab"), created when
// missing; nullptr when it cannot be opened. The caller closes it.
std::FILE* OpenForAppend(const std::string& path);

// The file at path opened for writing in binary mode ("wb"), emptied or
// created; nullptr when it cannot be opened. The caller closes it.
std::FILE* OpenForWrite(const std::string& path);

// Makes the folder at path (its parent must exist); true when it exists
// afterwards, made now or before.
bool MakeFolder(const std::string& path);

} // namespace platform
