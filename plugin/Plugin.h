// Base of every instance: parameters mirrored into shader uniforms, the effect
// program with its screen quad, the clock, and the per-frame driver.
#pragma once

#include "ffgl/CFFGLPlugin.h"
#include "ffgl/HostFacts.h"
#include "plugin/Clock.h"
#include "plugin/Param.h"
#include "plugin/ParamOption.h"
#include "plugin/ParamRange.h"
#include "plugin/ScreenQuad.h"
#include "plugin/ShaderProgram.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ffglqs {

class Plugin : public CFFGLPlugin {
public:
    explicit Plugin(bool topLeftOrientation);
    ~Plugin() override;

    FFResult SetupGl(const FFGLViewportStruct& viewport) override;
    FFResult ReleaseGl() override;
    const char* ParameterDisplay(FFUInt32 index) override;
    FFResult SetParameterValue(FFUInt32 index, float value) override;
    FFResult SetParameterText(FFUInt32 index, const char* text) override;
    float ParameterValue(FFUInt32 index) override;
    const char* ParameterText(FFUInt32 index) override;
    FFResult DrawFrame(const ProcessOpenGLStruct& frame) override;
    FFResult SetHostTime(double seconds) override;
    FFResult SetBeat(float bpm, float barPhase) override;
    FFResult SetHostIdentity(const char* name, const char* version) override;
    FFResult SetAudioRate(FFUInt32 sampleRate) override;
    FFResult SetViewport(const FFGLViewportStruct& viewport) override;

    // Hooks of this layer.
    // End of GL set-up; a failure fails the instance creation.
    virtual FFResult Init();
    // Each frame, after the uniforms are sent and before Render.
    virtual void OnUpdate();
    virtual FFResult Render(const ProcessOpenGLStruct& frame);
    // GL teardown.
    virtual void Clean();

    // Parameters. The list index is the FFGL index; the note says what the
    // control does.
    void AddParam(const std::shared_ptr<ParamRange>& param, ParamNote note = {});
    void AddOptionParam(const std::shared_ptr<ParamOption>& param, ParamNote note = {});
    // Any other kind (bool, event, colour component, buffer): its current
    // value is the default, with the range 0..1.
    void AddValueParam(const std::shared_ptr<Param>& param);
    // The first parameter with exactly this name, or none. Allocates nothing.
    std::shared_ptr<Param> FindParam(const char* name) const;
    std::shared_ptr<Param> FindParam(const std::string& name) const;
    const std::vector<std::shared_ptr<Param>>& Params() const { return params_; }

    // One declaration line per uniform the parameters feed.
    std::string ParamUniformDeclarations() const;
    // Header, parameter uniform declarations, then body.
    std::string BuildFragmentText(const std::string& body) const;

    // To the bound program.
    void SendDefaultUniforms(ShaderProgram& program);
    void SendParamUniforms(ShaderProgram& program);

    // Read access for the layers above and for tests.
    const FFGLViewportStruct& Viewport() const { return viewport_; }
    // The latest tempo and bar phase the host sent (from any thread).
    float Bpm() const { return beat_.Load().bpm; }
    float BarPhase() const { return beat_.Load().barPhase; }
    // The tempo and bar phase of the frame being drawn, taken once at its
    // start and made safe (HostValues.h), so that every pass of a frame sees
    // the same.
    const ffgl::Beat& FrameBeat() const { return frameBeat_; }
    // The latest finite host time.
    double HostTime() const { return hostTime_; }
    const std::string& HostName() const { return hostName_; }
    const std::string& HostVersion() const { return hostVersion_; }
    std::int32_t AudioRate() const { return audioRate_; }
    const Clock& FrameClock() const { return clock_; }
    ShaderProgram& EffectProgram() { return program_; }
    const ScreenQuad& Quad() const { return quad_; }
    const std::string& FragmentBody() const { return fragmentBody_; }
    const std::string& FragmentHeader() const { return fragmentHeader_; }
    const std::string& VertexText() const { return vertexText_; }

protected:
    void SetFragmentBody(std::string body) { fragmentBody_ = std::move(body); }
    void AppendFragmentHeader(const char* lines) { fragmentHeader_ += lines; }

private:
    void AdvanceClock();

    std::vector<std::shared_ptr<Param>> params_;
    FFGLViewportStruct viewport_{};
    // Written by the host's calls, possibly from its audio thread.
    ffgl::BeatCell beat_;
    ffgl::Beat frameBeat_;
    double hostTime_ = 0.0;
    std::string hostName_;
    std::string hostVersion_;
    std::int32_t audioRate_ = 0;
    std::string fragmentBody_;
    std::string fragmentHeader_;
    std::string vertexText_;
    ShaderProgram program_;
    ScreenQuad quad_;
    Clock clock_;
    // ParameterDisplay's answer; valid until the next call.
    char displayText_[16] = {};
};

} // namespace ffglqs
