// The host's calls that need no GL context, through plugMain as a host makes
// them. The registered effect is swapped for a small one of known parameters.
#include "ffgl/InstanceRegistry.h"
#include "ffgl/PlugMain.h"
#include "ffgl/PluginDescription.h"
#include "ffgl/PluginRegistration.h"
#include "plugin/Effect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using ffgl::FloatBits;
using ffgl::FloatFromBits;
using ffgl::kFailure;
using ffgl::kSuccess;
using ffgl::MixedFromPointer;
using ffgl::MixedFromUInt;
using ffglqs::ParamOption;
using ffglqs::ParamRange;

int gConstructions = 0;

class KnownEffect final : public ffglqs::Effect {
public:
    KnownEffect()
    {
        ++gConstructions;
        AddParam(ParamRange::Create("Dot_Size", 9.0f, {3.0f, 40.0f}));
        AddParam(ParamRange::Create("Motion_Decay", 0.92f, {0.0f, 0.99f}));
        AddOptionParam(ParamOption::Create("Render_Scale",
                                           {{"Auto", 0.0f}, {"Full", 0.0f}, {"75%", 0.0f}, {"50%", 0.0f}}, 0));
        SetParamDisplayName(0, "Dot Size");
        SetParamDisplayName(1, "Motion Decay");
        SetParamDisplayName(2, "Render Scale");
    }
};

FFResult FailingFactory(CFFGLPlugin** out)
{
    *out = nullptr;
    return kFailure;
}

FFUInt32 Call(FFUInt32 code, FFMixed input, void* instance = nullptr)
{
    return plugMain(code, input, instance).UIntValue;
}

FFUInt32 CallValue(FFUInt32 code, FFUInt32 value, void* instance = nullptr)
{
    return Call(code, MixedFromUInt(value), instance);
}

FFUInt32 CallPointer(FFUInt32 code, void* pointer, void* instance = nullptr)
{
    return Call(code, MixedFromPointer(pointer), instance);
}

const char* TextAnswer(FFUInt32 code, FFMixed input, void* instance = nullptr)
{
    const FFMixed answer = plugMain(code, input, instance);
    if (answer.UIntValue == kFailure) {
        return nullptr;
    }
    return static_cast<const char*>(answer.PointerValue);
}

// Puts KnownEffect (or another factory) in place of the registered effect and
// restores the registration afterwards, with no prototype left behind.
class Dispatcher : public ::testing::Test {
protected:
    void SetUp() override
    {
        CallValue(ffgl::kDeinitialise, 0);
        saved_ = ffgl::GlobalPluginDescription().factory;
        ffgl::GlobalPluginDescription().factory = &ffgl::CreateInstance<KnownEffect>;
        gConstructions = 0;
    }

    void TearDown() override
    {
        for (CFFGLPlugin* instance : instances_) {
            if (ffgl::FindInstance(instance) != nullptr) {
                ffgl::ForgetInstance(instance);
                delete instance;
            }
        }
        CallValue(ffgl::kDeinitialise, 0);
        ffgl::GlobalPluginDescription().factory = saved_;
    }

    // An instance as code 18 makes it, without the GL set-up.
    void* MakeInstance()
    {
        CFFGLPlugin* instance = ffgl::CreatePluginInstance();
        EXPECT_NE(instance, nullptr);
        for (FFUInt32 i = 0; i < instance->ParamCount(); ++i) {
            instance->SetParameterValue(i, instance->ParamEntry(i)->defaultValue);
        }
        ffgl::RegisterInstance(instance);
        instances_.push_back(instance);
        return instance;
    }

    ffgl::PluginFactory saved_ = nullptr;
    std::vector<CFFGLPlugin*> instances_;
};

