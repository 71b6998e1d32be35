// The debris layer inside the frame pipeline: when it runs, when it stays
// out of the way, what a failed program does, and "Auto" through the binary
// interface with the host's GL state watched on every call.
#include "debris/DebrisLayer.h"
#include "fx/FXBase.h"
#include "gl/SharedTargets.h"

#include "support/DebrisHarness.h"
#include "support/DirectFrame.h"
#include "support/PluginFixture.h"
#include "support/SetParam.h"
#include "support/SharedGlContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using ffglhost::RgbaImage;

// An effect that merely copies its input, so whatever differs from the input in its output comes
// from the debris layer.
class CopyEffect final : public fx::FXBase {
public:
    // Creates the layer and hands it to the private constructor, which gives ownership to the base
    // class and keeps a plain pointer. That pointer must not be deleted here and is valid as long
    // as the base holds the layer.
    CopyEffect() : CopyEffect(new debris::DebrisLayer()) {}
    // Another fragment text for one debris program; before its first use.
    void ReplaceDebrisText(debris::DebrisProgram which, const char* fragmentText)
    {
        layer_->ReplaceText(which, fragmentText);
    }

private:
    // Owned by the framework object; kept here for the test's text swaps.
    explicit CopyEffect(debris::DebrisLayer* layer) : fx::FXBase(std::unique_ptr<fx::DebrisStage>(layer)), layer_(layer)
    {
        SetupEffect("void main() { fragColor = texture(inputTexture, i_uv); }\n", true, 0, 0);
    }
    debris::DebrisLayer* layer_;
};

using qgtest::SetParam;

constexpr float kSparks = 9.0f;
constexpr int kWidth = 96, kHeight = 54;
const unsigned char kClear[4] = {0, 0, 0, 0};
const unsigned char kWhite[4] = {255, 255, 255, 255};

// An opaque square crossing a transparent picture, 3 pixels per frame.
RgbaImage MovingSquare(int frame, int scale = 1)
{
    // The horizontal position is 6 at frame 0 and 75 at frame 23, then jumps back to 6 at frame
    // 24. Position and size grow with scale, so at scale 2 the square moves 6 pixels per frame.
    return qgtest::SquareOn(kWidth * scale, kHeight * scale, kClear, kWhite, (6 + 3 * (frame % 24)) * scale,
                            14 * scale, 22 * scale);
}

// All eight stage textures of a layer, as floats.
std::vector<float> StageState(const debris::DebrisLayer& layer)
{
    // Laid out set by set, then stage by stage, with kPieceCount texels of four floats each;
    // AliveCount computes its offset from this order.
    std::vector<float> all;
    for (int set = 0; set < 2; ++set) {
        for (int stage = 0; stage < debris::kStageCount; ++stage) {
            const gl::RenderTarget& t = layer.Stage(set, stage);
            std::vector<float> texels(debris::kPieceCount * 4);
            GLint previous = 0;
            // The read binding is saved and put back so that looking at the state does not change
            // what the next draw finds bound.
            glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, t.framebuffer);
            // One row is read into room for kPieceCount texels, so a stage must not be wider than
            // that.
            glReadPixels(0, 0, t.width, 1, GL_RGBA, GL_FLOAT, texels.data());
            glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
            all.insert(all.end(), texels.begin(), texels.end());
        }
    }
    return all;
}

// Counts the pieces whose life is above zero, in the current set alone. The literal 4 in the
// offset is the number of stages per set: for set 1 the block is 1 * 4 + 1 = 5, which with 96
// pieces starts at float 5 * 96 * 4 = 1920.
int AliveCount(const debris::DebrisLayer& layer)
{
    const std::vector<float> all = StageState(layer);
    // Stage 1 of the current set holds life in r.
    const std::size_t base = (static_cast<std::size_t>(layer.CurrentSet()) * 4 + 1) * debris::kPieceCount * 4;
    int alive = 0;
    for (int i = 0; i < debris::kPieceCount; ++i)
        alive += all[base + i * 4] > 0.0f ? 1 : 0;
    return alive;
}

