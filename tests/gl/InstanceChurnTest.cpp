// A long show makes and deletes instances all night: a thousand cycles of
// create, draw, delete must leave no GL object, no shared program or target
// and no heap behind, whether an instance is alone, shares its context with
// others that stay, or lives in one of two contexts used in turn.
#include "ffgl/InstanceRegistry.h"
#include "ffgl/PlugMain.h"
#include "gl/SharedTargets.h"
#include "host/GlContext.h"
#include "host/PluginHost.h"
#include "plugin/ProgramCache.h"

#include "support/AllocationCounter.h"
#include "support/HostPicture.h"
#include "host/LiveGlObjects.h"
#include "support/PluginSession.h"
#include "support/SharedGlContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A thin strip: the analysis fields are 480 wide at the picture's aspect, so
// this keeps them at their smallest (480 x 16) and a cycle cheap.
constexpr int kWidth = 120;
constexpr int kHeight = 4;
constexpr int kFramesPerCycle = 2;

class InstanceChurnTest : public qgtest::GlTest {
protected:
    // The plugin's own objects in this binary, so the test can look into its
    // program cache and shared target registry.
    ffglhost::PluginHost host_{&plugMain};

    void* Create() const
    {
        return host_.Instantiate(FFGLViewportStruct{0, 0, kWidth, kHeight}).Pointer();
    }

    bool Draw(void* instance, const qgtest::HostPicture& side, double time) const
    {
        glBindFramebuffer(GL_FRAMEBUFFER, side.target.framebuffer);
        glViewport(0, 0, kWidth, kHeight);
        const bool drawn = host_.SetTime(instance, time).Succeeded() &&
                           host_.Process(instance, &side.input.record, side.target.framebuffer).Succeeded();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return drawn;
    }

    // One cycle: create, draw a few frames, delete; false on any failure.
    bool Cycle(const qgtest::HostPicture& side, int cycle) const
    {
        void* instance = Create();
        if (instance == nullptr)
            return false;
        bool drawn = true;
        for (int frame = 0; frame < kFramesPerCycle; ++frame)
            drawn = Draw(instance, side, cycle + frame / 60.0) && drawn;
        return host_.Deinstantiate(instance).Succeeded() && drawn;
    }

    static void ExpectPluginEmpty(const char* when)
    {
        EXPECT_EQ(ffgl::LiveInstanceCount(), 0u) << when;
        EXPECT_EQ(ffglqs::ProgramCache::EntryCount(), 0u) << when;
        EXPECT_EQ(gl::SharedTargets::EntryCount(), 0u) << when;
    }
};

// The plugin code's heap (all of it operator new) may settle during the first
// cycles (first-use buffers); after that a thousand cycles may not add more
// than this. The process heap as a whole is not judged: zink keeps about
// 20-40 KiB of its own C heap for every program made and deleted, a GL
// context's end does not return it, and the cycles make their programs anew.
constexpr std::int64_t kHeapGrowthAllowed = 2 << 20;

TEST_F(InstanceChurnTest, AThousandCyclesLeaveNothingBehind)
{
    constexpr int kAloneCycles = 400;
    constexpr int kBesideLiveCycles = 300;
    constexpr int kTwoContextCycles = 300; // alternating, 150 in each
    constexpr int kSettleCycles = 20;

    ExpectPluginEmpty("before");
    qgtest::HostPicture first;
    std::string error;
    ASSERT_TRUE(first.Create(kWidth, kHeight, &error)) << error;
    const ffglhost::LiveGlObjects objectsBefore = ffglhost::LiveGlObjects::Count();

    // Alone: every cycle empties the cache and the registry and fills them again.
    for (int cycle = 0; cycle < kSettleCycles; ++cycle)
        ASSERT_TRUE(Cycle(first, cycle)) << "cycle " << cycle;
    const std::int64_t heapSettled = qgtest::LiveNewBytes();
    for (int cycle = kSettleCycles; cycle < kAloneCycles; ++cycle)
        ASSERT_TRUE(Cycle(first, cycle)) << "cycle " << cycle;
    ExpectPluginEmpty("after the lone cycles");

    // Beside three instances that stay and keep drawing.
    std::vector<void*> stayers;
    for (int i = 0; i < 3; ++i) {
        stayers.push_back(Create());
        ASSERT_NE(stayers.back(), nullptr);
    }
    for (int cycle = 0; cycle < kBesideLiveCycles; ++cycle) {
        ASSERT_TRUE(Cycle(first, cycle)) << "cycle " << cycle << " beside live instances";
        ASSERT_TRUE(Draw(stayers[cycle % stayers.size()], first, cycle));
    }
    for (void* stayer : stayers)
        EXPECT_TRUE(host_.Deinstantiate(stayer).Succeeded());
    ExpectPluginEmpty("after the cycles beside live instances");
    EXPECT_EQ(ffglhost::LiveGlObjects::Change(objectsBefore, ffglhost::LiveGlObjects::Count()), "");

    // Two contexts in turn, each with an instance of its own that stays, so
    // the cache and registry hold entries of both at once.
    std::unique_ptr<ffglhost::HeadlessGlContext> secondContext = ffglhost::HeadlessGlContext::Create(&error);
    ASSERT_NE(secondContext, nullptr) << error;
    ASSERT_TRUE(secondContext->MakeCurrent());
    qgtest::HostPicture second;
    ASSERT_TRUE(second.Create(kWidth, kHeight, &error)) << error;
    const ffglhost::LiveGlObjects secondBefore = ffglhost::LiveGlObjects::Count();
    void* secondStayer = Create();
    ASSERT_NE(secondStayer, nullptr);
    ASSERT_TRUE(qgtest::MakeSharedGlContextCurrent());
    void* firstStayer = Create();
    ASSERT_NE(firstStayer, nullptr);
    for (int cycle = 0; cycle < kTwoContextCycles; ++cycle) {
        const bool inSecond = cycle % 2 == 1;
        ASSERT_TRUE(inSecond ? secondContext->MakeCurrent() : qgtest::MakeSharedGlContextCurrent());
        ASSERT_TRUE(Cycle(inSecond ? second : first, cycle)) << "cycle " << cycle << (inSecond ? " in the second context" : "");
        ASSERT_TRUE(Draw(inSecond ? secondStayer : firstStayer, inSecond ? second : first, cycle));
    }
    ASSERT_TRUE(secondContext->MakeCurrent());
    EXPECT_TRUE(host_.Deinstantiate(secondStayer).Succeeded());
    EXPECT_EQ(ffglhost::LiveGlObjects::Change(secondBefore, ffglhost::LiveGlObjects::Count()), "")
        << "in the second context";
    second.Release();
    ASSERT_TRUE(qgtest::MakeSharedGlContextCurrent());
    EXPECT_TRUE(host_.Deinstantiate(firstStayer).Succeeded());
    secondContext.reset();
    ASSERT_TRUE(qgtest::MakeSharedGlContextCurrent());

    ExpectPluginEmpty("at the end");
    EXPECT_EQ(ffglhost::LiveGlObjects::Change(objectsBefore, ffglhost::LiveGlObjects::Count()), "");
    first.Release();

    const std::int64_t heapAfter = qgtest::LiveNewBytes();
    EXPECT_LE(heapAfter, heapSettled + kHeapGrowthAllowed)
        << "heap grew by " << (heapAfter - heapSettled) << " bytes over the cycles";
}

} // namespace
