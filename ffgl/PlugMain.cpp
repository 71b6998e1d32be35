#include "ffgl/PlugMain.h"

#include "ffgl/CFFGLPlugin.h"
#include "ffgl/FailureReport.h"
#include "ffgl/HostFacts.h"
#include "ffgl/HostRecord.h"
#include "ffgl/InstanceRegistry.h"
#include "ffgl/PluginDescription.h"
#include "platform/AbandonedGlNames.h"
#include "platform/GlContextIdentity.h"
#include "platform/GlContextKey.h"
#include "platform/GlLoader.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace {

using namespace ffgl;

// The prototype answers the parameter queries and never touches GL. A host
// may make its first query on a UI thread while its render thread makes an
// instance, so the prototype is made, read and destroyed under one lock.
// Never destroyed: a host may still query during process exit.
struct PrototypeSlot {
    std::mutex mutex;
    CFFGLPlugin* prototype = nullptr;
};

PrototypeSlot& Slot()
{
    alignas(PrototypeSlot) static unsigned char storage[sizeof(PrototypeSlot)];
    static PrototypeSlot* const slot = new (storage) PrototypeSlot();
    return *slot;
}

// The prototype goes with the library when it is unloaded: a host that
// never sends code 2 leaves no heap memory behind. A query that still comes
// later, during process exit, makes a new one.
struct PrototypeAtUnload {
    ~PrototypeAtUnload()
    {
        PrototypeSlot& slot = Slot();
        std::lock_guard<std::mutex> lock(slot.mutex);
        delete slot.prototype;
        slot.prototype = nullptr;
    }
} gPrototypeAtUnload;

// Codes whose answer is a text pointer. Hosts test such an answer for null
// only and would read the failure value as an address.
bool AnswersText(FFUInt32 code)
{
    return code == kGetParameterName || code == kGetParameterDisplay || code == kGetShortName ||
           code == kGetParameterElementName;
}

FFMixed Fail() { return MixedFromUInt(kFailure); }
FFMixed NoText() { return MixedFromPointer(nullptr); }
FFMixed FailFor(FFUInt32 code) { return AnswersText(code) ? NoText() : Fail(); }
FFMixed Result(FFResult result) { return MixedFromUInt(result); }
FFMixed FloatResult(float value) { return MixedFromUInt(FloatBits(value)); }
FFMixed TextResult(const char* text) { return MixedFromPointer(const_cast<char*>(text)); }

// A host-info record whose texts can be read: each is absent or readable.
const SetHostInfoStruct* HostInfoRecord(const FFMixed& input)
{
    const auto* record = HostRecord<const SetHostInfoStruct>(input);
    const auto readable = [](const char* text) { return text == nullptr || HostRecord(text) != nullptr; };
    return record != nullptr && readable(record->name) && readable(record->version) ? record : nullptr;
}

// Under the slot's lock.
CFFGLPlugin* Prototype(PrototypeSlot& slot)
{
    if (slot.prototype == nullptr) {
        slot.prototype = CreatePluginInstance();
    }
    return slot.prototype;
}

// A second deinitialise, or one before anything was set up, has nothing to
// tear down and says so.
FFResult DestroyPrototype(PrototypeSlot& slot)
{
    if (slot.prototype == nullptr) {
        return kFailure;
    }
    delete slot.prototype;
    slot.prototype = nullptr;
    return kSuccess;
}

// Copies text into a host buffer, cut to the host's size with the
// terminating zero counted in it.
FFMixed CopyIntoHostBuffer(const std::string& text, const DisplayNameBufferStruct& buffer)
{
    if (buffer.maxToWrite == 0) {
        return Result(kSuccess);
    }
    if (HostRecord(buffer.address) == nullptr) {
        return Fail();
    }
    const std::size_t length = std::min<std::size_t>(text.size(), buffer.maxToWrite - 1);
    std::memcpy(buffer.address, text.data(), length);
    buffer.address[length] = '\0';
    return Result(kSuccess);
}

