#pragma once

#include "plugin/Param.h"

#include <memory>
#include <string>
#include <vector>

namespace ffglqs {

// A list of named choices; the value is the index of the current one, as the
// host sent it.
class ParamOption final : public Param {
public:
    struct Option {
        std::string name;
        float value = 0.0f;
    };
    using Options = std::vector<Option>;

    ParamOption(std::string name, Options options, std::size_t defaultIndex);

    static std::shared_ptr<ParamOption> Create(std::string name, Options options, std::size_t defaultIndex)
    {
        return std::make_shared<ParamOption>(std::move(name), std::move(options), defaultIndex);
    }

    // Selects option trunc(value); a value that selects none stores 0 and
    // selects option 0. A selecting value is stored as given, so 1.7 stays 1.7.
    void SetValue(float value) override;

    const Options& GetOptions() const { return options_; }
    std::size_t GetCurrentIndex() const { return currentIndex_; }
    const std::string& GetCurrentName() const { return currentName_; }
    float GetCurrentOptionValue() const { return currentOptionValue_; }

private:
    void Select(std::size_t index);

    Options options_;
    std::size_t currentIndex_ = 0;
    std::string currentName_;
    float currentOptionValue_ = 0.0f;
};

} // namespace ffglqs
