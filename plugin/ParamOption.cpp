#include "plugin/ParamOption.h"

namespace ffglqs {

ParamOption::ParamOption(std::string name, Options options, std::size_t defaultIndex)
    : Param(std::move(name), ffgl::kTypeOption, static_cast<float>(defaultIndex)), options_(std::move(options))
{
    // Every option's index; a value that selects none is stored as 0.
    SetSafeRange(0.0f, options_.empty() ? 0.0f : static_cast<float>(options_.size() - 1));
    // A default outside the list starts like any value outside it.
    SetValue(static_cast<float>(defaultIndex));
}

void ParamOption::SetValue(float value)
{
    // Compared as a float before any conversion: NaN and values beyond the int
    // range must not reach a truncating cast.
    const float count = static_cast<float>(options_.size());
    if (value > -1.0f && value < count) {
        value_ = value;
        Select(static_cast<std::size_t>(value < 0.0f ? 0.0f : value));
    } else {
        value_ = 0.0f;
        Select(0);
    }
}

void ParamOption::Select(std::size_t index)
{
    currentIndex_ = index;
    if (index < options_.size()) {
        currentName_ = options_[index].name;
        currentOptionValue_ = options_[index].value;
    } else {
        currentName_.clear();
        currentOptionValue_ = 0.0f;
    }
}

} // namespace ffglqs
