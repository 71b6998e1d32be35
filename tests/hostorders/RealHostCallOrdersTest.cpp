// The plugin as the FFGL hosts that exist call it: each sequence replays the
// order, threads and value forms seen in real hosts, on a plugin loaded fresh
// as in a new process. Every sequence also checks that display names read
// back as the parameter table says, that every frame draws valid
// premultiplied colour, and that no call changes the host's GL state. The
// same file runs against the Linux build and against the Windows DLL under
// Wine.
#include "HostOrdersRig.h"

#include "host/GlStateSnapshot.h"
#include "host/HostGl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using ffgl::FloatBits;
using ffgl::MixedFromPointer;
using ffgl::MixedFromUInt;
using ffglhost::PluginAnswer;
using ffglhost::PluginHost;
using qgorders::HostOrdersRig;
using qgorders::HostSurface;

constexpr FFUInt32 kEventCode = 46; // host events: no plugin of ours takes them

// An answer a host reads as a text pointer: never the failure value.
const char* HostReadsText(const PluginAnswer& answer, FFUInt32 code)
{
    EXPECT_NE(answer.raw.PointerValue, MixedFromUInt(ffgl::kFailure).PointerValue)
        << "code " << code << " answered the failure value where a host reads a text pointer";
    return answer.raw.UIntValue == ffgl::kFailure ? nullptr : static_cast<const char*>(answer.raw.PointerValue);
}

class RealHostCallOrders : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(rig_.Open(&error)) << error;
    }

    void TearDown() override
    {
        for (HostSurface& surface : surfaces_) {
            if (rig_.MakeCurrent()) {
                surface.Release();
            }
        }
        EXPECT_EQ(rig_.Check().Report(), "") << "calls changed the host's GL state";
        EXPECT_GT(rig_.Check().CheckedCalls(), 0);
    }

    PluginHost& Host() { return rig_.Host(); }

    HostSurface& Surface(int width, int height, int padding = 0, bool withDepth = false)
    {
        surfaces_.emplace_back();
        std::string error;
        EXPECT_TRUE(surfaces_.back().Create(width, height, padding, withDepth, &error)) << error;
        return surfaces_.back();
    }

    void* Instantiate(int width, int height)
    {
        void* instance = Host().Instantiate(FFGLViewportStruct{0, 0, static_cast<FFUInt32>(width),
                                                               static_cast<FFUInt32>(height)}).Pointer();
        EXPECT_NE(instance, nullptr) << "code 18 failed at " << width << "x" << height;
        return instance;
    }

    void ReadNames()
    {
        std::string error;
        ASSERT_TRUE(rig_.ReadParameterNames(&error)) << error;
        ASSERT_EQ(rig_.ParameterNames().size(), 22u);
    }

    void ExpectNamesRead(void* instance) { EXPECT_EQ(rig_.CheckDisplayNamesAndVisibility(instance), ""); }

    void ExpectFrame(void* instance, const HostSurface& surface, double seconds)
    {
        EXPECT_EQ(rig_.DrawFrame(instance, surface, seconds), "") << "frame at " << seconds << " s";
    }

    int Index(const char* name) const
    {
        const auto& names = rig_.ParameterNames();
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) {
                return static_cast<int>(i);
            }
        }
        ADD_FAILURE() << "no parameter " << name;
        return 0;
    }

    void Set(void* instance, const char* name, float value)
    {
        EXPECT_TRUE(Host().SetParameter(instance, static_cast<FFUInt32>(Index(name)), value).Succeeded()) << name;
    }

    // What a host queries before it shows the parameter list.
    void QueryEveryParameter(void* instance)
    {
        const FFUInt32 count = Host().ParameterCount().Value();
        for (FFUInt32 i = 0; i < count; ++i) {
            EXPECT_NE(HostReadsText(Host().ParameterName(i), 5), nullptr);
            Host().ParameterDefault(i);
            const FFUInt32 type = Host().ParameterType(i).Value();
            RangeStruct range{};
            EXPECT_TRUE(Host().Range(i, &range).Succeeded());
            EXPECT_EQ(Host().CallWithValue(ffgl::kGetParameterVisibility, i, instance).Value(), 1u);
            EXPECT_EQ(Host().CallWithValue(ffgl::kGetOptionSeparatorCount, i, instance).Value(), 0u);
            const FFUInt32 options = Host().OptionCount(i).Value();
            if (type == ffgl::kTypeOption) {
                EXPECT_EQ(range.min, 0.0f);
                EXPECT_EQ(range.max, static_cast<float>(options - 1)) << "an option's range spans its values";
            }
            for (FFUInt32 k = 0; k < options; ++k) {
                GetParameterElementNameStruct option{i, k};
                EXPECT_NE(HostReadsText(Host().CallWithPointer(ffgl::kGetParameterElementName, &option, instance), 35),
                          nullptr);
                EXPECT_EQ(Host().CallWithPointer(ffgl::kGetParameterElementValue, &option, instance).Float(),
                          static_cast<float>(k));
            }
            char group[32] = "untouched";
            GetParameterGroupStruct groupRequest{i, {group, sizeof group}};
            EXPECT_TRUE(Host().CallWithPointer(ffgl::kGetParameterGroup, &groupRequest).Failed());
        }
        for (FFUInt32 capability : {0u, 5u, 10u, 11u, 16u}) {
            Host().Capability(capability);
        }
        EXPECT_NE(Host().GetExtendedInfo().Pointer(), nullptr);
    }

    HostOrdersRig rig_;
    std::vector<HostSurface> surfaces_;
};