// Drives two copy effects over the same frames. plain_ keeps its default parameters and is the
// reference; debris_ is the one the tests switch on and off. Both share frame_, so each output has
// to be read back before the other effect draws, as Draw does.
class DebrisPipelineTest : public qgtest::GlTest {
protected:
    void SetUp() override
    {
        qgtest::GlTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it has to
        // be checked here before any GL call is made.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Taken before either effect is set up, so entries that already existed are not blamed on
        // this test.
        baseline_ = gl::SharedTargets::EntryCount();
        ASSERT_TRUE(frame_.Create(kWidth, kHeight, MovingSquare(0)));
        ASSERT_TRUE(frame_.Setup(plain_));
        ASSERT_TRUE(frame_.Setup(debris_));
    }
    void TearDown() override
    {
        // Releasing GL objects needs a current context. The effects and the frame must let go
        // before the entry count is compared, or targets they still hold would be reported as left
        // behind.
        qgtest::MakeSharedGlContextCurrent();
        plain_.ReleaseGl();
        debris_.ReleaseGl();
        frame_.Release();
        EXPECT_EQ(gl::SharedTargets::EntryCount(), baseline_) << "shared targets left behind";
        qgtest::GlTest::TearDown();
    }

    // Frame k through one effect; its output.
    RgbaImage Draw(fx::FXBase& effect, int k)
    {
        // Checks here are EXPECT because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(frame_.Update(MovingSquare(k)));
        // The target is shared by both effects; clearing it keeps the previous effect's picture
        // from showing through.
        frame_.Clear(0.0f, 0.0f, 0.0f, 0.0f);
        // k sets both the square's position and the time, so two effects drawn with the same k get
        // identical input. Frame 0 is at 1 s, frame 15 at 1.25 s.
        EXPECT_EQ(frame_.Draw(effect, 1.0 + k / 60.0), ffgl::kSuccess);
        RgbaImage out;
        EXPECT_TRUE(frame_.Read(&out));
        return out;
    }

    std::size_t baseline_ = 0;
    qgtest::DirectFrame frame_;
    CopyEffect plain_;
    CopyEffect debris_;
};

TEST_F(DebrisPipelineTest, LayerOffDrawsAsWithoutItAndLeavesThePiecesAlone)
{
    SetParam(debris_, "Material", kSparks);
    SetParam(debris_, "Debris", 1.0f);
    int k = 0;
    for (; k < 16; ++k) {
        Draw(plain_, k);
        Draw(debris_, k);
        EXPECT_EQ(debris_.LastFrame().path, fx::OutputPath::Debris);
    }
    // With no living pieces, an unchanged state in the cases below would prove little.
    ASSERT_GT(AliveCount(qgtest::DebrisLayerOf(debris_)), 0) << "the moving square threw no pieces";

    // An amount of 0.001 is above zero yet counts as off, and material None is off even at full
    // amount.
    const struct {
        const char* label;
        float material;
        float amount;
    } offCases[] = {{"Debris 0.001", kSparks, 0.001f}, {"Material None", 0.0f, 1.0f}, {"Debris 0", kSparks, 0.0f}};
    for (const auto& c : offCases) {
        SCOPED_TRACE(c.label);
        SetParam(debris_, "Material", c.material);
        SetParam(debris_, "Debris", c.amount);
        // Snapshot after the parameters are set and before the frame, so the comparison covers the
        // frame itself. Equality is exact because an idle layer must not write its textures, step
        // its clock or swap its sets.
        const std::vector<float> state = StageState(qgtest::DebrisLayerOf(debris_));
        const std::int64_t frames = qgtest::DebrisLayerOf(debris_).FrameCount();
        const float clock = qgtest::DebrisLayerOf(debris_).PTime();
        const int set = qgtest::DebrisLayerOf(debris_).CurrentSet();
        const RgbaImage expected = Draw(plain_, k);
        const RgbaImage out = Draw(debris_, k);
        ++k;
        EXPECT_EQ(debris_.LastFrame().path, fx::OutputPath::Direct);
        EXPECT_EQ(qgtest::MaxChannelDifference(out, expected), 0);
        EXPECT_EQ(StageState(qgtest::DebrisLayerOf(debris_)), state);
        EXPECT_EQ(qgtest::DebrisLayerOf(debris_).FrameCount(), frames);
        EXPECT_EQ(qgtest::DebrisLayerOf(debris_).PTime(), clock);
        EXPECT_EQ(qgtest::DebrisLayerOf(debris_).CurrentSet(), set);
    }

    // Back on: the same pieces carry on.
    SetParam(debris_, "Material", kSparks);
    SetParam(debris_, "Debris", 1.0f);
    // Read after the off cases, so the rise of exactly one below shows that the layer resumes
    // counting with this frame.
    const std::int64_t frames = qgtest::DebrisLayerOf(debris_).FrameCount();
    Draw(debris_, k);
    EXPECT_EQ(debris_.LastFrame().path, fx::OutputPath::Debris);
    EXPECT_EQ(qgtest::DebrisLayerOf(debris_).FrameCount(), frames + 1);
}