FFMixed Capability(CFFGLPlugin* prototype, FFUInt32 code)
{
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

// The parameter queries, read from the prototype's table under its lock. The
// texts answered live as long as the prototype, until code 2.
bool ServePrototypeQuery(FFUInt32 code, FFMixed input, FFMixed& answer)
{
    PrototypeSlot& slot = Slot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    if (code == kDeinitialise) {
        answer = Result(DestroyPrototype(slot));
        return true;
    }
    CFFGLPlugin* prototype = Prototype(slot);
    auto entry = [prototype](FFUInt32 index) { return prototype != nullptr ? prototype->ParamEntry(index) : nullptr; };
    switch (code) {
    case kInitialiseV2:
        answer = Result(prototype != nullptr ? kSuccess : kFailure);
        return true;
    case kGetNumParameters:
        answer = prototype != nullptr ? Result(static_cast<FFUInt32>(prototype->ParamCount())) : Fail();
        return true;
    case kGetParameterName: {
        const ParamTableEntry* e = entry(input.UIntValue);
        answer = e != nullptr ? TextResult(e->name.c_str()) : NoText();
        return true;
    }
    case kGetParameterDefault: {
        const ParamTableEntry* e = entry(input.UIntValue);
        answer = e != nullptr ? FloatResult(e->defaultValue) : Fail();
        return true;
    }
    case kGetParameterType: {
        const ParamTableEntry* e = entry(input.UIntValue);
        answer = e != nullptr ? Result(e->type) : Fail();
        return true;
    }
    case kGetParameterVisibility: {
        const ParamTableEntry* e = entry(input.UIntValue);
        answer = e != nullptr ? Result(e->visible ? kTrue : kFalse) : Fail();
        return true;
    }
    case kGetOptionSeparatorCount:
        answer = entry(input.UIntValue) != nullptr ? Result(0) : Fail();
        return true;
    case kGetNumParameterElements: {
        const ParamTableEntry* e = entry(input.UIntValue);
        answer = e != nullptr ? Result(static_cast<FFUInt32>(e->options.size())) : Fail();
        return true;
    }
    case kGetParameterElementName:
    case kGetParameterElementValue: {
        const auto* request = HostRecord<const GetParameterElementNameStruct>(input);
        const ParamTableEntry* e = request != nullptr ? entry(request->ParameterNumber) : nullptr;
        if (e == nullptr || request->ElementNumber >= e->options.size()) {
            answer = FailFor(code);
        } else if (code == kGetParameterElementName) {
            answer = TextResult(e->options[request->ElementNumber].name.c_str());
        } else {
            answer = FloatResult(e->options[request->ElementNumber].value);
        }
        return true;
    }
    case kGetRange: {
        auto* request = HostRecord<GetRangeStruct>(input);
        const ParamTableEntry* e = request != nullptr ? entry(request->parameterNumber) : nullptr;
        if (e == nullptr) {
            answer = Fail();
        } else {
            request->range.min = e->min;
            request->range.max = e->max;
            answer = Result(kSuccess);
        }
        return true;
    }
    case kGetParameterGroup:
        // No parameter belongs to a group.
        answer = Fail();
        return true;
    case kGetPluginCaps:
        answer = Capability(prototype, input.UIntValue);
        return true;
    default:
        return false;
    }
}

bool IsPrototypeQuery(FFUInt32 code)
{
    switch (code) {
    case kDeinitialise: case kInitialiseV2: case kGetNumParameters: case kGetParameterName:
    case kGetParameterDefault: case kGetParameterType: case kGetParameterVisibility:
    case kGetOptionSeparatorCount: case kGetNumParameterElements: case kGetParameterElementName:
    case kGetParameterElementValue: case kGetRange: case kGetParameterGroup: case kGetPluginCaps:
        return true;
    default:
        return false;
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
    // would go through null pointers. Without a current context there is
    // nothing to make the instance in.
    void* const current = platform::CurrentGlContextKey();
    if (current == nullptr || !platform::LoadGlEntryPoints()) {
        delete instance;
        return Fail();
    }
    // The instance belongs to this context from now on.
    const platform::GlContextIdentity context = platform::HoldGlContextMark(current);
    if (instance->SetupGl(*viewport) != kSuccess) {
        instance->ReleaseGl();
        platform::ReleaseGlContextMark(context);
        delete instance;
        return Fail();
    }
    RegisterInstance(instance, context);
    return MixedFromPointer(instance);
}

// Calls that need no instance and no prototype.
bool ServeGlobal(FFUInt32 code, FFMixed input, FFMixed& answer)
{
    switch (code) {
    case kGetInfo:
        answer = MixedFromPointer(&GlobalPluginDescription().info);
        return true;
    case kGetExtendedInfo:
        answer = MixedFromPointer(&GlobalPluginDescription().extendedInfo);
        return true;
    case kGetShortName: {
        const std::string& name = GlobalPluginDescription().shortName;
        answer = name.empty() ? NoText() : TextResult(name.c_str());
        return true;
    }
    case kInstantiateGL:
        answer = InstantiateGl(HostRecord<const FFGLViewportStruct>(input));
        return true;
    default:
        return IsPrototypeQuery(code) && ServePrototypeQuery(code, input, answer);
    }
}

void SetBeatOf(CFFGLPlugin* instance, void* beat)
{
    const Beat& b = *static_cast<const Beat*>(beat);
    instance->SetBeat(b.bpm, b.barPhase);
}

// Host facts sent with no instance: kept for the process, so that instances
// made later start from them. A tempo also reaches every live instance, since
// a host that sends it this way sends it for all of them.
bool ServeHostWide(FFUInt32 code, FFMixed input, FFMixed& answer)
{
    switch (code) {
    case kSetBeatInfo: {
        const auto* record = HostRecord<const SetBeatInfoStruct>(input);
        if (record == nullptr) {
            answer = Fail();
            return true;
        }
        Beat beat{record->bpm, record->barPhase};
        KeepHostBeat(beat);
        VisitLiveInstances(&SetBeatOf, &beat);
        answer = Result(kSuccess);
        return true;
    }
    case kSetHostInfo: {
        const auto* record = HostInfoRecord(input);
        if (record == nullptr) {
            answer = Fail();
            return true;
        }
        KeepHostIdentity(record->name, record->version);
        answer = Result(kSuccess);
        return true;
    }
    case kSetSampleRate:
        KeepSampleRate(SampleRateFromWire(input.UIntValue));
        answer = Result(kSuccess);
        return true;
    default:
        return false;
    }
}

// Only in its own context do the instance's names mean its objects. Away
// from it (a host that destroyed the context first, or calls with another
// one current, or none) the memory is freed and the names are left to die
// with their context.
FFMixed DeinstantiateGl(InstanceCall& call)
{
    CFFGLPlugin* instance = call.Instance();
    const platform::GlContextIdentity context = call.Context();
    call.Withdraw();
    if (platform::IsCurrentGlContext(context)) {
        instance->ReleaseGl();
    } else {
        platform::AbandonGlNames abandon;
        instance->ReleaseGl();
    }
    platform::ReleaseGlContextMark(context);
    delete instance;
    return Result(kSuccess);
}

// A frame drawn with another context current would draw with, and over,
// that context's objects of the same names.
FFMixed ProcessOpenGl(CFFGLPlugin* instance, const InstanceCall& call, const ProcessOpenGLStruct* frame)
{
    if (frame == nullptr) {
        return Fail();
    }
    if (!platform::IsCurrentGlContext(call.Context())) {
        ReportFailure("a frame was asked for away from the instance's GL context (another one current, or none)");
        return Fail();
    }
    return Result(instance->DrawFrame(*frame));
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
    return CopyIntoHostBuffer(entry->displayName, request->displayNameBuffer);
}

// Calls addressed to a live instance, held by `call` while they run.
FFMixed ServeInstance(FFUInt32 code, FFMixed input, InstanceCall& call)
{
    CFFGLPlugin* instance = call.Instance();
    switch (code) {
    case kGetParameterDisplay:
        if (instance->ParamEntry(input.UIntValue) == nullptr) {
            return NoText();
        }
        return TextResult(instance->ParameterDisplay(input.UIntValue));
    case kSetParameter: {
        const auto* request = HostRecord<const SetParameterStruct>(input);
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
    case kProcessOpenGL:
        return ProcessOpenGl(instance, call, HostRecord<const ProcessOpenGLStruct>(input));
    case kDeinstantiateGL:
        return DeinstantiateGl(call);
    case kSetTime: {
        const auto* seconds = HostRecord<const double>(input);
        return seconds != nullptr ? Result(instance->SetHostTime(*seconds)) : Fail();
    }
    case kConnect:
        return Result(instance->Connect());
    case kDisconnect:
        return Result(instance->Disconnect());
    case kResize: {
        const auto* viewport = HostRecord<const FFGLViewportStruct>(input);
        return viewport != nullptr ? Result(instance->SetViewport(*viewport)) : Fail();
    }
    case kSetBeatInfo: {
        const auto* beat = HostRecord<const SetBeatInfoStruct>(input);
        return beat != nullptr ? Result(instance->SetBeat(beat->bpm, beat->barPhase)) : Fail();
    }
    case kSetHostInfo: {
        const auto* host = HostInfoRecord(input);
        return host != nullptr ? Result(instance->SetHostIdentity(host->name, host->version)) : Fail();
    }
    case kSetSampleRate:
        return Result(instance->SetAudioRate(SampleRateFromWire(input.UIntValue)));
    case kGetParameterDisplayName:
        return CopyDisplayName(instance, HostRecord<const GetParameterDisplayNameStruct>(input));
    default:
        return FailFor(code);
    }
}

FFMixed Dispatch(FFUInt32 code, FFMixed input, void* instanceID)
{
    FFMixed answer;
    if (ServeGlobal(code, input, answer)) {
        return answer;
    }
    if (instanceID == nullptr && ServeHostWide(code, input, answer)) {
        return answer;
    }
    InstanceCall call(instanceID);
    if (call.Instance() == nullptr) {
        return FailFor(code);
    }
    return ServeInstance(code, input, call);
}

} // namespace

QG_EXPORT FFMixed plugMain(FFUInt32 functionCode, FFMixed inputValue, void* instanceID)
{
    try {
        return Dispatch(functionCode, inputValue, instanceID);
    } catch (...) {
        return FailFor(functionCode);
    }
}

QG_EXPORT void SetLogCallback(LogCallbackFunction callback)
{
    ffgl::SetHostLog(callback);
}
