// What the host reads about one parameter: filled when the parameter is added
// and never changed afterwards, except for the display name.
#pragma once

#include "ffgl/FFGLTypes.h"

#include <string>
#include <vector>

namespace ffgl {

struct ParamOptionElement {
    std::string name;
    float value = 0.0f;
};

struct ParamTableEntry {
    FFUInt32 index = 0;
    std::string name;
    std::string displayName;
    FFUInt32 type = kTypeStandard;
    float defaultValue = 0.0f;
    float min = 0.0f;
    float max = 1.0f;
    std::vector<ParamOptionElement> options;
    bool visible = true;
};

} // namespace ffgl
