// What SetupEffect makes of an effect's declarations: the framework
// parameters and their places, the switches, the debris material and the
// texts. No GL: construction never needs a context.
#include "effects/Kalo_Glimmet.h"
#include "fx/FXBase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An effect made for one case: its own parameters, text and setup values.
class SetupProbe final : public fx::FXBase {
public:
    // The probe's own parameters go in before SetupEffect, which looks at the names already
    // declared to decide what to add after them. With "Amount" alone and make3D false the list
    // becomes Amount, the four motion parameters and the ten of the framework tail, fifteen in
    // all.
    SetupProbe(const std::vector<const char*>& ownParams, const char* text, bool make3D, int material, int variant)
    {
        for (const char* name : ownParams)
            AddParam(ffglqs::ParamRange::Create(name, 0.5f, {0.0f, 1.0f}));
        SetupEffect(text, make3D, material, variant);
    }
};

// Mentions neither bodyVel nor inertia, so a probe with this text keeps generic inertia on and the
// switches depend on its other arguments.
const char* const kPlainText = "void main() { fragColor = srcPM(i_uv / maxUV); }\n";

std::vector<std::string> Names(const fx::FXBase& effect)
{
    std::vector<std::string> names;
    for (const auto& p : effect.Params())
        names.push_back(p->GetName());
    return names;
}

// Takes the fragment body from its first character up to the digit of the third switch, so an
// equal comparison also proves that nothing stands before the switches.
std::string SwitchBlockOf(const fx::FXBase& effect)
{
    const std::string& body = effect.FragmentBody();
    const std::size_t third = body.find("#define FX_MOTION_REVEAL ");
    // The searched text is 25 characters long and the switch's value is one digit, hence 26. A
    // body without the switch gives an empty string, which fails the comparison, whereas substr at
    // npos would throw.
    return third == std::string::npos ? std::string() : body.substr(0, third + 26);
}

// Takes the first parameter whose name matches exactly. Test the result for -1 before indexing
// with it; in the order test -1 is itself the answer, that Motion_Mode was not added.
int IndexOf(const fx::FXBase& effect, const char* name)
{
    const auto& params = effect.Params();
    for (std::size_t i = 0; i < params.size(); ++i)
        if (params[i]->GetName() == name)
            return static_cast<int>(i);
    return -1;
}

// These ten close the list in the order given. The host addresses parameters by index, so a moved
// or inserted name shifts the ones behind it.
const std::vector<std::string> kFrameworkTail = {"Debris",      "Collide", "Ground", "Material",  "Edge_Smooth",
                                                 "Inertia",     "Scope",   "Mask_Source", "Luma_Key", "Render_Scale"};

TEST(FXBaseSetup, TheDotScreenEffectSwitchesEverythingOnAndBuildsNoMemoryTexts)
{
    Kalo_Glimmet effect;
    EXPECT_EQ(SwitchBlockOf(effect),
              "#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 1\n#define FX_MOTION_REVEAL 1");
    EXPECT_TRUE(effect.MotionFieldOn());
    EXPECT_TRUE(effect.MotionRevealOn());
    EXPECT_TRUE(effect.GenericInertiaOn());
    EXPECT_FALSE(effect.StateOn());
    EXPECT_FALSE(effect.PreOn());
    EXPECT_EQ(effect.EchoCount(), 0);
    EXPECT_TRUE(effect.PrePassText().empty());
    EXPECT_TRUE(effect.StateText().empty());
    EXPECT_EQ(effect.DefaultDebrisMaterial(), 6);
    EXPECT_EQ(effect.Params().size(), 22u);
    // The effect's main runs inside the wrapper's.
    EXPECT_NE(effect.FragmentBody().find("void fxMainQar()"), std::string::npos);
    EXPECT_EQ(effect.FragmentBody().find("i_uv / maxUV; vec2 P"), std::string::npos) << "i_uv left in the effect";
}

