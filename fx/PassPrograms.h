// The framework's pass programs: each the pass vertex shader with one
// fragment text, compiled through the program cache.
#pragma once

#include "plugin/ShaderProgram.h"

#include <cstddef>

namespace fx {

enum class Pass : std::size_t {
    MaskField,
    FieldBlur,
    Motion,
    Physics,
    InputSmoothing,
    MaskSmoothing,
    InertiaLowPass,
    InputCopy,
    PlainCopy,
    RevealHistory,
    FlowTerms,
    ReliefField,
    InputSmoothingAtInputSize,
    // The input smoothing that also writes the change map, for frames the
    // motion reveal runs on.
    InputSmoothingWithChangeMap,
    InputSmoothingAtInputSizeWithChangeMap,
    // The reveal history that also writes the moving map, for frames the
    // moving-only draw reads it on.
    RevealHistoryWithMovingMap,
    Count
};

inline constexpr std::size_t kPassCount = static_cast<std::size_t>(Pass::Count);

class PassPrograms {
public:
    PassPrograms();

    // Compiles one program; false (and a report from the shader layer) when
    // it does not compile.
    bool Compile(Pass pass);
    bool Compiled(Pass pass) const { return programs_[Index(pass)].Name() != 0; }
    ffglqs::ShaderProgram& operator[](Pass pass) { return programs_[Index(pass)]; }

    // Compiled on first need; after a failure, not tried again until Release.
    bool CompileOnce(Pass pass);
    bool Failed(Pass pass) const { return failed_[Index(pass)]; }

    void Release();

    // Another fragment text for one pass, for effects that bring their own
    // variant and for tests of the failure paths. Set before Init.
    void ReplaceText(Pass pass, const char* fragmentText) { texts_[Index(pass)] = fragmentText; }

private:
    static std::size_t Index(Pass pass) { return static_cast<std::size_t>(pass); }

    ffglqs::ShaderProgram programs_[kPassCount];
    const char* texts_[kPassCount];
    bool failed_[kPassCount] = {};
};

} // namespace fx
