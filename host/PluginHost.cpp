/*
 * Turns typed requests into calls of a plugin's one entry function, which takes a code, an input
 * and an instance. A request method picks the code and packs its arguments into a number or a
 * record; CallWithValue or CallWithPointer wraps that, and Call runs it and tells the observer, if
 * one is set. Records built here are locals, so their addresses hold only until the call returns.
 * Nothing here checks the order of calls: initialising before instantiating is up to the caller.
 */
#include "host/PluginHost.h"

#include "host/PluginLibrary.h"

#include <cstring>

namespace ffglhost {

using ffgl::MixedFromPointer;
using ffgl::MixedFromUInt;

// setLogCallback may be null, which SetLogCallback tests; plugMain is called without a test and
// must point to a function.
PluginHost::PluginHost(PlugMainFunction plugMain, SetLogCallbackFunction setLogCallback)
    : plugMain_(plugMain), setLogCallback_(setLogCallback)
{
}

// Takes over just the two function pointers, so the code they point into has to stay loaded as
// long as calls are made.
PluginHost::PluginHost(const PluginLibrary& library)
    : PluginHost(library.PlugMain(), library.SetLogCallback())
{
}

// The one place that enters plugMain, so the observer also sees the calls made by FindParameter
// and the text helpers. AfterCall gets the raw answer before the caller does.
PluginAnswer PluginHost::Call(FFUInt32 code, FFMixed input, void* instance) const
{
    if (observer_)
        observer_->BeforeCall(code, instance);
    PluginAnswer answer{plugMain_(code, input, instance)};
    if (observer_)
        observer_->AfterCall(code, instance, answer.raw);
    return answer;
}

PluginAnswer PluginHost::CallWithValue(FFUInt32 code, FFUInt32 value, void* instance) const
{
    return Call(code, MixedFromUInt(value), instance);
}

PluginAnswer PluginHost::CallWithPointer(FFUInt32 code, void* pointer, void* instance) const
{
    return Call(code, MixedFromPointer(pointer), instance);
}

// Goes through its own function and not through plugMain, so the observer is not told. False means
// there is no such function.
bool PluginHost::SetLogCallback(LogCallbackFunction callback) const
{
    if (!setLogCallback_)
        return false;
    setLogCallback_(callback);
    return true;
}

PluginAnswer PluginHost::GetInfo() const { return CallWithValue(ffgl::kGetInfo, 0); }

// Hands on the plugin's pointer without copying the record; null when the plugin answered failure.
const PluginInfoStruct* PluginHost::Info() const
{
    return static_cast<const PluginInfoStruct*>(GetInfo().Pointer());
}

PluginAnswer PluginHost::Initialise() const { return CallWithValue(ffgl::kInitialiseV2, 0); }
PluginAnswer PluginHost::Deinitialise() const { return CallWithValue(ffgl::kDeinitialise, 0); }
PluginAnswer PluginHost::ParameterCount() const { return CallWithValue(ffgl::kGetNumParameters, 0); }

PluginAnswer PluginHost::ParameterName(FFUInt32 index) const
{
    return CallWithValue(ffgl::kGetParameterName, index);
}

PluginAnswer PluginHost::ParameterDefault(FFUInt32 index) const
{
    return CallWithValue(ffgl::kGetParameterDefault, index);
}

PluginAnswer PluginHost::ParameterType(FFUInt32 index) const
{
    return CallWithValue(ffgl::kGetParameterType, index);
}

PluginAnswer PluginHost::Capability(FFUInt32 capability) const
{
    return CallWithValue(ffgl::kGetPluginCaps, capability);
}

PluginAnswer PluginHost::GetExtendedInfo() const { return CallWithValue(ffgl::kGetExtendedInfo, 0); }

PluginAnswer PluginHost::OptionCount(FFUInt32 index) const
{
    return CallWithValue(ffgl::kGetNumParameterElements, index);
}

// A record is needed because the input holds one value and this request has two numbers.
// OptionValue sends the same record under another code.
PluginAnswer PluginHost::OptionName(FFUInt32 index, FFUInt32 option) const
{
    GetParameterElementNameStruct record{index, option};
    return CallWithPointer(ffgl::kGetParameterElementName, &record);
}

PluginAnswer PluginHost::OptionValue(FFUInt32 index, FFUInt32 option) const
{
    GetParameterElementNameStruct record{index, option};
    return CallWithPointer(ffgl::kGetParameterElementValue, &record);
}

// parameterNumber is the question and range the part read back. The caller's *range is written
// only on success, so its earlier contents survive a failure; range may be null.
PluginAnswer PluginHost::Range(FFUInt32 index, RangeStruct* range) const
{
    GetRangeStruct record{};
    record.parameterNumber = index;
    PluginAnswer answer = CallWithPointer(ffgl::kGetRange, &record);
    if (answer.Succeeded() && range)
        *range = record.range;
    return answer;
}

// Sends a copy, since the plugin gets a writable pointer and the caller's viewport is const. The
// instance that later calls need is the answer's Pointer(), which is null on failure.
PluginAnswer PluginHost::Instantiate(const FFGLViewportStruct& viewport) const
{
    FFGLViewportStruct record = viewport;
    return CallWithPointer(ffgl::kInstantiateGL, &record);
}

PluginAnswer PluginHost::Deinstantiate(void* instance) const
{
    return CallWithValue(ffgl::kDeinstantiateGL, 0, instance);
}

PluginAnswer PluginHost::ParameterDisplay(void* instance, FFUInt32 index) const
{
    return CallWithValue(ffgl::kGetParameterDisplay, index, instance);
}

// Sent as a bit pattern, not converted to an integer: 1.0f goes out as 0x3F800000.
PluginAnswer PluginHost::SetParameter(void* instance, FFUInt32 index, float value) const
{
    return SetParameterBits(instance, index, ffgl::FloatBits(value));
}

// Sends the bits unchanged, which also allows patterns that are no ordinary number, such as a NaN.
PluginAnswer PluginHost::SetParameterBits(void* instance, FFUInt32 index, FFUInt32 bits) const
{
    SetParameterStruct record{};
    record.ParameterNumber = index;
    record.NewParameterValue = MixedFromUInt(bits);
    return CallWithPointer(ffgl::kSetParameter, &record, instance);
}

// The value comes back as bits too; read it with PluginAnswer::Float().
PluginAnswer PluginHost::GetParameter(void* instance, FFUInt32 index) const
{
    return CallWithValue(ffgl::kGetParameter, index, instance);
}

PluginAnswer PluginHost::InputStatus(void* instance, FFUInt32 channel) const
{
    return CallWithValue(ffgl::kGetInputStatus, channel, instance);
}

PluginAnswer PluginHost::Process(void* instance, const FFGLTextureStruct* input, FFUInt32 hostFbo) const
{
    // frame points to textures, which points to texture, so all three must live until
    // ProcessRecord returns. Without an input the count stays 0 and the pointer null.
    FFGLTextureStruct texture{};
    FFGLTextureStruct* textures[1] = {&texture};
    ProcessOpenGLStruct frame{};
    if (input) {
        texture = *input;
        frame.numInputTextures = 1;
        frame.inputTextures = textures;
    }
    frame.HostFBO = hostFbo;
    return ProcessRecord(instance, &frame);
}

// Passes the caller's own record, so anything the plugin writes into it is visible afterwards. It
// also serves frames that Process does not build, such as one with two inputs.
PluginAnswer PluginHost::ProcessRecord(void* instance, ProcessOpenGLStruct* frame) const
{
    return CallWithPointer(ffgl::kProcessOpenGL, frame, instance);
}

// The time goes by pointer because a double is wider than the 32-bit value field.
PluginAnswer PluginHost::SetTime(void* instance, double seconds) const
{
    double time = seconds;
    return CallWithPointer(ffgl::kSetTime, &time, instance);
}

PluginAnswer PluginHost::Resize(void* instance, const FFGLViewportStruct& viewport) const
{
    FFGLViewportStruct record = viewport;
    return CallWithPointer(ffgl::kResize, &record, instance);
}

PluginAnswer PluginHost::SetBeat(void* instance, float bpm, float barPhase) const
{
    SetBeatInfoStruct record{bpm, barPhase};
    return CallWithPointer(ffgl::kSetBeatInfo, &record, instance);
}

// The record holds the two pointers and not the text, so both strings must stay valid during the
// call.
PluginAnswer PluginHost::SetHostInfo(void* instance, const char* name, const char* version) const
{
    SetHostInfoStruct record{name, version};
    return CallWithPointer(ffgl::kSetHostInfo, &record, instance);
}

PluginAnswer PluginHost::SetSampleRate(void* instance, FFUInt32 rate) const
{
    return CallWithValue(ffgl::kSetSampleRate, rate, instance);
}

// maxToWrite must not exceed the real size of buffer, as the plugin is told nothing else about it.
PluginAnswer PluginHost::DisplayName(void* instance, FFUInt32 index, char* buffer, FFUInt32 maxToWrite) const
{
    GetParameterDisplayNameStruct record{};
    record.parameterNumber = index;
    record.displayNameBuffer.maxToWrite = maxToWrite;
    record.displayNameBuffer.address = buffer;
    return CallWithPointer(ffgl::kGetParameterDisplayName, &record, instance);
}

// Text() gives null on failure and for an absent name alike; both become "", as a std::string
// cannot be built from null.
std::string PluginHost::ParameterNameText(FFUInt32 index) const
{
    const char* name = ParameterName(index).Text();
    return name ? name : "";
}

std::string PluginHost::DisplayNameText(void* instance, FFUInt32 index) const
{
    char buffer[256] = {};
    if (!DisplayName(instance, index, buffer, sizeof buffer).Succeeded())
        return "";
    // A plugin that fills all 256 bytes without a terminator gives a text of 255 characters; a
    // shorter one ends at its own zero or at those the buffer started with.
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}

// Asks the plugin afresh each time: a match at index 2 takes one count call and three name calls.
// The comparison is exact, and of two equal names the first wins.
int PluginHost::FindParameter(const std::string& name) const
{
    const PluginAnswer count = ParameterCount();
    // Without this test the failure value would be taken as the number of parameters to walk.
    if (count.Failed())
        return -1;
    for (FFUInt32 i = 0; i < count.Value(); ++i) {
        if (ParameterNameText(i) == name)
            return static_cast<int>(i);
    }
    return -1;
}

namespace {

// For fields that may have no terminator when full: four bytes "ABCD" give all four characters,
// "AB" and a zero give two. The length is tested before the byte is read, so nothing beyond the
// field is touched.
std::string FixedFieldText(const char* field, size_t size)
{
    size_t length = 0;
    while (length < size && field[length] != '\0')
        ++length;
    return std::string(field, length);
}

} // namespace

std::string PluginNameText(const PluginInfoStruct& info)
{
    return FixedFieldText(info.PluginName, sizeof info.PluginName);
}

std::string PluginIdText(const PluginInfoStruct& info)
{
    return FixedFieldText(info.PluginUniqueID, sizeof info.PluginUniqueID);
}

} // namespace ffglhost