// (a) Display names right after the instance, then per frame: host info on
// the first, a changed parameter, tempo, time, the frame, host events.
TEST_F(RealHostCallOrders, DisplayNamesAfterInstantiateThenEventsAfterEachFrame)
{
    ReadNames();
    HostSurface& surface = Surface(96, 54);
    void* instance = Instantiate(96, 54);
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(Host().Resize(instance, FFGLViewportStruct{0, 0, 96, 54}).Succeeded());
    ExpectNamesRead(instance);
    for (int frame = 0; frame < 3; ++frame) {
        if (frame == 0) {
            EXPECT_TRUE(Host().SetHostInfo(instance, "host", "1.0").Succeeded());
        }
        Set(instance, "Glow", 0.2f + 0.1f * frame);
        EXPECT_TRUE(Host().SetBeat(instance, 124.0f, 0.25f * frame).Succeeded());
        ExpectFrame(instance, surface, 1.0 + frame / 60.0);
        unsigned char events[16][16] = {};
        Host().CallWithPointer(kEventCode, events, instance);
    }
    EXPECT_TRUE(Host().Deinstantiate(instance).Succeeded());
}

// (b) Info and the short name first, host facts with no instance (the rate
// as float bits), then an instance that gets initialise with its viewport,
// and deinitialise with the instance before its deletion.
TEST_F(RealHostCallOrders, ShortNameAndHostFactsBeforeAnyInstance)
{
    ASSERT_NE(Host().GetInfo().Pointer(), nullptr);
    const char* shortName = HostReadsText(Host().CallWithValue(ffgl::kGetShortName, 0), 33);
    ASSERT_NE(shortName, nullptr);
    EXPECT_STREQ(shortName, "Qari Glimmet");
    EXPECT_EQ(Host().CallWithValue(ffgl::kGetParameterVisibility, 0).Value(), 1u);
    SetHostInfoStruct hostInfo{"host", "2.0"};
    EXPECT_TRUE(Host().CallWithPointer(ffgl::kSetHostInfo, &hostInfo).Succeeded());
    EXPECT_TRUE(Host().CallWithValue(ffgl::kSetSampleRate, FloatBits(44100.0f)).Succeeded());

    ReadNames();
    HostSurface& surface = Surface(80, 60);
    void* instance = Instantiate(80, 60);
    ASSERT_NE(instance, nullptr);
    FFGLViewportStruct viewport{0, 0, 80, 60};
    EXPECT_TRUE(Host().CallWithPointer(ffgl::kInitialiseV2, &viewport, instance).Succeeded());
    ExpectNamesRead(instance);
    for (int frame = 0; frame < 3; ++frame) {
        ExpectFrame(instance, surface, 2.0 + frame / 60.0);
    }
    EXPECT_TRUE(Host().CallWithValue(ffgl::kDeinitialise, 0, instance).Succeeded());
    EXPECT_TRUE(Host().Deinstantiate(instance).Succeeded());
}

