#include "ffgl/PlugMain.h"

#include "ffgl/CFFGLPlugin.h"
#include "ffgl/FailureReport.h"
#include "ffgl/InstanceRegistry.h"
#include "ffgl/PluginDescription.h"
#include "platform/GlLoader.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace ffgl;

// Answers the parameter queries; never touches GL.
CFFGLPlugin* gPrototype = nullptr;

FFMixed Fail() { return MixedFromUInt(kFailure); }
FFMixed Result(FFResult result) { return MixedFromUInt(result); }
FFMixed FloatResult(float value) { return MixedFromUInt(FloatBits(value)); }

FFMixed TextResult(const char* text)
{
    return text != nullptr ? MixedFromPointer(const_cast<char*>(text)) : Fail();
}

CFFGLPlugin* Prototype()
{
    if (gPrototype == nullptr) {
        gPrototype = CreatePluginInstance();
    }
    return gPrototype;
}

// A second deinitialise, or one before anything was set up, has nothing to
// tear down and says so.
FFResult DestroyPrototype()
{
    if (gPrototype == nullptr) {
        return kFailure;
    }
    delete gPrototype;
    gPrototype = nullptr;
    return kSuccess;
}

const ParamTableEntry* PrototypeEntry(FFUInt32 index)
{
    CFFGLPlugin* prototype = Prototype();
    return prototype != nullptr ? prototype->ParamEntry(index) : nullptr;
}

FFMixed Capability(FFUInt32 code)
{
    CFFGLPlugin* prototype = Prototype();
    switch (code) {
    case kCapSetTime:
        return Result(kTrue);
    case kCapMinimumInputFrames:
        return prototype != nullptr ? Result(prototype->MinInputs()) : Fail();
    case kCapMaximumInputFrames:
        return prototype != nullptr ? Result(prototype->MaxInputs()) : Fail();
    case kCapTopLeftTextureOrientation:
        return prototype != nullptr ? Result(prototype->TopLeftOrientation() ? kTrue : kFalse) : Fail();
    default:
        return Result(kFalse);
    }
}

FFMixed InstantiateGl(const FFGLViewportStruct* viewport)
{
    // Every size the framework derives from an empty viewport is empty too.
    if (viewport == nullptr || viewport->width == 0 || viewport->height == 0) {
        return Fail();
    }
    CFFGLPlugin* instance = CreatePluginInstance();
    if (instance == nullptr) {
        return Fail();
    }
    for (FFUInt32 i = 0; i < instance->ParamCount(); ++i) {
        instance->SetParameterValue(i, instance->ParamEntry(i)->defaultValue);
    }
    // Without entry points nothing GL was made, and calling GL to release it
    // would go through null pointers.
    if (!platform::LoadGlEntryPoints()) {
        delete instance;
        return Fail();
    }
    if (instance->SetupGl(*viewport) != kSuccess) {
        instance->ReleaseGl();
        delete instance;
        return Fail();
    }
    RegisterInstance(instance);
    return MixedFromPointer(instance);
}

FFMixed DeinstantiateGl(CFFGLPlugin* instance)
{
    ForgetInstance(instance);
    instance->ReleaseGl();
    delete instance;
    return Result(kSuccess);
}

FFMixed CopyDisplayName(CFFGLPlugin* instance, const GetParameterDisplayNameStruct* request)
{
    if (request == nullptr) {
        return Fail();
    }
    const ParamTableEntry* entry = instance->ParamEntry(request->parameterNumber);
    if (entry == nullptr) {
        return Fail();
    }
    const FFUInt32 capacity = request->displayNameBuffer.maxToWrite;
    if (capacity == 0) {
        return Result(kSuccess);
    }
    char* out = request->displayNameBuffer.address;
    if (out == nullptr) {
        return Fail();
    }
    // The terminating zero counts against the host's size.
    const std::size_t length = std::min<std::size_t>(entry->displayName.size(), capacity - 1);
    std::memcpy(out, entry->displayName.data(), length);
    out[length] = '\0';
    return Result(kSuccess);
}

