// Sets a parameter of an effect driven directly (not through the binary
// interface) by its name; a name the effect lacks is a test failure.
#pragma once

#include "plugin/Plugin.h"

namespace qgtest {

void SetParam(ffglqs::Plugin& effect, const char* name, float value);

} // namespace qgtest
