// The host's calls that need no GL context, through plugMain as a host makes
// them. The registered effect is swapped for a small one of known parameters.
#include "ffgl/HostFacts.h"
#include "ffgl/InstanceRegistry.h"
#include "ffgl/PlugMain.h"
#include "ffgl/PluginDescription.h"
#include "ffgl/PluginRegistration.h"
#include "plugin/Effect.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using ffgl::FloatBits;
using ffgl::FloatFromBits;
using ffgl::kFailure;
using ffgl::kSuccess;
using ffgl::MixedFromPointer;
using ffgl::MixedFromUInt;
using ffglqs::ParamOption;
using ffglqs::ParamRange;

// Counted from several threads in the tests of threads.
std::atomic<int> gConstructions{0};

// Its parameters sit at indices 0, 1 and 2 in the order they are added, and the tests address them
// by those numbers. The first two are plain ranges and the third is an option with four elements,
// so one object covers both kinds of query. The class is final and takes no arguments, as
// CreateInstance builds it.
class KnownEffect final : public ffglqs::Effect {
public:
    KnownEffect()
    {
        // Prototypes and instances both pass through here, so a test can tell from the count
        // whether a call built an object or answered without one.
        ++gConstructions;
        AddParam(ParamRange::Create("Dot_Size", 9.0f, {3.0f, 40.0f}));
        AddParam(ParamRange::Create("Motion_Decay", 0.92f, {0.0f, 0.99f}));
        // The four elements are all given 0.0f here, yet the queries are expected to answer 0, 1,
        // 2 and 3: an element's reported value is its position in this list.
        AddOptionParam(ParamOption::Create("Render_Scale",
                                           {{"Auto", 0.0f}, {"Full", 0.0f}, {"75%", 0.0f}, {"50%", 0.0f}}, 0));
        // The display names have a space where the names have an underscore, so a test can tell
        // which of the two texts a call returned.
        SetParamDisplayName(0, "Dot Size");
        SetParamDisplayName(1, "Motion Decay");
        SetParamDisplayName(2, "Render Scale");
    }
};

// Stands in for a factory that cannot build its object: it reports failure and leaves null in the
// output, so a caller that looked at either one would notice.
FFResult FailingFactory(CFFGLPlugin** out)
{
    *out = nullptr;
    return kFailure;
}

// For codes that answer a number or a status. It reads the 32-bit member of the answer, which
// would cut a pointer short on a 64-bit build, so text codes go through TextAnswer instead.
FFUInt32 Call(FFUInt32 code, FFMixed input, void* instance = nullptr)
{
    return plugMain(code, input, instance).UIntValue;
}

// Packs a plain number, such as a parameter index, as the input. Without an instance the call is
// made on the plugin as a whole.
FFUInt32 CallValue(FFUInt32 code, FFUInt32 value, void* instance = nullptr)
{
    return Call(code, MixedFromUInt(value), instance);
}

// Packs the address of a record as the input. The tests also pass null and small integers here to
// see them refused.
FFUInt32 CallPointer(FFUInt32 code, void* pointer, void* instance = nullptr)
{
    return Call(code, MixedFromPointer(pointer), instance);
}

// A text answer as hosts read it: they test for null only, so the failure
// value must never come back in its place.
const char* TextAnswer(FFUInt32 code, FFMixed input, void* instance = nullptr)
{
    // The failure status is compared as a whole pointer, the way a host would see it. The check is
    // an EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
    const FFMixed answer = plugMain(code, input, instance);
    EXPECT_NE(answer.PointerValue, MixedFromUInt(kFailure).PointerValue)
        << "code " << code << " answered the failure value where hosts read a text pointer";
    return static_cast<const char*>(answer.PointerValue);
}

// Puts KnownEffect (or another factory) in place of the registered effect and
// restores the registration afterwards, with no prototype left behind.
class Dispatcher : public ::testing::Test {
protected:
    // Facts, prototype and factory belong to the process, so anything an earlier test left there
    // would show up in this one. The old prototype has to go as well as the factory: otherwise
    // parameter queries would go on reading the old effect's table.
    void SetUp() override
    {
        ForgetHostFacts();
        // The answer is ignored because this fails when there is no prototype to drop, which is
        // the usual case here.
        CallValue(ffgl::kDeinitialise, 0);
        saved_ = ffgl::GlobalPluginDescription().factory;
        ffgl::GlobalPluginDescription().factory = &ffgl::CreateInstance<KnownEffect>;
        // Reset last, so that a test counts only the objects built after the set-up.
        gConstructions = 0;
    }

