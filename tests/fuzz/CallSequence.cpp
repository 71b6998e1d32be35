/*
 * Turns the fuzzer's bytes into a bounded run of plugMain calls and judges each answer against a
 * small model of which instances are live or deleted. One step reads a code, an instance and an
 * input record in that order, makes the call, checks the answer and only then updates the model.
 * The order of reads defines what an input means, so moving one gives stored inputs a different
 * script. Records built for a call stay in buffers_ until the answer has been checked and tracked.
 * At the end the remaining instances are deleted and the plugin deinitialised, so nothing carries
 * over to the next input.
 */
#include "CallSequence.h"

#include "FuzzFinding.h"
#include "FuzzValues.h"

#include "ffgl/InstanceRegistry.h"
#include "ffgl/PlugMain.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qgfuzz {

namespace {

using namespace ffgl;

// Host events, sent by some hosts after each frame; the plugin takes none.
constexpr FFUInt32 kHostEvents = 46;

// A code left out of this list has to answer failure in CheckAnswer. That includes kHostEvents:
// BuildInput makes a record for it, but the plugin must still refuse it.
bool IsKnownCode(FFUInt32 code)
{
    switch (code) {
    case kGetInfo: case kDeinitialise: case kGetNumParameters: case kGetParameterName:
    case kGetParameterDefault: case kGetParameterDisplay: case kSetParameter: case kGetParameter:
    case kGetPluginCaps: case kGetExtendedInfo: case kGetParameterType: case kGetInputStatus:
    case kProcessOpenGL: case kInstantiateGL: case kDeinstantiateGL: case kSetTime: case kResize:
    case kGetNumParameterElements: case kInitialiseV2: case kGetParameterElementName:
    case kGetParameterElementValue: case kSetBeatInfo: case kSetHostInfo: case kSetSampleRate:
    case kGetRange: case kGetParameterDisplayName: case kConnect: case kDisconnect: case kGetShortName:
    case kGetParameterVisibility: case kGetOptionSeparatorCount: case kGetParameterGroup:
        return true;
    default:
        return false;
    }
}

// Codes served only for a live instance; tempo, host identity and sample rate
// are also taken with no instance at all.
bool NeedsLiveInstance(FFUInt32 code, void* instance)
{
    // For the last three codes null is acceptable, but a non-null address that is not live must be
    // refused. kInstantiateGL falls to the default because it makes an instance rather than
    // needing one.
    switch (code) {
    case kGetParameterDisplay: case kSetParameter: case kGetParameter: case kGetInputStatus:
    case kProcessOpenGL: case kDeinstantiateGL: case kSetTime: case kResize: case kGetParameterDisplayName:
    case kConnect: case kDisconnect:
        return true;
    case kSetBeatInfo: case kSetHostInfo: case kSetSampleRate:
        return instance != nullptr;
    default:
        return false;
    }
}

// Codes whose answer is a text pointer: null when there is no text, never the
// failure value, which hosts would read as an address.
bool AnswersText(FFUInt32 code)
{
    // kGetParameterDisplayName is not here: its text goes into a buffer the host passes in, not
    // into the answer.
    return code == kGetParameterName || code == kGetParameterDisplay || code == kGetParameterElementName ||
           code == kGetShortName;
}

// Codes whose success answer is a pointer rather than a number.
bool AnswersPointer(FFUInt32 code)
{
    // CheckAnswer exempts these codes from the rule that the upper half of an answer is zero,
    // since an address may use all its bits.
    return AnswersText(code) || code == kGetInfo || code == kGetExtendedInfo || code == kInstantiateGL;
}

bool IsFailure(FFMixed answer)
{
    // Compares the full pointer width, so an address whose low 32 bits happen to equal kFailure is
    // not mistaken for a failure.
    return answer.PointerValue == MixedFromUInt(kFailure).PointerValue;
}

std::uintptr_t Raw(FFMixed answer)
{
    return reinterpret_cast<std::uintptr_t>(answer.PointerValue);
}

std::string Hex(std::uint64_t value)
{
    // The longest result is "0x", 16 digits and the terminator, 19 bytes, so 24 leave room.
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

// Reads a zero-terminated text the plugin handed out; AddressSanitizer stops
// a read that runs off its storage.
std::size_t TextLength(FFMixed answer)
{
    // The pointer must not be null; CheckAnswer returns on a null text before it gets here.
    return std::strlen(static_cast<const char*>(answer.PointerValue));
}

// QG_FUZZ_TRACE=1 prints every call and its answer, for replaying a finding.
bool Tracing()
{
    // Only the presence of the variable counts, so setting it to 0 traces too. It is read once, at
    // the first call.
    static const bool tracing = std::getenv("QG_FUZZ_TRACE") != nullptr;
    return tracing;
}

} // namespace

// The state to compare with is remembered after the host's own setup, so that setup is not counted
// as a change by the plugin. The loop ends at kMaxCalls or when the bytes run out; a call begun on
// the last byte is completed with zeros.
void CallSequence::Run()
{
    host_.ApplyHostState();
    host_.RememberState();
    for (int i = 0; i < kMaxCalls && !in_.Empty(); ++i) {
        PlayOneCall();
    }
    DeleteEverything();
}

// The result points into live_ and is valid only until an instance is added or removed. Null means
// this input did not make the instance or has already deleted it.
CallSequence::Instance* CallSequence::FindLive(void* id)
{
    for (Instance& instance : live_) {
        if (instance.id == id) {
            return &instance;
        }
    }
    return nullptr;
}

// The first byte modulo 8 chooses the kind: 0 null, 1 to 4 a live instance, 5 a deleted one, 6 a
// made-up block, 7 an arbitrary address. Byte 13 gives 5, a deleted instance, or null while none
// has been deleted.
void* CallSequence::PickInstance()
{
    const std::uint8_t mode = in_.U8() % 8;
    void* id = nullptr;
    if (mode >= 1 && mode <= 4) {
        // With nothing live the id stays null and no further byte is read, which also avoids a
        // modulo by zero.
        if (!live_.empty()) {
            id = live_[in_.U8() % live_.size()].id;
        }
        return id;
    }
    if (mode == 5 && !deleted_.empty()) {
        id = deleted_[in_.U8() % deleted_.size()];
    } else if (mode == 6) {
        // A block that looks like nothing the plugin made.
        void* fake = buffers_.Bytes(64);
        in_.Fill(fake, 64);
        id = fake;
    } else if (mode == 7) {
        id = reinterpret_cast<void*>(static_cast<std::uintptr_t>(in_.U64()));
    } else {
        return nullptr;
    }
    // Never another input's instance (nor the fuzzer's own): those are not
    // this input's to address.
    if (FindInstance(id) != nullptr && FindLive(id) == nullptr) {
        // The substitute is still a non-null address that is no instance, so the call keeps its
        // character as one the plugin must refuse.
        id = buffers_.Bytes(8);
    }
    return id;
}

const char* CallSequence::BuildText()
{
    if (in_.U8() % 4 == 0) {
        return nullptr;
    }
    // Lengths run from 0 to 39. Fill writes only that many bytes; the extra one is the terminator
    // and has to come zeroed from Bytes.
    const std::size_t length = in_.U8() % 40;
    char* text = static_cast<char*>(buffers_.Bytes(length + 1));
    in_.Fill(text, length);
    return text;
}

// Starts from the host's real input texture and spoils parts of it. Handle choices 0 to 3 keep the
// real name, so about half the records name a usable texture.
FFGLTextureStruct* CallSequence::BuildTextureRecord()
{
    const FFGLTextureStruct& real = host_.InputRecord();
    FFGLTextureStruct record = real;
    const std::uint8_t handle = in_.U8() % 8;
    if (handle == 4) {
        record.Handle = host_.DeletedTextureName();
    } else if (handle == 5) {
        record.Handle = 0;
    } else if (handle == 6) {
        record.Handle = FuzzGlHost::kNeverMadeName;
    } else if (handle == 7) {
        record.Handle = in_.U32();
    }
    // One record in four gets new sizes. A hardware side of 0 makes BuildFrame expect a refusal; a
    // visible side of 0 does not.
    if (in_.U8() % 4 == 0) {
        record.Width = PickTextureSide(in_, real.Width);
        record.Height = PickTextureSide(in_, real.Height);
        record.HardwareWidth = PickTextureSide(in_, real.HardwareWidth);
        record.HardwareHeight = PickTextureSide(in_, real.HardwareHeight);
    }
    return buffers_.Record(record);
}

// Builds the frame record and works out two things beside it: frameMustFail_, which CheckAnswer
// reads after the call, and drawAllowed, which tells PlayOneCall whether to make the call at all.
FFMixed CallSequence::BuildFrame(bool& drawAllowed, void* instance)
{
    frameMustFail_ = false;
    if (in_.U8() % 16 == 0) {
        frameMustFail_ = true;
        return MixedFromPointer(nullptr);
    }
    ProcessOpenGLStruct frame{};
    frame.HostFBO = host_.Framebuffer();
    // Five of the nine entries are 1, so most frames have the usual single input and get as far as
    // drawing.
    static const FFUInt32 kCounts[] = {1u, 1u, 1u, 1u, 1u, 0u, 2u, 3u, 0xFFFFFFFFu};
    frame.numInputTextures = in_.Pick(kCounts);
    const std::uint8_t listMode = in_.U8() % 8;
    if (listMode == 0) {
        frame.inputTextures = nullptr;
        frameMustFail_ = true;
    } else {
        // The plugin takes one input: a list shorter than a wild count still
        // holds the first entry.
        const std::size_t entries = std::min<FFUInt32>(frame.numInputTextures, 4u);
        // The record keeps the stated count while the list holds at most four entries: a count of
        // 0xFFFFFFFF comes with a list of 4. The plugin must therefore not walk the list by the
        // count.
        auto** list = static_cast<FFGLTextureStruct**>(buffers_.Bytes(entries * sizeof(FFGLTextureStruct*)));
        for (std::size_t i = 0; i < entries; ++i) {
            list[i] = in_.U8() % 8 == 0 ? nullptr : BuildTextureRecord();
        }
        frame.inputTextures = list;
        // Only the first entry decides. The test for zero entries comes first because list[0] does
        // not exist then. Deleted or random texture names are not marked, so for them either
        // answer is accepted.
        if (entries == 0 || list[0] == nullptr) {
            frameMustFail_ = true;
        } else if (list[0]->Handle == 0 || list[0]->Handle == FuzzGlHost::kNeverMadeName ||
                   list[0]->HardwareWidth == 0 || list[0]->HardwareHeight == 0) {
            frameMustFail_ = true;
        }
    }

    // Frames of live instances cost real drawing: keep them few and small.
    // Frames refused for their input cost nothing and are not counted.
    const Instance* target = FindLive(instance);
    if (target != nullptr && !frameMustFail_) {
        // Multiplied as doubles because the sides can be any 32-bit number: 65536 x 65536 would
        // wrap to 0 in 32 bits and pass for small.
        const bool large = static_cast<double>(target->width) * static_cast<double>(target->height) >
                           kLargeViewportPixels;
        // A large frame counts against both limits, so it needs room in the total as well as in
        // the large budget.
        drawAllowed = draws_ < kMaxDraws && (!large || largeDraws_ < kMaxLargeDraws);
        if (drawAllowed) {
            ++draws_;
            largeDraws_ += large ? 1 : 0;
        }
    }
    return MixedFromPointer(buffers_.Record(frame));
}

// Picks the record or number that fits the code. The display name fields are cleared first, so
// CheckAnswer cannot look at a buffer left from an earlier call. Frames ignore the null choice
// made here, as BuildFrame makes its own.
FFMixed CallSequence::BuildInput(FFUInt32 code, bool& drawAllowed, void* instance)
{
    drawAllowed = true;
    displayNameBuffer_ = nullptr;
    displayNameCapacity_ = 0;
    // A null record where one is expected: every such call must fail.
    const bool nullRecord = in_.U8() % 16 == 0;
    switch (code) {
    case kSetParameter: {
        if (nullRecord) {
            return MixedFromPointer(nullptr);
        }
        SetParameterStruct request{};
        request.ParameterNumber = PickIndex(in_);
        // A careless host may leave the upper half of the value undefined.
        request.NewParameterValue.PointerValue = reinterpret_cast<void*>(
            static_cast<std::uintptr_t>(in_.U8() % 8 == 0 ? in_.U64() : 0));
        // Written after PointerValue because both share the same storage: this replaces the low
        // half and leaves the upper bits chosen above. In the other order the value would be
        // overwritten.
        request.NewParameterValue.UIntValue = PickFloatBits(in_);
        return MixedFromPointer(buffers_.Record(request));
    }
    case kProcessOpenGL:
        return BuildFrame(drawAllowed, instance);
    case kInstantiateGL:
    case kResize: {
        if (nullRecord) {
            return MixedFromPointer(nullptr);
        }
        FFGLViewportStruct viewport{};
        viewport.x = in_.U8() % 4 == 0 ? in_.U32() : 0u;
        viewport.y = in_.U8() % 4 == 0 ? in_.U32() : 0u;
        viewport.width = PickSide(in_);
        viewport.height = PickSide(in_);
        return MixedFromPointer(buffers_.Record(viewport));
    }
    case kSetTime:
        return MixedFromPointer(nullRecord ? nullptr : buffers_.Record(PickSeconds(in_)));
    case kGetParameterElementName:
    case kGetParameterElementValue: {
        if (nullRecord) {
            return MixedFromPointer(nullptr);
        }
        // Braced initialisers are evaluated left to right, so the two indices take their bytes in
        // a fixed order; as arguments of a function call they would not.
        GetParameterElementNameStruct request{PickIndex(in_), PickIndex(in_)};
        return MixedFromPointer(buffers_.Record(request));
    }
    case kSetBeatInfo: {
        if (nullRecord) {
            return MixedFromPointer(nullptr);
        }
        SetBeatInfoStruct beat{PickFloat(in_), PickFloat(in_)};
        return MixedFromPointer(buffers_.Record(beat));
    }
    case kSetHostInfo: {
        if (nullRecord) {
            return MixedFromPointer(nullptr);
        }
        SetHostInfoStruct identity{BuildText(), BuildText()};
        return MixedFromPointer(buffers_.Record(identity));
    }
    case kGetRange: {
        if (nullRecord) {
            return MixedFromPointer(nullptr);
        }
        GetRangeStruct request{};
        request.parameterNumber = PickIndex(in_);
        // The range starts with arbitrary bits, so a success that leaves it unwritten can show up
        // in CheckAnswer as a non-finite or reversed range.
        in_.Fill(&request.range, sizeof request.range);
        return MixedFromPointer(buffers_.Record(request));
    }
    case kGetParameterDisplayName:
    case kGetParameterGroup: {
        if (nullRecord) {
            return MixedFromPointer(nullptr);
        }
        // Both take the same record: a host buffer for a text.
        GetParameterDisplayNameStruct request{};
        request.parameterNumber = PickIndex(in_);
        static const FFUInt32 kLarge[] = {16u, 64u, 256u, 4096u};
        // Below 224 the capacity is the byte modulo 24, so 50 gives 2 and 48 gives 0; from 224 up
        // another byte picks one of the large sizes.
        const std::uint8_t mode = in_.U8();
        // Mostly shorter than, as long as, or just longer than a name, so the
        // cut at the host's size is exercised.
        const FFUInt32 capacity = mode < 224 ? mode % 24u : in_.Pick(kLarge);
        request.displayNameBuffer.maxToWrite = capacity;
        // One time in eight the address stays null while the record still states the capacity.
        if (in_.U8() % 8 != 0) {
            // Exactly the size the host states.
            displayNameBuffer_ = static_cast<char*>(buffers_.Bytes(capacity));
            // Filled with a non-zero character so that a missing terminator is noticed; in a
            // zeroed buffer the search in CheckAnswer would succeed by itself.
            std::memset(displayNameBuffer_, 'x', capacity);
            displayNameCapacity_ = capacity;
        }
        request.displayNameBuffer.address = displayNameBuffer_;
        return MixedFromPointer(buffers_.Record(request));
    }
    case kGetPluginCaps: {
        static const FFUInt32 kCaps[] = {0u, 1u, 5u, 10u, 11u, 16u, 17u, 255u, 0xFFFFFFFFu};
        return MixedFromUInt(in_.Pick(kCaps));
    }
    case kSetSampleRate: {
        // Integers, and the bits of 44100.0 and 48000.0 as some hosts send them.
        static const FFUInt32 kRates[] = {44100u, 48000u, 0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu,
                                          0x472C4400u, 0x473B8000u};
        return MixedFromUInt(in_.Pick(kRates));
    }
    case kHostEvents: {
        // The 16-entry event buffer hosts send after each frame.
        void* events = buffers_.Bytes(16 * 16);
        // Filled even when null is sent, so that choice does not shift the meaning of the bytes
        // that follow.
        in_.Fill(events, 16 * 16);
        return MixedFromPointer(nullRecord ? nullptr : events);
    }
    default:
        // Indices for the parameter calls; any number for the rest.
        return MixedFromUInt(PickIndex(in_));
    }
}

// The single way into plugMain, used by the closing deletes as well, so the host's GL state is
// compared after failed calls and successful ones alike and a change is pinned to the code that
// caused it.
FFMixed CallSequence::Call(FFUInt32 code, FFMixed input, void* instance)
{
    const FFMixed answer = plugMain(code, input, instance);
    if (Tracing()) {
        std::fprintf(stderr, "plugMain(%u, %s, %s) -> %s\n", code, Hex(Raw(input)).c_str(),
                     Hex(reinterpret_cast<std::uintptr_t>(instance)).c_str(), Hex(Raw(answer)).c_str());
    }
    const std::string changes = host_.StateChanges();
    if (!changes.empty()) {
        Finding("code " + std::to_string(code) + " changed the host's GL state:\n" + changes);
    }
    return answer;
}

void CallSequence::PlayOneCall()
{
    // 244 is 4 x 61, so the codes 0 to 60 are equally likely: byte 107 gives 46, the host events.
    // Bytes from 244 up take four more bytes as the code.
    const std::uint8_t codeByte = in_.U8();
    // Mostly the codes 0..60; now and then a wild one.
    const FFUInt32 code = codeByte < 244 ? codeByte % 61u : in_.U32();
    void* instance = PickInstance();
    bool drawAllowed = true;
    const FFMixed input = BuildInput(code, drawAllowed, instance);
    // Asked before the call, because a successful delete removes the instance and both the check
    // and the tracking need to know how things stood beforehand.
    const bool live = FindInstance(instance) != nullptr;
    // A frame over the drawing budget is dropped after its bytes were read, so the script goes on
    // at the same place.
    if (code == kProcessOpenGL && live && !drawAllowed) {
        buffers_.Clear();
        return;
    }
    const FFMixed answer = Call(code, input, instance);
    CheckAnswer(code, input, instance, live, answer);
    Track(code, input, instance, live, answer);
    // Not earlier: CheckAnswer reads the display name and range buffers, and Track reads the
    // viewport record.
    buffers_.Clear();
}

// Works from the strictest rule to the most specific: text answers, then codes that must be
// refused, then the contents of a success. A served code may answer failure at any time; what is
// checked is that a success is well formed.
void CallSequence::CheckAnswer(FFUInt32 code, FFMixed input, void* instance, bool live, FFMixed answer)
{
    const std::string where = "code " + std::to_string(code) + " (instance " +
                              Hex(reinterpret_cast<std::uintptr_t>(instance)) + ")";
    if (AnswersText(code)) {
        if (IsFailure(answer)) {
            Finding(where + ": answered the failure value where hosts read a text pointer");
        }
        // Null is a proper answer for a text code even when the code lacks its live instance, so
        // this comes before the test that demands the failure value.
        if (answer.PointerValue == nullptr) {
            return;
        }
        if (!IsKnownCode(code) || (NeedsLiveInstance(code, instance) && !live)) {
            Finding(where + ": answered a text without a live instance");
        }
    }
    if (!IsKnownCode(code) || (NeedsLiveInstance(code, instance) && !live)) {
        if (!IsFailure(answer)) {
            Finding(where + ": answered " + Hex(Raw(answer)) + " instead of failure");
        }
        return;
    }
    if (IsFailure(answer)) {
        return;
    }
    // Hosts may read a number answer as 32 bits or as the whole union, so both readings must
    // agree. The shift needs pointers wider than 32 bits.
    if (!AnswersPointer(code) && (Raw(answer) >> 32) != 0) {
        Finding(where + ": the upper half of a number answer is not zero: " + Hex(Raw(answer)));
    }
    switch (code) {
    case kGetInfo: {
        PluginInfoStruct info;
        std::memcpy(&info, answer.PointerValue, sizeof info);
        break;
    }
    case kGetExtendedInfo: {
        PluginExtendedInfoStruct info;
        std::memcpy(&info, answer.PointerValue, sizeof info);
        if (info.Description != nullptr) {
            (void)std::strlen(info.Description);
        }
        if (info.About != nullptr) {
            (void)std::strlen(info.About);
        }
        break;
    }
    case kGetParameterName:
    case kGetParameterElementName:
        TextLength(answer);
        break;
    case kGetShortName:
        if (TextLength(answer) > 16) {
            Finding(where + ": short name longer than 16 characters");
        }
        break;
    case kGetParameterVisibility:
        if (Raw(answer) > 1) {
            Finding(where + ": visibility " + Hex(Raw(answer)));
        }
        break;
    case kGetParameterGroup:
        Finding(where + ": a parameter group answered success, but no parameter has one");
        break;
    case kGetParameterDisplay:
        if (TextLength(answer) > 15) {
            Finding(where + ": display text longer than 15 characters: " +
                    static_cast<const char*>(answer.PointerValue));
        }
        break;
    case kInstantiateGL:
        if (FindInstance(answer.PointerValue) == nullptr) {
            Finding(where + ": answered " + Hex(Raw(answer)) + ", which is not a live instance");
        }
        break;
    case kProcessOpenGL:
        // frameMustFail_ belongs to this very call, since BuildFrame sets it anew for each frame
        // record.
        if (input.PointerValue == nullptr || frameMustFail_) {
            Finding(where + ": a frame without a usable input texture answered success");
        }
        break;
    case kGetParameterDisplayName:
        // A capacity of 0 has no room for a terminator, and a null buffer also leaves the capacity
        // at 0; neither is searched.
        if (displayNameCapacity_ > 0 &&
            std::memchr(displayNameBuffer_, '\0', displayNameCapacity_) == nullptr) {
            Finding(where + ": the display name is not terminated inside the host's " +
                    std::to_string(displayNameCapacity_) + " bytes");
        }
        break;
    case kGetRange: {
        // The plugin writes the range into the record it was given, so the answer is read back
        // from the input.
        const auto* request = static_cast<const GetRangeStruct*>(input.PointerValue);
        if (request == nullptr) {
            Finding(where + ": a null range record answered success");
        }
        // Finiteness is tested separately because a comparison with NaN is false and would let it
        // through. Equal ends are accepted.
        if (!std::isfinite(request->range.min) || !std::isfinite(request->range.max) ||
            request->range.min > request->range.max) {
            Finding(where + ": range " + std::to_string(request->range.min) + " .. " +
                    std::to_string(request->range.max));
        }
        break;
    }
    default:
        break;
    }
    // Every call that takes a record fails without one.
    const bool takesRecord = code == kSetParameter || code == kInstantiateGL || code == kSetTime ||
                             code == kResize || code == kGetParameterElementName ||
                             code == kGetParameterElementValue || code == kSetBeatInfo ||
                             code == kSetHostInfo || code == kGetParameterDisplayName || code == kGetParameterGroup;
    // Frames and ranges are missing from the list because their cases above already test for null.
    if (takesRecord && input.PointerValue == nullptr) {
        Finding(where + ": a null record answered success");
    }
}

// Brings live_ and deleted_ in line with a successful call; a failed one changes nothing. It must
// follow CheckAnswer, which reports a success without a record, because the viewport is read here
// unchecked.
void CallSequence::Track(FFUInt32 code, FFMixed input, void* instance, bool live, FFMixed answer)
{
    if (IsFailure(answer)) {
        return;
    }
    if (code == kInstantiateGL) {
        const auto* viewport = static_cast<const FFGLViewportStruct*>(input.PointerValue);
        // The size is kept because BuildFrame uses it to tell large frames from small ones.
        live_.push_back({answer.PointerValue, viewport->width, viewport->height});
        // An address handed out again is a new instance.
        deleted_.erase(std::remove(deleted_.begin(), deleted_.end(), answer.PointerValue), deleted_.end());
    } else if (code == kResize && live) {
        const auto* viewport = static_cast<const FFGLViewportStruct*>(input.PointerValue);
        // Found whenever live is true: PickInstance replaces any live address that is not in
        // live_.
        Instance* tracked = FindLive(instance);
        tracked->width = viewport->width;
        tracked->height = viewport->height;
    } else if (code == kDeinstantiateGL && live) {
        live_.erase(std::remove_if(live_.begin(), live_.end(), [&](const Instance& i) { return i.id == instance; }),
                    live_.end());
        // From here on PickInstance can offer the address again as a deleted instance.
        deleted_.push_back(instance);
        if (FindInstance(instance) != nullptr) {
            Finding("code 19 answered success but the instance is still live");
        }
    }
}

void CallSequence::DeleteEverything()
{
    // Goes through Call but not Track, which would erase from live_ while this loop walks it.
    // CheckAnswer is skipped too, so a failure is tested here.
    for (const Instance& instance : live_) {
        const FFMixed answer = Call(kDeinstantiateGL, MixedFromUInt(0), instance.id);
        if (IsFailure(answer)) {
            Finding("deleting a live instance at the end of the input failed");
        }
    }
    // Emptied before the plugin is deinitialised, whose answer is not checked.
    live_.clear();
    // Back to a host that has not initialised, so every input starts alike.
    Call(kDeinitialise, MixedFromUInt(0), nullptr);
}

} // namespace qgfuzz
