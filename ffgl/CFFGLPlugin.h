// Base of every plugin instance as the dispatcher sees it: the parameter table
// the host reads, the capabilities, and the virtual slots each host call lands
// in. The defaults answer the way an instance without that feature should.
#pragma once

#include "ffgl/FFGLTypes.h"
#include "ffgl/ParamTableEntry.h"

#include <cstddef>
#include <string>
#include <vector>

using FFResult = FFUInt32;

class CFFGLPlugin {
public:
    CFFGLPlugin() = default;
    CFFGLPlugin(const CFFGLPlugin&) = delete;
    CFFGLPlugin& operator=(const CFFGLPlugin&) = delete;
    virtual ~CFFGLPlugin() = default;

    // GL context current: build and release everything GL the instance owns.
    virtual FFResult SetupGl(const FFGLViewportStruct& viewport);
    virtual FFResult ReleaseGl();

    // Parameter calls; nullptr / failure for an index the instance lacks.
    virtual const char* ParameterDisplay(FFUInt32 index);
    virtual FFResult SetParameterValue(FFUInt32 index, float value);
    virtual FFResult SetParameterText(FFUInt32 index, const char* text);
    virtual float ParameterValue(FFUInt32 index);
    virtual const char* ParameterText(FFUInt32 index);

    virtual FFResult DrawFrame(const ProcessOpenGLStruct& frame);
    virtual FFResult SetHostTime(double seconds);
    virtual FFResult SetBeat(float bpm, float barPhase);
    virtual FFResult SetHostIdentity(const char* name, const char* version);
    virtual FFResult SetAudioRate(FFUInt32 sampleRate);
    // 1 for a channel in use, failure otherwise.
    virtual FFUInt32 InputStatus(FFUInt32 channel);
    virtual FFResult Connect();
    virtual FFResult Disconnect();
    virtual FFResult Ready();
    virtual FFResult SetViewport(const FFGLViewportStruct& viewport);

    // The parameter table.
    std::size_t ParamCount() const { return table_.size(); }
    // nullptr for an index outside the table.
    const ffgl::ParamTableEntry* ParamEntry(FFUInt32 index) const;
    void SetParamDisplayName(FFUInt32 index, const std::string& text);

    // Capabilities.
    FFUInt32 MinInputs() const { return minInputs_; }
    FFUInt32 MaxInputs() const { return maxInputs_; }
    bool TopLeftOrientation() const { return topLeftOrientation_; }

protected:
    // Enters table entry `index` (which must equal the current count) and
    // returns it for the caller to finish.
    ffgl::ParamTableEntry& AddParamEntry(const std::string& name, FFUInt32 type, float defaultValue);

    void SetMinInputs(FFUInt32 count) { minInputs_ = count; }
    void SetMaxInputs(FFUInt32 count) { maxInputs_ = count; }
    void SetTopLeftOrientation(bool topLeft) { topLeftOrientation_ = topLeft; }

private:
    std::vector<ffgl::ParamTableEntry> table_;
    FFUInt32 minInputs_ = 0;
    FFUInt32 maxInputs_ = 0;
    bool topLeftOrientation_ = false;
};
