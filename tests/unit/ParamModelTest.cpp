/*
 * Follows a parameter value from the host's call to the places that read it back: the getter, the
 * safe value held to the parameter's range, the display text and the uniform declarations in the
 * fragment text. Small plugins made here add parameters in a fixed order, and that order gives the
 * index by which the tests address them. Tempo, host time and the state of a new effect are
 * checked as well. Two tests read an allocation count before and after a loop of lookups. There is
 * no GL context, so nothing here may reach a GL call.
 */
#include "support/AllocationCounter.h"

#include "plugin/Effect.h"
#include "plugin/Plugin.h"
#include "plugin/ShaderProgram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace {

using ffglqs::Param;
using ffglqs::ParamOption;
using ffglqs::ParamRange;

// A parameter of any type code, for the kinds this plugin never declares.
class AnyParam final : public Param {
public:
    AnyParam(std::string name, FFUInt32 type, float value) : Param(std::move(name), type, value) {}
};

std::shared_ptr<AnyParam> Make(const char* name, FFUInt32 type, float value = 0.0f)
{
    return std::make_shared<AnyParam>(name, type, value);
}

// A plugin with no input picture and no parameters of its own, so the first parameter a test adds
// has index 0.
class TestPlugin final : public ffglqs::Plugin {
public:
    TestPlugin() : Plugin(false) {}
};

ParamOption::Options FourScales()
{
    // The values the options carry are not what the host sees.
    return {{"Auto", 0.0f}, {"Full", 0.0f}, {"75%", 0.0f}, {"50%", 0.0f}};
}

struct OptionCase {
    float sent;
    // Differs from sent only where the value selects no option; then both this and the selected
    // index are 0.
    float stored;
    std::size_t selected;
};

class OptionSetValue : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionSetValue, SelectsByTruncationAndStoresTheValueAsGiven)
{
    const OptionCase c = GetParam();
    // The option values 5 to 8 match no index and the start is option 2, so a mix-up of index and
    // value, or a call without effect, shows. Sending 1.7 selects index 1, "Full", with option
    // value 6, while GetValue still gives 1.7.
    ParamOption option("Render_Scale", {{"Auto", 5.0f}, {"Full", 6.0f}, {"75%", 7.0f}, {"50%", 8.0f}}, 2);
    option.SetValue(c.sent);
    EXPECT_EQ(option.GetValue(), c.stored) << "sent " << c.sent;
    EXPECT_EQ(option.GetCurrentIndex(), c.selected) << "sent " << c.sent;
    EXPECT_EQ(option.GetCurrentName(), option.GetOptions()[c.selected].name);
    EXPECT_EQ(option.GetCurrentOptionValue(), option.GetOptions()[c.selected].value);
}

// In C++ converting a NaN, an infinity or a number too large for the integer type is undefined, so
// the range has to be checked before the truncation. At the upper limit 3.99 is still option 3 and
// 4.0 is already outside.
INSTANTIATE_TEST_SUITE_P(
    Values, OptionSetValue,
    ::testing::Values(OptionCase{0.0f, 0.0f, 0}, OptionCase{1.7f, 1.7f, 1}, OptionCase{3.0f, 3.0f, 3},
                      OptionCase{3.99f, 3.99f, 3},
                      // -0.5 truncates toward zero, so it selects option 0 and is kept.
                      OptionCase{-0.5f, -0.5f, 0},
                      // Outside the list: option 0, value 0.
                      OptionCase{-1.0f, 0.0f, 0}, OptionCase{4.0f, 0.0f, 0}, OptionCase{1e30f, 0.0f, 0},
                      OptionCase{-1e30f, 0.0f, 0},
                      OptionCase{std::numeric_limits<float>::infinity(), 0.0f, 0},
                      OptionCase{std::numeric_limits<float>::quiet_NaN(), 0.0f, 0}));

TEST(ParamOption, StartsAtItsDefaultIndex)
{
    ParamOption option("Motion_Mode", {{"No Motion", 0.0f}, {"Motion", 0.0f}}, 1);
    EXPECT_EQ(option.GetValue(), 1.0f);
    EXPECT_EQ(option.GetCurrentName(), "Motion");
}

