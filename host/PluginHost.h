// Typed calls for every code of the FFGL 2.x binary interface, with correctly
// laid-out records. Every call goes through Call(), so an observer sees them
// all. Instance calls take the id that Instantiate() answered.
#pragma once

#include "host/CallObserver.h"
#include "host/PluginAnswer.h"

#include "ffgl/FFGLTypes.h"

#include <string>

namespace ffglhost {

class PluginLibrary;

class PluginHost {
public:
    explicit PluginHost(PlugMainFunction plugMain, SetLogCallbackFunction setLogCallback = nullptr);
    explicit PluginHost(const PluginLibrary& library);

    // Sees every later call; nullptr to stop. Not owned.
    void SetObserver(CallObserver* observer) { observer_ = observer; }

    // Any code with any input: for codes and inputs the typed calls don't cover.
    PluginAnswer Call(FFUInt32 code, FFMixed input, void* instance = nullptr) const;
    PluginAnswer CallWithValue(FFUInt32 code, FFUInt32 value, void* instance = nullptr) const;
    PluginAnswer CallWithPointer(FFUInt32 code, void* pointer, void* instance = nullptr) const;

    // Hands the plugin a log function (it stores it); false without the export.
    bool SetLogCallback(LogCallbackFunction callback) const;

    // Plugin-wide calls.
    PluginAnswer GetInfo() const;                                   // 0: Pointer() -> PluginInfoStruct
    const PluginInfoStruct* Info() const;                           // 0, read; nullptr on failure
    PluginAnswer Initialise() const;                                // 34
    PluginAnswer Deinitialise() const;                              // 2
    PluginAnswer ParameterCount() const;                            // 4: Value()
    PluginAnswer ParameterName(FFUInt32 index) const;               // 5: Text()
    PluginAnswer ParameterDefault(FFUInt32 index) const;            // 6: Float()
    PluginAnswer ParameterType(FFUInt32 index) const;               // 15: Value()
    PluginAnswer Capability(FFUInt32 capability) const;             // 10: Value()
    PluginAnswer GetExtendedInfo() const;                           // 13: Pointer() -> PluginExtendedInfoStruct
    PluginAnswer OptionCount(FFUInt32 index) const;                 // 31: Value()
    PluginAnswer OptionName(FFUInt32 index, FFUInt32 option) const; // 35: Text()
    PluginAnswer OptionValue(FFUInt32 index, FFUInt32 option) const;// 36: Float()
    PluginAnswer Range(FFUInt32 index, RangeStruct* range) const;   // 41: fills *range on success

    // Instance life (GL context current).
    PluginAnswer Instantiate(const FFGLViewportStruct& viewport) const; // 18: Pointer() = instance id
    PluginAnswer Deinstantiate(void* instance) const;                   // 19

    // Instance calls.
    PluginAnswer ParameterDisplay(void* instance, FFUInt32 index) const;           // 7: Text()
    PluginAnswer SetParameter(void* instance, FFUInt32 index, float value) const;  // 8
    PluginAnswer SetParameterBits(void* instance, FFUInt32 index, FFUInt32 bits) const; // 8, raw value
    PluginAnswer GetParameter(void* instance, FFUInt32 index) const;               // 9: Float()
    PluginAnswer InputStatus(void* instance, FFUInt32 channel) const;              // 16: Value()
    // 17 with one input (nullptr for none) into the host framebuffer hostFbo.
    PluginAnswer Process(void* instance, const FFGLTextureStruct* input, FFUInt32 hostFbo) const;
    PluginAnswer ProcessRecord(void* instance, ProcessOpenGLStruct* frame) const;  // 17, any record
    PluginAnswer SetTime(void* instance, double seconds) const;                    // 20
    PluginAnswer Resize(void* instance, const FFGLViewportStruct& viewport) const; // 23
    PluginAnswer SetBeat(void* instance, float bpm, float barPhase) const;         // 38
    PluginAnswer SetHostInfo(void* instance, const char* name, const char* version) const; // 39
    PluginAnswer SetSampleRate(void* instance, FFUInt32 rate) const;               // 40
    // 51: the plugin writes at most maxToWrite bytes (terminator included) to buffer.
    PluginAnswer DisplayName(void* instance, FFUInt32 index, char* buffer, FFUInt32 maxToWrite) const;

    // Conveniences over the calls above ("" on failure).
    std::string ParameterNameText(FFUInt32 index) const;
    std::string DisplayNameText(void* instance, FFUInt32 index) const;
    // Index of the parameter with this name, or -1.
    int FindParameter(const std::string& name) const;

private:
    PlugMainFunction plugMain_;
    SetLogCallbackFunction setLogCallback_;
    CallObserver* observer_ = nullptr;
};

// The 16-byte name and 4-byte ID fields as texts (they need no terminator).
std::string PluginNameText(const PluginInfoStruct& info);
std::string PluginIdText(const PluginInfoStruct& info);

} // namespace ffglhost
