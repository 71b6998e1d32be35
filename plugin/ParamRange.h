/*
 * Holds a float parameter together with the range it was declared with, and passes that range to
 * the base class for SafeValue.
 */
#pragma once

#include "plugin/Param.h"

#include <memory>
#include <string>

namespace ffglqs {

// A float in its own units (9 within 3..40), not normalised.
class ParamRange final : public Param {
public:
    struct Range {
        float min;
        float max;
    };

    ParamRange(std::string name, float value, Range range)
        : Param(std::move(name), ffgl::kTypeStandard, value), range_(range)
    {
        // Without this the base range of 0..1 would stay, and SafeValue would turn 9 into 1.
        SetSafeRange(range.min, range.max);
    }

    static std::shared_ptr<ParamRange> Create(std::string name, float value, Range range)
    {
        return std::make_shared<ParamRange>(std::move(name), value, range);
    }

    Range GetRange() const { return range_; }

private:
    Range range_;
};

} // namespace ffglqs