TEST(ParamTable, RangedDefaultsAndRangesAreInTheParametersOwnUnits)
{
    struct Case {
        const char* name;
        float start, min, max;
    };
    const Case cases[] = {
        {"Dot_Size", 9.0f, 3.0f, 40.0f},
        {"Motion_Decay", 0.92f, 0.0f, 0.99f},
        {"Inertia", 1.0f, 0.0f, 2.0f},
        {"Below", -2.5f, -5.0f, 5.0f},
    };
    TestPlugin plugin;
    for (const Case& c : cases) {
        // Ranges are handed over unscaled: Dot_Size stays 9 within 3 to 40 rather than becoming a
        // share of 0 to 1.
        plugin.AddParam(ParamRange::Create(c.name, c.start, {c.min, c.max}));
    }
    ASSERT_EQ(plugin.ParamCount(), std::size(cases));
    for (FFUInt32 i = 0; i < std::size(cases); ++i) {
        const ffgl::ParamTableEntry* entry = plugin.ParamEntry(i);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->index, i);
        EXPECT_EQ(entry->name, cases[i].name);
        EXPECT_EQ(entry->displayName, cases[i].name);
        EXPECT_EQ(entry->type, ffgl::kTypeStandard);
        EXPECT_EQ(entry->defaultValue, cases[i].start) << cases[i].name;
        EXPECT_EQ(entry->min, cases[i].min) << cases[i].name;
        EXPECT_EQ(entry->max, cases[i].max) << cases[i].name;
        EXPECT_TRUE(entry->options.empty());
        EXPECT_TRUE(entry->visible);
    }
    EXPECT_EQ(plugin.ParamEntry(static_cast<FFUInt32>(std::size(cases))), nullptr);
}

TEST(ParamTable, OptionElementsAreValuedByTheirIndex)
{
    TestPlugin plugin;
    plugin.AddParam(ParamRange::Create("Gap", 0.3f, {0.0f, 1.0f}));
    plugin.AddOptionParam(ParamOption::Create("Render_Scale", {{"Auto", 9.0f}, {"Full", 9.0f}, {"75%", 9.0f}}, 2));
    const ffgl::ParamTableEntry* entry = plugin.ParamEntry(1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->type, ffgl::kTypeOption);
    // The default is the index 2, not the 9 that the options carry, and the elements below are
    // numbered 0, 1, 2 in the same way.
    EXPECT_EQ(entry->defaultValue, 2.0f);
    ASSERT_EQ(entry->options.size(), 3u);
    const char* names[] = {"Auto", "Full", "75%"};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(entry->options[k].name, names[k]);
        EXPECT_EQ(entry->options[k].value, static_cast<float>(k));
    }
}

TEST(ParamTable, DisplayNameChangesOnlyTheDisplayName)
{
    TestPlugin plugin;
    plugin.AddParam(ParamRange::Create("Dot_Size", 9.0f, {3.0f, 40.0f}));
    plugin.SetParamDisplayName(0, "Dot Size");
    plugin.SetParamDisplayName(7, "nowhere"); // ignored
    EXPECT_EQ(plugin.ParamEntry(0)->displayName, "Dot Size");
    // The name has to survive a new label, since it is what the uniform is declared with and a
    // GLSL identifier cannot hold a space.
    EXPECT_EQ(plugin.ParamEntry(0)->name, "Dot_Size");
}

TEST(ParamValues, SetAndGetByIndexWithoutClamping)
{
    TestPlugin plugin;
    plugin.AddParam(ParamRange::Create("Dot_Size", 9.0f, {3.0f, 40.0f}));
    plugin.AddOptionParam(ParamOption::Create("Render_Scale", FourScales(), 0));

    EXPECT_EQ(plugin.SetParameterValue(0, 100.0f), ffgl::kSuccess);
    EXPECT_EQ(plugin.ParameterValue(0), 100.0f);
    EXPECT_EQ(plugin.SetParameterValue(1, 1.7f), ffgl::kSuccess);
    EXPECT_EQ(plugin.ParameterValue(1), 1.7f);
    // Four options end at index 3, so 4.0 selects none. The call still reports success, and the
    // host reads back 0 instead of what it sent.
    EXPECT_EQ(plugin.SetParameterValue(1, 4.0f), ffgl::kSuccess);
    EXPECT_EQ(plugin.ParameterValue(1), 0.0f);

    EXPECT_EQ(plugin.SetParameterValue(2, 1.0f), ffgl::kFailure);
    EXPECT_EQ(plugin.ParameterValue(2), 0.0f);
    EXPECT_EQ(plugin.SetParameterText(0, "x"), ffgl::kFailure);
    EXPECT_EQ(plugin.ParameterText(0), nullptr);
}