TEST(FXBaseSetup, ParameterOrderFollowsTheEffectsDeclarations)
{
    struct Case {
        const char* what;
        std::vector<const char*> own;
        bool make3D;
        std::vector<std::string> expected;
        const char* switches;
    };
    std::vector<std::string> motion = {"Motion_Mode", "Motion", "Motion_Sens", "Motion_Decay"};
    auto join = [](std::vector<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const Case cases[] = {
        {"no parameters of its own", {}, true, join({motion, {"Studio_3D"}, kFrameworkTail}),
         "#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 1\n#define FX_MOTION_REVEAL 1"},
        {"its own Motion_Sens", {"Amount", "Motion_Sens"}, true,
         join({{"Amount", "Motion_Sens", "Studio_3D"}, kFrameworkTail}),
         "#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 1\n#define FX_MOTION_REVEAL 0"},
        {"make3D 0", {"Amount"}, false, join({{"Amount"}, motion, kFrameworkTail}),
         "#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 0\n#define FX_MOTION_REVEAL 1"},
        // Only the exact name counts.
        {"a motion_sens in lower case", {"motion_sens"}, false, join({{"motion_sens"}, motion, kFrameworkTail}),
         "#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 0\n#define FX_MOTION_REVEAL 1"},
    };
    for (const Case& c : cases) {
        SetupProbe effect(c.own, kPlainText, c.make3D, 0, 2);
        EXPECT_EQ(Names(effect), c.expected) << c.what;
        EXPECT_EQ(SwitchBlockOf(effect), c.switches) << c.what;
        // An effect that declares Motion_Sens itself gets none of the framework's four motion
        // parameters, so a missing Motion_Mode is the sign of it. The case with Amount and
        // Motion_Sens gives -1 here, and both motion switches are then expected off.
        const bool ownMotion = IndexOf(effect, "Motion_Mode") < 0;
        EXPECT_EQ(effect.MotionFieldOn(), !ownMotion) << c.what;
        EXPECT_EQ(effect.MotionRevealOn(), !ownMotion) << c.what;
        // Display names replace every underscore; uniform names keep them.
        for (std::size_t i = 0; i < effect.Params().size(); ++i) {
            std::string display = effect.Params()[i]->GetName();
            for (char& ch : display)
                if (ch == '_')
                    ch = ' ';
            EXPECT_EQ(effect.ParamEntry(static_cast<FFUInt32>(i))->displayName, display) << c.what;
        }
    }
}

TEST(FXBaseSetup, ReadingBodyVelOrInertiaInCodeTurnsGenericInertiaOff)
{
    const struct {
        const char* text;
        bool generic;
    } cases[] = {
        {kPlainText, true},
        {"void main() { fragColor = vec4(bodyVel(i_uv / maxUV), 0.0, 1.0); }\n", false},
        {"void main() { fragColor = vec4(inertiaP(toP(i_uv / maxUV)), 0.0, 1.0); }\n", false},
        // A remark cannot switch it off.
        {"// leaves inertia to the framework\nvoid main() { fragColor = vec4(0.0); }\n", true},
        {"void main() { fragColor = texture(physField, i_uv).rgrg; } // bodyVel\n", true},
        // Case-sensitive.
        {"// Inertia and BodyVel\nvoid main() { fragColor = vec4(0.0); }\n", true},
    };
    for (const auto& c : cases) {
        SetupProbe effect({}, c.text, true, 0, 2);
        EXPECT_EQ(effect.GenericInertiaOn(), c.generic) << c.text;
        // rfind with position 0 can only match at the start, so 0u says that this switch opens the
        // body, ahead of the effect's own text.
        EXPECT_EQ(effect.FragmentBody().rfind(c.generic ? "#define FX_GENERIC_INERTIA 1" : "#define FX_GENERIC_INERTIA 0", 0),
                  0u)
            << c.text;
    }
}

TEST(FXBaseSetup, DebrisMaterialIsClampedToTheTenMaterials)
{
    const struct {
        // Rows run from 0 to 9: -3 is raised to 0, 12 is lowered to 9, and both ends pass
        // unchanged.
        int given, expected;
    } cases[] = {{-3, 0}, {0, 0}, {6, 6}, {9, 9}, {12, 9}};
    for (const auto& c : cases) {
        SetupProbe effect({}, kPlainText, true, c.given, 2);
        EXPECT_EQ(effect.DefaultDebrisMaterial(), c.expected) << c.given;
    }
}

// An effect that starts with its debris on: the Material option it names.
class DebrisStartProbe final : public fx::FXBase {
public:
    explicit DebrisStartProbe(int materialOption)
    {
        // Comes before SetupEffect, because that call adds the Material parameter and the option
        // has to be known by then to become its default. The 0 passed to SetupEffect is the row
        // behind "Auto", a separate setting.
        SetDebrisStart(materialOption);
        SetupEffect(kPlainText, false, 0, 2);
    }
};

TEST(FXBaseSetup, AnEffectChoosesTheMaterialItsDebrisStartsWith)
{
    // The product starts with no debris.
    Kalo_Glimmet product;
    const int productMaterial = IndexOf(product, "Material");
    ASSERT_GE(productMaterial, 0);
    EXPECT_EQ(product.ParamEntry(productMaterial)->defaultValue, 0.0f);

    const struct {
        // An option index, not a table row: "None" and "Auto" take 0 and 1 and the ten materials
        // follow, so the range is 0 to 11. Thus 30 becomes 11 and -4 becomes 0.
        int given;
        float expected; // the option index hosts see
    } cases[] = {{2, 2.0f}, {1, 1.0f}, {11, 11.0f}, {-4, 0.0f}, {30, 11.0f}};
    for (const auto& c : cases) {
        DebrisStartProbe effect(c.given);
        EXPECT_EQ(effect.DebrisStart(), static_cast<int>(c.expected)) << c.given;
        const int material = IndexOf(effect, "Material");
        ASSERT_GE(material, 0);
        EXPECT_EQ(effect.ParamEntry(material)->defaultValue, c.expected) << c.given;
        // The table's default is what the host is told, and the parameter's own value holds until
        // the host sends one, so the two have to agree.
        EXPECT_EQ(effect.Params()[material]->GetValue(), c.expected) << c.given;
    }
}

TEST(FXBaseSetup, MaskVariantChoosesTheScopeAndMaskSourceDefaults)
{
    const struct {
        int variant;
        // Variants 0, 1 and 2 have their own pair of defaults, and a number outside them falls
        // back to the pair of variant 0: 7 and -1 both give Scope 1 and Mask_Source 0.
        float scope, maskSource;
    } cases[] = {{0, 1.0f, 0.0f}, {1, 1.0f, 1.0f}, {2, 0.0f, 0.0f}, {7, 1.0f, 0.0f}, {-1, 1.0f, 0.0f}};
    for (const auto& c : cases) {
        SetupProbe effect({}, kPlainText, true, 0, c.variant);
        const int scope = IndexOf(effect, "Scope");
        const int maskSource = IndexOf(effect, "Mask_Source");
        ASSERT_GE(scope, 0);
        ASSERT_GE(maskSource, 0);
        EXPECT_EQ(effect.ParamEntry(scope)->defaultValue, c.scope) << "variant " << c.variant;
        EXPECT_EQ(effect.ParamEntry(maskSource)->defaultValue, c.maskSource) << "variant " << c.variant;
        EXPECT_EQ(effect.Params()[scope]->GetValue(), c.scope) << "variant " << c.variant;
    }
}

// An effect with memory: the pre-pass and state texts are built only when
// their switches were turned on before SetupEffect.
class MemoryProbe final : public fx::FXBase {
public:
    MemoryProbe(bool state, bool pre)
    {
        if (state)
            EnableState(0.5f, 3);
        if (pre)
            EnablePre();
        // The text defines both fxPre and fxState whatever the switches are, so their presence
        // cannot be what turns a stage on; the two calls above make the difference.
        SetupEffect("vec4 fxPre(vec2 uv) { return vec4(uv, 0.0, 1.0); }\n"
                    "vec4 fxState(vec2 uv) { return vec4(pow(uv.x, 2.0)); }\n"
                    "void main() { fragColor = vec4(0.0); }\n",
                    true, 0, 2);
    }
};

TEST(FXBaseSetup, MemoryTextsFollowTheirSwitches)
{
    const struct {
        bool state, pre;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& c : cases) {
        MemoryProbe effect(c.state, c.pre);
        EXPECT_EQ(effect.StateOn(), c.state);
        EXPECT_EQ(effect.PreOn(), c.pre);
        // The text has to begin with its define exactly when the switch is on. With state false an
        // empty text makes rfind return npos, so the comparison gives false and matches.
        EXPECT_EQ(effect.StateText().rfind("#define FX_STATE 1\n", 0) == 0, c.state);
        EXPECT_EQ(effect.PrePassText().rfind("#define FX_PRE 1\n", 0) == 0, c.pre);
    }
}

} // namespace
