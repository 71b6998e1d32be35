// The built plugin loaded from a private copy of its file. Each copy is a
// separate image with its own static state (description, prototype, program
// cache, clock switch), as in a process that has just started; the original
// file may be loaded at the same time.
#pragma once

#include "host/PluginLibrary.h"

#include <memory>
#include <string>

namespace qgtest {

// The plugin the tests drive: the file QG_PLUGIN_UNDER_TEST names when it is
// set (a plugin built elsewhere), else the built one (QG_PLUGIN_PATH).
std::string PluginUnderTest();

// The plugin under test from a fresh copy; nullptr and a reason on failure.
// The copied file is gone once it is loaded.
std::unique_ptr<ffglhost::PluginLibrary> LoadFreshPluginCopy(std::string* error);

} // namespace qgtest