    // Instances go first, then the prototype, and only then does the real factory come back, so no
    // object made by the test's factory outlives the test.
    void TearDown() override
    {
        for (CFFGLPlugin* instance : instances_) {
            // Some tests delete their instance through the dispatcher, and its address stays in
            // the list. Only those still registered are deleted here, which avoids a double
            // delete. If a later instance was given the same address, the list holds it twice: the
            // first pass forgets and deletes it and the second finds nothing.
            if (ffgl::FindInstance(instance) != nullptr) {
                ffgl::ForgetInstance(instance);
                delete instance;
            }
        }
        CallValue(ffgl::kDeinitialise, 0);
        ffgl::GlobalPluginDescription().factory = saved_;
        ForgetHostFacts();
    }

    // Back to a process whose host has said nothing.
    static void ForgetHostFacts()
    {
        // An empty beat, null names and a rate of 0 replace what was kept. Without this, a tempo
        // sent in one test would be the starting tempo of instances made in the next.
        ffgl::KeepHostBeat(ffgl::Beat{});
        ffgl::KeepHostIdentity(nullptr, nullptr);
        ffgl::KeepSampleRate(0);
    }

    // An instance as code 18 makes it, without the GL set-up.
    void* MakeInstance()
    {
        // This uses whichever factory is registered at the moment, so a test that needs another
        // effect must swap the factory before calling here.
        CFFGLPlugin* instance = ffgl::CreatePluginInstance();
        EXPECT_NE(instance, nullptr);
        for (FFUInt32 i = 0; i < instance->ParamCount(); ++i) {
            // The defaults are written before the instance is registered, so no call can find it
            // with its parameters not yet set.
            instance->SetParameterValue(i, instance->ParamEntry(i)->defaultValue);
        }
        ffgl::RegisterInstance(instance);
        instances_.push_back(instance);
        // The result is the CFFGLPlugin address turned into a void pointer, which is the id that
        // calls expect. To reach the effect, cast back to CFFGLPlugin first and then down to the
        // effect class.
        return instance;
    }

    // The factory that was registered before the test, put back by TearDown.
    ffgl::PluginFactory saved_ = nullptr;
    // Every instance made by MakeInstance, including those a test has deleted since. An entry may
    // therefore dangle and must be looked up in the registry before it is used.
    std::vector<CFFGLPlugin*> instances_;
};

TEST(PluginInfo, AnswersBeforeAnythingElseFromTheRegistration)
{
    const auto* info = static_cast<const PluginInfoStruct*>(plugMain(ffgl::kGetInfo, MixedFromUInt(0), nullptr).PointerValue);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->APIMajorVersion, 2u);
    EXPECT_EQ(info->APIMinorVersion, 1u);
    // The id fills its 4 bytes with no terminating zero, so the length is given explicitly.
    EXPECT_EQ(std::string(info->PluginUniqueID, 4), "QG07");
    // The name has 12 characters, and the array initialiser fills the other 4 bytes with zeros.
    // Comparing all 16 therefore checks the padding as well as the text.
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
    // Both records come from the registration, so neither query has to build a prototype.
    EXPECT_EQ(gConstructions, 0);
}

TEST(PluginRegistration, CopiesIdAndNameIntoTheirFixedFields)
{
    // Constructing a PluginRegistration overwrites the description of the whole process, so the
    // real one is copied first and put back at the end.
    const ffgl::PluginDescription saved = ffgl::GlobalPluginDescription();
    ffgl::PluginRegistrationInfo info;
    info.id = "ABCDEF";
    info.name = "A name much longer than sixteen";
    ffgl::PluginRegistration registration(info);
    const PluginInfoStruct& written = ffgl::GlobalPluginDescription().info;
    // Both texts are longer than their fields: the id is cut to 4 bytes and the name to 16, which
    // leaves no room for a terminating zero in either.
    EXPECT_EQ(std::string(written.PluginUniqueID, 4), "ABCD");
    EXPECT_EQ(std::string(written.PluginName, 16), "A name much long");

    // The second registration is shorter than the first, so any bytes left over from the longer
    // texts would show up in the comparison.
    info.id = "Q";
    info.name = "Short";
    ffgl::PluginRegistration shorter(info);
    // The lengths are passed with the literals because a string built from the literal alone would
    // end at its first zero byte.
    EXPECT_EQ(std::string(written.PluginUniqueID, 4), std::string("Q\0\0\0", 4));
    EXPECT_EQ(std::string(written.PluginName, 16), std::string("Short\0\0\0\0\0\0\0\0\0\0\0", 16));

    ffgl::PluginDescription& d = ffgl::GlobalPluginDescription();
    d = saved;
    // The two text pointers are set again so that they lead to the texts held by the global
    // description itself, whatever the assignment copied into them.
    d.extendedInfo.Description = d.description.data();
    d.extendedInfo.About = d.about.data();
}

