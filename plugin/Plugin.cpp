/*
 * Carries one effect instance from the host's calls to the shader. The Add methods enter a
 * parameter in the parameter table and in params_ together, so one index serves both. SetupGl
 * joins header, parameter uniforms and body into the fragment text and compiles it, so parameters
 * and texts must be in place before it runs. Later host calls store time, beat, viewport and
 * values, which DrawFrame sends as uniforms before it calls the hooks. ParamUniformDeclarations
 * and SendParamUniforms walk params_ by the same grouping rules and must change together.
 */
#include "plugin/Plugin.h"

#include "ffgl/FailureReport.h"
#include "platform/SteadyClock.h"
#include "gl/FrameRenderState.h"
#include "gl/GlScopes.h"
#include "plugin/QuickStartShaders.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace ffglqs {

namespace {

bool IsTextKind(FFUInt32 type)
{
    return type == ffgl::kTypeFile || type == ffgl::kTypeText;
}

bool IsBoolKind(FFUInt32 type)
{
    return type == ffgl::kTypeBoolean || type == ffgl::kTypeEvent;
}

// Types of the parameters at i, i+1, ... equal `types`.
template <std::size_t N>
bool StartsGroup(const std::vector<std::shared_ptr<Param>>& params, std::size_t i, const FFUInt32 (&types)[N])
{
    // Checked first so that params[i + k] stays in range: with five parameters, i = 3 and a group
    // of three, 6 > 5 ends the test here.
    if (i + N > params.size()) {
        return false;
    }
    for (std::size_t k = 0; k < N; ++k) {
        if (params[i + k]->GetType() != types[k]) {
            return false;
        }
    }
    return true;
}

constexpr FFUInt32 kRgbGroup[] = {ffgl::kTypeRed, ffgl::kTypeGreen, ffgl::kTypeBlue};
constexpr FFUInt32 kHsbaGroup[] = {ffgl::kTypeHue, ffgl::kTypeSaturation, ffgl::kTypeBrightness, ffgl::kTypeAlpha};

// Hue, saturation and brightness in 0..1 to red, green and blue.
void HsbToRgb(float hue, float saturation, float brightness, float& r, float& g, float& b)
{
    // A full turn is the same colour as none.
    if (hue == 1.0f) {
        hue = 0.0f;
    }
    // Hue 0.5 at full saturation and brightness gives sector 3, f = 0, p = 0 and q = 1, so case 3
    // yields (0, 1, 1), which is cyan.
    const float sector = hue * 6.0f;
    const float whole = std::floor(sector);
    const float f = sector - whole;
    const float p = brightness * (1.0f - saturation);
    const float q = brightness * (1.0f - saturation * f);
    const float t = brightness * (1.0f - saturation * (1.0f - f));
    switch (static_cast<int>(whole) % 6) {
    case 0: r = brightness; g = t; b = p; break;
    case 1: r = q; g = brightness; b = p; break;
    case 2: r = p; g = brightness; b = t; break;
    case 3: r = p; g = q; b = brightness; break;
    case 4: r = t; g = p; b = brightness; break;
    default: r = brightness; g = p; b = q; break;
    }
}

} // namespace

// The program is not compiled here. SetupGl reads the texts as they stand when it runs, so a
// derived constructor can still append to the header, set the body and add parameters.
Plugin::Plugin(bool topLeftOrientation)
    : beat_(ffgl::HostBeat()),
      frameBeat_(ffgl::HostBeat()),
      audioRate_(static_cast<std::int32_t>(ffgl::HostSampleRate())),
      fragmentHeader_(kQuickStartFragmentHeader),
      vertexText_(kQuickStartVertexShader),
      clock_(platform::SteadyNanoseconds())
{
    SetTopLeftOrientation(topLeftOrientation);
    program_.SetLabel("effect program");
    // What the host said before this instance existed.
    const ffgl::HostIdentity host = ffgl::LastHostIdentity();
    hostName_ = host.name;
    hostVersion_ = host.version;
}

Plugin::~Plugin() = default;

FFResult Plugin::SetupGl(const FFGLViewportStruct& viewport)
{
    // The order matters: Init runs only when program and quad both exist, so an override may use
    // them. A failure goes through ReleaseGl and thus Clean, which must cope with an Init that
    // failed or was not reached.
    if (!program_.Compile(vertexText_, std::string(), BuildFragmentText(fragmentBody_)) || !quad_.Create() ||
        Init() != ffgl::kSuccess) {
        ffgl::ReportFailure("an instance's GL set-up failed (viewport %ux%u)", viewport.width, viewport.height);
        ReleaseGl();
        return ffgl::kFailure;
    }
    viewport_ = viewport;
    return ffgl::kSuccess;
}

FFResult Plugin::ReleaseGl()
{
    program_.Release();
    quad_.Release();
    Clean();
    return ffgl::kSuccess;
}

