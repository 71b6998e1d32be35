/*
 * Checks the parameter guide from planning to the finished sheet: PlanGuide turns parameters into
 * knobs with tiles, PlanGuideLayout gives each tile a cell, and ComposeGuide and MeasureGuide take
 * one picture per tile. Those later steps share one flat tile order, knob after knob, so a tile's
 * position in that order ties its label, cell and picture together. Most tests use a small
 * invented parameter list, so expected captions and values can be written out in full; the font
 * test opens the built plugin instead. The last test covers the view inside a tile, where chosen
 * frames appear shrunk, cropped or both.
 */
#include "host/render/BitmapFont.h"
#include "host/render/GuideView.h"
#include "host/render/KnobGuide.h"
#include "host/render/PluginSession.h"

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using ffglrender::GuideKnob;
using ffglrender::ParameterInfo;

// The arguments run minimum, default, maximum, in the order the stops appear in the guide. The
// type is left as ParameterInfo initialises it.
ParameterInfo Ranged(FFUInt32 index, const char* name, float min, float def, float max)
{
    ParameterInfo p;
    p.index = index;
    p.name = name;
    p.min = min;
    p.defaultValue = def;
    p.max = max;
    return p;
}

// Each entry stands for a different case: a default between the ends, at the minimum, at the
// maximum, a range of a single value, options, text and a switch. Each index equals the position
// in the list, and the tests below rely on these numbers.
std::vector<ParameterInfo> Catalog()
{
    std::vector<ParameterInfo> list = {
        Ranged(0, "Dot_Size", 3.0f, 9.0f, 40.0f),
        Ranged(1, "Volume_3D", 0.0f, 0.0f, 1.0f),
        Ranged(2, "Mix", 0.0f, 1.0f, 1.0f),
        Ranged(3, "Fixed", 0.5f, 0.5f, 0.5f),
    };
    ParameterInfo material;
    material.index = 4;
    material.name = "Material";
    material.type = ffgl::kTypeOption;
    // Names and values are matched by position, so "Sand Dust" stands for 2.
    material.optionNames = {"None", "Sparks", "Sand Dust"};
    material.optionValues = {0.0f, 1.0f, 2.0f};
    material.max = 2.0f;
    list.push_back(material);
    ParameterInfo label;
    label.index = 5;
    label.name = "Label";
    label.type = ffgl::kTypeText;
    list.push_back(label);
    ParameterInfo freeze;
    freeze.index = 6;
    freeze.name = "Freeze";
    freeze.type = ffgl::kTypeBoolean;
    freeze.defaultValue = 1.0f;
    list.push_back(freeze);
    return list;
}

// "title|caption|value" per tile, knob by knob.
std::vector<std::vector<std::string>> Summary(const std::vector<GuideKnob>& knobs)
{
    // Turning the plan into text lets one comparison check titles, captions, values and tile order
    // together. Notes, contexts and isDefault are left out, so tests check those separately.
    std::vector<std::vector<std::string>> out;
    for (const GuideKnob& knob : knobs) {
        out.emplace_back();
        for (const ffglrender::GuideTile& tile : knob.tiles) {
            out.back().push_back(tile.title + "|" + tile.caption + "|" + ffglrender::FormatNumber(tile.setting.value));
        }
    }
    return out;
}

TEST(KnobGuide, EveryKnobAtMinimumDefaultMaximumOrEachOption)
{
    std::vector<GuideKnob> knobs;
    std::string error;
    ASSERT_TRUE(ffglrender::PlanGuide(Catalog(), {}, {}, &knobs, &error)) << error;
    // Underscores in names are shown as spaces, and stops with equal values share one tile.
    // Volume_3D has minimum 0 and default 0, so it gets "min = default: 0" and "max: 1", two tiles
    // instead of three.
    const std::vector<std::vector<std::string>> expected = {
        {"Dot Size|min: 3|3", "Dot Size|default: 9|9", "Dot Size|max: 40|40"},
        {"Volume 3D|min = default: 0|0", "Volume 3D|max: 1|1"},
        {"Mix|min: 0|0", "Mix|default = max: 1|1"},
        {"Fixed|min = default = max: 0.5|0.5"},
        {"Material|default: None|0", "Material|Sparks|1", "Material|Sand Dust|2"},
        // The text parameter has no value to show.
        {"Freeze|off|0", "Freeze|default: on|1"},
    };
    EXPECT_EQ(Summary(knobs), expected);
    EXPECT_EQ(knobs[4].tiles[2].setting.index, 4u);
    EXPECT_TRUE(knobs[0].tiles[1].isDefault);
    EXPECT_FALSE(knobs[0].tiles[2].isDefault);
    // Freeze is parameter 6 but knob 5, because the text parameter before it yields no knob. Knob
    // positions and parameter indices therefore differ from there on.
    EXPECT_TRUE(knobs[5].tiles[1].isDefault);
}

