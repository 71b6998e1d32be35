/*
 * Surrounds a test with an opened session, an initialised plugin host and the odd GL state, and
 * lets it create instances and draw frames in between. host_ only borrows the session's host; it
 * stays null when set-up stops early, and TearDown allows for that.
 */
#include "support/PluginFixture.h"

#include <string>

namespace qgtest {

void PluginFixture::SetUp()
{
    GlTest::SetUp();
    std::string error;
    ASSERT_TRUE(session_.Open(&error)) << error;
    ASSERT_TRUE(odd_.Create());
    host_ = session_.host.get();
    ASSERT_TRUE(host_->Initialise().Succeeded());
}

void PluginFixture::TearDown()
{
    if (!HasFatalFailure() && host_) {
        EXPECT_EQ(session_.check.Report(), "");
        // An empty report proves nothing if no call was checked, so the count must be positive as
        // well.
        EXPECT_GT(session_.check.CheckedCalls(), 0);
        host_->Deinitialise();
    }
    OddHostState::Reset();
    odd_.Release();
    GlTest::TearDown();
}

void* PluginFixture::Instantiate(int width, int height, GLuint hostFramebuffer)
{
    odd_.Apply(hostFramebuffer, width, height);
    const FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(width), static_cast<FFUInt32>(height)};
    const ffglhost::PluginAnswer answer = host_->Instantiate(viewport);
    EXPECT_FALSE(answer.Failed()) << "instance creation failed";
    return answer.Pointer();
}

ffglhost::RgbaImage PluginFixture::DrawFrames(void* instance, const ffglhost::InputTexture& input,
                                              const ffglhost::HostFramebuffer& target, int frames, double firstTime)
{
    ffglhost::RgbaImage out;
    for (int frame = 0; frame < frames; ++frame) {
        // Applied again for each frame, before the time is set; with firstTime 1.0, frame 2 runs
        // at 1 + 2/60, about 1.033.
        odd_.Apply(target.framebuffer, target.width, target.height);
        EXPECT_TRUE(host_->SetTime(instance, firstTime + frame / 60.0).Succeeded());
        EXPECT_TRUE(session_.DrawFrame(instance, input, target, &out)) << "frame " << frame;
    }
    return out;
}

} // namespace qgtest