// 0.5 prints as 0.500000. A value of 123456792 needs 16 characters with its six decimals, so its
// last zero is lost. Text kinds and unknown indices give nullptr.
const char* Plugin::ParameterDisplay(FFUInt32 index)
{
    if (index >= params_.size() || IsTextKind(params_[index]->GetType())) {
        return nullptr;
    }
    // The buffer holds 15 characters and the zero: longer prints are cut.
    std::snprintf(displayText_, sizeof displayText_, "%f", static_cast<double>(params_[index]->GetValue()));
    return displayText_;
}

FFResult Plugin::SetParameterValue(FFUInt32 index, float value)
{
    if (index >= params_.size()) {
        return ffgl::kFailure;
    }
    params_[index]->SetValue(value);
    return ffgl::kSuccess;
}

// No parameter of this plugin holds text.
FFResult Plugin::SetParameterText(FFUInt32, const char*) { return ffgl::kFailure; }
const char* Plugin::ParameterText(FFUInt32) { return nullptr; }

float Plugin::ParameterValue(FFUInt32 index)
{
    return index < params_.size() ? params_[index]->GetValue() : 0.0f;
}

FFResult Plugin::DrawFrame(const ProcessOpenGLStruct& frame)
{
    AdvanceClock();
    frameBeat_ = SafeBeat(beat_.Load());
    // The host's blending, culling, scissor... stay out of every pass, and
    // are back when the frame returns, also when a step below throws.
    gl::FrameRenderStateScope renderState;
    // glUniform calls write to the bound program, so this binding has to precede both Send calls.
    // Being made after renderState, it is undone before it.
    gl::ScopedProgramBinding boundProgram(program_.Name());
    SendDefaultUniforms(program_);
    SendParamUniforms(program_);
    OnUpdate();
    const FFResult result = Render(frame);
    // Events go back to 0 only after Render, so the frame that sends a press as true also draws
    // with it; the next one sees false unless the host sets it again.
    for (const auto& param : params_) {
        if (param->GetType() == ffgl::kTypeEvent) {
            param->SetValue(0.0f);
        }
    }
    return result;
}

void Plugin::AdvanceClock()
{
    clock_.Advance(DemoClockEnabled(), hostTime_, platform::SteadyNanoseconds());
}

FFResult Plugin::SetHostTime(double seconds)
{
    // A time that is not finite is not a time: the clock stands still.
    if (std::isfinite(seconds)) {
        hostTime_ = seconds;
    }
    return ffgl::kSuccess;
}

FFResult Plugin::SetBeat(float bpm, float barPhase)
{
    // Stored as received. DrawFrame passes it through SafeBeat into frameBeat_, so Bpm() and
    // BarPhase() can differ from what the shaders get.
    beat_.Store(ffgl::Beat{bpm, barPhase});
    return ffgl::kSuccess;
}

FFResult Plugin::SetHostIdentity(const char* name, const char* version)
{
    hostName_ = name != nullptr ? name : "";
    hostVersion_ = version != nullptr ? version : "";
    return ffgl::kSuccess;
}

FFResult Plugin::SetAudioRate(FFUInt32 sampleRate)
{
    audioRate_ = static_cast<std::int32_t>(sampleRate);
    return ffgl::kSuccess;
}

FFResult Plugin::SetViewport(const FFGLViewportStruct& viewport)
{
    viewport_ = viewport;
    return ffgl::kSuccess;
}

// Defaults for derived classes that need only some of the hooks. With this Render a frame succeeds
// without a draw call.
FFResult Plugin::Init() { return ffgl::kSuccess; }
void Plugin::OnUpdate() {}
FFResult Plugin::Render(const ProcessOpenGLStruct&) { return ffgl::kSuccess; }
void Plugin::Clean() {}

void Plugin::AddParam(const std::shared_ptr<ParamRange>& param, ParamNote note)
{
    param->SetNote(std::move(note));
    const float value = param->GetValue();
    float defaultValue = value;
    if (param->GetType() == ffgl::kTypeStandard) {
        // fmax and fmin return the other operand when one is NaN, so a NaN default becomes 0 here.
        // 0.4 passes unchanged; 5 is cut to 1 and then restored by the test below.
        defaultValue = std::fmin(std::fmax(value, 0.0f), 1.0f);
    }
    // Ranged values are reported in their own units, so an outside value wins.
    if (value < 0.0f || value > 1.0f) {
        defaultValue = value;
    }
    ffgl::ParamTableEntry& entry = AddParamEntry(param->GetName(), param->GetType(), defaultValue);
    entry.min = param->GetRange().min;
    entry.max = param->GetRange().max;
    params_.push_back(param);
}