TEST(KnobGuide, ChosenKnobsAndTheSettingsTheyAreShownWith)
{
    std::vector<GuideKnob> knobs;
    std::string error;
    // Knobs are found despite different case ("freeze") or a space for the underscore ("Dot
    // Size"). The first rule applies to both knobs and the second to Freeze alone, so Dot Size
    // carries one extra setting and Freeze two, in the order of the rules.
    ASSERT_TRUE(ffglrender::PlanGuide(Catalog(), {"freeze", "Dot Size"}, {"Dot_Size,Freeze:Material=Sand Dust", "Freeze:Mix=0.25"},
                                      &knobs, &error))
        << error;
    ASSERT_EQ(knobs.size(), 2u) << "in the plugin's order, whatever the order asked";
    EXPECT_EQ(knobs[0].tiles[0].title, "Dot Size");
    EXPECT_EQ(knobs[0].tiles[0].note, "with Material Sand Dust");
    ASSERT_EQ(knobs[0].tiles[0].context.size(), 1u);
    EXPECT_EQ(knobs[0].tiles[0].context[0].index, 4u);
    EXPECT_EQ(knobs[0].tiles[0].context[0].value, 2.0f);
    EXPECT_EQ(knobs[1].tiles[1].note, "with Material Sand Dust, Mix 0.25");
    EXPECT_EQ(knobs[1].tiles[1].context.size(), 2u);

    const struct {
        std::vector<std::string> only;
        std::vector<std::string> with;
        const char* expectedText;
    } refused[] = {
        {{"Dot_Sise"}, {}, "unknown parameter 'Dot_Sise'"},
        {{}, {"Material=Sparks"}, "expected KNOB[,KNOB...]:Name=value"},
        {{}, {"Debris:Material=Sparks"}, "unknown parameter 'Debris'"},
        {{}, {"Mix:Material=Gold"}, "unknown option 'Gold'"},
        {{}, {"Mix:Dot_Size=99"}, "outside its range"},
    };
    for (const auto& c : refused) {
        // Without clearing, a message left by an earlier row could satisfy the search below.
        error.clear();
        EXPECT_FALSE(ffglrender::PlanGuide(Catalog(), c.only, c.with, &knobs, &error)) << c.expectedText;
        EXPECT_NE(error.find(c.expectedText), std::string::npos) << error;
    }
}

TEST(KnobGuide, EachKnobStartsARowAndWrapsAtTheColumns)
{
    std::vector<GuideKnob> knobs(3);
    knobs[0].tiles.resize(3);
    knobs[1].tiles.resize(7);
    knobs[2].tiles.resize(2);
    const ffglrender::GuideLayout layout = ffglrender::PlanGuideLayout(knobs, 3, 40, 20);
    // Twelve tiles in three columns: the seven of the second knob fill rows 1 and 2 and leave one
    // in row 3. The third knob still starts afresh in row 4, which makes the five rows used in the
    // height below.
    EXPECT_EQ(layout.tileRow, (std::vector<int>{0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 4, 4}));
    EXPECT_EQ(layout.tileColumn, (std::vector<int>{0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 0, 1}));
    // There is one margin more than there are columns, since both outer edges have one.
    EXPECT_EQ(layout.width, 3 * (40 + layout.margin) + layout.margin);
    EXPECT_EQ(layout.height,
              layout.headerHeight + 5 * (layout.labelHeight + 20 + layout.margin) + layout.margin);

    // A note anywhere gives every label a third line.
    knobs[2].tiles[1].note = "with Material Sparks";
    EXPECT_GT(ffglrender::PlanGuideLayout(knobs, 3, 40, 20).labelHeight, layout.labelHeight);
}

