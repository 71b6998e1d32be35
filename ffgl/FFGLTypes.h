// The FFGL 2.x binary interface: types, call codes and records, as both the
// plugin and any host see them. This header is the one piece of the plugin a
// host program includes; it depends on nothing but the C++ standard library.
// Every record states its layout twice over, its size and the offset of each
// field, as public FFGL 2.x hosts lay it out: a correction is one edit here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

using FFUInt32 = std::uint32_t;

// The one-word argument and answer of plugMain. Nothing in it tells which member is meant; the
// function code alone decides, so both sides must agree on the code's convention.
union FFMixed {
    FFUInt32 UIntValue;
    void* PointerValue;
};
// Fails the build on a 32-bit target, where the pointer and the record offsets below would differ.
static_assert(sizeof(FFMixed) == 8, "FFMixed is one pointer wide on x64");

namespace ffgl {

// Zeroes the whole union first so that its upper half is defined.
inline FFMixed MixedFromUInt(FFUInt32 value)
{
    // On x64 the integer covers only the low four bytes. With the pointer cleared first, the value
    // 7 also reads back as the pointer 0x7 instead of carrying stray upper bytes.
    FFMixed m;
    m.PointerValue = nullptr;
    m.UIntValue = value;
    return m;
}

// The pointer fills the whole union, so nothing needs clearing first. Only the address travels:
// whatever it points to must outlive the host's use of the answer.
inline FFMixed MixedFromPointer(void* pointer)
{
    FFMixed m;
    m.PointerValue = pointer;
    return m;
}

// Floats travel as their 32-bit pattern in UIntValue, both ways.
inline FFUInt32 FloatBits(float value)
{
    // Copying the bytes avoids the undefined behaviour of reading a float through an integer
    // pointer. No numeric conversion takes place: 1.0f becomes 0x3F800000, not 1.
    FFUInt32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Inverse of FloatBits. Any pattern is accepted, including those of infinities and NaN, so a
// caller that needs a finite number has to test for it, as SampleRateFromWire does.
inline float FloatFromBits(FFUInt32 bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

constexpr FFUInt32 kSuccess = 0;
// All bits set. Read as a float this is a NaN, and read as a pointer it is not null, which is why
// the dispatcher answers text queries with a null pointer instead.
constexpr FFUInt32 kFailure = 0xFFFFFFFFu;
constexpr FFUInt32 kTrue = 1;
// Shares the value 0 with kSuccess, so a zero answer means "no" or "done" depending on the code
// that was sent.
constexpr FFUInt32 kFalse = 0;

// These numbers are the wire protocol: changing one breaks the match with hosts. The dispatcher
// serves some without an instance, some from a shared prototype, and the rest from the instance
// whose ID came with the call.
enum FunctionCode : FFUInt32 {
    kGetInfo = 0,
    // Destroys the prototype, and with it the parameter name and option name texts handed out
    // earlier.
    kDeinitialise = 2,
    kGetNumParameters = 4,
    kGetParameterName = 5,
    kGetParameterDefault = 6,
    kGetParameterDisplay = 7,
    kSetParameter = 8,
    kGetParameter = 9,
    kGetPluginCaps = 10,
    kGetExtendedInfo = 13,
    kGetParameterType = 15,
    kGetInputStatus = 16,
    kProcessOpenGL = 17,
    kInstantiateGL = 18,
    kDeinstantiateGL = 19,
    // The argument points to a double in seconds, not to a float's bit pattern.
    kSetTime = 20,
    kConnect = 21,
    kDisconnect = 22,
    kResize = 23,
    kGetNumParameterElements = 31,
    kGetShortName = 33,
    kInitialiseV2 = 34,
    kGetParameterElementName = 35,
    kGetParameterElementValue = 36,
    // With an instance ID this reaches that instance only; with a null ID it is kept for the
    // process and passed to the live instances.
    kSetBeatInfo = 38,
    kSetHostInfo = 39,
    kSetSampleRate = 40,
    kGetRange = 41,
    kGetParameterVisibility = 45,
    kGetOptionSeparatorCount = 47,
    kGetParameterGroup = 50,
    // Unlike kGetParameterName, this is answered from a live instance, because display names can
    // change per instance.
    kGetParameterDisplayName = 51,
};

// Sent as the argument of kGetPluginCaps. The answer is a plain number: an input count for the two
// frame limits, otherwise kTrue or kFalse, and kFalse for a code not listed here.
enum CapabilityCode : FFUInt32 {
    kCapSetTime = 5,
    kCapMinimumInputFrames = 10,
    kCapMaximumInputFrames = 11,
    kCapTopLeftTextureOrientation = 16,
};

enum ParameterType : FFUInt32 {
    kTypeBoolean = 0,
    kTypeEvent = 1,
    kTypeRed = 2,
    kTypeGreen = 3,
    kTypeBlue = 4,
    kTypeStandard = 10,
    // The choices live in the table entry's options, which the host walks with codes 31, 35 and
    // 36.
    kTypeOption = 11,
    kTypeBuffer = 12,
    kTypeFile = 14,
    kTypeText = 100,
    kTypeHue = 200,
    kTypeSaturation = 201,
    kTypeBrightness = 202,
    kTypeAlpha = 203,
};

constexpr FFUInt32 kPluginTypeEffect = 0;

} // namespace ffgl

// Code 0.
struct PluginInfoStruct {
    // The fields add up to 4 + 4 + 4 + 16 + 4 = 32 bytes with no padding, so the name ends exactly
    // where the type begins, at 28.
    FFUInt32 APIMajorVersion;
    FFUInt32 APIMinorVersion;
    char PluginUniqueID[4]; // not zero-terminated when full
    char PluginName[16];    // not zero-terminated when full
    FFUInt32 PluginType;
};
static_assert(sizeof(PluginInfoStruct) == 32, "plugin-info record");
static_assert(offsetof(PluginInfoStruct, APIMajorVersion) == 0, "plugin-info API major");
static_assert(offsetof(PluginInfoStruct, APIMinorVersion) == 4, "plugin-info API minor");
static_assert(offsetof(PluginInfoStruct, PluginUniqueID) == 8, "plugin-info ID");
static_assert(offsetof(PluginInfoStruct, PluginName) == 12, "plugin-info name");
static_assert(offsetof(PluginInfoStruct, PluginType) == 28, "plugin-info type");

// Code 13.
struct PluginExtendedInfoStruct {
    FFUInt32 PluginMajorVersion;
    FFUInt32 PluginMinorVersion;
    char* Description;
    char* About;
    FFUInt32 FreeFrameExtendedDataSize;
    // Pointer alignment leaves four unused bytes after the 32-bit size, which moves this field
    // from 28 to 32.
    void* FreeFrameExtendedDataBlock;
};
static_assert(sizeof(PluginExtendedInfoStruct) == 40, "extended-info record");
static_assert(offsetof(PluginExtendedInfoStruct, PluginMajorVersion) == 0, "extended-info major");
static_assert(offsetof(PluginExtendedInfoStruct, PluginMinorVersion) == 4, "extended-info minor");
static_assert(offsetof(PluginExtendedInfoStruct, Description) == 8, "extended-info description");
static_assert(offsetof(PluginExtendedInfoStruct, About) == 16, "extended-info about");
static_assert(offsetof(PluginExtendedInfoStruct, FreeFrameExtendedDataSize) == 24, "extended-info size");
static_assert(offsetof(PluginExtendedInfoStruct, FreeFrameExtendedDataBlock) == 32, "extended-info block");

// Code 17 input textures.
struct FFGLTextureStruct {
    // Width and Height give the picture, the hardware pair the allocated texture, which may be
    // larger. A picture 1920 wide in a texture 2048 wide ends at u = 1920 / 2048 = 0.9375.
    FFUInt32 Width;
    FFUInt32 Height;
    FFUInt32 HardwareWidth;
    FFUInt32 HardwareHeight;
    FFUInt32 Handle;
};
static_assert(sizeof(FFGLTextureStruct) == 20, "texture record");
static_assert(offsetof(FFGLTextureStruct, Width) == 0, "texture record width");
static_assert(offsetof(FFGLTextureStruct, Height) == 4, "texture record height");
static_assert(offsetof(FFGLTextureStruct, HardwareWidth) == 8, "texture record hardware width");
static_assert(offsetof(FFGLTextureStruct, HardwareHeight) == 12, "texture record hardware height");
static_assert(offsetof(FFGLTextureStruct, Handle) == 16, "texture record handle");

// Code 17.
struct ProcessOpenGLStruct {
    FFUInt32 numInputTextures;
    // An array of pointers to texture records, not an array of records, so each element needs its
    // own dereference. Only the first numInputTextures elements may be read.
    FFGLTextureStruct** inputTextures;
    FFUInt32 HostFBO;
};
// Four bytes of padding follow the count and four more follow HostFBO, giving 4 + 4 + 8 + 4 + 4 =
// 24.
static_assert(sizeof(ProcessOpenGLStruct) == 24, "frame record");
static_assert(offsetof(ProcessOpenGLStruct, numInputTextures) == 0, "frame record count");
static_assert(offsetof(ProcessOpenGLStruct, inputTextures) == 8, "frame record textures");
static_assert(offsetof(ProcessOpenGLStruct, HostFBO) == 16, "frame record host framebuffer");

// Codes 18 and 23.
struct FFGLViewportStruct {
    // Sizes are in pixels. Code 18 refuses a zero width or height, whereas code 23 passes the
    // record on to SetViewport unchecked.
    FFUInt32 x;
    FFUInt32 y;
    FFUInt32 width;
    FFUInt32 height;
};
static_assert(sizeof(FFGLViewportStruct) == 16, "viewport record");
static_assert(offsetof(FFGLViewportStruct, x) == 0, "viewport record x");
static_assert(offsetof(FFGLViewportStruct, y) == 4, "viewport record y");
static_assert(offsetof(FFGLViewportStruct, width) == 8, "viewport record width");
static_assert(offsetof(FFGLViewportStruct, height) == 12, "viewport record height");

// Code 8.
struct SetParameterStruct {
    FFUInt32 ParameterNumber;
    // For a numeric parameter the dispatcher reads UIntValue as float bits, so 0.5 must arrive as
    // 0x3F000000. The union's alignment puts it at offset 8, after four bytes of padding.
    FFMixed NewParameterValue;
};
static_assert(sizeof(SetParameterStruct) == 16, "set-parameter record");
static_assert(offsetof(SetParameterStruct, ParameterNumber) == 0, "set-parameter number");
static_assert(offsetof(SetParameterStruct, NewParameterValue) == 8, "set-parameter value");

// Codes 35 and 36.
struct GetParameterElementNameStruct {
    FFUInt32 ParameterNumber;
    // Counts from zero and must stay below the parameter's option count: with three options, 0 to
    // 2 are valid.
    FFUInt32 ElementNumber;
};
static_assert(sizeof(GetParameterElementNameStruct) == 8, "option record");
static_assert(offsetof(GetParameterElementNameStruct, ParameterNumber) == 0, "option record number");
static_assert(offsetof(GetParameterElementNameStruct, ElementNumber) == 4, "option record element");

// Code 38.
struct SetBeatInfoStruct {
    float bpm;
    float barPhase;
};
static_assert(sizeof(SetBeatInfoStruct) == 8, "beat record");
static_assert(offsetof(SetBeatInfoStruct, bpm) == 0, "beat record tempo");
static_assert(offsetof(SetBeatInfoStruct, barPhase) == 4, "beat record bar phase");

// Code 39.
struct SetHostInfoStruct {
    // KeepHostIdentity copies both texts, cut to its own field sizes, and turns a null pointer
    // into an empty text.
    const char* name;
    const char* version;
};
static_assert(sizeof(SetHostInfoStruct) == 16, "host-info record");
static_assert(offsetof(SetHostInfoStruct, name) == 0, "host-info name");
static_assert(offsetof(SetHostInfoStruct, version) == 8, "host-info version");

// Code 41.
struct RangeStruct {
    float min;
    float max;
};
// Travels both ways: the host fills in parameterNumber and the plugin writes range into the same
// record, leaving it untouched when the index is unknown.
struct GetRangeStruct {
    FFUInt32 parameterNumber;
    RangeStruct range;
};
static_assert(sizeof(GetRangeStruct) == 12, "range record");
static_assert(offsetof(GetRangeStruct, parameterNumber) == 0, "range record number");
static_assert(offsetof(GetRangeStruct, range) == 4, "range record range");
// Pins the nested floats too, since the record's total size would not reveal min and max changing
// places.
static_assert(offsetof(GetRangeStruct, range.min) == 4, "range record min");
static_assert(offsetof(GetRangeStruct, range.max) == 8, "range record max");

// Codes 50 and 51: a host buffer the plugin copies a text into, the
// terminating zero counted in maxToWrite. The address comes first.
struct DisplayNameBufferStruct {
    char* address;
    // With 8 here, "Brightness" arrives as "Brightn" plus the zero. A size of 0 writes nothing and
    // still succeeds, even when the address is null.
    FFUInt32 maxToWrite;
};
struct GetParameterDisplayNameStruct {
    FFUInt32 parameterNumber;
    DisplayNameBufferStruct displayNameBuffer;
};
static_assert(sizeof(DisplayNameBufferStruct) == 16, "text buffer record");
// The nested record holds a pointer and so starts at 8, not 4; its own tail padding brings the
// total to 8 + 16 = 24.
static_assert(sizeof(GetParameterDisplayNameStruct) == 24, "display-name record");
static_assert(offsetof(GetParameterDisplayNameStruct, parameterNumber) == 0, "display-name number");
static_assert(offsetof(GetParameterDisplayNameStruct, displayNameBuffer) == 8, "display-name buffer");
static_assert(offsetof(GetParameterDisplayNameStruct, displayNameBuffer.address) == 8, "display-name address");
static_assert(offsetof(GetParameterDisplayNameStruct, displayNameBuffer.maxToWrite) == 16, "display-name size");
// Code 50 sends the same record for the group name.
using GetParameterGroupStruct = GetParameterDisplayNameStruct;

using PlugMainFunction = FFMixed (*)(FFUInt32 functionCode, FFMixed inputValue, void* instanceID);
using LogCallbackFunction = void (*)(const char* message);
using SetLogCallbackFunction = void (*)(LogCallbackFunction callback);