void Plugin::AddOptionParam(const std::shared_ptr<ParamOption>& param, ParamNote note)
{
    param->SetNote(std::move(note));
    ffgl::ParamTableEntry& entry = AddParamEntry(param->GetName(), ffgl::kTypeOption, param->GetValue());
    const auto& options = param->GetOptions();
    // A host that drives an option as a slider over its range reaches every
    // option value, 0 to count - 1.
    entry.min = 0.0f;
    // Three options give the range 0 to 2. The empty list is handled apart because size() - 1 on
    // an unsigned zero would wrap to a huge number.
    entry.max = options.empty() ? 0.0f : static_cast<float>(options.size() - 1);
    entry.options.reserve(options.size());
    for (std::size_t k = 0; k < options.size(); ++k) {
        // The host selects by index, whatever value the option carries.
        entry.options.push_back({options[k].name, static_cast<float>(k)});
    }
    params_.push_back(param);
}

void Plugin::AddValueParam(const std::shared_ptr<Param>& param)
{
    AddParamEntry(param->GetName(), param->GetType(), param->GetValue());
    params_.push_back(param);
}

std::shared_ptr<Param> Plugin::FindParam(const char* name) const
{
    if (name == nullptr) {
        return nullptr;
    }
    const std::size_t length = std::strlen(name);
    for (const auto& param : params_) {
        const std::string& candidate = param->GetName();
        if (candidate.size() == length && std::memcmp(candidate.data(), name, length) == 0) {
            return param;
        }
    }
    return nullptr;
}

std::shared_ptr<Param> Plugin::FindParam(const std::string& name) const
{
    for (const auto& param : params_) {
        if (param->GetName() == name) {
            return param;
        }
    }
    return nullptr;
}

std::string Plugin::ParamUniformDeclarations() const
{
    std::string text;
    for (std::size_t i = 0; i < params_.size();) {
        const std::string& name = params_[i]->GetName();
        // A group becomes one vector under the name of its first member; the other names yield no
        // uniform. Red, green and blue named tint, g and b give the single line "uniform vec3
        // tint;".
        if (StartsGroup(params_, i, kRgbGroup)) {
            text += "uniform vec3 " + name + ";\n";
            i += 3;
        } else if (StartsGroup(params_, i, kHsbaGroup)) {
            text += "uniform vec4 " + name + ";\n";
            i += 4;
        } else {
            const FFUInt32 type = params_[i]->GetType();
            if (IsBoolKind(type)) {
                text += "uniform bool " + name + ";\n";
            } else if (type != ffgl::kTypeBuffer) {
                // The remaining kinds, options among them, are floats. A buffer gets no
                // declaration here and no value in SendParamUniforms.
                text += "uniform float " + name + ";\n";
            }
            i += 1;
        }
    }
    return text;
}

std::string Plugin::BuildFragmentText(const std::string& body) const
{
    // The header has to lead because it opens with #version, and the declarations must precede the
    // body that uses them.
    return fragmentHeader_ + ParamUniformDeclarations() + body;
}

void Plugin::SendDefaultUniforms(ShaderProgram& program)
{
    // These names are declared in kQuickStartFragmentHeader. One that the shader does not use has
    // no location, and the setters skip it.
    program.SetFloat("time", clock_.Time());
    program.SetFloat("deltaTime", clock_.DeltaTime());
    program.SetInt("frame", clock_.Frame());
    program.SetVec2("resolution", static_cast<float>(viewport_.width), static_cast<float>(viewport_.height));
    program.SetFloat("bpm", frameBeat_.bpm);
    program.SetFloat("phase", frameBeat_.barPhase);
}

void Plugin::SendParamUniforms(ShaderProgram& program)
{
    for (std::size_t i = 0; i < params_.size();) {
        const char* name = params_[i]->GetName().c_str();
        if (StartsGroup(params_, i, kRgbGroup)) {
            program.SetVec3(name, params_[i]->SafeValue(), params_[i + 1]->SafeValue(), params_[i + 2]->SafeValue());
            i += 3;
        } else if (StartsGroup(params_, i, kHsbaGroup)) {
            float r = 0.0f, g = 0.0f, b = 0.0f;
            // The shader receives red, green and blue in place of hue, saturation and brightness.
            // Alpha goes beside them and is not multiplied in.
            HsbToRgb(params_[i]->SafeValue(), params_[i + 1]->SafeValue(), params_[i + 2]->SafeValue(), r, g, b);
            program.SetVec4(name, r, g, b, params_[i + 3]->SafeValue());
            i += 4;
        } else {
            const FFUInt32 type = params_[i]->GetType();
            if (IsBoolKind(type)) {
                program.SetInt(name, params_[i]->SafeValue() != 0.0f ? 1 : 0);
            } else if (type != ffgl::kTypeBuffer) {
                program.SetFloat(name, params_[i]->SafeValue());
            }
            i += 1;
        }
    }
}

} // namespace ffglqs