// The host reads back what it sent; the passes and uniforms read the safe
// value: the default for what is not finite, then held in the range (an
// option's range is its indices, a kind without a range has 0..1, and an
// on-off kind is 1 for anything but 0).
TEST(ParamValues, PassesReadTheDefaultForNonFiniteValuesAndTheRangeForTheRest)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN and both infinities give the default 9, whereas 1e30 is finite and is held at 40. The
    // test for finiteness has to come before the range, or an infinity would end at a bound.
    ParamRange dotSize("Dot_Size", 9.0f, {3.0f, 40.0f});
    // A default outside the range is held as well.
    ParamRange loud("Loud", 5.0f, {0.0f, 1.0f});
    // Its default is option 2, yet NaN comes out as 0: SetValue has already stored 0 for a value
    // that selects no option, so SafeValue meets a finite number. -0.5 is stored as sent and
    // raised to 0, and 3.99 is lowered to 3, the last index.
    ParamOption scale("Render_Scale", FourScales(), 2);
    AnyParam flag("Flag", ffgl::kTypeBoolean, 1.0f);
    const struct {
        Param* param;
        float sent;
        float safe;
    } cases[] = {
        {&dotSize, 12.5f, 12.5f}, {&dotSize, nan, 9.0f},   {&dotSize, inf, 9.0f},   {&dotSize, -inf, 9.0f},
        {&dotSize, 1e30f, 40.0f}, {&dotSize, -1e30f, 3.0f}, {&dotSize, 3.0f, 3.0f}, {&dotSize, 40.0f, 40.0f},
        {&loud, nan, 1.0f},       {&loud, 0.25f, 0.25f},
        // 1.7 and -0.5 select options 1 and 0 and are stored as sent.
        {&scale, 1.7f, 1.7f},     {&scale, -0.5f, 0.0f},    {&scale, 3.99f, 3.0f},  {&scale, nan, 0.0f},
        {&flag, nan, 1.0f},       {&flag, 7.0f, 1.0f},      {&flag, -2.0f, 1.0f},     {&flag, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        c.param->SetValue(c.sent);
        EXPECT_EQ(c.param->SafeValue(), c.safe) << c.param->GetName() << " sent " << c.sent;
    }
    dotSize.SetValue(nan);
    // NaN equals nothing, itself included, so EXPECT_EQ could not check this.
    EXPECT_TRUE(std::isnan(dotSize.GetValue())) << "the getter answers what was sent";
}

TEST(HostBeat, TempoAndBarPhaseAreFiniteAndInRange)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        ffgl::Beat sent;
        // What is not finite gives tempo 120 and phase 0; finite numbers are held to 1 to 1000 and
        // 0 to 1. A tempo of 0 therefore becomes 1, so the safe tempo can be divided by.
        ffgl::Beat safe;
    } cases[] = {
        {{128.0f, 0.25f}, {128.0f, 0.25f}}, {{nan, nan}, {120.0f, 0.0f}},     {{inf, -inf}, {120.0f, 0.0f}},
        {{1e30f, 1e30f}, {1000.0f, 1.0f}},  {{-1e30f, -1e30f}, {1.0f, 0.0f}}, {{0.0f, 1.0f}, {1.0f, 1.0f}},
    };
    for (const auto& c : cases) {
        const ffgl::Beat safe = ffglqs::SafeBeat(c.sent);
        EXPECT_EQ(safe.bpm, c.safe.bpm) << "tempo " << c.sent.bpm;
        EXPECT_EQ(safe.barPhase, c.safe.barPhase) << "bar phase " << c.sent.barPhase;
    }
}

