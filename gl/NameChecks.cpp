/*
 * Turns checking on by the variable's presence alone, even when set to 0.
 */
#include "gl/NameChecks.h"

#include <cstdlib>

namespace gl {

bool CheckingNames()
{
    static const bool on = std::getenv("FX_CHECK_NAMES") != nullptr;
    return on;
}

} // namespace gl
