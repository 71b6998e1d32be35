/*
 * Finds a parameter's index by a linear search of the effect's list and sets it there; among
 * duplicate names the first wins.
 */
#include "support/SetParam.h"

#include <gtest/gtest.h>

namespace qgtest {

void SetParam(ffglqs::Plugin& effect, const char* name, float value)
{
    const auto& params = effect.Params();
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (params[i]->GetName() == name) {
            effect.SetParameterValue(static_cast<FFUInt32>(i), value);
            return;
        }
    }
    ADD_FAILURE() << "no parameter " << name;
}

} // namespace qgtest