TEST(PluginInfo, AnswersBeforeAnythingElseFromTheRegistration)
{
    const auto* info = static_cast<const PluginInfoStruct*>(plugMain(ffgl::kGetInfo, MixedFromUInt(0), nullptr).PointerValue);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->APIMajorVersion, 2u);
    EXPECT_EQ(info->APIMinorVersion, 1u);
    EXPECT_EQ(std::string(info->PluginUniqueID, 4), "QG07");
    const char expectedName[16] = "Qari Glimmet";
    EXPECT_EQ(std::memcmp(info->PluginName, expectedName, 16), 0) << "zero-padded in its 16 bytes";
    EXPECT_EQ(info->PluginType, ffgl::kPluginTypeEffect);

    const auto* extended =
        static_cast<const PluginExtendedInfoStruct*>(plugMain(ffgl::kGetExtendedInfo, MixedFromUInt(0), nullptr).PointerValue);
    ASSERT_NE(extended, nullptr);
    EXPECT_EQ(extended->PluginMajorVersion, 1u);
    EXPECT_EQ(extended->PluginMinorVersion, 0u);
    ASSERT_NE(extended->Description, nullptr);
    EXPECT_STREQ(extended->Description, "");
    ASSERT_NE(extended->About, nullptr);
    EXPECT_STREQ(extended->About, "");
    EXPECT_EQ(extended->FreeFrameExtendedDataSize, 0u);
    EXPECT_EQ(extended->FreeFrameExtendedDataBlock, nullptr);
}

TEST_F(Dispatcher, InfoMakesNoInstance)
{
    plugMain(ffgl::kGetInfo, MixedFromUInt(0), nullptr);
    plugMain(ffgl::kGetExtendedInfo, MixedFromUInt(0), nullptr);
    EXPECT_EQ(gConstructions, 0);
}

TEST(PluginRegistration, CopiesIdAndNameIntoTheirFixedFields)
{
    const ffgl::PluginDescription saved = ffgl::GlobalPluginDescription();
    ffgl::PluginRegistrationInfo info;
    info.id = "ABCDEF";
    info.name = "A name much longer than sixteen";
    ffgl::PluginRegistration registration(info);
    const PluginInfoStruct& written = ffgl::GlobalPluginDescription().info;
    EXPECT_EQ(std::string(written.PluginUniqueID, 4), "ABCD");
    EXPECT_EQ(std::string(written.PluginName, 16), "A name much long");

    info.id = "Q";
    info.name = "Short";
    ffgl::PluginRegistration shorter(info);
    EXPECT_EQ(std::string(written.PluginUniqueID, 4), std::string("Q\0\0\0", 4));
    EXPECT_EQ(std::string(written.PluginName, 16), std::string("Short\0\0\0\0\0\0\0\0\0\0\0", 16));

    ffgl::PluginDescription& d = ffgl::GlobalPluginDescription();
    d = saved;
    d.extendedInfo.Description = d.description.data();
    d.extendedInfo.About = d.about.data();
}

TEST_F(Dispatcher, InitialiseBuildsOnePrototypeAndASecondDeinitialiseFails)
{
    EXPECT_EQ(CallValue(ffgl::kInitialiseV2, 0), kSuccess);
    EXPECT_EQ(CallValue(ffgl::kInitialiseV2, 0), kSuccess);
    EXPECT_EQ(CallValue(ffgl::kGetNumParameters, 0), 3u);
    EXPECT_EQ(gConstructions, 1);
    EXPECT_EQ(CallValue(ffgl::kDeinitialise, 0), kSuccess);
    EXPECT_EQ(CallValue(ffgl::kDeinitialise, 0), kFailure);
    // A parameter query builds the prototype again.
    EXPECT_EQ(CallValue(ffgl::kGetNumParameters, 0), 3u);
    EXPECT_EQ(gConstructions, 2);
}

TEST_F(Dispatcher, AFailingFactoryFailsEveryCallThatNeedsAnObject)
{
    ffgl::GlobalPluginDescription().factory = &FailingFactory;
    FFGLViewportStruct viewport{0, 0, 64, 64};
    EXPECT_EQ(CallValue(ffgl::kInitialiseV2, 0), kFailure);
    EXPECT_EQ(CallValue(ffgl::kGetNumParameters, 0), kFailure);
    EXPECT_EQ(CallValue(ffgl::kGetParameterName, 0), kFailure);
    EXPECT_EQ(CallValue(ffgl::kGetPluginCaps, ffgl::kCapMinimumInputFrames), kFailure);
    EXPECT_EQ(CallPointer(ffgl::kInstantiateGL, &viewport), kFailure);
    EXPECT_EQ(ffgl::LiveInstanceCount(), 0u);
}