TEST_F(Dispatcher, InitialiseBuildsOnePrototypeAndASecondDeinitialiseFails)
{
    EXPECT_EQ(CallValue(ffgl::kInitialiseV2, 0), kSuccess);
    EXPECT_EQ(CallValue(ffgl::kInitialiseV2, 0), kSuccess);
    EXPECT_EQ(CallValue(ffgl::kGetNumParameters, 0), 3u);
    // Two initialise calls and one query share a single prototype: the second initialise succeeds
    // without building another.
    EXPECT_EQ(gConstructions, 1);
    EXPECT_EQ(CallValue(ffgl::kDeinitialise, 0), kSuccess);
    EXPECT_EQ(CallValue(ffgl::kDeinitialise, 0), kFailure);
    // A parameter query builds the prototype again.
    EXPECT_EQ(CallValue(ffgl::kGetNumParameters, 0), 3u);
    // The count of 2 shows that the first prototype was really dropped and a new one built by the
    // query.
    EXPECT_EQ(gConstructions, 2);
}

TEST_F(Dispatcher, AFailingFactoryFailsEveryCallThatNeedsAnObject)
{
    ffgl::GlobalPluginDescription().factory = &FailingFactory;
    // The viewport is a valid record, so the failure of the instantiate call below comes from the
    // factory and not from a missing record.
    FFGLViewportStruct viewport{0, 0, 64, 64};
    EXPECT_EQ(CallValue(ffgl::kInitialiseV2, 0), kFailure);
    EXPECT_EQ(CallValue(ffgl::kGetNumParameters, 0), kFailure);
    EXPECT_EQ(TextAnswer(ffgl::kGetParameterName, MixedFromUInt(0)), nullptr);
    // Capabilities are answered with the help of an object too, so this one fails when none can be
    // built.
    EXPECT_EQ(CallValue(ffgl::kGetPluginCaps, ffgl::kCapMinimumInputFrames), kFailure);
    EXPECT_EQ(CallPointer(ffgl::kInstantiateGL, &viewport), kFailure);
    // A failed instantiation must leave nothing behind in the registry.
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
    // The expected answers in index order. The names are the ones with underscores, and the option
    // count is 0 for a plain range.
    const Case cases[] = {
        {"Dot_Size", ffgl::kTypeStandard, 9.0f, 3.0f, 40.0f, 0},
        {"Motion_Decay", ffgl::kTypeStandard, 0.92f, 0.0f, 0.99f, 0},
        // An option's range spans its option values.
        {"Render_Scale", ffgl::kTypeOption, 0.0f, 0.0f, 3.0f, 4},
    };
    for (FFUInt32 i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        const char* name = TextAnswer(ffgl::kGetParameterName, MixedFromUInt(i));
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(CallValue(ffgl::kGetParameterType, i), c.type) << c.name;
        // The default comes back as the bit pattern of a float in an integer, so it is converted
        // before comparing.
        EXPECT_EQ(FloatFromBits(CallValue(ffgl::kGetParameterDefault, i)), c.defaultValue) << c.name;
        // No parameter has -7 as a limit, so a query that reported success without writing the
        // range would be caught.
        GetRangeStruct range{i, {-7.0f, -7.0f}};
        EXPECT_EQ(CallPointer(ffgl::kGetRange, &range), kSuccess);
        EXPECT_EQ(range.range.min, c.min) << c.name;
        EXPECT_EQ(range.range.max, c.max) << c.name;
        EXPECT_EQ(CallValue(ffgl::kGetNumParameterElements, i), c.options) << c.name;
        EXPECT_EQ(CallValue(ffgl::kGetParameterVisibility, i), 1u) << c.name;
        EXPECT_EQ(CallValue(ffgl::kGetOptionSeparatorCount, i), 0u) << c.name;
        char group[16] = "untouched";
        GetParameterGroupStruct groupRequest{i, {group, sizeof group}};
        EXPECT_EQ(CallPointer(ffgl::kGetParameterGroup, &groupRequest), kFailure) << "no parameter has a group";
        EXPECT_STREQ(group, "untouched");
    }

    const char* optionNames[] = {"Auto", "Full", "75%", "50%"};
    for (FFUInt32 k = 0; k < 4; ++k) {
        // The request names parameter 2, the option, and then the element within it.
        GetParameterElementNameStruct request{2, k};
        const char* name = TextAnswer(ffgl::kGetParameterElementName, MixedFromPointer(&request));
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, optionNames[k]);
        EXPECT_EQ(FloatFromBits(CallPointer(ffgl::kGetParameterElementValue, &request)), static_cast<float>(k));
    }
}