TEST_F(DebrisPipelineTest, FailingProgramTurnsTheLayerOffUntilTeardown)
{
    for (debris::DebrisProgram which :
         {debris::DebrisProgram::Simulation, debris::DebrisProgram::Atlas, debris::DebrisProgram::Pieces,
          debris::DebrisProgram::FloorShadow, debris::DebrisProgram::Render}) {
        SCOPED_TRACE(static_cast<int>(which));
        // A fresh pair for each program: the text has to be replaced before the layer's first use,
        // and a failed build stays failed until teardown.
        CopyEffect plain;
        ASSERT_TRUE(frame_.Setup(plain));
        CopyEffect broken;
        broken.ReplaceDebrisText(which, "#version 410 core\nvoid main() { not glsl }\n");
        ASSERT_TRUE(frame_.Setup(broken));
        SetParam(broken, "Material", kSparks);
        SetParam(broken, "Debris", 1.0f);
        // More than one frame, because the failure has to persist: each later frame must also take
        // the direct path and match the plain copy.
        for (int k = 0; k < 3; ++k) {
            const RgbaImage expected = Draw(plain, k);
            const RgbaImage out = Draw(broken, k);
            EXPECT_EQ(broken.LastFrame().path, fx::OutputPath::Direct);
            EXPECT_TRUE(qgtest::DebrisLayerOf(broken).BuildFailed());
            EXPECT_EQ(qgtest::MaxChannelDifference(out, expected), 0);
        }
        // Still zero after three frames with the layer switched on, so a frame the layer could not
        // draw is not counted.
        EXPECT_EQ(qgtest::DebrisLayerOf(broken).FrameCount(), 0);
        EXPECT_EQ(qgtest::DebrisLayerOf(broken).Capture(), nullptr) << "nothing acquired for a layer that cannot run";
        broken.ReleaseGl();
        plain.ReleaseGl();
        EXPECT_FALSE(qgtest::DebrisLayerOf(broken).BuildFailed()) << "teardown clears the flag";
    }
}

TEST_F(DebrisPipelineTest, TeardownReleasesEverythingAndTheNextUseStartsFromZero)
{
    SetParam(debris_, "Material", kSparks);
    SetParam(debris_, "Debris", 1.0f);
    for (int k = 0; k < 12; ++k)
        Draw(debris_, k);
    // Shows that the capture existed at the output's size, which gives the checks after the
    // release something to disprove.
    EXPECT_EQ(qgtest::DebrisLayerOf(debris_).CaptureWidth(), kWidth);
    // Frees the GL side alone: the layer object lives on, which is why it can still be queried
    // below and set up again.
    debris_.ReleaseGl();
    EXPECT_EQ(qgtest::DebrisLayerOf(debris_).Capture(), nullptr);
    EXPECT_EQ(qgtest::DebrisLayerOf(debris_).CaptureWidth(), 0);
    EXPECT_FALSE(qgtest::DebrisLayerOf(debris_).Stage(0, 0).Exists());
    EXPECT_FALSE(qgtest::DebrisLayerOf(debris_).Atlas(1).Exists());

    ASSERT_TRUE(frame_.Setup(debris_));
    SetParam(debris_, "Material", kSparks);
    SetParam(debris_, "Debris", 1.0f);
    // A still picture: nothing spawns, so the state stays as created.
    const std::int64_t frames = qgtest::DebrisLayerOf(debris_).FrameCount();
    // One frame is enough: pieces come from movement, and a single picture after the new setup has
    // none.
    frame_.Update(MovingSquare(0));
    frame_.Draw(debris_, 5.0);
    EXPECT_EQ(qgtest::DebrisLayerOf(debris_).FrameCount(), frames + 1) << "the counter is not reset by teardown";
    // Zero living pieces means the state textures were made anew and did not bring pieces over
    // from before the teardown.
    EXPECT_EQ(AliveCount(qgtest::DebrisLayerOf(debris_)), 0);
}