TEST(HostTime, ATimeThatIsNotFiniteLeavesTheClockWhereItWas)
{
    TestPlugin plugin;
    plugin.SetHostTime(12.5);
    plugin.SetHostTime(std::numeric_limits<double>::quiet_NaN());
    // The last finite time stays and is not replaced by 0; 13.0 below shows that the clock still
    // accepts the next finite one.
    EXPECT_EQ(plugin.HostTime(), 12.5);
    plugin.SetHostTime(-std::numeric_limits<double>::infinity());
    EXPECT_EQ(plugin.HostTime(), 12.5);
    plugin.SetHostTime(13.0);
    EXPECT_EQ(plugin.HostTime(), 13.0);
}

TEST(ParamValues, DisplayPrintsSixDecimalsCutToFifteenCharacters)
{
    struct Case {
        float value;
        // At most fifteen characters, cut from the end: 16777216.000000 just fits,
        // 123456792.000000 loses one decimal, and 1e30 keeps its first fifteen digits, so its size
        // cannot be read from the text. A minus sign uses up one place.
        const char* text;
    };
    const Case cases[] = {
        {9.0f, "9.000000"},
        {0.5f, "0.500000"},
        {-3.25f, "-3.250000"},
        {16777216.0f, "16777216.000000"},
        // A float holds 123456789 as 123456792, and that is what prints.
        {123456789.0f, "123456792.00000"},
        {1e30f, "100000001504746"},
        {-1e30f, "-10000000150474"},
    };
    TestPlugin plugin;
    plugin.AddParam(ParamRange::Create("Value", 0.0f, {0.0f, 1.0f}));
    plugin.AddValueParam(Make("Path", ffgl::kTypeFile));
    plugin.AddValueParam(Make("Words", ffgl::kTypeText));
    for (const Case& c : cases) {
        plugin.SetParameterValue(0, c.value);
        const char* text = plugin.ParameterDisplay(0);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.text);
        EXPECT_LE(std::strlen(text), 15u);
    }
    EXPECT_EQ(plugin.ParameterDisplay(1), nullptr) << "text kinds have no display";
    EXPECT_EQ(plugin.ParameterDisplay(2), nullptr) << "text kinds have no display";
    EXPECT_EQ(plugin.ParameterDisplay(3), nullptr) << "index outside the list";
}

TEST(FindParam, MatchesTheWholeNameExactly)
{
    TestPlugin plugin;
    plugin.AddParam(ParamRange::Create("Motion", 1.0f, {0.0f, 1.0f}));
    plugin.AddParam(ParamRange::Create("Motion_Sens", 0.6f, {0.0f, 1.0f}));
    plugin.AddParam(ParamRange::Create("Motion", 0.25f, {0.0f, 1.0f})); // a later duplicate

    const auto first = plugin.FindParam("Motion");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetValue(), 1.0f) << "the first of equal names wins";
    ASSERT_NE(plugin.FindParam("Motion_Sens"), nullptr);
    EXPECT_EQ(plugin.FindParam("Motion_Sens")->GetValue(), 0.6f);
    EXPECT_EQ(plugin.FindParam(std::string("Motion_Sens")), plugin.FindParam("Motion_Sens"));

    for (const char* absent : {"motion", "Motio", "Motion_", "Motion_Sens ", "", "Dot_Size"}) {
        EXPECT_EQ(plugin.FindParam(absent), nullptr) << '"' << absent << '"';
        EXPECT_EQ(plugin.FindParam(std::string(absent)), nullptr) << '"' << absent << '"';
    }
    // Null is answered with null and has to be caught before the names are compared. This holds
    // for the char pointer form, as a std::string cannot be built from null.
    EXPECT_EQ(plugin.FindParam(static_cast<const char*>(nullptr)), nullptr);
}

