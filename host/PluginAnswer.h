// What a plugMain call answered: the raw union plus readings of it.
#pragma once

#include "ffgl/FFGLTypes.h"

namespace ffglhost {

struct PluginAnswer {
    FFMixed raw;

    FFUInt32 Value() const { return raw.UIntValue; }
    bool Succeeded() const { return raw.UIntValue == ffgl::kSuccess; }
    bool Failed() const { return raw.UIntValue == ffgl::kFailure; }
    // The float a value answer carries as its bit pattern.
    float Float() const { return ffgl::FloatFromBits(raw.UIntValue); }
    // Pointer answers: nullptr when the plugin answered failure.
    void* Pointer() const { return Failed() ? nullptr : raw.PointerValue; }
    const char* Text() const { return static_cast<const char*>(Pointer()); }
    // Text answers (codes 5, 7, 33, 35) have no text as a null pointer, never
    // the failure value: hosts test them for null only.
    bool NoText() const { return raw.PointerValue == nullptr; }
};

} // namespace ffglhost