// (c) Initialise before info, every query, deinitialise and initialise again,
// then per frame the parameter count, a value, time, tempo and the frame.
TEST_F(RealHostCallOrders, InitialiseTwiceAroundEveryQuery)
{
    EXPECT_TRUE(Host().Initialise().Succeeded());
    ASSERT_NE(Host().GetInfo().Pointer(), nullptr);
    QueryEveryParameter(nullptr);
    EXPECT_TRUE(Host().Deinitialise().Succeeded());
    EXPECT_TRUE(Host().Initialise().Succeeded());
    ASSERT_NE(Host().GetInfo().Pointer(), nullptr);
    ReadNames();

    HostSurface& surface = Surface(64, 64);
    void* instance = Instantiate(64, 64);
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(Host().SetHostInfo(instance, "host", "3").Succeeded());
    QueryEveryParameter(instance);
    ExpectNamesRead(instance);
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(Host().ParameterCount().Value(), 22u);
        EXPECT_TRUE(Host().SetParameter(instance, static_cast<FFUInt32>(Index("Dot_Size")), 8.0f + frame).Succeeded())
            << "code 8 must answer success";
        EXPECT_TRUE(Host().SetBeat(instance, 120.0f, 0.1f * frame).Succeeded());
        ExpectFrame(instance, surface, 3.0 + frame / 60.0);
    }
    EXPECT_TRUE(Host().Deinstantiate(instance).Succeeded());
    EXPECT_TRUE(Host().Deinitialise().Succeeded());
}

// (d) A UI thread queries with no GL context while the render thread makes,
// draws and deletes instances, and an audio thread sends the tempo to
// whichever instance is current, and to none.
TEST_F(RealHostCallOrders, UiAndAudioThreadsBesideTheRenderThread)
{
    ReadNames();
    std::atomic<bool> rendering{true};
    std::atomic<void*> current{nullptr};
    std::unique_ptr<PluginHost> uiHost = rig_.UncheckedHost();
    std::unique_ptr<PluginHost> audioHost = rig_.UncheckedHost();

    std::thread ui([&] {
        int rounds = 0;
        while (rendering || rounds < 20) {
            ++rounds;
            EXPECT_EQ(uiHost->ParameterCount().Value(), 22u);
            for (FFUInt32 i = 0; i < 22; i += 3) {
                EXPECT_NE(HostReadsText(uiHost->ParameterName(i), 5), nullptr);
                RangeStruct range{};
                EXPECT_TRUE(uiHost->Range(i, &range).Succeeded());
                EXPECT_EQ(uiHost->CallWithValue(ffgl::kGetParameterVisibility, i).Value(), 1u);
            }
            EXPECT_NE(HostReadsText(uiHost->CallWithValue(ffgl::kGetShortName, 0), 33), nullptr);
        }
    });
    std::thread audio([&] {
        int beats = 0;
        while (rendering || beats < 20) {
            ++beats;
            const float phase = static_cast<float>(beats % 16) / 16.0f;
            audioHost->SetBeat(current.load(), 128.0f, phase);
            SetBeatInfoStruct beat{128.0f, phase};
            EXPECT_TRUE(audioHost->CallWithPointer(ffgl::kSetBeatInfo, &beat).Succeeded());
            std::this_thread::yield();
        }
    });

    HostSurface& surface = Surface(64, 36);
    for (int round = 0; round < 3; ++round) {
        void* instance = Instantiate(64, 36);
        if (instance == nullptr) {
            break;
        }
        current = instance;
        ExpectNamesRead(instance);
        for (int frame = 0; frame < 2; ++frame) {
            ExpectFrame(instance, surface, round + frame / 60.0);
        }
        current = nullptr;
        EXPECT_TRUE(Host().Deinstantiate(instance).Succeeded());
    }
    rendering = false;
    ui.join();
    audio.join();
}

