// The built plugin driven through its binary interface only, on the real
// driver, with deliberately odd host GL state that every call must leave as
// it was.
#include "host/GlContext.h"
#include "host/HostTextures.h"
#include "host/PluginHost.h"

#include "support/HostPicture.h"
#include "support/PluginFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// The major and minor version that the top-level VERSION file holds.
bool ReadVersionFile(unsigned* major, unsigned* minor)
{
    // A missing or empty file makes getline fail, so the function returns false and the caller's
    // ASSERT reports it. Parsing never runs on stale text.
    std::ifstream file(QG_VERSION_FILE);
    std::string line;
    char rest = 0;
    // The trailing %c is there to fail: "2.5" fills two fields and passes, while "2.5.1" or "2.5
    // beta" fills a third and is rejected. A carriage return left before the newline counts as a
    // third field too, and "2" alone gives one.
    return std::getline(file, line) && std::sscanf(line.c_str(), "%u.%u%c", major, minor, &rest) == 2;
}

using ffglhost::HostFramebuffer;
using ffglhost::InputTexture;
using ffglhost::RgbaImage;

// The order of calls is part of the test: GetInfo comes straight after Open, both information
// records are read before Initialise, and the second Deinitialise must find nothing to do. Moving
// an earlier call in front of GetInfo would lose the first-call case.
TEST(PluginDescription, CodeZeroAnswersBeforeAnythingElse)
{
    qgtest::PluginSession session;
    std::string error;
    // Has to stop the test on failure, because every later step goes through session.host.
    ASSERT_TRUE(session.Open(&error)) << error;

    // The very first call into a freshly loaded image.
    const ffglhost::PluginAnswer answer = session.host->GetInfo();
    ASSERT_FALSE(answer.Failed());
    const auto* info = static_cast<const PluginInfoStruct*>(answer.Pointer());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->APIMajorVersion, 2u);
    EXPECT_EQ(info->APIMinorVersion, 1u);
    // The id is compared as exactly four bytes, since the field is not treated as a terminated
    // string. The PluginIdText check further down covers the text form.
    EXPECT_EQ(std::memcmp(info->PluginUniqueID, "QG07", 4), 0);
    // "Qari Glimmet" is 12 characters: the remaining 4 bytes are zero.
    const char expectedName[16] = "Qari Glimmet";
    // All 16 bytes are compared, so stray bytes after the name fail as well. The array initialiser
    // zero-fills what the literal leaves over.
    EXPECT_EQ(std::memcmp(info->PluginName, expectedName, 16), 0)
        << "name field: " << std::string(info->PluginName, 16);
    EXPECT_EQ(info->PluginType, ffgl::kPluginTypeEffect);
    EXPECT_EQ(ffglhost::PluginIdText(*info), "QG07");
    EXPECT_EQ(ffglhost::PluginNameText(*info), "Qari Glimmet");

    const auto* extended = static_cast<const PluginExtendedInfoStruct*>(session.host->GetExtendedInfo().Pointer());
    ASSERT_NE(extended, nullptr);
    unsigned major = 0;
    unsigned minor = 0;
    // major and minor are meaningful only when this holds, so a malformed version file ends the
    // test here and is not mistaken for a mismatch in the plugin.
    ASSERT_TRUE(ReadVersionFile(&major, &minor)) << QG_VERSION_FILE << " does not hold major.minor";
    EXPECT_EQ(extended->PluginMajorVersion, major) << "code 13 against " << QG_VERSION_FILE;
    EXPECT_EQ(extended->PluginMinorVersion, minor) << "code 13 against " << QG_VERSION_FILE;
    ASSERT_NE(extended->Description, nullptr);
    ASSERT_NE(extended->About, nullptr);
    EXPECT_STREQ(extended->Description, "");
    EXPECT_STREQ(extended->About, "");
    EXPECT_EQ(extended->FreeFrameExtendedDataSize, 0u);
    EXPECT_EQ(extended->FreeFrameExtendedDataBlock, nullptr);

    // The log callback is taken and kept, never called.
    EXPECT_TRUE(session.host->SetLogCallback([](const char*) { ADD_FAILURE() << "the log callback was called"; }));
    // The callback was registered before this point, so the whole initialise and deinitialise
    // cycle runs with it in place. Its body records a test failure if either call uses it.
    EXPECT_TRUE(session.host->Initialise().Succeeded());
    EXPECT_TRUE(session.host->Deinitialise().Succeeded());
    // Nothing is left to tear down.
    EXPECT_TRUE(session.host->Deinitialise().Failed());
}

