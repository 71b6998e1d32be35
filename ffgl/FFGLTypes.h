// The FFGL 2.x binary interface: types, call codes and records, as both the
// plugin and any host see them. This header is the one piece of the plugin a
// host program includes; it depends on nothing but the C++ standard library.
// Codes 23 and up and the records of codes 35..51 are our reading of the 2.x
// standard: every layout sits here with size and offset checks, so a
// correction is one edit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

using FFUInt32 = std::uint32_t;

union FFMixed {
    FFUInt32 UIntValue;
    void* PointerValue;
};
static_assert(sizeof(FFMixed) == 8, "FFMixed is one pointer wide on x64");

namespace ffgl {

// Zeroes the whole union first so that its upper half is defined.
inline FFMixed MixedFromUInt(FFUInt32 value)
{
    FFMixed m;
    m.PointerValue = nullptr;
    m.UIntValue = value;
    return m;
}

inline FFMixed MixedFromPointer(void* pointer)
{
    FFMixed m;
    m.PointerValue = pointer;
    return m;
}

// Floats travel as their 32-bit pattern in UIntValue, both ways.
inline FFUInt32 FloatBits(float value)
{
    FFUInt32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline float FloatFromBits(FFUInt32 bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

constexpr FFUInt32 kSuccess = 0;
constexpr FFUInt32 kFailure = 0xFFFFFFFFu;
constexpr FFUInt32 kTrue = 1;
constexpr FFUInt32 kFalse = 0;

enum FunctionCode : FFUInt32 {
    kGetInfo = 0,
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
    kSetTime = 20,
    kResize = 23,
    kGetNumParameterElements = 31,
    kInitialiseV2 = 34,
    kGetParameterElementName = 35,
    kGetParameterElementValue = 36,
    kSetBeatInfo = 38,
    kSetHostInfo = 39,
    kSetSampleRate = 40,
    kGetRange = 41,
    kGetParameterDisplayName = 51,
};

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
    FFUInt32 APIMajorVersion;
    FFUInt32 APIMinorVersion;
    char PluginUniqueID[4]; // not zero-terminated when full
    char PluginName[16];    // not zero-terminated when full
    FFUInt32 PluginType;
};
static_assert(sizeof(PluginInfoStruct) == 32, "plugin-info record");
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
    void* FreeFrameExtendedDataBlock;
};
static_assert(sizeof(PluginExtendedInfoStruct) == 40, "extended-info record");
static_assert(offsetof(PluginExtendedInfoStruct, PluginMinorVersion) == 4, "extended-info minor");
static_assert(offsetof(PluginExtendedInfoStruct, Description) == 8, "extended-info description");
static_assert(offsetof(PluginExtendedInfoStruct, About) == 16, "extended-info about");
static_assert(offsetof(PluginExtendedInfoStruct, FreeFrameExtendedDataSize) == 24, "extended-info size");
static_assert(offsetof(PluginExtendedInfoStruct, FreeFrameExtendedDataBlock) == 32, "extended-info block");

// Code 17 input textures.
struct FFGLTextureStruct {
    FFUInt32 Width;
    FFUInt32 Height;
    FFUInt32 HardwareWidth;
    FFUInt32 HardwareHeight;
    FFUInt32 Handle;
};
static_assert(sizeof(FFGLTextureStruct) == 20, "texture record");
static_assert(offsetof(FFGLTextureStruct, Handle) == 16, "texture record handle");

// Code 17.
struct ProcessOpenGLStruct {
    FFUInt32 numInputTextures;
    FFGLTextureStruct** inputTextures;
    FFUInt32 HostFBO;
};
static_assert(sizeof(ProcessOpenGLStruct) == 24, "frame record");
static_assert(offsetof(ProcessOpenGLStruct, inputTextures) == 8, "frame record textures");
static_assert(offsetof(ProcessOpenGLStruct, HostFBO) == 16, "frame record host framebuffer");

// Codes 18 and 23.
struct FFGLViewportStruct {
    FFUInt32 x;
    FFUInt32 y;
    FFUInt32 width;
    FFUInt32 height;
};
static_assert(sizeof(FFGLViewportStruct) == 16, "viewport record");

// Code 8.
struct SetParameterStruct {
    FFUInt32 ParameterNumber;
    FFMixed NewParameterValue;
};
static_assert(sizeof(SetParameterStruct) == 16, "set-parameter record");
static_assert(offsetof(SetParameterStruct, NewParameterValue) == 8, "set-parameter value");

// Codes 35 and 36.
struct GetParameterElementNameStruct {
    FFUInt32 ParameterNumber;
    FFUInt32 ElementNumber;
};
static_assert(sizeof(GetParameterElementNameStruct) == 8, "option record");
static_assert(offsetof(GetParameterElementNameStruct, ElementNumber) == 4, "option record element");

// Code 38.
struct SetBeatInfoStruct {
    float bpm;
    float barPhase;
};
static_assert(sizeof(SetBeatInfoStruct) == 8, "beat record");

// Code 39.
struct SetHostInfoStruct {
    const char* name;
    const char* version;
};
static_assert(sizeof(SetHostInfoStruct) == 16, "host-info record");
static_assert(offsetof(SetHostInfoStruct, version) == 8, "host-info version");

// Code 41.
struct RangeStruct {
    float min;
    float max;
};
struct GetRangeStruct {
    FFUInt32 parameterNumber;
    RangeStruct range;
};
static_assert(sizeof(GetRangeStruct) == 12, "range record");
static_assert(offsetof(GetRangeStruct, range) == 4, "range record range");

// Code 51.
struct DisplayNameBufferStruct {
    FFUInt32 maxToWrite;
    char* address;
};
struct GetParameterDisplayNameStruct {
    FFUInt32 parameterNumber;
    DisplayNameBufferStruct displayNameBuffer;
};
static_assert(sizeof(GetParameterDisplayNameStruct) == 24, "display-name record");
static_assert(offsetof(GetParameterDisplayNameStruct, displayNameBuffer) == 8, "display-name buffer");
static_assert(offsetof(GetParameterDisplayNameStruct, displayNameBuffer.address) == 16, "display-name address");

using PlugMainFunction = FFMixed (*)(FFUInt32 functionCode, FFMixed inputValue, void* instanceID);
using LogCallbackFunction = void (*)(const char* message);
using SetLogCallbackFunction = void (*)(LogCallbackFunction callback);