// (e) No initialise ever; a range record full of garbage; queries and host
// facts with no instance; an instance made at 1920x1080 ahead of use, given
// initialise with a viewport, resized, and sent every parameter every frame;
// deinitialise with the instance before its deletion.
TEST_F(RealHostCallOrders, NoInitialiseAnInstanceMadeAheadAndEveryParameterEveryFrame)
{
    GetRangeStruct garbage;
    std::memset(&garbage, 0xA5, sizeof garbage);
    EXPECT_TRUE(Host().CallWithPointer(ffgl::kGetRange, &garbage).Failed()) << "a garbage parameter number fails";
    std::memset(&garbage, 0xA5, sizeof garbage);
    garbage.parameterNumber = 0;
    EXPECT_TRUE(Host().CallWithPointer(ffgl::kGetRange, &garbage).Succeeded());
    EXPECT_EQ(garbage.range.min, 3.0f);
    EXPECT_EQ(garbage.range.max, 40.0f);

    EXPECT_EQ(Host().CallWithValue(ffgl::kGetParameterVisibility, 5).Value(), 1u);
    EXPECT_NE(HostReadsText(Host().CallWithValue(ffgl::kGetShortName, 0), 33), nullptr);
    SetHostInfoStruct hostInfo{"host", "4"};
    EXPECT_TRUE(Host().CallWithPointer(ffgl::kSetHostInfo, &hostInfo).Succeeded());
    EXPECT_TRUE(Host().CallWithValue(ffgl::kSetSampleRate, 48000).Succeeded());
    ReadNames();

    void* instance = Instantiate(1920, 1080);
    ASSERT_NE(instance, nullptr);
    FFGLViewportStruct full{0, 0, 1920, 1080};
    EXPECT_TRUE(Host().CallWithPointer(ffgl::kInitialiseV2, &full, instance).Succeeded());
    EXPECT_TRUE(Host().Resize(instance, FFGLViewportStruct{0, 0, 1280, 720}).Succeeded());
    ExpectNamesRead(instance);
    HostSurface& surface = Surface(1280, 720);
    std::vector<float> values;
    for (FFUInt32 i = 0; i < 22; ++i) {
        values.push_back(Host().ParameterDefault(i).Float());
    }
    values[static_cast<std::size_t>(Index("Studio_3D"))] = 1.0f;
    values[static_cast<std::size_t>(Index("Scope"))] = 1.0f;
    for (int frame = 0; frame < 2; ++frame) {
        for (FFUInt32 i = 0; i < 22; ++i) {
            EXPECT_TRUE(Host().SetParameter(instance, i, values[i]).Succeeded());
        }
        ExpectFrame(instance, surface, 4.0 + frame / 60.0);
    }
    EXPECT_TRUE(Host().CallWithValue(ffgl::kDeinitialise, 0, instance).Succeeded());
    EXPECT_TRUE(Host().Deinstantiate(instance).Succeeded());
}

// (f) A size change as deletion and a new instance with the changed values
// sent again; a GL error the host left pending; input padded by a texel; a
// host framebuffer with a depth buffer; deinitialise with no context.
TEST_F(RealHostCallOrders, ResizeByNewInstancePendingErrorPaddingDepthAndNoContextAtTheEnd)
{
    ReadNames();
    HostSurface& small = Surface(72, 40);
    void* instance = Instantiate(72, 40);
    ASSERT_NE(instance, nullptr);
    Set(instance, "Dot_Size", 12.0f);
    Set(instance, "Material", 9.0f);
    ExpectFrame(instance, small, 1.0);
    EXPECT_TRUE(Host().Deinstantiate(instance).Succeeded());

    HostSurface& padded = Surface(88, 50, 1, true);
    instance = Instantiate(88, 50);
    ASSERT_NE(instance, nullptr);
    ExpectNamesRead(instance);
    Set(instance, "Dot_Size", 12.0f);
    Set(instance, "Material", 9.0f);
    ExpectFrame(instance, padded, 1.0 + 1 / 60.0);

    // The host's own error stays the host's: the frame still draws and the
    // error is still pending after it.
    padded.target.Clear(0.0f, 0.0f, 0.0f, 0.0f);
    rig_.ApplyHostState(padded);
    const ffglhost::GlStateSnapshot before = ffglhost::GlStateSnapshot::Capture();
    glEnable(0x1234); // not a capability: GL_INVALID_ENUM
    Host().SetObserver(nullptr);
    const bool drawn = Host().Process(instance, &padded.input.record, padded.target.framebuffer).Succeeded();
    Host().SetObserver(&rig_.Check());
    EXPECT_TRUE(drawn) << "a GL error the host left pending failed the frame";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM)) << "the host's pending error was taken away";
    EXPECT_EQ(ffglhost::GlStateSnapshot::Differences(before, ffglhost::GlStateSnapshot::Capture()), "");
    ExpectFrame(instance, padded, 1.0 + 2 / 60.0);

    EXPECT_TRUE(Host().Deinstantiate(instance).Succeeded());
    for (HostSurface& surface : surfaces_) {
        surface.Release();
    }
    surfaces_.clear();
    rig_.ReleaseCurrent();
    EXPECT_TRUE(Host().Deinitialise().Succeeded());
    EXPECT_TRUE(rig_.MakeCurrent());
}

