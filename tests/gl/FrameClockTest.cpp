// The frame driver's default uniforms as a shader sees them, under the demo
// clock and the wall clock. The clock switch is read once per process, so each
// case runs in a fresh child process with its own environment.
#include "host/HostTextures.h"

#include "ffgl/FFGLTypes.h"
#include "platform/GlLoader.h"
#include "plugin/Effect.h"

#include "support/FloatTarget.h"
#include "support/SharedGlContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Texel 0: time, deltaTime, frame, bpm. Texel 1: resolution, phase.
class UniformProbeEffect : public ffglqs::Effect {
public:
    UniformProbeEffect()
    {
        // Pixel centres lie at 0.5 and 1.5, so comparing gl_FragCoord.x with 1.0 tells the two
        // texels apart. The uniforms are used without being declared here.
        SetFragmentBody("void main()\n"
                        "{\n"
                        "    fragColor = gl_FragCoord.x < 1.0 ? vec4(time, deltaTime, float(frame), bpm)\n"
                        "                                     : vec4(resolution, phase, 0.0);\n"
                        "}\n");
    }
};

// The order of the fields is that of the floats in the two texels, because Draw fills them by
// position.
struct Probe {
    float time, deltaTime, frame, bpm, width, height, phase;
};

// Everything a frame needs, made in the child process.
class ProbeRig {
public:
    // Stops at the first step that fails and names it in error. The viewport of 320 by 200 differs
    // from the 2 by 1 target, so the resolution a shader sees can be traced to the viewport.
    bool Create(std::string* error)
    {
        if (!platform::LoadGlEntryPoints()) {
            *error = "GL entry points";
            return false;
        }
        const std::uint8_t grey[4] = {50, 50, 50, 255};
        if (!input_.Create(ffglhost::MakeSolidImage(1, 1, grey), error))
            return false;
        if (!target_.Create(2, 1)) {
            *error = "float target";
            return false;
        }
        if (effect_.SetupGl(FFGLViewportStruct{0, 0, 320, 200}) != ffgl::kSuccess) {
            *error = "effect set-up";
            return false;
        }
        return true;
    }

    ffglqs::Plugin& Effect() { return effect_; }

    // Draws one frame and reads the uniforms back; probe is written only when the frame succeeded.
    bool Draw(Probe* probe)
    {
        FFGLTextureStruct* inputs[1] = {&input_.record};
        const ProcessOpenGLStruct frame{1, inputs, target_.framebuffer};
        // Binds the float target before the frame is drawn and holds it until the texels have been
        // read.
        qgtest::FloatTarget::Bind bind(target_);
        if (effect_.DrawFrame(frame) != ffgl::kSuccess)
            return false;
        const std::vector<float> texels = target_.Read();
        *probe = Probe{texels[0], texels[1], texels[2], texels[3], texels[4], texels[5], texels[6]};
        return true;
    }

    ~ProbeRig()
    {
        effect_.ReleaseGl();
        target_.Release();
        input_.Release();
    }

private:
    UniformProbeEffect effect_;
    ffglhost::InputTexture input_;
    qgtest::FloatTarget target_;
};

// Failed checks of this child process; the exit code carries the result to the parent.
int failures = 0;

void Check(const char* what, float actual, float expected, float tolerance)
{
    // Written as a negated "within tolerance" so that NaN, which fails every comparison, counts as
    // a failure. A tolerance of 0 asks for the exact value.
    if (!(std::fabs(actual - expected) <= tolerance)) {
        std::fprintf(stderr, "%s: %.6f, expected %.6f\n", what, actual, expected);
        ++failures;
    }
}

