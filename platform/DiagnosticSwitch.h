// A diagnostic switched on from the environment. "0" and an empty value read
// as off, so a switch can be turned off in a shell or a launcher that can only
// set variables, not remove them; any other value reads as on.
#pragma once

namespace platform {

// value is the variable's text, nullptr when it is not set.
bool DiagnosticSwitchValueOn(const char* value);

// The environment variable `name` read by the rule above.
bool DiagnosticSwitchOn(const char* name);

} // namespace platform