TEST(KnobGuide, TilesSitUnderTheirLabels)
{
    std::vector<GuideKnob> knobs;
    std::string error;
    ASSERT_TRUE(ffglrender::PlanGuide(Catalog(), {"Dot_Size", "Mix"}, {}, &knobs, &error)) << error;
    const ffglrender::GuideLayout layout = ffglrender::PlanGuideLayout(knobs, 3, 64, 36);
    // Tile t is a flat opaque colour with red 50 * (t + 1).
    std::vector<ffglrender::Picture> tiles;
    for (int t = 0; t < 5; ++t) {
        // Five tiles come from three stops of Dot_Size and two of Mix. Reds of 50 to 250 fit a
        // byte and differ per tile, so swapped tiles would show.
        tiles.push_back(rendertest::MakePicture(64, 36, [t](int, int) {
            return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(50 * (t + 1)), 0, 0, 255};
        }));
    }
    const ffglrender::Picture guide = ffglrender::ComposeGuide(layout, knobs, tiles, "Guide");
    ASSERT_EQ(guide.height, layout.height);
    for (int t = 0; t < 5; ++t) {
        const int x = layout.CellX(t);
        const int y = layout.CellY(t) + layout.labelHeight;
        // The first and last pixel of a 64x36 tile; both must match, so a shifted or resized tile
        // fails.
        for (const auto& corner : {std::array<int, 2>{x, y}, std::array<int, 2>{x + 63, y + 35}}) {
            const std::uint8_t* p = guide.Pixel(corner[0], corner[1]);
            EXPECT_EQ(p[0], 50 * (t + 1)) << "tile " << t;
            EXPECT_EQ(p[1], 0) << "tile " << t;
        }
        // Some of the label strip above is lit by the title's letters.
        int lit = 0;
        for (int ly = layout.CellY(t); ly < y; ++ly) {
            for (int lx = x; lx < x + 64; ++lx) {
                // Tiles have green 0, so bright green can't come from a tile that strayed into the
                // label strip.
                lit += guide.Pixel(lx, ly)[1] > 200 ? 1 : 0;
            }
        }
        EXPECT_GT(lit, 20) << "tile " << t << " has no label";
    }
}

// A character without a glyph would leave a gap in a label.
TEST(KnobGuide, FontDrawsEveryCharacterOfThePluginsLabels)
{
    ffglrender::PluginSession plugin;
    std::string error;
    ASSERT_TRUE(plugin.Open(QG_PLUGIN_PATH, &error)) << error;
    std::vector<GuideKnob> knobs;
    ASSERT_TRUE(ffglrender::PlanGuide(plugin.Parameters(), {}, {}, &knobs, &error)) << error;
    ASSERT_FALSE(knobs.empty());
    for (const GuideKnob& knob : knobs) {
        for (const ffglrender::GuideTile& tile : knob.tiles) {
            // The added characters are those that joined captions and notes use between names and
            // values.
            for (char c : tile.title + tile.caption + "with =,") {
                // A space is rightly blank, so it counts as drawn from the start; other characters
                // need at least one set pixel.
                bool lit = c == ' ';
                for (int y = 0; y < ffglrender::kGlyphHeight && !lit; ++y) {
                    for (int x = 0; x < ffglrender::kGlyphWidth && !lit; ++x) {
                        lit = ffglrender::GlyphPixel(c, x, y);
                    }
                }
                EXPECT_TRUE(lit) << "no glyph for '" << c << "' in " << tile.title << " " << tile.caption;
            }
        }
    }
}

TEST(KnobGuide, ChosenValuesReplaceAKnobsStops)
{
    std::vector<GuideKnob> knobs;
    std::string error;
    // This call has an extra list of values per knob, which take the place of the usual stops. A
    // value equal to the default keeps its "default:" caption, as 9 does, while 20 stands alone.
    ASSERT_TRUE(ffglrender::PlanGuide(Catalog(), {"Dot_Size", "Material"}, {}, {"Dot_Size=9,20", "Material=Sand Dust"},
                                      &knobs, &error))
        << error;
    const std::vector<std::vector<std::string>> expected = {
        {"Dot Size|default: 9|9", "Dot Size|20|20"},
        {"Material|Sand Dust|2"},
    };
    EXPECT_EQ(Summary(knobs), expected);
    // In turn: a value above the maximum of 40, a name that matches no parameter, and a knob
    // without values.
    for (const char* bad : {"Dot_Size=99", "Nothing=1", "Dot_Size"}) {
        EXPECT_FALSE(ffglrender::PlanGuide(Catalog(), {}, {}, {bad}, &knobs, &error)) << bad;
    }
}

ffglrender::Picture Filled(int w, int h, std::uint8_t grey)
{
    ffglrender::Picture p;
    p.Resize(w, h);
    // Alpha gets the same value as the colours, so two such pictures differ equally in all four
    // channels.
    std::fill(p.pixels.begin(), p.pixels.end(), grey);
    return p;
}