TEST(FindParam, ByCharPointerAllocatesNothing)
{
    TestPlugin plugin;
    // The names are longer than the buffer a std::string usually keeps inside itself, so a
    // temporary string made during the lookup would have to allocate and be counted.
    plugin.AddParam(ParamRange::Create("A_Rather_Long_Parameter_Name_Beyond_Small_Strings", 1.0f, {0.0f, 1.0f}));
    plugin.AddParam(ParamRange::Create("Render_Scale_Of_The_Frame_With_A_Long_Name", 1.0f, {0.0f, 1.0f}));
    // Read after the parameters are added, since that allocates. Whatever runs before the second
    // reading counts too, the EXPECT macros included, so nothing that allocates may go into the
    // loop.
    const std::int64_t before = qgtest::AllocationCount();
    for (int i = 0; i < 10; ++i) {
        EXPECT_NE(plugin.FindParam("Render_Scale_Of_The_Frame_With_A_Long_Name"), nullptr);
        EXPECT_EQ(plugin.FindParam("An_Absent_Parameter_With_A_Name_Beyond_Small_Strings"), nullptr);
    }
    EXPECT_EQ(qgtest::AllocationCount(), before);
}

TEST(ShaderProgramLocations, ARememberedNameAllocatesNothing)
{
    // Without a program every name answers -1 and no GL call is made.
    ffglqs::ShaderProgram program;
    const char* name = "a_uniform_name_longer_than_any_small_string_buffer";
    // The first lookup may allocate to remember the name, so it happens before the count is read.
    // The ten that follow must find it again, even though the remembered answer is -1.
    EXPECT_EQ(program.Location(name), -1);
    const std::int64_t before = qgtest::AllocationCount();
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(program.Location(name), -1);
    }
    EXPECT_EQ(qgtest::AllocationCount(), before);
}

struct DeclarationCase {
    // Becomes part of the test's name through the lambda at the end of the list, so it has to be
    // unique and made of letters and digits.
    const char* label;
    std::vector<FFUInt32> types;
    const char* expected;
};

class UniformDeclarations : public ::testing::TestWithParam<DeclarationCase> {};

TEST_P(UniformDeclarations, GroupColourComponents)
{
    const DeclarationCase& c = GetParam();
    TestPlugin plugin;
    // One name per position, so the expected text shows which parameters were merged. The longest
    // case has seven types; one with more than eight would read past this array.
    const char* names[] = {"P0", "P1", "P2", "P3", "P4", "P5", "P6", "P7"};
    for (std::size_t i = 0; i < c.types.size(); ++i) {
        plugin.AddValueParam(Make(names[i], c.types[i]));
    }
    EXPECT_EQ(plugin.ParamUniformDeclarations(), c.expected);
}

// Red, green, blue in direct sequence become one vec3, and hue, saturation, brightness, alpha one
// vec4, named after the first member: P1 to P3 collapse into P1 and the next is P4. A sequence
// that is out of order or cut short falls back to a float for each member. A buffer gets no
// uniform, which leaves the gap between P0 and P2.
INSTANTIATE_TEST_SUITE_P(
    Lists, UniformDeclarations,
    ::testing::Values(
        DeclarationCase{"None", {}, ""},
        DeclarationCase{"StandardAndOption",
                        {ffgl::kTypeStandard, ffgl::kTypeOption},
                        "uniform float P0;\nuniform float P1;\n"},
        DeclarationCase{"RgbGroup",
                        {ffgl::kTypeStandard, ffgl::kTypeRed, ffgl::kTypeGreen, ffgl::kTypeBlue, ffgl::kTypeStandard},
                        "uniform float P0;\nuniform vec3 P1;\nuniform float P4;\n"},
        DeclarationCase{"HsbaGroup",
                        {ffgl::kTypeHue, ffgl::kTypeSaturation, ffgl::kTypeBrightness, ffgl::kTypeAlpha,
                         ffgl::kTypeRed, ffgl::kTypeGreen, ffgl::kTypeBlue},
                        "uniform vec4 P0;\nuniform vec3 P4;\n"},
        DeclarationCase{"RgbOutOfOrder",
                        {ffgl::kTypeRed, ffgl::kTypeBlue, ffgl::kTypeGreen},
                        "uniform float P0;\nuniform float P1;\nuniform float P2;\n"},
        DeclarationCase{"RgbCutShortAtTheEnd",
                        {ffgl::kTypeStandard, ffgl::kTypeRed, ffgl::kTypeGreen},
                        "uniform float P0;\nuniform float P1;\nuniform float P2;\n"},
        DeclarationCase{"HsbWithoutAlpha",
                        {ffgl::kTypeHue, ffgl::kTypeSaturation, ffgl::kTypeBrightness, ffgl::kTypeStandard},
                        "uniform float P0;\nuniform float P1;\nuniform float P2;\nuniform float P3;\n"},
        DeclarationCase{"BoolEventAndBuffer",
                        {ffgl::kTypeBoolean, ffgl::kTypeBuffer, ffgl::kTypeEvent},
                        "uniform bool P0;\nuniform bool P2;\n"}),
    [](const ::testing::TestParamInfo<DeclarationCase>& info) { return std::string(info.param.label); });

