/*
 * Copies the plugin binary into a new temporary folder, loads it from there and deletes the file
 * and folder again, so each call loads from a path of its own.
 */
#include "support/PluginCopy.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace qgtest {

std::unique_ptr<ffglhost::PluginLibrary> LoadFreshPluginCopy(std::string* error)
{
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp fills in the X's in place, so folder then holds the real path.
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/qg-plugin-XXXXXX";
    if (!mkdtemp(folder.data())) {
        if (error)
            *error = "cannot make a folder for the plugin copy under " + folder;
        return nullptr;
    }
    const std::string copy = folder + "/" + std::filesystem::path(QG_PLUGIN_PATH).filename().string();
    {
        // This block must end before Load, since closing out flushes the copy. An empty source
        // fails too: inserting no characters sets out's failbit.
        std::ifstream in(QG_PLUGIN_PATH, std::ios::binary);
        std::ofstream out(copy, std::ios::binary);
        out << in.rdbuf();
        if (!in || !out) {
            if (error)
                *error = std::string("cannot copy ") + QG_PLUGIN_PATH + " to " + copy;
            std::remove(copy.c_str());
            rmdir(folder.c_str());
            return nullptr;
        }
    }
    auto library = ffglhost::PluginLibrary::Load(copy, error);
    // The loaded image stays mapped without its file.
    std::remove(copy.c_str());
    rmdir(folder.c_str());
    return library;
}

} // namespace qgtest
