// The Material option to a row of the material table: rounding, "Auto" and
// the effect's default row, clamped to the table.
#include "debris/MaterialTable.h"
#include "effects/Kalo_Glimmet.h"
#include "fx/FXBase.h"

#include <gtest/gtest.h>

namespace {

class DefaultRowProbe final : public fx::FXBase {
public:
    explicit DefaultRowProbe(int material) { SetupEffect("void main() { fragColor = vec4(0.0); }\n", false, material, 0); }
};

TEST(MaterialRow, OptionValueRoundsAndAutoTakesTheDefaultRow)
{
    const struct {
        float value;
        int defaultRow;
        int row;
    } cases[] = {
        {1.0f, 6, 6},   // "Auto" with the dot-screen effect's row: "Light"
        {1.4f, 6, 6},   // still "Auto"
        {1.6f, 6, 0},   // "Fragment"
        {2.0f, 6, 0},   // "Fragment"
        {8.0f, 3, 6},   // "Light"
        {11.0f, 0, 9},  // "Digital"
        {11.4f, 0, 9},
        {14.0f, 0, 9},  // beyond the list: the last row
        {0.6f, 4, 4},   // rounds to "Auto"
        {1.0f, -3, 0},  // a default row outside the table is clamped
        {1.0f, 12, 9},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(debris::MaterialRowIndex(c.value, c.defaultRow), c.row)
            << "Material " << c.value << " default row " << c.defaultRow;
    }
}

TEST(MaterialRow, OnlyNoneLeavesTheLayerOff)
{
    EXPECT_FALSE(debris::MaterialChosen(0.0f));
    EXPECT_FALSE(debris::MaterialChosen(0.49f));
    EXPECT_TRUE(debris::MaterialChosen(0.51f));
    EXPECT_TRUE(debris::MaterialChosen(11.0f));
}

TEST(MaterialRow, DefaultRowGivenAtSetupIsClampedAndTheDotScreenGivesLight)
{
    EXPECT_EQ(DefaultRowProbe(-3).DefaultDebrisMaterial(), 0);
    EXPECT_EQ(DefaultRowProbe(12).DefaultDebrisMaterial(), 9);
    Kalo_Glimmet dots;
    EXPECT_EQ(debris::MaterialRowIndex(1.0f, dots.DefaultDebrisMaterial()), 6);
    EXPECT_EQ(debris::kMaterials[6].mShape, 5) << "row 6 is the light mote";
}

} // namespace