TEST_F(Dispatcher, OutOfRangeIndicesAndMissingRecordsFail)
{
    // 3 is the first index past the table. 0xFFFFFFFF would turn into -1 in a signed comparison
    // and wrap to 0 if one were added, so it catches a bounds check written either way.
    const FFUInt32 badIndices[] = {3, 100, 0xFFFFFFFFu};
    for (FFUInt32 bad : badIndices) {
        for (FFUInt32 code : {ffgl::kGetParameterDefault, ffgl::kGetParameterType, ffgl::kGetNumParameterElements,
                              ffgl::kGetParameterVisibility, ffgl::kGetOptionSeparatorCount}) {
            EXPECT_EQ(CallValue(code, bad), kFailure) << "code " << code << " index " << bad;
        }
        EXPECT_EQ(TextAnswer(ffgl::kGetParameterName, MixedFromUInt(bad)), nullptr);
        GetRangeStruct range{bad, {-7.0f, -7.0f}};
        EXPECT_EQ(CallPointer(ffgl::kGetRange, &range), kFailure);
        EXPECT_EQ(range.range.min, -7.0f) << "a failed range query writes nothing";
        GetParameterElementNameStruct option{bad, 0};
        EXPECT_EQ(TextAnswer(ffgl::kGetParameterElementName, MixedFromPointer(&option)), nullptr);
        EXPECT_EQ(CallPointer(ffgl::kGetParameterElementValue, &option), kFailure);
    }
    // Option elements out of range, also on a parameter that has none.
    for (GetParameterElementNameStruct option : {GetParameterElementNameStruct{2, 4}, GetParameterElementNameStruct{0, 0}}) {
        EXPECT_EQ(TextAnswer(ffgl::kGetParameterElementName, MixedFromPointer(&option)), nullptr);
        EXPECT_EQ(CallPointer(ffgl::kGetParameterElementValue, &option), kFailure);
    }
    EXPECT_EQ(TextAnswer(ffgl::kGetParameterElementName, MixedFromPointer(nullptr)), nullptr);
    for (FFUInt32 code : {ffgl::kGetParameterElementValue, ffgl::kGetRange, ffgl::kInstantiateGL,
                          ffgl::kGetParameterGroup}) {
        EXPECT_EQ(CallPointer(code, nullptr), kFailure) << "code " << code;
    }
}

TEST_F(Dispatcher, Capabilities)
{
    struct Case {
        FFUInt32 code;
        FFUInt32 answer;
    };
    // A minimum and a maximum of 1 mean exactly one input. A capability the plugin does not know
    // is answered with 0, not with the failure value that an unknown function code gets.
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
    // Each code is tried with and without a live instance, so a code accepted in just one of the
    // two cases is found as well.
    for (FFUInt32 code : {1u, 3u, 11u, 12u, 14u, 24u, 30u, 32u, 37u, 42u, 46u, 48u, 49u, 52u, 1000u,
                          0xFFFFFFFFu}) {
        EXPECT_EQ(CallValue(code, 0), kFailure) << "code " << code;
        EXPECT_EQ(CallValue(code, 0, instance), kFailure) << "code " << code << " on an instance";
    }
}

TEST_F(Dispatcher, InstanceCallsWithoutALiveInstanceFailUntouched)
{
    void* deleted = MakeInstance();
    EXPECT_EQ(CallValue(ffgl::kDeinstantiateGL, 0, deleted), kSuccess);
    // Only the address is looked up; the deleted object is not read.
    EXPECT_EQ(ffgl::FindInstance(deleted), nullptr);

    // A real, readable block of memory that was never registered. It starts as zeros so that any
    // write a call makes through it shows up in the loop at the end.
    int notAnInstance[64] = {};
    double seconds = 1.0;
    FFGLViewportStruct viewport{0, 0, 8, 8};
    // The records are all valid, so a failure in the table below can only come from the instance.
    SetParameterStruct set{0, MixedFromUInt(FloatBits(5.0f))};
    SetBeatInfoStruct beat{100.0f, 0.5f};
    SetHostInfoStruct host{"host", "1"};
    char buffer[8] = {};
    GetParameterDisplayNameStruct display{0, {buffer, sizeof buffer}};
    ProcessOpenGLStruct frame{0, nullptr, 0};

    struct Case {
        FFUInt32 code;
        FFMixed input;
    };
    const Case cases[] = {
        {ffgl::kSetParameter, MixedFromPointer(&set)},
        {ffgl::kGetParameter, MixedFromUInt(0)},
        {ffgl::kGetInputStatus, MixedFromUInt(0)},
        {ffgl::kProcessOpenGL, MixedFromPointer(&frame)},
        {ffgl::kDeinstantiateGL, MixedFromUInt(0)},
        {ffgl::kSetTime, MixedFromPointer(&seconds)},
        {ffgl::kConnect, MixedFromUInt(0)},
        {ffgl::kDisconnect, MixedFromUInt(0)},
        {ffgl::kResize, MixedFromPointer(&viewport)},
        {ffgl::kGetParameterDisplayName, MixedFromPointer(&display)},
        // With no instance these three are kept for the whole process.
        {ffgl::kSetBeatInfo, MixedFromPointer(&beat)},
        {ffgl::kSetHostInfo, MixedFromPointer(&host)},
        {ffgl::kSetSampleRate, MixedFromUInt(44100)},
    };
    for (void* id : {static_cast<void*>(nullptr), deleted, static_cast<void*>(notAnInstance)}) {
        for (const Case& c : cases) {
            // Only a null id means the whole process. A deleted or foreign id fails even for these
            // three codes, so a stale instance does not turn into a host-wide setting.
            const bool hostWide = id == nullptr && (c.code == ffgl::kSetBeatInfo || c.code == ffgl::kSetHostInfo ||
                                                   c.code == ffgl::kSetSampleRate);
            EXPECT_EQ(Call(c.code, c.input, id), hostWide ? kSuccess : kFailure) << "code " << c.code << " on " << id;
        }
        EXPECT_EQ(TextAnswer(ffgl::kGetParameterDisplay, MixedFromUInt(0), id), nullptr) << id;
    }
    for (int word : notAnInstance) {
        ASSERT_EQ(word, 0) << "the foreign object was written";
    }
    // The display name call failed before it wrote anything to the host's buffer.
    EXPECT_EQ(buffer[0], '\0');
}