// Runs in the child and always ends it: exit code 0 for success, 1 for a failed check, 2 for
// set-up and 3 for a frame that did not draw.
void RunDemoClock()
{
    // Must come before the rig is made, since the switch is read only once.
    setenv("FX_DEMO_CLOCK", "", 1); // present but empty still switches it on
    ProbeRig rig;
    std::string error;
    if (!rig.Create(&error)) {
        std::fprintf(stderr, "set-up failed: %s\n", error.c_str());
        std::exit(2);
    }
    rig.Effect().SetBeat(140.0f, 0.5f);
    // The order of the rows matters: each deltaTime is measured from the time of the row before,
    // all on one effect instance.
    const struct {
        double hostTime;
        float time, deltaTime;
    } steps[] = {
        {10.0, 10.0f, 0.25f},   // from 0: a jump, limited to 0.25
        {10.0, 10.0f, 0.0f},    // standing time
        {13.0, 13.0f, 0.25f},   // 3 s ahead
        {13.1, 13.1f, 0.1f},    // an ordinary step
        {4097.0, 1.0f, 0.0f},   // wrapped past 4096: no step backwards
        {4097.5, 1.5f, 0.25f},  // 0.5 s, limited
    };
    int frame = 0;
    for (const auto& step : steps) {
        rig.Effect().SetHostTime(step.hostTime);
        Probe probe{};
        if (!rig.Draw(&probe)) {
            std::fprintf(stderr, "frame %d failed to draw\n", frame + 1);
            std::exit(3);
        }
        // Counted up before the checks, because the first frame drawn reports 1.
        ++frame;
        char what[64];
        std::snprintf(what, sizeof what, "host time %.1f: time", step.hostTime);
        Check(what, probe.time, step.time, 1e-4f);
        std::snprintf(what, sizeof what, "host time %.1f: deltaTime", step.hostTime);
        Check(what, probe.deltaTime, step.deltaTime, 1e-4f);
        Check("frame", probe.frame, static_cast<float>(frame), 0.0f);
        Check("bpm", probe.bpm, 140.0f, 0.0f);
        Check("phase", probe.phase, 0.5f, 0.0f);
        Check("resolution x", probe.width, 320.0f, 0.0f);
        Check("resolution y", probe.height, 200.0f, 0.0f);
    }
    std::exit(failures == 0 ? 0 : 1);
}

void RunWallClock()
{
    // The child may inherit the variable from the environment the tests were started in.
    unsetenv("FX_DEMO_CLOCK");
    ProbeRig rig;
    std::string error;
    if (!rig.Create(&error)) {
        std::fprintf(stderr, "set-up failed: %s\n", error.c_str());
        std::exit(2);
    }
    Probe first{}, second{};
    // A value far above the 30 seconds allowed for the first frame, so a clock that followed it
    // would be noticed.
    rig.Effect().SetHostTime(1000.0); // ignored by the wall clock
    if (!rig.Draw(&first) || !rig.Draw(&second))
        std::exit(3);
    // Seconds since construction: small, growing, and the step is the difference.
    Check("first time is small", first.time < 30.0f ? 0.0f : first.time, 0.0f, 0.0f);
    // Conditions are passed as 1 or 0, so that Check can report them like the numbers.
    Check("first time is positive", first.time > 0.0f ? 1.0f : 0.0f, 1.0f, 0.0f);
    Check("time grows", second.time >= first.time ? 1.0f : 0.0f, 1.0f, 0.0f);
    // The time before the first frame counts as 0, so the first step equals the whole time so far.
    Check("first deltaTime", first.deltaTime, first.time, 1e-6f);
    Check("second deltaTime", second.deltaTime, second.time - first.time, 1e-6f);
    Check("first frame", first.frame, 1.0f, 0.0f);
    Check("second frame", second.frame, 2.0f, 0.0f);
    Check("bpm starts at 120", first.bpm, 120.0f, 0.0f);
    Check("phase starts at 0", first.phase, 0.0f, 0.0f);
    std::exit(failures == 0 ? 0 : 1);
}

class FrameClockTest : public qgtest::GlTest {
protected:
    void SetUp() override
    {
        // In this style the child starts the test binary afresh instead of continuing from a fork,
        // so it inherits neither the parent's GL state nor a clock switch already read. It has to
        // be set before EXPECT_EXIT runs.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        qgtest::GlTest::SetUp();
    }
};

TEST_F(FrameClockTest, DemoClockFollowsHostTime)
{
    // The parent only judges the exit status; mismatches are printed by Check inside the child.
    EXPECT_EXIT(RunDemoClock(), ::testing::ExitedWithCode(0), "");
}

TEST_F(FrameClockTest, WallClockCountsFromConstruction)
{
    EXPECT_EXIT(RunWallClock(), ::testing::ExitedWithCode(0), "");
}

} // namespace
