/*
 * Judges an environment variable's text as on or off; an unset one reads as off.
 */
#include "platform/DiagnosticSwitch.h"

#include <cstdlib>
#include <cstring>

namespace platform {

bool DiagnosticSwitchValueOn(const char* value)
{
    // Only the exact text "0" is off, so "00" and "false" read as on.
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

bool DiagnosticSwitchOn(const char* name)
{
    return DiagnosticSwitchValueOn(std::getenv(name));
}

} // namespace platform