class TestEffect final : public ffglqs::Effect {
public:
    TestEffect()
    {
        AddParam(ParamRange::Create("Dot_Size", 9.0f, {3.0f, 40.0f}));
        AddOptionParam(ParamOption::Create("Render_Scale", FourScales(), 0));
    }
};

TEST(FragmentText, HeaderThenDeclarationsThenBody)
{
    TestEffect effect;
    // Compared as a whole, remarks included, so a changed word in the header has to be changed
    // here too. #version leads because GLSL allows nothing but blanks and comments before it.
    const std::string expected =
        "#version 410 core\n"
        "out vec4 fragColor; // the program's output, premultiplied RGBA\n"
        "uniform vec2 resolution; // size in pixels of the target being drawn\n"
        "uniform float time; // seconds on the plugin's clock\n"
        "uniform float deltaTime; // seconds since the previous frame\n"
        "uniform int frame; // frames drawn so far\n"
        "uniform float bpm; // the host's tempo, beats per minute\n"
        "uniform float phase; // the host's bar phase, 0..1\n"
        "in vec2 i_uv; // input-texture coordinate; in an effect's text it is where the effect samples, which moves with the body\n"
        "uniform sampler2D inputTexture; // the frame's input picture, premultiplied (read it with srcPM)\n"
        "uniform float Dot_Size;\n"
        "uniform float Render_Scale;\n"
        "void main() {}\n";
    EXPECT_EQ(effect.BuildFragmentText("void main() {}\n"), expected);
}

TEST(FragmentText, PluginWithoutInputHasNoInputLines)
{
    TestPlugin plugin;
    const std::string text = plugin.BuildFragmentText("");
    EXPECT_EQ(text.find("inputTexture"), std::string::npos);
    EXPECT_EQ(text.find("i_uv"), std::string::npos);
    const char* const last = "uniform float phase; // the host's bar phase, 0..1\n";
    // With no parameters and an empty body the text must end at the phase line: its last match has
    // to start exactly one line length before the end.
    EXPECT_EQ(text.rfind(last), text.size() - std::strlen(last));
}

TEST(PluginState, StartsWithTheHostDefaults)
{
    TestEffect effect;
    EXPECT_EQ(effect.Bpm(), 120.0f);
    EXPECT_EQ(effect.BarPhase(), 0.0f);
    EXPECT_EQ(effect.HostTime(), 0.0);
    EXPECT_EQ(effect.FrameClock().Frame(), 0);
    EXPECT_EQ(effect.MinInputs(), 1u);
    EXPECT_EQ(effect.MaxInputs(), 1u);
    EXPECT_FALSE(effect.TopLeftOrientation());
    EXPECT_EQ(effect.InputStatus(0), ffgl::kTrue);
    // One input is both the minimum and the maximum, so 0 is the sole valid index and 1 answers
    // kFailure.
    EXPECT_EQ(effect.InputStatus(1), ffgl::kFailure);
    // 0 is a name GL never gives to a new object, so this line and the next say that construction
    // made neither a vertex array nor a program.
    EXPECT_EQ(effect.Quad().vertexArray, 0u);
    EXPECT_EQ(effect.EffectProgram().Name(), 0u);
}

TEST(PluginState, ReleaseWithoutGlObjectsIsSafeTwice)
{
    // Nothing was made, so no GL call may happen (there is no context here).
    TestEffect effect;
    EXPECT_EQ(effect.ReleaseGl(), ffgl::kSuccess);
    EXPECT_EQ(effect.ReleaseGl(), ffgl::kSuccess);
}

} // namespace