TEST_F(Dispatcher, InstanceParameterCalls)
{
    void* instance = MakeInstance();
    // The value is stored in the record as float bits, and get converts the answer back, so these
    // two helpers do the same conversions as a host.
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
    // With six decimals the text would be 16 characters, and one decimal is missing here: the
    // display text is cut to 15, which with its terminating zero makes 16 bytes.
    EXPECT_STREQ(display(0), "123456792.00000");
    EXPECT_EQ(set(0, 1000.0f), kSuccess) << "no clamping to the range";
    EXPECT_EQ(get(0), 1000.0f);

    struct OptionCase {
        float sent, read;
    };
    // An option accepts every value sent, but one outside 0 to 3 reads back as 0. A value inside
    // is kept as it is: 1.7 is not rounded to an element.
    for (OptionCase c : {OptionCase{1.7f, 1.7f}, OptionCase{3.0f, 3.0f}, OptionCase{-1.0f, 0.0f},
                         OptionCase{4.0f, 0.0f}}) {
        EXPECT_EQ(set(2, c.sent), kSuccess);
        EXPECT_EQ(get(2), c.read) << "sent " << c.sent;
    }

    for (FFUInt32 bad : {3u, 0xFFFFFFFFu}) {
        EXPECT_EQ(set(bad, 1.0f), kFailure);
        // Compared as a plain number and not through get, because the failure answer is a status
        // and not the bits of a float.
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
    // The size includes the terminating zero: 5 leaves room for "Moti", 12 cuts the 12-character
    // name by one, and 13 is the first that holds all of it. A size of 0 succeeds and writes
    // nothing, not even the zero.
    const Case cases[] = {
        {0, nullptr}, {1, ""}, {5, "Moti"}, {12, "Motion Deca"}, {13, "Motion Decay"}, {64, "Motion Decay"},
    };
    for (const Case& c : cases) {
        char buffer[80];
        // A filler that appears in none of the expected texts, so each byte written by the call
        // can be told apart.
        std::memset(buffer, '#', sizeof buffer);
        GetParameterDisplayNameStruct request{1, {buffer, c.maxToWrite}};
        EXPECT_EQ(CallPointer(ffgl::kGetParameterDisplayName, &request, instance), kSuccess) << c.maxToWrite;
        if (c.expected == nullptr) {
            EXPECT_EQ(buffer[0], '#');
        } else {
            EXPECT_STREQ(buffer, c.expected) << "maxToWrite " << c.maxToWrite;
        }
        // The buffer is 80 bytes while the largest size announced is 64, so there are bytes to
        // check after the end in every case.
        for (std::size_t k = c.maxToWrite; k < sizeof buffer; ++k) {
            ASSERT_EQ(buffer[k], '#') << "byte " << k << " written with maxToWrite " << c.maxToWrite;
        }
    }

    GetParameterDisplayNameStruct outside{3, {nullptr, 16}};
    char buffer[16] = "untouched";
    outside.displayNameBuffer.address = buffer;
    EXPECT_EQ(CallPointer(ffgl::kGetParameterDisplayName, &outside, instance), kFailure);
    EXPECT_STREQ(buffer, "untouched");
    // A missing buffer is a failure, unlike a real buffer with size 0.
    GetParameterDisplayNameStruct noBuffer{0, {nullptr, 16}};
    EXPECT_EQ(CallPointer(ffgl::kGetParameterDisplayName, &noBuffer, instance), kFailure);
    EXPECT_EQ(CallPointer(ffgl::kGetParameterDisplayName, nullptr, instance), kFailure);
}

TEST_F(Dispatcher, HostStateCallsAreKept)
{
    void* id = MakeInstance();
    // The id was made from a CFFGLPlugin pointer, so it is turned back into that type before the
    // cast down to the effect.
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
    // A host may leave its name and version out: null is accepted and reads as an empty text,
    // replacing the earlier name.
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
    // The effect takes one input, so input 1 does not exist.
    EXPECT_EQ(CallValue(ffgl::kGetInputStatus, 1, id), kFailure);

    for (FFUInt32 code : {ffgl::kSetTime, ffgl::kSetBeatInfo, ffgl::kSetHostInfo, ffgl::kResize, ffgl::kProcessOpenGL}) {
        EXPECT_EQ(CallPointer(code, nullptr, id), kFailure) << "code " << code;
    }
}

// A public host class sends the parameter index where the record pointer of
// codes 50 and 51 belongs. No address below 64 KiB is ever mapped on Windows
// or Linux: every code that reads a record takes such an address for none,
// also inside a record, and answers failure (a text code: null).
TEST_F(Dispatcher, SmallIntegerAddressesAreNoRecords)
{
    void* instance = MakeInstance();
    // Kept as raw bits and compared at the end, to show that none of the refused calls changed the
    // parameter.
    const FFUInt32 valueBefore = CallValue(ffgl::kGetParameter, 0, instance);
    const FFUInt32 codes[] = {ffgl::kSetParameter, ffgl::kProcessOpenGL, ffgl::kInstantiateGL, ffgl::kSetTime,
                              ffgl::kResize, ffgl::kGetParameterElementName, ffgl::kGetParameterElementValue,
                              ffgl::kSetBeatInfo, ffgl::kSetHostInfo, ffgl::kGetRange, ffgl::kGetParameterGroup,
                              ffgl::kGetParameterDisplayName};
    // 0xFFFF is the last address below 64 KiB. The others look like the small parameter indices
    // that a host might send by mistake.
    for (std::uintptr_t address : {std::uintptr_t{1}, std::uintptr_t{2}, std::uintptr_t{21}, std::uintptr_t{0xFFFF}}) {
        void* const small = reinterpret_cast<void*>(address);
        for (FFUInt32 code : codes) {
            for (void* id : {static_cast<void*>(nullptr), instance}) {
                // plugMain is called directly because the element name code answers with a pointer
                // and the others with a number.
                const FFMixed answer = plugMain(code, MixedFromPointer(small), id);
                if (code == ffgl::kGetParameterElementName)
                    EXPECT_EQ(answer.PointerValue, nullptr) << "address " << address << " on " << id;
                else
                    EXPECT_EQ(answer.UIntValue, kFailure) << "code " << code << " address " << address << " on " << id;
            }
        }
        // Addresses inside the records.
        GetParameterDisplayNameStruct display{0, {static_cast<char*>(small), 16}};
        EXPECT_EQ(CallPointer(ffgl::kGetParameterDisplayName, &display, instance), kFailure) << address;
        // The same record serves for the group query, which also takes an index followed by a
        // buffer and its size.
        EXPECT_EQ(CallPointer(ffgl::kGetParameterGroup, &display), kFailure) << address;
        // Null would be accepted as a missing name, but a small address is not, whether it stands
        // for the name or the version.
        SetHostInfoStruct host{static_cast<const char*>(small), "1.0"};
        EXPECT_EQ(CallPointer(ffgl::kSetHostInfo, &host, instance), kFailure) << address;
        EXPECT_EQ(CallPointer(ffgl::kSetHostInfo, &host), kFailure) << address;
        SetHostInfoStruct version{"host", static_cast<const char*>(small)};
        EXPECT_EQ(CallPointer(ffgl::kSetHostInfo, &version, instance), kFailure) << address;
    }
    EXPECT_EQ(CallValue(ffgl::kGetParameter, 0, instance), valueBefore);
    // The instantiate code was among those tried, so the count must still be just the instance
    // made at the top.
    EXPECT_EQ(ffgl::LiveInstanceCount(), 1u) << "a small address made an instance";
}

TEST_F(Dispatcher, ShortNameIsThePluginsNameAsAText)
{
    const char* name = TextAnswer(ffgl::kGetShortName, MixedFromUInt(0));
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "Qari Glimmet");
    EXPECT_EQ(gConstructions, 0) << "the short name needs no prototype";

    const ffgl::PluginDescription saved = ffgl::GlobalPluginDescription();
    ffgl::PluginRegistrationInfo info;
    // The first 16 characters fill the name field completely and leave no terminating zero in it.
    // The short name must therefore end itself, or a host would read on past the field.
    info.name = "Sixteen chars ok and more";
    ffgl::PluginRegistration full(info);
    EXPECT_STREQ(TextAnswer(ffgl::kGetShortName, MixedFromUInt(0)), "Sixteen chars ok");
    ffgl::PluginDescription& d = ffgl::GlobalPluginDescription();
    d = saved;
    d.extendedInfo.Description = d.description.data();
    d.extendedInfo.About = d.about.data();
}