// Calls that need no instance.
bool ServeGlobal(FFUInt32 code, FFMixed input, FFMixed& answer)
{
    switch (code) {
    case kGetInfo:
        answer = MixedFromPointer(&GlobalPluginDescription().info);
        return true;
    case kInitialiseV2:
        answer = Result(Prototype() != nullptr ? kSuccess : kFailure);
        return true;
    case kDeinitialise:
        answer = Result(DestroyPrototype());
        return true;
    case kGetNumParameters: {
        CFFGLPlugin* prototype = Prototype();
        answer = prototype != nullptr ? Result(static_cast<FFUInt32>(prototype->ParamCount())) : Fail();
        return true;
    }
    case kGetParameterName: {
        const ParamTableEntry* entry = PrototypeEntry(input.UIntValue);
        answer = entry != nullptr ? TextResult(entry->name.c_str()) : Fail();
        return true;
    }
    case kGetParameterDefault: {
        const ParamTableEntry* entry = PrototypeEntry(input.UIntValue);
        answer = entry != nullptr ? FloatResult(entry->defaultValue) : Fail();
        return true;
    }
    case kGetParameterType: {
        const ParamTableEntry* entry = PrototypeEntry(input.UIntValue);
        answer = entry != nullptr ? Result(entry->type) : Fail();
        return true;
    }
    case kGetNumParameterElements: {
        const ParamTableEntry* entry = PrototypeEntry(input.UIntValue);
        answer = entry != nullptr ? Result(static_cast<FFUInt32>(entry->options.size())) : Fail();
        return true;
    }
    case kGetParameterElementName:
    case kGetParameterElementValue: {
        const auto* request = static_cast<const GetParameterElementNameStruct*>(input.PointerValue);
        const ParamTableEntry* entry = request != nullptr ? PrototypeEntry(request->ParameterNumber) : nullptr;
        if (entry == nullptr || request->ElementNumber >= entry->options.size()) {
            answer = Fail();
        } else if (code == kGetParameterElementName) {
            answer = TextResult(entry->options[request->ElementNumber].name.c_str());
        } else {
            answer = FloatResult(entry->options[request->ElementNumber].value);
        }
        return true;
    }
    case kGetRange: {
        auto* request = static_cast<GetRangeStruct*>(input.PointerValue);
        const ParamTableEntry* entry = request != nullptr ? PrototypeEntry(request->parameterNumber) : nullptr;
        if (entry == nullptr) {
            answer = Fail();
        } else {
            request->range.min = entry->min;
            request->range.max = entry->max;
            answer = Result(kSuccess);
        }
        return true;
    }
    case kGetPluginCaps:
        answer = Capability(input.UIntValue);
        return true;
    case kGetExtendedInfo:
        answer = MixedFromPointer(&GlobalPluginDescription().extendedInfo);
        return true;
    case kInstantiateGL:
        answer = InstantiateGl(static_cast<const FFGLViewportStruct*>(input.PointerValue));
        return true;
    default:
        return false;
    }
}

// Calls addressed to a live instance.
FFMixed ServeInstance(FFUInt32 code, FFMixed input, CFFGLPlugin* instance)
{
    switch (code) {
    case kGetParameterDisplay:
        if (instance->ParamEntry(input.UIntValue) == nullptr) {
            return Fail();
        }
        return TextResult(instance->ParameterDisplay(input.UIntValue));
    case kSetParameter: {
        const auto* request = static_cast<const SetParameterStruct*>(input.PointerValue);
        if (request == nullptr || instance->ParamEntry(request->ParameterNumber) == nullptr) {
            return Fail();
        }
        return Result(instance->SetParameterValue(request->ParameterNumber,
                                                  FloatFromBits(request->NewParameterValue.UIntValue)));
    }
    case kGetParameter:
        if (instance->ParamEntry(input.UIntValue) == nullptr) {
            return Fail();
        }
        return FloatResult(instance->ParameterValue(input.UIntValue));
    case kGetInputStatus:
        return Result(instance->InputStatus(input.UIntValue));
    case kProcessOpenGL: {
        const auto* frame = static_cast<const ProcessOpenGLStruct*>(input.PointerValue);
        return frame != nullptr ? Result(instance->DrawFrame(*frame)) : Fail();
    }
    case kDeinstantiateGL:
        return DeinstantiateGl(instance);
    case kSetTime: {
        const auto* seconds = static_cast<const double*>(input.PointerValue);
        return seconds != nullptr ? Result(instance->SetHostTime(*seconds)) : Fail();
    }
    case kResize: {
        const auto* viewport = static_cast<const FFGLViewportStruct*>(input.PointerValue);
        return viewport != nullptr ? Result(instance->SetViewport(*viewport)) : Fail();
    }
    case kSetBeatInfo: {
        const auto* beat = static_cast<const SetBeatInfoStruct*>(input.PointerValue);
        return beat != nullptr ? Result(instance->SetBeat(beat->bpm, beat->barPhase)) : Fail();
    }
    case kSetHostInfo: {
        const auto* host = static_cast<const SetHostInfoStruct*>(input.PointerValue);
        return host != nullptr ? Result(instance->SetHostIdentity(host->name, host->version)) : Fail();
    }
    case kSetSampleRate:
        return Result(instance->SetAudioRate(input.UIntValue));
    case kGetParameterDisplayName:
        return CopyDisplayName(instance, static_cast<const GetParameterDisplayNameStruct*>(input.PointerValue));
    default:
        return Fail();
    }
}

FFMixed Dispatch(FFUInt32 code, FFMixed input, void* instanceID)
{
    FFMixed answer;
    if (ServeGlobal(code, input, answer)) {
        return answer;
    }
    CFFGLPlugin* instance = FindInstance(instanceID);
    if (instance == nullptr) {
        return Fail();
    }
    return ServeInstance(code, input, instance);
}

} // namespace

QG_EXPORT FFMixed plugMain(FFUInt32 functionCode, FFMixed inputValue, void* instanceID)
{
    try {
        return Dispatch(functionCode, inputValue, instanceID);
    } catch (...) {
        return Fail();
    }
}

QG_EXPORT void SetLogCallback(LogCallbackFunction callback)
{
    ffgl::SetHostLog(callback);
}