TEST_F(Dispatcher, ParameterQueriesReadThePrototypesTable)
{
    EXPECT_EQ(CallValue(ffgl::kGetNumParameters, 0), 3u);

    struct Case {
        const char* name;
        FFUInt32 type;
        float defaultValue, min, max;
        FFUInt32 options;
    };
    const Case cases[] = {
        {"Dot_Size", ffgl::kTypeStandard, 9.0f, 3.0f, 40.0f, 0},
        {"Motion_Decay", ffgl::kTypeStandard, 0.92f, 0.0f, 0.99f, 0},
        {"Render_Scale", ffgl::kTypeOption, 0.0f, 0.0f, 1.0f, 4},
    };
    for (FFUInt32 i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        const char* name = TextAnswer(ffgl::kGetParameterName, MixedFromUInt(i));
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(CallValue(ffgl::kGetParameterType, i), c.type) << c.name;
        EXPECT_EQ(FloatFromBits(CallValue(ffgl::kGetParameterDefault, i)), c.defaultValue) << c.name;
        GetRangeStruct range{i, {-7.0f, -7.0f}};
        EXPECT_EQ(CallPointer(ffgl::kGetRange, &range), kSuccess);
        EXPECT_EQ(range.range.min, c.min) << c.name;
        EXPECT_EQ(range.range.max, c.max) << c.name;
        EXPECT_EQ(CallValue(ffgl::kGetNumParameterElements, i), c.options) << c.name;
    }

    const char* optionNames[] = {"Auto", "Full", "75%", "50%"};
    for (FFUInt32 k = 0; k < 4; ++k) {
        GetParameterElementNameStruct request{2, k};
        const char* name = TextAnswer(ffgl::kGetParameterElementName, MixedFromPointer(&request));
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, optionNames[k]);
        EXPECT_EQ(FloatFromBits(CallPointer(ffgl::kGetParameterElementValue, &request)), static_cast<float>(k));
    }
}

TEST_F(Dispatcher, OutOfRangeIndicesAndMissingRecordsFail)
{
    const FFUInt32 badIndices[] = {3, 100, 0xFFFFFFFFu};
    for (FFUInt32 bad : badIndices) {
        for (FFUInt32 code : {ffgl::kGetParameterName, ffgl::kGetParameterDefault, ffgl::kGetParameterType,
                              ffgl::kGetNumParameterElements}) {
            EXPECT_EQ(CallValue(code, bad), kFailure) << "code " << code << " index " << bad;
        }
        GetRangeStruct range{bad, {-7.0f, -7.0f}};
        EXPECT_EQ(CallPointer(ffgl::kGetRange, &range), kFailure);
        EXPECT_EQ(range.range.min, -7.0f) << "a failed range query writes nothing";
        GetParameterElementNameStruct option{bad, 0};
        EXPECT_EQ(CallPointer(ffgl::kGetParameterElementName, &option), kFailure);
        EXPECT_EQ(CallPointer(ffgl::kGetParameterElementValue, &option), kFailure);
    }
    // Option elements out of range, also on a parameter that has none.
    for (GetParameterElementNameStruct option : {GetParameterElementNameStruct{2, 4}, GetParameterElementNameStruct{0, 0}}) {
        EXPECT_EQ(CallPointer(ffgl::kGetParameterElementName, &option), kFailure);
        EXPECT_EQ(CallPointer(ffgl::kGetParameterElementValue, &option), kFailure);
    }
    for (FFUInt32 code : {ffgl::kGetParameterElementName, ffgl::kGetParameterElementValue, ffgl::kGetRange,
                          ffgl::kInstantiateGL}) {
        EXPECT_EQ(CallPointer(code, nullptr), kFailure) << "code " << code;
    }
}

TEST_F(Dispatcher, Capabilities)
{
    struct Case {
        FFUInt32 code;
        FFUInt32 answer;
    };
    const Case cases[] = {
        {ffgl::kCapSetTime, 1},
        {ffgl::kCapMinimumInputFrames, 1},
        {ffgl::kCapMaximumInputFrames, 1},
        {ffgl::kCapTopLeftTextureOrientation, 0},
        {0, 0},
        {1, 0},
        {2, 0},
        {15, 0},
        {999, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CallValue(ffgl::kGetPluginCaps, c.code), c.answer) << "capability " << c.code;
    }
}

TEST_F(Dispatcher, UnknownCodesFail)
{
    void* instance = MakeInstance();
    for (FFUInt32 code : {1u, 3u, 11u, 12u, 14u, 21u, 22u, 24u, 30u, 32u, 33u, 37u, 42u, 50u, 52u, 1000u,
                          0xFFFFFFFFu}) {
        EXPECT_EQ(CallValue(code, 0), kFailure) << "code " << code;
        EXPECT_EQ(CallValue(code, 0, instance), kFailure) << "code " << code << " on an instance";
    }
}