TEST_F(Dispatcher, ConnectAndDisconnectSucceedOnAnInstance)
{
    void* instance = MakeInstance();
    EXPECT_EQ(CallValue(ffgl::kConnect, 0, instance), kSuccess);
    EXPECT_EQ(CallValue(ffgl::kDisconnect, 0, instance), kSuccess);
}

// Tempo, host identity and sample rate sent before any instance exists are
// where instances made later start; a tempo sent with no instance also
// reaches the live ones.
TEST_F(Dispatcher, HostFactsSentWithoutAnInstanceReachInstances)
{
    // Made before the host has said anything, so the tempo it shows later can only have come from
    // the call without an instance.
    void* early = MakeInstance();
    SetBeatInfoStruct beat{133.0f, 0.25f};
    EXPECT_EQ(CallPointer(ffgl::kSetBeatInfo, &beat), kSuccess);
    SetHostInfoStruct host{"A host", "7.2"};
    EXPECT_EQ(CallPointer(ffgl::kSetHostInfo, &host), kSuccess);
    // The rate is sent as float bits here to take the conversion through the whole path, and not
    // just through SampleRateFromWire.
    EXPECT_EQ(CallValue(ffgl::kSetSampleRate, FloatBits(44100.0f)), kSuccess);

    auto* live = static_cast<ffglqs::Effect*>(static_cast<CFFGLPlugin*>(early));
    EXPECT_EQ(live->Bpm(), 133.0f);
    EXPECT_EQ(live->BarPhase(), 0.25f);

    // Made after the three calls, so everything it knows was kept for the process and handed over
    // at its creation.
    auto* later = static_cast<ffglqs::Effect*>(static_cast<CFFGLPlugin*>(MakeInstance()));
    EXPECT_EQ(later->Bpm(), 133.0f);
    EXPECT_EQ(later->BarPhase(), 0.25f);
    EXPECT_EQ(later->HostName(), "A host");
    EXPECT_EQ(later->HostVersion(), "7.2");
    EXPECT_EQ(later->AudioRate(), 44100) << "the float bits of 44100.0 read as 44100";

    // An instance's own tempo stays its own.
    SetBeatInfoStruct own{90.0f, 0.5f};
    EXPECT_EQ(CallPointer(ffgl::kSetBeatInfo, &own, later), kSuccess);
    EXPECT_EQ(later->Bpm(), 90.0f);
    // A tempo sent to one instance does not reach the others.
    EXPECT_EQ(live->Bpm(), 133.0f);
    EXPECT_EQ(CallPointer(ffgl::kSetBeatInfo, nullptr), kFailure);
    EXPECT_EQ(CallPointer(ffgl::kSetHostInfo, nullptr), kFailure);
}