TEST(PluginLoading, FailuresNameThePathAndTheReason)
{
    // One path that cannot be opened and one library that opens but lacks the entry point, so the
    // two stages of loading fail separately. For the first, the expected text is the path itself.
    const struct {
        const char* path;
        const char* expectedText;
    } cases[] = {
        {"/nonexistent/QariGlimmet.so", "/nonexistent/QariGlimmet.so"},
        {"libm.so.6", "does not export plugMain"}, // a library, but no plugin
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(ffglhost::PluginLibrary::Load(c.path, &error), nullptr) << c.path;
        EXPECT_NE(error.find(c.expectedText), std::string::npos) << error;
        // Checked apart from the reason: for libm.so.6 the message must hold both "does not export
        // plugMain" and the library's name.
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
    }
}

// Adds nothing to the shared fixture. It gives these tests their own suite name and serves as the
// base for the parameterised suite below.
class PluginEndToEndTest : public qgtest::PluginFixture {};

TEST_F(PluginEndToEndTest, CapabilitiesAnswerAsAnEffectWithOneInput)
{
    // The last four rows are codes that must read as 0, among them 0 and 1 at the low end and
    // 0xFFFFFFFE near the top of the 32-bit range.
    const struct {
        FFUInt32 capability;
        FFUInt32 expected;
    } cases[] = {
        {ffgl::kCapSetTime, 1},
        {ffgl::kCapMinimumInputFrames, 1},
        {ffgl::kCapMaximumInputFrames, 1},
        {ffgl::kCapTopLeftTextureOrientation, 0},
        {0, 0},
        {1, 0},
        {12, 0},
        {0xFFFFFFFEu, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host_->Capability(c.capability).Value(), c.expected) << "capability " << c.capability;
}

// Two instances live side by side so that deleting one can be shown to leave the other working.
// The handle of the deleted one is then reused on purpose.
TEST_F(PluginEndToEndTest, InstancesAreMadeUsedAndDeletedOnce)
{
    HostFramebuffer target;
    std::string error;
    ASSERT_TRUE(target.Create(16, 8, &error)) << error;
    void* first = Instantiate(16, 8, target.framebuffer);
    void* second = Instantiate(16, 8, target.framebuffer);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Both are alive at this point, so equal handles would mean that deleting one also removes the
    // other.
    EXPECT_NE(first, second);

    EXPECT_EQ(host_->InputStatus(first, 0).Value(), 1u);
    EXPECT_TRUE(host_->InputStatus(first, 1).Failed());
    // As a signed int this index is -1, which would slip past a signed "less than 1" check. The
    // unsigned value must be refused just as index 1 is.
    EXPECT_TRUE(host_->InputStatus(first, 0xFFFFFFFFu).Failed());

    // The instance-state calls all succeed with GL state untouched.
    EXPECT_TRUE(host_->SetTime(first, 12.5).Succeeded());
    EXPECT_TRUE(host_->SetBeat(first, 128.0f, 0.25f).Succeeded());
    EXPECT_TRUE(host_->SetHostInfo(first, "qg-tests-gl", "1.0").Succeeded());
    EXPECT_TRUE(host_->SetSampleRate(first, 48000).Succeeded());
    EXPECT_TRUE(host_->Resize(first, FFGLViewportStruct{0, 0, 16, 8}).Succeeded());

    EXPECT_TRUE(host_->Deinstantiate(first).Succeeded());
    // A deleted instance is unknown from then on: every call fails, nothing crashes.
    EXPECT_TRUE(host_->Deinstantiate(first).Failed());
    EXPECT_TRUE(host_->InputStatus(first, 0).Failed());
    const RgbaImage picture = qgtest::MakeTestPicture(16, 8);
    InputTexture input;
    ASSERT_TRUE(input.Create(picture, &error)) << error;
    // Process is called directly below, so the odd host state is set up by hand first. It is
    // applied once for both calls, which means the second instance draws on whatever state the
    // refused call left.
    odd_.Apply(target.framebuffer, 16, 8);
    EXPECT_TRUE(host_->Process(first, &input.record, target.framebuffer).Failed());

    // The other instance is unaffected.
    EXPECT_TRUE(host_->Process(second, &input.record, target.framebuffer).Succeeded());
    // The instance goes first, then the texture and the framebuffer it was drawing with.
    EXPECT_TRUE(host_->Deinstantiate(second).Succeeded());
    input.Release();
    target.Release();
}

TEST_F(PluginEndToEndTest, CallsWithoutTheirRecordFailSafely)
{
    HostFramebuffer target;
    std::string error;
    ASSERT_TRUE(target.Create(8, 8, &error)) << error;
    // The instance must be live: otherwise the calls below would fail for an unknown instance and
    // prove nothing about the absent record.
    void* instance = Instantiate(8, 8, target.framebuffer);
    ASSERT_NE(instance, nullptr);

    EXPECT_TRUE(host_->CallWithPointer(ffgl::kInstantiateGL, nullptr).Failed());
    const FFUInt32 instanceCodes[] = {ffgl::kSetParameter, ffgl::kProcessOpenGL, ffgl::kSetTime, ffgl::kResize,
                                      ffgl::kSetBeatInfo, ffgl::kSetHostInfo, ffgl::kGetParameterDisplayName};
    // The code is printed because one loop covers seven calls, and the expression alone would not
    // tell which of them accepted null.
    for (FFUInt32 code : instanceCodes)
        EXPECT_TRUE(host_->CallWithPointer(code, nullptr, instance).Failed()) << "code " << code;
    const FFUInt32 globalCodes[] = {ffgl::kGetParameterElementValue, ffgl::kGetRange, ffgl::kGetParameterGroup};
    for (FFUInt32 code : globalCodes)
        EXPECT_TRUE(host_->CallWithPointer(code, nullptr).Failed()) << "code " << code;
    // This call answers with text, so its failure is tested through NoText and not through Failed.
    EXPECT_TRUE(host_->CallWithPointer(ffgl::kGetParameterElementName, nullptr).NoText());

    // A frame with no input, or an input list without a texture, fails.
    ProcessOpenGLStruct noInput{0, nullptr, target.framebuffer};
    // ProcessRecord takes a record built by hand, which allows counts and lists that disagree.
    // Here the count is 0; the records below claim one input and then break the list or its entry.
    EXPECT_TRUE(host_->ProcessRecord(instance, &noInput).Failed());
    ProcessOpenGLStruct nullList{1, nullptr, target.framebuffer};
    EXPECT_TRUE(host_->ProcessRecord(instance, &nullList).Failed());
    FFGLTextureStruct* missing[1] = {nullptr};
    ProcessOpenGLStruct nullTexture{1, missing, target.framebuffer};
    EXPECT_TRUE(host_->ProcessRecord(instance, &nullTexture).Failed());
    // Small integers where the list or its texture record belongs: no
    // address below 64 KiB is mapped.
    ProcessOpenGLStruct smallList{1, reinterpret_cast<FFGLTextureStruct**>(std::uintptr_t{1}), target.framebuffer};
    EXPECT_TRUE(host_->ProcessRecord(instance, &smallList).Failed());
    // 0xFFFF is 65535, the last address below 64 KiB (65536), while the list above used 1, near
    // the bottom. The list itself is a real array here, so the bad value is met one level deeper,
    // as the texture record.
    FFGLTextureStruct* small[1] = {reinterpret_cast<FFGLTextureStruct*>(std::uintptr_t{0xFFFF})};
    ProcessOpenGLStruct smallTexture{1, small, target.framebuffer};
    EXPECT_TRUE(host_->ProcessRecord(instance, &smallTexture).Failed());

    EXPECT_TRUE(host_->Call(0xFFFFu, ffgl::MixedFromUInt(0), instance).Failed()) << "an unknown code";
    EXPECT_TRUE(host_->Deinstantiate(instance).Succeeded());
    target.Release();
}

// Texture records a careless host may send: each frame fails before it
// reaches GL, and the instance draws normally afterwards.
TEST_F(PluginEndToEndTest, UnusableInputTexturesFailTheFrame)
{
    qgtest::HostPicture host;
    qgtest::HostPicture deleted;
    std::string error;
    ASSERT_TRUE(host.Create(16, 8, &error)) << error;
    ASSERT_TRUE(deleted.Create(16, 8, &error)) << error;
    // Copied before Release so that the number can still be sent once the texture is gone.
    const GLuint deletedName = deleted.input.name;
    deleted.Release();
    const HostFramebuffer& target = host.target;
    const InputTexture& input = host.input;
    GLuint buffer = 0; // a live name, but of a buffer
    glGenBuffers(1, &buffer);
    // glGenBuffers only reserves a name; the first bind creates the object. The second bind then
    // leaves no buffer bound for the calls that follow.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    void* instance = Instantiate(16, 8, target.framebuffer);
    ASSERT_NE(instance, nullptr);

    // The first four rows spoil the handle and keep good sizes; the last four keep the good handle
    // and spoil one size. Each row therefore has a single reason to fail. The limit is the 16 x 8
    // picture, so 15 or 7 is one texel short.
    const struct {
        const char* what;
        GLuint handle;
        FFUInt32 hardwareWidth, hardwareHeight;
    } cases[] = {
        {"handle 0", 0, 16, 8},
        {"a deleted texture", deletedName, 16, 8},
        {"a name never made", 0x7FFFFFF0u, 16, 8},
        {"a buffer's name", buffer, 16, 8},
        {"hardware width 0", input.name, 0, 8},
        {"hardware height 0", input.name, 16, 0},
        {"hardware narrower than the picture", input.name, 15, 8},
        {"hardware lower than the picture", input.name, 16, 7},
    };
    for (const auto& c : cases) {
        // A fresh copy for each row, so that a value spoiled in one case never carries over into
        // the next.
        FFGLTextureStruct record = input.record;
        record.Handle = c.handle;
        record.HardwareWidth = c.hardwareWidth;
        record.HardwareHeight = c.hardwareHeight;
        odd_.Apply(target.framebuffer, 16, 8);
        EXPECT_TRUE(host_->Process(instance, &record, target.framebuffer).Failed()) << c.what;
    }

    RgbaImage out;
    // The same instance that refused every row above must now draw the untouched record, which
    // shows that the refusals left no lasting failure in it.
    EXPECT_TRUE(session_.DrawFrame(instance, input, target, &out));
    EXPECT_TRUE(host_->Deinstantiate(instance).Succeeded());
    glDeleteBuffers(1, &buffer);
    host.Release();
}

TEST_F(PluginEndToEndTest, EmptyViewportsAreRefusedAtCreation)
{
    // Either side being 0 is enough for refusal, and the last row shows that a non-zero origin
    // does not make up for it.
    const FFGLViewportStruct empty[] = {{0, 0, 0, 0}, {0, 0, 0, 8}, {0, 0, 8, 0}, {4, 4, 0, 0}};
    for (const auto& viewport : empty) {
        // No target exists yet, so framebuffer 0, the default one, is named here.
        odd_.Apply(0, 8, 8);
        EXPECT_TRUE(host_->Instantiate(viewport).Failed()) << viewport.width << " x " << viewport.height;
    }

    // A live instance the host later shrinks to nothing keeps answering
    // without a fault, whatever the frame's outcome.
    qgtest::HostPicture host;
    std::string error;
    ASSERT_TRUE(host.Create(16, 8, &error)) << error;
    void* instance = Instantiate(16, 8, host.target.framebuffer);
    ASSERT_NE(instance, nullptr);
    // Unlike creation, a resize to 0 x 0 is expected to succeed, so the empty size is met later,
    // at draw time.
    EXPECT_TRUE(host_->Resize(instance, FFGLViewportStruct{0, 0, 0, 0}).Succeeded());
    odd_.Apply(host.target.framebuffer, 16, 8);
    // The result is dropped on purpose: success and failure are both accepted. What counts is that
    // the call returns and the instance can still be deleted.
    host_->Process(instance, &host.input.record, host.target.framebuffer);
    EXPECT_TRUE(host_->Deinstantiate(instance).Succeeded());
    host.Release();
}

// A picture inside a larger hardware texture must come out exactly as the
// same picture in a texture of its own size: the padding never shows.
struct PaddedCase {
    // The hardware size is never below the picture's. It may match on one side, as in 33 x 17
    // inside 33 x 32 with padding in height alone, or on both, as in 17 x 9, which serves as the
    // case without padding.
    int width, height, hardwareWidth, hardwareHeight;
};

// The fixture already brings in the GoogleTest base class, so only the parameter interface is
// added. TestWithParam would bring in that base a second time.
class PaddedInputTest : public PluginEndToEndTest, public ::testing::WithParamInterface<PaddedCase> {};

TEST_P(PaddedInputTest, PaddingNeverReachesTheOutput)
{
    const PaddedCase c = GetParam();
    const RgbaImage picture = qgtest::MakeTestPicture(c.width, c.height);
    // A colour the picture never holds (green above its alpha is not premultiplied).
    const std::uint8_t padding[4] = {0, 255, 0, 40};
    std::string error;
    InputTexture padded, plain;
    // The padding colour fills the part of the hardware texture outside the picture, so sampling
    // too far picks up strong green.
    ASSERT_TRUE(padded.Create(picture, c.hardwareWidth, c.hardwareHeight, padding, &error)) << error;
    ASSERT_TRUE(plain.Create(picture, &error)) << error;
    HostFramebuffer target;
    ASSERT_TRUE(target.Create(c.width, c.height, &error)) << error;

    void* instance = Instantiate(c.width, c.height, target.framebuffer);
    ASSERT_NE(instance, nullptr);
    // Two frames, so that anything an instance carries from one frame to the next also takes part
    // in the comparison.
    const RgbaImage fromPadded = DrawFrames(instance, padded, target, 2);
    EXPECT_TRUE(host_->Deinstantiate(instance).Succeeded());

    // A second instance with the same history sees the unpadded texture.
    instance = Instantiate(c.width, c.height, target.framebuffer);
    ASSERT_NE(instance, nullptr);
    const RgbaImage fromPlain = DrawFrames(instance, plain, target, 2);
    EXPECT_TRUE(host_->Deinstantiate(instance).Succeeded());

    // Fragment centres map onto texel centres of the picture, so the two
    // agree to the last bit but for rounding.
    EXPECT_LE(qgtest::MaxChannelDifference(fromPadded, fromPlain), 1)
        << "padded vs plain input: " << qgtest::DescribeDifferences(fromPadded, fromPlain, 1);
    // Counts only pixels equal to the padding in all four bytes. Padding blended into a neighbour
    // is left to the comparison above, which allows a difference of 1.
    int paddingPixels = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            paddingPixels += std::memcmp(fromPadded.At(x, y), padding, 4) == 0 ? 1 : 0;
    EXPECT_EQ(paddingPixels, 0);

    // The stand-in effect draws its input unchanged at its defaults: then the
    // output is the picture itself, bottom-left origin kept.
    if (host_->FindParameter("Gain") >= 0) {
        // Reached only when the loaded plugin has a parameter called "Gain"; for others the output
        // may differ from the picture, so there is nothing to compare.
        EXPECT_LE(qgtest::MaxChannelDifference(fromPadded, picture), 1)
            << "output vs picture: " << qgtest::DescribeDifferences(fromPadded, picture, 1);
    }

    padded.Release();
    plain.Release();
    target.Release();
}

INSTANTIATE_TEST_SUITE_P(Sizes, PaddedInputTest,
                         ::testing::Values(PaddedCase{1920, 1080, 2048, 2048}, PaddedCase{30, 20, 64, 32},
                                           PaddedCase{33, 17, 33, 32}, PaddedCase{17, 9, 17, 9}),
                         [](const ::testing::TestParamInfo<PaddedCase>& info) {
                             // GoogleTest needs unique names made of letters, digits and
                             // underscores, hence "in" as the separator: the first case becomes
                             // 1920x1080in2048x2048.
                             const PaddedCase& c = info.param;
                             return std::to_string(c.width) + "x" + std::to_string(c.height) + "in" +
                                    std::to_string(c.hardwareWidth) + "x" + std::to_string(c.hardwareHeight);
                         });

TEST_F(PluginEndToEndTest, ResizedInstanceDrawsLikeOneMadeAtItsNewSize)
{
    // The picture is 2:1 and the first instance is made at 40 x 10, which is 4:1, so both the size
    // and the aspect have to change.
    const RgbaImage picture = qgtest::MakeTestPicture(48, 24);
    std::string error;
    InputTexture input;
    ASSERT_TRUE(input.Create(picture, 64, 32, nullptr, &error)) << error;
    HostFramebuffer target;
    ASSERT_TRUE(target.Create(48, 24, &error)) << error;

    // Made at another aspect, so that a size kept from creation would show.
    void* resized = Instantiate(40, 10, target.framebuffer);
    ASSERT_NE(resized, nullptr);
    // Resized before its first frame, so both instances have drawn the same number of frames when
    // they are compared. If this failed, the comparison would say nothing about resizing, so the
    // test stops.
    ASSERT_TRUE(host_->Resize(resized, FFGLViewportStruct{0, 0, 48, 24}).Succeeded());
    const RgbaImage fromResized = DrawFrames(resized, input, target, 2);
    EXPECT_TRUE(host_->Deinstantiate(resized).Succeeded());

    void* direct = Instantiate(48, 24, target.framebuffer);
    ASSERT_NE(direct, nullptr);
    const RgbaImage fromDirect = DrawFrames(direct, input, target, 2);
    EXPECT_TRUE(host_->Deinstantiate(direct).Succeeded());

    EXPECT_LE(qgtest::MaxChannelDifference(fromResized, fromDirect), 1)
        << qgtest::DescribeDifferences(fromResized, fromDirect, 1);
    input.Release();
    target.Release();
}

// Instances share programs and scratch targets; none may carry another's
// settings or pictures into its own frame.
TEST_F(PluginEndToEndTest, InterleavedInstancesDrawAsIfAlone)
{
    const int width = 64, height = 36;
    std::string error;
    InputTexture input;
    ASSERT_TRUE(input.Create(qgtest::MakeTestPicture(width, height), 128, 64, nullptr, &error)) << error;
    HostFramebuffer target;
    ASSERT_TRUE(target.Create(width, height, &error)) << error;
    constexpr int kFrames = 3;

    void* alone = Instantiate(width, height, target.framebuffer);
    ASSERT_NE(alone, nullptr);
    // The reference is drawn and its instance deleted before the other two exist, so nothing from
    // them can be in it.
    const RgbaImage reference = DrawFrames(alone, input, target, kFrames);
    EXPECT_TRUE(host_->Deinstantiate(alone).Succeeded());

    void* first = Instantiate(width, height, target.framebuffer);
    void* other = Instantiate(width, height, target.framebuffer);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(other, nullptr);
    // The other instance at the far end of every parameter.
    const FFUInt32 count = host_->ParameterCount().Value();
    for (FFUInt32 i = 0; i < count; ++i) {
        RangeStruct range{};
        // Options are set by index, so the far end is the count less one: four options give 3.0.
        // Other types take the top of their range, or 1.0 when the range call fails.
        const bool option = host_->ParameterType(i).Value() == ffgl::kTypeOption;
        const float value = option ? static_cast<float>(host_->OptionCount(i).Value()) - 1.0f
                                   : (host_->Range(i, &range).Succeeded() ? range.max : 1.0f);
        EXPECT_TRUE(host_->SetParameter(other, i, value).Succeeded());
    }
    RgbaImage interleaved, fromOther;
    for (int frame = 0; frame < kFrames; ++frame) {
        // One frame per call, so the time is passed by hand: 1.0, then about 1.0167 and 1.0333,
        // the same for both instances. Each pass overwrites the pictures, so what is compared
        // below is the third frame, as in the reference.
        interleaved = DrawFrames(first, input, target, 1, 1.0 + frame / 60.0);
        fromOther = DrawFrames(other, input, target, 1, 1.0 + frame / 60.0);
    }
    // Guards the check below: if both sets of settings drew nearly the same picture, settings
    // leaking from one instance to the other would go unnoticed.
    ASSERT_GT(qgtest::MaxChannelDifference(fromOther, reference), 8) << "the other settings must change the picture";
    EXPECT_LE(qgtest::MaxChannelDifference(interleaved, reference), 1)
        << qgtest::DescribeDifferences(interleaved, reference, 1);

    EXPECT_TRUE(host_->Deinstantiate(first).Succeeded());
    EXPECT_TRUE(host_->Deinstantiate(other).Succeeded());
    input.Release();
    target.Release();
}

TEST_F(PluginEndToEndTest, ParameterCallsKeepTheirValues)
{
    HostFramebuffer target;
    std::string error;
    ASSERT_TRUE(target.Create(8, 8, &error)) << error;
    void* instance = Instantiate(8, 8, target.framebuffer);
    ASSERT_NE(instance, nullptr);

    const ffglhost::PluginAnswer count = host_->ParameterCount();
    ASSERT_FALSE(count.Failed());
    // With no parameters the loop would check nothing and still pass.
    ASSERT_GT(count.Value(), 0u);
    for (FFUInt32 i = 0; i < count.Value(); ++i) {
        SCOPED_TRACE("parameter " + host_->ParameterNameText(i));
        EXPECT_NE(host_->ParameterName(i).Text(), nullptr);
        RangeStruct range{};
        ASSERT_TRUE(host_->Range(i, &range).Succeeded());
        EXPECT_LE(range.min, range.max);
        // A new instance starts at the registered default.
        const ffglhost::PluginAnswer value = host_->GetParameter(instance, i);
        EXPECT_FALSE(value.Failed());
        const ffglhost::PluginAnswer defaultValue = host_->ParameterDefault(i);
        // Compares the raw 32-bit answers, so the default must come back bit for bit. Two equal
        // NaN patterns would pass this, which is why the default is also tested for NaN.
        EXPECT_EQ(value.Value(), defaultValue.Value());
        EXPECT_FALSE(std::isnan(defaultValue.Float()));
        const char* display = host_->ParameterDisplay(instance, i).Text();
        ASSERT_NE(display, nullptr);
        // 15 characters and a terminator fill 16 bytes.
        EXPECT_LE(std::strlen(display), 15u);
        EXPECT_FALSE(host_->DisplayNameText(instance, i).empty());
    }
    // One past the end fails everywhere.
    const FFUInt32 past = count.Value();
    EXPECT_TRUE(host_->ParameterName(past).NoText());
    EXPECT_TRUE(host_->ParameterDefault(past).Failed());
    EXPECT_TRUE(host_->ParameterType(past).Failed());
    EXPECT_TRUE(host_->GetParameter(instance, past).Failed());
    EXPECT_TRUE(host_->ParameterDisplay(instance, past).NoText());
    EXPECT_TRUE(host_->SetParameter(instance, past, 0.5f).Failed());
    RangeStruct range{};
    EXPECT_TRUE(host_->Range(past, &range).Failed());
    char buffer[8];
    // Given a real buffer and its true size, so the bad index is the only reason left to fail.
    EXPECT_TRUE(host_->DisplayName(instance, past, buffer, sizeof buffer).Failed());

    EXPECT_TRUE(host_->Deinstantiate(instance).Succeeded());
    target.Release();
}

} // namespace