TEST_F(Dispatcher, InstanceCallsWithoutALiveInstanceFailUntouched)
{
    void* deleted = MakeInstance();
    EXPECT_EQ(CallValue(ffgl::kDeinstantiateGL, 0, deleted), kSuccess);
    EXPECT_EQ(ffgl::FindInstance(deleted), nullptr);

    int notAnInstance[64] = {};
    double seconds = 1.0;
    FFGLViewportStruct viewport{0, 0, 8, 8};
    SetParameterStruct set{0, MixedFromUInt(FloatBits(5.0f))};
    SetBeatInfoStruct beat{100.0f, 0.5f};
    SetHostInfoStruct host{"host", "1"};
    char buffer[8] = {};
    GetParameterDisplayNameStruct display{0, {sizeof buffer, buffer}};
    ProcessOpenGLStruct frame{0, nullptr, 0};

    struct Case {
        FFUInt32 code;
        FFMixed input;
    };
    const Case cases[] = {
        {ffgl::kGetParameterDisplay, MixedFromUInt(0)},
        {ffgl::kSetParameter, MixedFromPointer(&set)},
        {ffgl::kGetParameter, MixedFromUInt(0)},
        {ffgl::kGetInputStatus, MixedFromUInt(0)},
        {ffgl::kProcessOpenGL, MixedFromPointer(&frame)},
        {ffgl::kDeinstantiateGL, MixedFromUInt(0)},
        {ffgl::kSetTime, MixedFromPointer(&seconds)},
        {ffgl::kResize, MixedFromPointer(&viewport)},
        {ffgl::kSetBeatInfo, MixedFromPointer(&beat)},
        {ffgl::kSetHostInfo, MixedFromPointer(&host)},
        {ffgl::kSetSampleRate, MixedFromUInt(44100)},
        {ffgl::kGetParameterDisplayName, MixedFromPointer(&display)},
    };
    for (void* id : {static_cast<void*>(nullptr), deleted, static_cast<void*>(notAnInstance)}) {
        for (const Case& c : cases) {
            EXPECT_EQ(Call(c.code, c.input, id), kFailure) << "code " << c.code << " on " << id;
        }
    }
    for (int word : notAnInstance) {
        ASSERT_EQ(word, 0) << "the foreign object was written";
    }
    EXPECT_EQ(buffer[0], '\0');
}

TEST_F(Dispatcher, InstanceParameterCalls)
{
    void* instance = MakeInstance();
    auto set = [&](FFUInt32 index, float value) {
        SetParameterStruct record{index, MixedFromUInt(FloatBits(value))};
        return CallPointer(ffgl::kSetParameter, &record, instance);
    };
    auto get = [&](FFUInt32 index) { return FloatFromBits(CallValue(ffgl::kGetParameter, index, instance)); };
    auto display = [&](FFUInt32 index) { return TextAnswer(ffgl::kGetParameterDisplay, MixedFromUInt(index), instance); };

    // Code 18 hands every parameter its default.
    EXPECT_EQ(get(0), 9.0f);
    EXPECT_EQ(get(1), 0.92f);
    EXPECT_EQ(get(2), 0.0f);
    ASSERT_NE(display(0), nullptr);
    EXPECT_STREQ(display(0), "9.000000");

    // The value travels as a float: 123456789 arrives as 123456792.
    EXPECT_EQ(set(0, 123456789.0f), kSuccess);
    EXPECT_STREQ(display(0), "123456792.00000");
    EXPECT_EQ(set(0, 1000.0f), kSuccess) << "no clamping to the range";
    EXPECT_EQ(get(0), 1000.0f);

    struct OptionCase {
        float sent, read;
    };
    for (OptionCase c : {OptionCase{1.7f, 1.7f}, OptionCase{3.0f, 3.0f}, OptionCase{-1.0f, 0.0f},
                         OptionCase{4.0f, 0.0f}}) {
        EXPECT_EQ(set(2, c.sent), kSuccess);
        EXPECT_EQ(get(2), c.read) << "sent " << c.sent;
    }

    for (FFUInt32 bad : {3u, 0xFFFFFFFFu}) {
        EXPECT_EQ(set(bad, 1.0f), kFailure);
        EXPECT_EQ(CallValue(ffgl::kGetParameter, bad, instance), kFailure);
        EXPECT_EQ(display(bad), nullptr);
    }
    EXPECT_EQ(CallPointer(ffgl::kSetParameter, nullptr, instance), kFailure);
}

