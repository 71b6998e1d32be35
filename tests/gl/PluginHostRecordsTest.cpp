// The host library lays out every record and value of the binary interface as
// a plugin reads them: checked against a recording stand-in for plugMain.
#include "host/CallObserver.h"
#include "host/PluginHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// What the stand-in saw of the last call.
struct Seen {
    FFUInt32 code = 0;
    std::uint64_t input = 0; // all 8 bytes of the union
    void* instance = nullptr;
    // Copied during the call rather than kept as a pointer, because the host's record may be gone
    // as soon as the call returns.
    std::vector<unsigned char> record; // the bytes the input pointed at
    FFGLTextureStruct texture{};       // code 17: the first input's record
};
// Global because plugMain is a bare function pointer with no room for a context. Every call
// overwrites it, so a test must read it before it makes the next one. Its address also serves as
// the answer to kGetInfo.
Seen gSeen;

// A made-up handle that is only compared and never read through. It is not null, so calls with and
// without an instance can be told apart.
void* const kInstance = reinterpret_cast<void*>(std::uintptr_t{0x5eed});

// A size of 0 means that the input is not copied as a record. A code that starts to carry one
// needs a row here, or SeenRecord will find no bytes and report a failure.
size_t RecordSize(FFUInt32 code)
{
    switch (code) {
    case ffgl::kSetParameter: return sizeof(SetParameterStruct);
    case ffgl::kProcessOpenGL: return sizeof(ProcessOpenGLStruct);
    case ffgl::kInstantiateGL:
    case ffgl::kResize: return sizeof(FFGLViewportStruct);
    case ffgl::kSetTime: return sizeof(double);
    case ffgl::kGetParameterElementName:
    case ffgl::kGetParameterElementValue: return sizeof(GetParameterElementNameStruct);
    case ffgl::kSetBeatInfo: return sizeof(SetBeatInfoStruct);
    case ffgl::kSetHostInfo: return sizeof(SetHostInfoStruct);
    case ffgl::kGetRange: return sizeof(GetRangeStruct);
    case ffgl::kGetParameterDisplayName: return sizeof(GetParameterDisplayNameStruct);
    default: return 0;
    }
}

FFMixed RecordingPlugMain(FFUInt32 code, FFMixed input, void* instance)
{
    // Cleared first, so that nothing from an earlier call can pass for part of this one.
    gSeen = Seen{};
    gSeen.code = code;
    std::memcpy(&gSeen.input, &input, sizeof input);
    gSeen.instance = instance;
    const size_t size = RecordSize(code);
    // The copy is made before any answer is written into the record, so gSeen shows what the host
    // sent: for kGetRange not the -2 and 7.5 filled in below.
    if (size && input.PointerValue) {
        const auto* bytes = static_cast<const unsigned char*>(input.PointerValue);
        gSeen.record.assign(bytes, bytes + size);
    }
    if (code == ffgl::kProcessOpenGL && input.PointerValue) {
        const auto* frame = static_cast<const ProcessOpenGLStruct*>(input.PointerValue);
        if (frame->numInputTextures > 0 && frame->inputTextures && frame->inputTextures[0])
            gSeen.texture = *frame->inputTextures[0];
    }
    if (code == ffgl::kGetRange && input.PointerValue) {
        auto* range = static_cast<GetRangeStruct*>(input.PointerValue);
        range->range.min = -2.0f;
        range->range.max = 7.5f;
    }
    if (code == ffgl::kGetParameterDisplayName && input.PointerValue) {
        auto* request = static_cast<GetParameterDisplayNameStruct*>(input.PointerValue);
        // "Dot" and its terminating zero take 4 bytes, so a smaller buffer is left alone.
        if (request->displayNameBuffer.maxToWrite >= 4)
            std::memcpy(request->displayNameBuffer.address, "Dot", 4);
    }
    // Failure with a set upper half, as a careless plugin might answer.
    FFMixed answer;
    answer.PointerValue = reinterpret_cast<void*>(std::uintptr_t{0xABCD0000FFFFFFFFull});
    // kGetInfo gets a real pointer and kGetParameterName keeps the failure from above. All other
    // codes get a plain number: the bits of 0.25 for a default, kSuccess for the rest.
    if (code == ffgl::kGetInfo)
        answer.PointerValue = &gSeen;
    else if (code != ffgl::kGetParameterName)
        answer = ffgl::MixedFromUInt(code == ffgl::kGetParameterDefault ? ffgl::FloatBits(0.25f) : ffgl::kSuccess);
    return answer;
}

