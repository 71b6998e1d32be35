/*
 * Copies the plugin file into a new temporary folder, loads it from there, then deletes file and
 * folder whether or not the load succeeded. The folder's unique name gives each copy a path of its
 * own, so the copies can be loaded side by side.
 */
#include "support/PluginCopy.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace qgtest {

std::string PluginUnderTest()
{
    const char* chosen = std::getenv("QG_PLUGIN_UNDER_TEST");
    return chosen && *chosen ? chosen : QG_PLUGIN_PATH;
}

std::unique_ptr<ffglhost::PluginLibrary> LoadFreshPluginCopy(std::string* error)
{
    const std::string original = PluginUnderTest();
    if (original.empty()) {
        if (error)
            *error = "no plugin to test: QG_PLUGIN_UNDER_TEST names none";
        return nullptr;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/qg-plugin-XXXXXX";
    // mkdtemp replaces the six X characters in place, so it needs the string's writable buffer.
    if (!mkdtemp(folder.data())) {
        if (error)
            *error = "cannot make a folder for the plugin copy under " + folder;
        return nullptr;
    }
    const std::string copy = folder + "/" + std::filesystem::path(original).filename().string();
    {
        // Both streams close at the end of this block, so the copy is flushed before Load opens
        // it.
        std::ifstream in(original, std::ios::binary);
        std::ofstream out(copy, std::ios::binary);
        out << in.rdbuf();
        // An empty source fails here too, since inserting no characters sets failbit on out.
        if (!in || !out) {
            if (error)
                *error = "cannot copy " + original + " to " + copy;
            // rmdir takes only an empty folder, so the file goes first.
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