// (g) A host that makes its first instance before its GL context is current:
// that call fails, and the next one, with the context current, succeeds.
TEST_F(RealHostCallOrders, AFirstInstanceWithNoContextFailsThatCallAlone)
{
    ReadNames();
    rig_.ReleaseCurrent();
    EXPECT_TRUE(Host().Instantiate(FFGLViewportStruct{0, 0, 64, 36}).Failed()) << "code 18 with no GL context";
    ASSERT_TRUE(rig_.MakeCurrent());
    HostSurface& surface = Surface(64, 36);
    void* instance = Instantiate(64, 36);
    ASSERT_NE(instance, nullptr) << "the failed first call stopped every later one";
    ExpectFrame(instance, surface, 1.0);
    EXPECT_TRUE(Host().Deinstantiate(instance).Succeeded());
}

// (h) Two render threads, each with a GL context of its own, make the
// process's first instances at the same moment, then draw and delete them,
// one thread at a time, as instances render.
TEST_F(RealHostCallOrders, TwoRenderThreadsMakeTheFirstInstancesAtOnce)
{
    ReadNames();
    rig_.ReleaseCurrent();
    constexpr int kThreads = 2;
    std::atomic<int> ready{0};
    std::mutex renderTurn;
    std::unique_ptr<PluginHost> hosts[kThreads] = {rig_.UncheckedHost(), rig_.UncheckedHost()};
    auto render = [&](int k) {
        std::string error;
        auto context = ffglhost::HeadlessGlContext::Create(&error);
        const bool current = context && context->MakeCurrent();
        HostSurface surface;
        const bool made = current && surface.Create(48, 32, 0, false, &error);
        // Neither thread waits for one that could not set up.
        ++ready;
        while (ready < kThreads) {
            std::this_thread::yield();
        }
        ASSERT_TRUE(made) << "thread " << k << ": " << error;
        void* instance = hosts[k]->Instantiate(FFGLViewportStruct{0, 0, 48, 32}).Pointer();
        EXPECT_NE(instance, nullptr) << "thread " << k;
        std::lock_guard<std::mutex> turn(renderTurn);
        if (instance != nullptr) {
            surface.target.Clear(0.0f, 0.0f, 0.0f, 0.0f);
            EXPECT_TRUE(hosts[k]->SetTime(instance, 1.0).Succeeded());
            glBindFramebuffer(GL_FRAMEBUFFER, surface.target.framebuffer);
            glViewport(0, 0, 48, 32);
            EXPECT_TRUE(hosts[k]->Process(instance, &surface.input.record, surface.target.framebuffer).Succeeded())
                << "thread " << k;
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "thread " << k;
            EXPECT_TRUE(hosts[k]->Deinstantiate(instance).Succeeded()) << "thread " << k;
        }
        surface.Release();
        ffglhost::HeadlessGlContext::ReleaseCurrent();
        // The context goes in this thread's turn too: the driver's own locks
        // are out of ThreadSanitizer's sight.
        context.reset();
    };
    std::thread first(render, 0);
    std::thread second(render, 1);
    first.join();
    second.join();
    ASSERT_TRUE(rig_.MakeCurrent());
    // The host's own context draws too.
    HostSurface& surface = Surface(48, 32);
    void* instance = Instantiate(48, 32);
    ASSERT_NE(instance, nullptr);
    ExpectFrame(instance, surface, 1.0);
    EXPECT_TRUE(Host().Deinstantiate(instance).Succeeded());
}

} // namespace
