/*
 * Tests the parameter catalog's text side: reading "Name=value" into an index and a value, writing
 * a value back as such a text, and listing the parameters as plain text or Markdown. One made-up
 * catalog feeds most of the tests. ResolveAssignment does the reading and is also used to prove
 * that AssignmentText's output can be read again. Refusals are checked by the wording of their
 * messages.
 */
#include "host/render/ParameterCatalog.h"

#include <gtest/gtest.h>

namespace {

using ffglrender::ParameterInfo;
using ffglrender::ParameterSetting;

// Six parameters whose index equals their position, which lets a test look one up as
// catalog[c.index]. Minimums not set here are 0, as the listed ranges show.
std::vector<ParameterInfo> Catalog()
{
    std::vector<ParameterInfo> list(6);
    list[0].index = 0;
    list[0].name = "Dot_Size";
    list[0].min = 3.0f;
    list[0].max = 40.0f;
    list[0].defaultValue = 9.0f;
    list[1].index = 1;
    list[1].name = "Gap";
    list[1].max = 0.3f; // a bound that is not exact in binary
    list[2].index = 2;
    list[2].name = "Material";
    list[2].type = ffgl::kTypeOption;
    list[2].optionNames = {"None", "Auto", "Sparks", "Sand Dust", "75%"};
    // The last value is 10 while its index is 4, so a mix-up of value and index shows in the
    // tests. It also lies above the max of 4 set below, yet is accepted: options are matched
    // against their list, not against the range.
    list[2].optionValues = {0.0f, 1.0f, 2.0f, 3.0f, 10.0f};
    list[2].max = 4.0f;
    list[3].index = 3;
    list[3].name = "Label";
    list[3].type = ffgl::kTypeText;
    list[4].index = 4;
    list[4].name = "Freeze";
    list[4].type = ffgl::kTypeBoolean;
    list[5].index = 5;
    list[5].name = "Motion_Decay";
    list[5].max = 0.99f;
    return list;
}

TEST(ParameterCatalog, AcceptedAssignmentsGiveIndexAndValue)
{
    struct Case {
        const char* assignment;
        FFUInt32 index;
        float value;
    };
    const Case cases[] = {
        {"Dot_Size=14", 0, 14.0f},
        {"Dot_Size=3", 0, 3.0f},          // bounds are inside
        {"Dot_Size=40", 0, 40.0f},
        {"dot size=12.5", 0, 12.5f},      // display form, any case
        {"Gap=0.3", 1, 0.3f},
        {"Motion_Decay=0.99", 5, 0.99f},
        {"Material=Sparks", 2, 2.0f},
        {"Material=\"Sparks\"", 2, 2.0f}, // quotes the shell kept
        {"Material=sand dust", 2, 3.0f},
        {"Material=75%", 2, 10.0f},       // the option's value, not its index
        {"Material=4", 2, 10.0f},         // an index picks that option's value
        {"Freeze=on", 4, 1.0f},
        {"Freeze=0", 4, 0.0f},
    };
    const std::vector<ParameterInfo> catalog = Catalog();
    for (const Case& c : cases) {
        ParameterSetting setting;
        std::string error;
        // Stops at the first refused row, because there would be no setting to compare.
        ASSERT_TRUE(ffglrender::ResolveAssignment(catalog, c.assignment, &setting, &error)) << c.assignment << ": " << error;
        EXPECT_EQ(setting.index, c.index) << c.assignment;
        // Allows a few units in the last place; the round-trip test further down asks for exact
        // equality.
        EXPECT_FLOAT_EQ(setting.value, c.value) << c.assignment;
    }
}

TEST(ParameterCatalog, RefusedAssignmentsSayWhatIsWrong)
{
    struct Case {
        const char* assignment;
        const char* message;
    };
    // Each message is a fragment that must occur in the error. A near miss such as "Dot_Sise" gets
    // a suggestion, while "Colour", with nothing close to it, is pointed to the list. "Material=5"
    // fails because the five options have indices 0 to 4. Numbers must be whole texts, so "14px"
    // and an empty value are refused.
    const Case cases[] = {
        {"Dot_Sise=4", "unknown parameter 'Dot_Sise' (did you mean Dot_Size?)"},
        {"Colour=4", "unknown parameter 'Colour'; --list shows every parameter"},
        {"Dot_Size=41", "value 41 for Dot_Size is outside its range 3 to 40"},
        {"Dot_Size=2.9", "outside its range 3 to 40"},
        {"Dot_Size=nan", "expected a number from 3 to 40"},
        {"Dot_Size=1e39", "outside its range"}, // beyond float: infinity
        {"Dot_Size=", "expected a number"},
        {"Dot_Size=14px", "expected a number"},
        {"Gap=0.31", "outside its range 0 to 0.3"},
        {"Material=Spark", "unknown option 'Spark' for Material (did you mean \"Sparks\"?); its options are 0 \"None\", 1 \"Auto\", 2 \"Sparks\""},
        {"Material=5", "unknown option '5'"},
        {"Material=-1", "unknown option '-1'"},
        {"Label=hello", "Label is a text parameter"},
        {"Freeze=maybe", "expected on or off"},
        {"NoEquals", "expected Name=value"},
    };
    const std::vector<ParameterInfo> catalog = Catalog();
    for (const Case& c : cases) {
        ParameterSetting setting;
        std::string error;
        EXPECT_FALSE(ffglrender::ResolveAssignment(catalog, c.assignment, &setting, &error)) << c.assignment;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.assignment << " gave: " << error;
    }
}

TEST(ParameterCatalog, AssignmentTextReadsBackAsTheSameValue)
{
    struct Case {
        FFUInt32 index;
        float value;
        const char* text;
    };
    // Numbers are written with as few digits as bring back the same float: 0.3f comes out as 0.3,
    // not as its longer exact value, while 1 / 7 needs 0.14285715. Options are written by name and
    // booleans as on or off.
    const Case cases[] = {
        {0, 14.0f, "Dot_Size=14"},
        {0, 14.2345676f, "Dot_Size=14.234568"}, // the digits the float needs: 8, not 6
        {1, 0.3f, "Gap=0.3"},
        {1, 1.0f / 7.0f, "Gap=0.14285715"},
        {2, 3.0f, "Material=Sand Dust"},
        {2, 10.0f, "Material=75%"},
        {4, 1.0f, "Freeze=on"},
        {4, 0.0f, "Freeze=off"},
    };
    const std::vector<ParameterInfo> catalog = Catalog();
    for (const Case& c : cases) {
        const std::string text = ffglrender::AssignmentText(catalog[c.index], c.value);
        EXPECT_EQ(text, c.text);
        ParameterSetting setting;
        std::string error;
        // Reads the text back with the same resolver that user input goes through, including names
        // with spaces such as "Sand Dust".
        ASSERT_TRUE(ffglrender::ResolveAssignment(catalog, text, &setting, &error)) << text << ": " << error;
        EXPECT_EQ(setting.index, c.index) << text;
        // Exact on purpose: a value that came back even slightly different would mean the text had
        // lost digits.
        EXPECT_EQ(setting.value, c.value) << text;
    }
}

TEST(ParameterCatalog, ExactNameWinsOverACaseInsensitiveTwin)
{
    std::vector<ParameterInfo> catalog(2);
    // The twin comes first, so a search that ignored case and took the first match would stop at
    // "mix" instead of finding "Mix".
    catalog[0].name = "mix";
    catalog[1].index = 1;
    catalog[1].name = "Mix";
    ParameterSetting setting;
    std::string error;
    ASSERT_TRUE(ffglrender::ResolveAssignment(catalog, "Mix=0.5", &setting, &error)) << error;
    EXPECT_EQ(setting.index, 1u);
    // "MIX" matches both names when case is ignored and neither exactly, so it is refused rather
    // than settled by order.
    EXPECT_FALSE(ffglrender::ResolveAssignment(catalog, "MIX=0.5", &setting, &error)) << "ambiguous without exact match";
}

TEST(ParameterCatalog, ListingShowsTypeRangeDefaultAndOptions)
{
    const std::string text = ffglrender::DescribeParameters(Catalog());
    // These checks look for pieces of the listing and leave its order and spacing free.
    EXPECT_NE(text.find("Dot_Size"), std::string::npos);
    EXPECT_NE(text.find("3 to 40"), std::string::npos);
    EXPECT_NE(text.find("ranged"), std::string::npos);
    EXPECT_NE(text.find("5 options"), std::string::npos);
    EXPECT_NE(text.find("0 (\"None\")"), std::string::npos);
    // The option is listed under its index, 4, not under its value, 10.
    EXPECT_NE(text.find("4 \"75%\""), std::string::npos);
    EXPECT_NE(text.find("text"), std::string::npos);
    EXPECT_NE(text.find("off/on"), std::string::npos);
}

TEST(ParameterCatalog, MarkdownTableShowsDisplayNamesRangesOptionsAndDefaults)
{
    std::vector<ParameterInfo> catalog = Catalog();
    // The default is stored as an option value and must be shown by name in the table.
    catalog[2].defaultValue = 2.0f;     // "Sparks"
    catalog[4].defaultValue = 1.0f;     // on
    catalog[3].name = "Pipe|Name";      // a cell that must not split the row
    const std::string table = ffglrender::ParameterTableMarkdown(catalog);
    // The whole table is compared, so a change in spacing or order fails too. The name with a pipe
    // must come out with a backslash in front of it, which the C++ literal writes as two. A text
    // parameter has an empty default cell.
    const std::string expected = "| Parameter | Range or options | Default |\n"
                                 "|---|---|---|\n"
                                 "| Dot Size | 3 to 40 | 9 |\n"
                                 "| Gap | 0 to 0.3 | 0 |\n"
                                 "| Material | None, Auto, Sparks, Sand Dust, 75% | Sparks |\n"
                                 "| Pipe\\|Name | text |  |\n"
                                 "| Freeze | off, on | on |\n"
                                 "| Motion Decay | 0 to 0.99 | 0 |\n";
    EXPECT_EQ(table, expected);
}

} // namespace
