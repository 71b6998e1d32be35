/*
 * Holds the default answers to host calls and the parameter table that the dispatcher reads.
 * Optional notifications succeed without effect, while setting a parameter or drawing fails unless
 * a subclass overrides it. Table entries are appended, and their position is the index the host
 * uses.
 */
#include "ffgl/CFFGLPlugin.h"

FFResult CFFGLPlugin::SetupGl(const FFGLViewportStruct&) { return ffgl::kSuccess; }
FFResult CFFGLPlugin::ReleaseGl() { return ffgl::kSuccess; }
const char* CFFGLPlugin::ParameterDisplay(FFUInt32) { return nullptr; }
FFResult CFFGLPlugin::SetParameterValue(FFUInt32, float) { return ffgl::kFailure; }
FFResult CFFGLPlugin::SetParameterText(FFUInt32, const char*) { return ffgl::kFailure; }
float CFFGLPlugin::ParameterValue(FFUInt32) { return 0.0f; }
const char* CFFGLPlugin::ParameterText(FFUInt32) { return nullptr; }
FFResult CFFGLPlugin::DrawFrame(const ProcessOpenGLStruct&) { return ffgl::kFailure; }
FFResult CFFGLPlugin::SetHostTime(double) { return ffgl::kSuccess; }
FFResult CFFGLPlugin::SetBeat(float, float) { return ffgl::kSuccess; }
FFResult CFFGLPlugin::SetHostIdentity(const char*, const char*) { return ffgl::kSuccess; }
FFResult CFFGLPlugin::SetAudioRate(FFUInt32) { return ffgl::kSuccess; }
// Channels count from zero: with maxInputs_ at 1, channel 0 is in use and channel 1 fails.
FFUInt32 CFFGLPlugin::InputStatus(FFUInt32 channel) { return channel < maxInputs_ ? ffgl::kTrue : ffgl::kFailure; }
FFResult CFFGLPlugin::Connect() { return ffgl::kSuccess; }
FFResult CFFGLPlugin::Disconnect() { return ffgl::kSuccess; }
FFResult CFFGLPlugin::Ready() { return ffgl::kSuccess; }
FFResult CFFGLPlugin::SetViewport(const FFGLViewportStruct&) { return ffgl::kSuccess; }

const ffgl::ParamTableEntry* CFFGLPlugin::ParamEntry(FFUInt32 index) const
{
    // The pointer goes stale if a later AddParamEntry makes the vector reallocate.
    return index < table_.size() ? &table_[index] : nullptr;
}

void CFFGLPlugin::SetParamDisplayName(FFUInt32 index, const std::string& text)
{
    if (index < table_.size()) {
        table_[index].displayName = text;
    }
}

ffgl::ParamTableEntry& CFFGLPlugin::AddParamEntry(const std::string& name, FFUInt32 type, float defaultValue)
{
    ffgl::ParamTableEntry entry;
    // Taken before the push, so the size equals the position the entry will get.
    entry.index = static_cast<FFUInt32>(table_.size());
    entry.name = name;
    entry.displayName = name;
    entry.type = type;
    entry.defaultValue = defaultValue;
    table_.push_back(std::move(entry));
    // Finish the entry through this reference before adding another, since growth can move the
    // table.
    return table_.back();
}
