// The user's documents folder, where the diagnostics look for their folder.
#pragma once

#include <string>

namespace platform {

// UTF-8 path of the user's documents folder without a trailing separator, or
// an empty string when the system cannot tell. Windows asks the shell
// (loaded at run time, so a system without it still loads the plugin); Linux
// takes $XDG_DOCUMENTS_DIR when set and not empty, else $HOME/Documents.
std::string DocumentsFolder();

} // namespace platform