// Rebuilds the record with memcpy, as the bytes in the vector are not an object of that type. On a
// wrong size it reports a failure and returns a zeroed record, so the test goes on without reading
// past the end.
template <typename Record>
Record SeenRecord()
{
    Record record{};
    EXPECT_EQ(gSeen.record.size(), sizeof(Record));
    if (gSeen.record.size() == sizeof(Record))
        std::memcpy(&record, gSeen.record.data(), sizeof record);
    return record;
}

// Reads 8 raw bytes at an offset without going through the struct's fields, so that padding and
// the unused half of a union can be checked too. If the record is too short the result is 0.
std::uint64_t SeenRecordWord(size_t offset)
{
    std::uint64_t word = 0;
    if (gSeen.record.size() >= offset + 8)
        std::memcpy(&word, gSeen.record.data() + offset, 8);
    return word;
}

TEST(PluginHostRecords, ValuesTravelWithADefinedUpperHalf)
{
    ffglhost::PluginHost host(&RecordingPlugMain);
    // These five methods share one signature, a number in and no instance, so one loop can call
    // them through member pointers. The comparison covers all 64 bits: 0x12345678 matches only if
    // the upper half was sent as zero.
    const struct {
        ffglhost::PluginAnswer (ffglhost::PluginHost::*call)(FFUInt32) const;
        FFUInt32 code;
    } cases[] = {
        {&ffglhost::PluginHost::ParameterName, ffgl::kGetParameterName},
        {&ffglhost::PluginHost::ParameterDefault, ffgl::kGetParameterDefault},
        {&ffglhost::PluginHost::ParameterType, ffgl::kGetParameterType},
        {&ffglhost::PluginHost::Capability, ffgl::kGetPluginCaps},
        {&ffglhost::PluginHost::OptionCount, ffgl::kGetNumParameterElements},
    };
    for (const auto& c : cases) {
        (host.*c.call)(0x12345678u);
        EXPECT_EQ(gSeen.code, c.code);
        EXPECT_EQ(gSeen.input, 0x12345678u) << "code " << c.code;
        EXPECT_EQ(gSeen.instance, nullptr);
    }
    // Calls that take an instance as well as a number do not fit the table and are checked one by
    // one.
    host.GetParameter(kInstance, 9);
    EXPECT_EQ(gSeen.code, ffgl::kGetParameter);
    EXPECT_EQ(gSeen.input, 9u);
    EXPECT_EQ(gSeen.instance, kInstance);
    host.SetSampleRate(kInstance, 48000);
    EXPECT_EQ(gSeen.input, 48000u);
    host.InputStatus(kInstance, 0);
    EXPECT_EQ(gSeen.input, 0u);
}

TEST(PluginHostRecords, AnswersReadAsValuesFloatsAndPointers)
{
    ffglhost::PluginHost host(&RecordingPlugMain);
    EXPECT_FLOAT_EQ(host.ParameterDefault(0).Float(), 0.25f);
    // A failure answer is no pointer, whatever its upper half holds.
    const ffglhost::PluginAnswer name = host.ParameterName(0);
    // The answer is 0xABCD0000FFFFFFFF, whose lower half alone marks the failure. A host that
    // tested the whole 64 bits would take it for a valid address and read text from there.
    EXPECT_TRUE(name.Failed());
    EXPECT_EQ(name.Text(), nullptr);
    EXPECT_EQ(host.ParameterNameText(0), "");
    EXPECT_EQ(host.GetInfo().Pointer(), &gSeen);
}