TEST_F(Dispatcher, DisplayNameNeverWritesPastTheHostsSize)
{
    void* instance = MakeInstance();
    struct Case {
        FFUInt32 maxToWrite;
        const char* expected; // nullptr: the buffer stays untouched
    };
    const Case cases[] = {
        {0, nullptr}, {1, ""}, {5, "Moti"}, {12, "Motion Deca"}, {13, "Motion Decay"}, {64, "Motion Decay"},
    };
    for (const Case& c : cases) {
        char buffer[80];
        std::memset(buffer, '#', sizeof buffer);
        GetParameterDisplayNameStruct request{1, {c.maxToWrite, buffer}};
        EXPECT_EQ(CallPointer(ffgl::kGetParameterDisplayName, &request, instance), kSuccess) << c.maxToWrite;
        if (c.expected == nullptr) {
            EXPECT_EQ(buffer[0], '#');
        } else {
            EXPECT_STREQ(buffer, c.expected) << "maxToWrite " << c.maxToWrite;
        }
        for (std::size_t k = c.maxToWrite; k < sizeof buffer; ++k) {
            ASSERT_EQ(buffer[k], '#') << "byte " << k << " written with maxToWrite " << c.maxToWrite;
        }
    }

    GetParameterDisplayNameStruct outside{3, {16, nullptr}};
    char buffer[16] = "untouched";
    outside.displayNameBuffer.address = buffer;
    EXPECT_EQ(CallPointer(ffgl::kGetParameterDisplayName, &outside, instance), kFailure);
    EXPECT_STREQ(buffer, "untouched");
    GetParameterDisplayNameStruct noBuffer{0, {16, nullptr}};
    EXPECT_EQ(CallPointer(ffgl::kGetParameterDisplayName, &noBuffer, instance), kFailure);
    EXPECT_EQ(CallPointer(ffgl::kGetParameterDisplayName, nullptr, instance), kFailure);
}

TEST_F(Dispatcher, HostStateCallsAreKept)
{
    void* id = MakeInstance();
    auto* effect = static_cast<KnownEffect*>(static_cast<CFFGLPlugin*>(id));

    double seconds = 12.5;
    EXPECT_EQ(CallPointer(ffgl::kSetTime, &seconds, id), kSuccess);
    EXPECT_EQ(effect->HostTime(), 12.5);

    SetBeatInfoStruct beat{98.0f, 0.75f};
    EXPECT_EQ(CallPointer(ffgl::kSetBeatInfo, &beat, id), kSuccess);
    EXPECT_EQ(effect->Bpm(), 98.0f);
    EXPECT_EQ(effect->BarPhase(), 0.75f);

    SetHostInfoStruct host{"Host", "3.1"};
    EXPECT_EQ(CallPointer(ffgl::kSetHostInfo, &host, id), kSuccess);
    EXPECT_EQ(effect->HostName(), "Host");
    EXPECT_EQ(effect->HostVersion(), "3.1");
    SetHostInfoStruct anonymous{nullptr, nullptr};
    EXPECT_EQ(CallPointer(ffgl::kSetHostInfo, &anonymous, id), kSuccess);
    EXPECT_EQ(effect->HostName(), "");

    EXPECT_EQ(CallValue(ffgl::kSetSampleRate, 48000, id), kSuccess);
    EXPECT_EQ(effect->AudioRate(), 48000);

    FFGLViewportStruct viewport{1, 2, 640, 360};
    EXPECT_EQ(CallPointer(ffgl::kResize, &viewport, id), kSuccess);
    EXPECT_EQ(effect->Viewport().width, 640u);
    EXPECT_EQ(effect->Viewport().height, 360u);

    EXPECT_EQ(CallValue(ffgl::kGetInputStatus, 0, id), 1u);
    EXPECT_EQ(CallValue(ffgl::kGetInputStatus, 1, id), kFailure);

    for (FFUInt32 code : {ffgl::kSetTime, ffgl::kSetBeatInfo, ffgl::kSetHostInfo, ffgl::kResize, ffgl::kProcessOpenGL}) {
        EXPECT_EQ(CallPointer(code, nullptr, id), kFailure) << "code " << code;
    }
}

} // namespace