TEST(SampleRateFromWire, ReadsIntegersAndTheBitsOfFloats)
{
    struct Case {
        FFUInt32 sent, read;
    };
    // The two forms can be told apart by size: 44100.0 as float bits is 1194083328, far too large
    // for a rate, so it is read as a float. A fraction is rounded, which turns 22050.5 into 22051.
    const Case cases[] = {
        {44100, 44100},
        {48000, 48000},
        {0, 0},
        {192000, 192000},
        {FloatBits(44100.0f), 44100},
        {FloatBits(48000.0f), 48000},
        {FloatBits(22050.5f), 22051},
        // Too large for a rate and no float rate either: kept as sent.
        {FloatBits(1e30f), FloatBits(1e30f)},
        {FloatBits(-44100.0f), FloatBits(-44100.0f)},
        {0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ffgl::SampleRateFromWire(c.sent), c.read) << "sent " << c.sent;
    }
}

// An instance whose tempo call stops until the test lets it go, standing for
// a host's audio thread caught in a call when its render thread deletes the
// instance.
std::promise<void>* gBeatEntered = nullptr;
// Both pointers lead to locals of the test that uses them, because an effect built by a factory
// cannot be handed arguments. They must be set before the first tempo call reaches the effect.
std::shared_future<void>* gBeatRelease = nullptr;

class SlowBeatEffect final : public ffglqs::Effect {
public:
    FFResult SetBeat(float bpm, float barPhase) override
    {
        // A promise can be fulfilled only once and throws on a second try, so just one tempo call
        // may reach this method in a test.
        gBeatEntered->set_value();
        gBeatRelease->wait();
        // The base class stores the tempo after the wait, so the instance must still exist when
        // the release comes.
        return ffglqs::Effect::SetBeat(bpm, barPhase);
    }
};