TEST(PluginHostRecords, RecordsHaveTheirBinaryLayout)
{
    ffglhost::PluginHost host(&RecordingPlugMain);

    host.SetParameter(kInstance, 3, 0.5f);
    EXPECT_EQ(gSeen.code, ffgl::kSetParameter);
    EXPECT_EQ(SeenRecord<SetParameterStruct>().ParameterNumber, 3u);
    // The parameter number fills the first 4 bytes and the 8-byte union has to start on a multiple
    // of 8, so 4 bytes of padding lie between them. The word equals the float's bits only if the
    // other 4 bytes of the union are zero.
    EXPECT_EQ(SeenRecordWord(8), ffgl::FloatBits(0.5f)) << "value at offset 8, upper half zero";

    host.OptionName(2, 5);
    EXPECT_EQ(gSeen.code, ffgl::kGetParameterElementName);
    EXPECT_EQ(SeenRecord<GetParameterElementNameStruct>().ParameterNumber, 2u);
    EXPECT_EQ(SeenRecord<GetParameterElementNameStruct>().ElementNumber, 5u);
    host.OptionValue(4, 1);
    EXPECT_EQ(gSeen.code, ffgl::kGetParameterElementValue);
    EXPECT_EQ(SeenRecord<GetParameterElementNameStruct>().ElementNumber, 1u);

    RangeStruct range{};
    EXPECT_TRUE(host.Range(6, &range).Succeeded());
    EXPECT_EQ(SeenRecord<GetRangeStruct>().parameterNumber, 6u);
    EXPECT_FLOAT_EQ(range.min, -2.0f);
    EXPECT_FLOAT_EQ(range.max, 7.5f);

    // Filled with x so that the text can only end where the plugin wrote its own zero.
    char buffer[8] = "xxxxxxx";
    host.DisplayName(kInstance, 11, buffer, 8);
    const auto request = SeenRecord<GetParameterDisplayNameStruct>();
    EXPECT_EQ(request.parameterNumber, 11u);
    EXPECT_EQ(request.displayNameBuffer.maxToWrite, 8u);
    // The caller's own buffer must reach the plugin, not a copy of it.
    EXPECT_EQ(request.displayNameBuffer.address, buffer);
    EXPECT_STREQ(buffer, "Dot");
    EXPECT_EQ(host.DisplayNameText(kInstance, 11), "Dot");

    // Four different numbers, so that swapped fields would show.
    host.Instantiate(FFGLViewportStruct{1, 2, 640, 360});
    auto viewport = SeenRecord<FFGLViewportStruct>();
    EXPECT_EQ(gSeen.instance, nullptr);
    EXPECT_EQ(viewport.x, 1u);
    EXPECT_EQ(viewport.height, 360u);
    host.Resize(kInstance, FFGLViewportStruct{0, 0, 800, 600});
    viewport = SeenRecord<FFGLViewportStruct>();
    EXPECT_EQ(gSeen.code, ffgl::kResize);
    EXPECT_EQ(viewport.width, 800u);

    host.SetTime(kInstance, 12.25);
    EXPECT_EQ(SeenRecord<double>(), 12.25);

    host.SetBeat(kInstance, 128.0f, 0.75f);
    EXPECT_FLOAT_EQ(SeenRecord<SetBeatInfoStruct>().bpm, 128.0f);
    EXPECT_FLOAT_EQ(SeenRecord<SetBeatInfoStruct>().barPhase, 0.75f);

    static const char kName[] = "host", kVersion[] = "9";
    host.SetHostInfo(kInstance, kName, kVersion);
    // On char pointers EXPECT_EQ compares addresses, not text: the host has to pass its strings on
    // as they are.
    EXPECT_EQ(SeenRecord<SetHostInfoStruct>().name, kName);
    EXPECT_EQ(SeenRecord<SetHostInfoStruct>().version, kVersion);

    const FFGLTextureStruct texture{1920, 1080, 2048, 2048, 77};
    host.Process(kInstance, &texture, 5);
    const auto frame = SeenRecord<ProcessOpenGLStruct>();
    EXPECT_EQ(frame.numInputTextures, 1u);
    EXPECT_EQ(frame.HostFBO, 5u);
    // Read from the copy made during the call, as the list that frame.inputTextures points at may
    // no longer exist.
    EXPECT_EQ(gSeen.texture.HardwareWidth, 2048u);
    EXPECT_EQ(gSeen.texture.Handle, 77u);
    // No texture has to become a count of 0 with a null list, not a list of one null entry.
    host.Process(kInstance, nullptr, 5);
    EXPECT_EQ(SeenRecord<ProcessOpenGLStruct>().numInputTextures, 0u);
    EXPECT_EQ(SeenRecord<ProcessOpenGLStruct>().inputTextures, nullptr);

    host.Deinstantiate(kInstance);
    EXPECT_EQ(gSeen.code, ffgl::kDeinstantiateGL);
    EXPECT_EQ(gSeen.instance, kInstance);
}

class CodeRecorder : public ffglhost::CallObserver {
public:
    // The two sides go into separate lists, so a call reported twice or on one side only makes one
    // of them differ from the expected codes.
    void BeforeCall(FFUInt32 code, void*) override { before.push_back(code); }
    void AfterCall(FFUInt32 code, void*, FFMixed) override { after.push_back(code); }
    std::vector<FFUInt32> before, after;
};

TEST(PluginHostRecords, TheObserverSeesEveryCallOnce)
{
    ffglhost::PluginHost host(&RecordingPlugMain);
    CodeRecorder recorder;
    host.SetObserver(&recorder);
    host.Initialise();
    host.FindParameter("anything"); // count, then names
    host.SetTime(kInstance, 1.0);
    // Deinitialise comes after the observer is removed and must be absent from both lists, which
    // shows that null really detaches it.
    host.SetObserver(nullptr);
    host.Deinitialise();
    const std::vector<FFUInt32> expected = {ffgl::kInitialiseV2, ffgl::kGetNumParameters, ffgl::kSetTime};
    EXPECT_EQ(recorder.before, expected);
    EXPECT_EQ(recorder.after, expected);
}

} // namespace