class DebrisPluginTest : public qgtest::PluginFixture {};

// "Auto" with the dot-screen effect is "Light", frame for frame, and the
// host's state survives every debris frame.
TEST_F(DebrisPluginTest, AutoIsLightForTheDotScreenAndHostStateIsKept)
{
    // Light motes are smaller than a pixel at the smallest size.
    const int kScale = 2;
    std::string error;
    ffglhost::InputTexture input;
    ASSERT_TRUE(input.Create(MovingSquare(0, kScale), 0, 0, nullptr, &error)) << error;
    ffglhost::HostFramebuffer target;
    ASSERT_TRUE(target.Create(kWidth * kScale, kHeight * kScale, &error)) << error;
    const int material = host_->FindParameter("Material");
    const int amount = host_->FindParameter("Debris");
    const int dotSize = host_->FindParameter("Dot_Size");
    const int gap = host_->FindParameter("Gap");
    const int scope = host_->FindParameter("Scope");
    // The indices are checked before use because they are cast to an unsigned type below, where a
    // negative one would turn into a huge index.
    ASSERT_GE(scope, 0);
    ASSERT_GE(material, 0);
    ASSERT_GE(amount, 0);
    ASSERT_GE(dotSize, 0);
    ASSERT_GE(gap, 0);

    // The None instance shows the effect without pieces, the other two are compared with each
    // other. Values 0 and 1 come before the material rows, so Light is 8.
    const float settings[3] = {0.0f, 1.0f, 8.0f}; // None, Auto, Light
    void* instances[3] = {};
    // The three instances live through the whole run, so each builds up its own pieces from the
    // same sequence of pictures.
    for (int i = 0; i < 3; ++i) {
        instances[i] = Instantiate(kWidth * kScale, kHeight * kScale, target.framebuffer);
        ASSERT_NE(instances[i], nullptr);
        ASSERT_TRUE(host_->SetParameter(instances[i], static_cast<FFUInt32>(material), settings[i]).Succeeded());
        ASSERT_TRUE(host_->SetParameter(instances[i], static_cast<FFUInt32>(amount), 1.0f).Succeeded());
        // The dot screen starts on the whole frame, which has no outline to
        // break off; small dots without gaps keep the square opaque enough.
        ASSERT_TRUE(host_->SetParameter(instances[i], static_cast<FFUInt32>(scope), 1.0f).Succeeded());
        ASSERT_TRUE(host_->SetParameter(instances[i], static_cast<FFUInt32>(dotSize), 3.0f).Succeeded());
        ASSERT_TRUE(host_->SetParameter(instances[i], static_cast<FFUInt32>(gap), 0.0f).Succeeded());
    }
    int framesWithPieces = 0;
    for (int k = 0; k < 20; ++k) {
        ASSERT_TRUE(input.Update(MovingSquare(k, kScale)));
        RgbaImage out[3];
        for (int i = 0; i < 3; ++i)
            out[i] = DrawFrames(instances[i], input, target, 1, 1.0 + k / 60.0);
        // Stops at the first frame that differs, since pieces carry over from frame to frame and
        // later differences would just follow from it.
        ASSERT_EQ(qgtest::MaxChannelDifference(out[1], out[2]), 0) << "frame " << k;
        // Auto and Light would also match if neither drew a piece, so frames where Light differs
        // from None are counted and at least one is required.
        framesWithPieces += qgtest::MaxChannelDifference(out[0], out[2]) > 0 ? 1 : 0;
    }
    EXPECT_GT(framesWithPieces, 0) << "no light mote ever showed";
    // Instances go while the input texture and the target they drew with still exist.
    for (void* instance : instances)
        EXPECT_TRUE(host_->Deinstantiate(instance).Succeeded());
}

} // namespace