TEST_F(Dispatcher, DeletingAnInstanceWaitsForACallInProgressOnIt)
{
    ffgl::GlobalPluginDescription().factory = &ffgl::CreateInstance<SlowBeatEffect>;
    void* instance = MakeInstance();
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    gBeatEntered = &entered;
    gBeatRelease = &released;

    std::thread audio([&] {
        SetBeatInfoStruct beat{128.0f, 0.5f};
        EXPECT_EQ(CallPointer(ffgl::kSetBeatInfo, &beat, instance), kSuccess);
    });
    // Without this wait the deletion could start before the tempo call was inside the instance,
    // and the test would prove nothing.
    entered.get_future().wait();
    std::atomic<bool> deleted{false};
    std::thread render([&] {
        EXPECT_EQ(CallValue(ffgl::kDeinstantiateGL, 0, instance), kSuccess);
        deleted = true;
    });
    // The deletion has taken the instance out at once: no new call finds it.
    while (ffgl::FindInstance(instance) != nullptr) {
        std::this_thread::yield();
    }
    SetBeatInfoStruct beat{100.0f, 0.0f};
    // This call is refused at the lookup and does not wait for the deletion. It also does not
    // reach SetBeat, where the promise is already fulfilled.
    EXPECT_EQ(CallPointer(ffgl::kSetBeatInfo, &beat, instance), kFailure);
    // Gives a deletion that does not wait the time to finish and be noticed. A correct one cannot
    // finish before the release, so a slow machine does not make the test fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(deleted) << "the instance was deleted while a call on it was running";
    // Lets the tempo call return, which in turn lets the deletion finish. Both threads use locals
    // of this test and must be joined before it ends.
    release.set_value();
    audio.join();
    render.join();
    EXPECT_TRUE(deleted);
    gBeatEntered = nullptr;
    gBeatRelease = nullptr;
}

// A UI thread's queries, with the prototype made and destroyed under them,
// while another thread makes and deletes instances: every answer is whole.
// The ThreadSanitizer build runs this too.
TEST_F(Dispatcher, QueriesOnOneThreadWhileAnotherMakesAndDeletesInstances)
{
    std::atomic<bool> stop{false};
    std::thread ui([&] {
        int rounds = 0;
        // At least 50 rounds run even if the other thread is done first, so the prototype is
        // dropped five times or more.
        while (!stop || rounds < 50) {
            ++rounds;
            EXPECT_EQ(CallValue(ffgl::kGetNumParameters, 0), 3u);
            const char* name = TextAnswer(ffgl::kGetParameterName, MixedFromUInt(2));
            // An ASSERT that fails here leaves only this lambda: the thread ends and the main loop
            // goes on.
            ASSERT_NE(name, nullptr);
            EXPECT_STREQ(name, "Render_Scale");
            GetRangeStruct range{2, {}};
            EXPECT_EQ(CallPointer(ffgl::kGetRange, &range), kSuccess);
            EXPECT_EQ(range.range.max, 3.0f);
            EXPECT_EQ(CallValue(ffgl::kGetParameterVisibility, 1), 1u);
            // The next query has to build the prototype again. The name pointer from this round
            // has already been read by now, so it is not used after its prototype is gone.
            if (rounds % 10 == 0) {
                CallValue(ffgl::kDeinitialise, 0);
            }
            // Sent without an instance, so it also reaches whatever instance the other thread has
            // live at that moment, while that one is being used or deleted.
            SetBeatInfoStruct beat{120.0f + rounds % 7, 0.1f * (rounds % 10)};
            EXPECT_EQ(CallPointer(ffgl::kSetBeatInfo, &beat), kSuccess);
        }
    });
    // Only this thread calls MakeInstance, so the fixture's list of instances needs no lock.
    for (int i = 0; i < 200; ++i) {
        void* instance = MakeInstance();
        SetBeatInfoStruct beat{99.0f, 0.5f};
        EXPECT_EQ(CallPointer(ffgl::kSetBeatInfo, &beat, instance), kSuccess);
        char buffer[32] = {};
        GetParameterDisplayNameStruct request{0, {buffer, sizeof buffer}};
        EXPECT_EQ(CallPointer(ffgl::kGetParameterDisplayName, &request, instance), kSuccess);
        EXPECT_STREQ(buffer, "Dot Size");
        EXPECT_EQ(CallValue(ffgl::kDeinstantiateGL, 0, instance), kSuccess);
    }
    // Set before the join, since the other thread loops until it sees it.
    stop = true;
    ui.join();
}

} // namespace