TEST(KnobGuide, NeighbouringTilesCountThePixelsThatMoveBySixLevels)
{
    std::vector<GuideKnob> knobs;
    std::string error;
    ASSERT_TRUE(ffglrender::PlanGuide(Catalog(), {"Dot_Size", "Mix"}, {}, &knobs, &error)) << error;
    // Dot Size: three tiles; the second differs from the first on a quarter
    // of its pixels by 6 levels, the third from the second by 5 only. Mix:
    // two tiles of different sizes.
    std::vector<ffglrender::Picture> tiles = {Filled(4, 4, 100), Filled(4, 4, 100), Filled(4, 4, 105), Filled(4, 4, 0),
                                              Filled(2, 2, 0)};
    for (int x = 0; x < 4; ++x) {
        // One row of four among 16 pixels gives 0.25. Only one channel changes, from 100 to 106,
        // so a single channel reaching six levels is enough to count a pixel.
        tiles[1].Pixel(x, 0)[2] = 106;
    }
    const auto d = ffglrender::MeasureGuide(knobs, tiles);
    // Tiles are compared within a knob only: two pairs for Dot Size and one for Mix, none across
    // the boundary.
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].knob, "Dot Size");
    EXPECT_EQ(d[0].left, "min: 3");
    EXPECT_EQ(d[0].right, "default: 9");
    EXPECT_DOUBLE_EQ(d[0].fraction, 0.25);
    EXPECT_DOUBLE_EQ(d[1].fraction, 0.0); // 5 levels, and 1 on the changed row
    EXPECT_EQ(d[2].knob, "Mix");
    // Both Mix pictures are filled with 0, so the full fraction comes from their sizes, not their
    // pixels.
    EXPECT_DOUBLE_EQ(d[2].fraction, 1.0);
    // The report gives the fraction as a percentage with three decimals, after tab-separated
    // names.
    EXPECT_EQ(ffglrender::GuideReportText({d[0]}), "Dot Size\tmin: 3\tdefault: 9\t25.000\n");
}

TEST(GuideView, ShowsTheWholeFrameShrunkBesideTheRegionForEachMoment)
{
    ffglrender::GuideView view;
    ASSERT_TRUE(ffglrender::ParseGuidePanels("both", &view));
    // The region starts at column 2, row 1 and is 3 wide and 2 high. It ends at column 5, which
    // fits a frame 8 wide but not the one 4 wide tried below.
    ASSERT_TRUE(ffglrender::ParseGuideCrop("2,1,3x2", &view));
    ASSERT_TRUE(ffglrender::ParseGuideMoments("1,3", &view));
    view.shrink = 2;
    std::string error;
    EXPECT_TRUE(ffglrender::CheckGuideView(view, 8, 4, 4, &error)) << error;
    EXPECT_FALSE(ffglrender::CheckGuideView(view, 8, 4, 3, &error)) << "moment 3 of three frames";
    EXPECT_FALSE(ffglrender::CheckGuideView(view, 4, 4, 4, &error)) << "the region leaves the frame";
    EXPECT_EQ(ffglrender::GuideMoments(view, 4), (std::vector<int>{1, 3}));
    int w = 0;
    int h = 0;
    ffglrender::GuideTileSize(view, 8, 4, &w, &h);
    const int gap = ffglrender::kGuidePanelGap;
    // Each moment takes a whole-frame panel 8 / 2 = 4 wide and a region 3 wide. Two moments make
    // four panels with three gaps between them.
    EXPECT_EQ(w, 2 * (4 + 3) + 3 * gap);
    EXPECT_EQ(h, 2);

    // Pixel (x, y) of moment m holds 10 x + y + 100 m in every channel.
    std::vector<ffglrender::Picture> moments(2);
    // Entries 0 and 1 hold the pictures for frames 1 and 3. The largest value is 70 + 3 + 100 =
    // 173, so nothing wraps in a byte.
    for (int m = 0; m < 2; ++m) {
        moments[m].Resize(8, 4);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 8; ++x) {
                std::fill_n(moments[m].Pixel(x, y), 4, static_cast<std::uint8_t>(10 * x + y + 100 * m));
            }
        }
    }
    const ffglrender::Picture tile = ffglrender::ComposeGuideView(view, moments);
    ASSERT_EQ(tile.width, w);
    ASSERT_EQ(tile.height, h);
    EXPECT_EQ(tile.Pixel(0, 0)[0], 6);            // the mean of 0, 10, 1 and 11, rounded
    EXPECT_EQ(tile.Pixel(3, 1)[0], 68);           // of 62, 72, 63 and 73
    EXPECT_EQ(tile.Pixel(4, 0)[3], 0);            // the gap is transparent
    EXPECT_EQ(tile.Pixel(4 + gap, 0)[0], 21);     // the region at 1:1 from (2, 1)
    EXPECT_EQ(tile.Pixel(4 + gap + 2, 1)[0], 42);
    // The second moment starts after 4 + gap + 3 + gap columns; its first block averages 105.5,
    // rounded up to 106.
    EXPECT_EQ(tile.Pixel(7 + 2 * gap, 0)[0], 106); // the second moment
}

} // namespace
