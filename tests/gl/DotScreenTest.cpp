// The plugin as a host sees it: the dot-screen effect's parameter table and
// its look, checked on the pixels of the built library.
#include "host/HostTextures.h"
#include "host/PluginHost.h"

#include "support/PluginSession.h"
#include "support/SharedGlContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using ffglhost::HostFramebuffer;
using ffglhost::InputTexture;
using ffglhost::RgbaImage;

// Drives the built plugin through a host and checks what the host is told and what lands in the
// pixels. The fixture opens and initialises one session per test; Start then makes the target, the
// input and an instance, Set changes parameters by name, and Draw returns one frame read back as
// bytes. Set and Draw use the instance, so Start has to come first. The pixel tests compute dot
// sizes and colours themselves and compare them with the frame. Teardown checks that the host's GL
// state came through unchanged.
struct ParamRow {
    const char* name;
    const char* display;
    // Rows of type 11 are the ones whose options the parameter test walks; the other rows leave
    // the list empty.
    FFUInt32 type;
    float min, max, defaultValue;
    std::vector<const char*> options;
};

// Row i is compared with the plugin's parameter i, so the order of the rows matters as much as
// their contents.
const std::vector<ParamRow>& DotScreenTable()
{
    static const std::vector<ParamRow> table = {
        {"Dot_Size", "Dot Size", 10, 3, 40, 9, {}},
        {"Gap", "Gap", 10, 0, 1, 0.3f, {}},
        {"Glow", "Glow", 10, 0, 1, 0.5f, {}},
        {"Hue", "Hue", 10, 0, 1, 0.7f, {}},
        {"Tint", "Tint", 10, 0, 1, 0.4f, {}},
        {"Volume_3D", "Volume 3D", 10, 0, 1, 0, {}},
        {"Mix", "Mix", 10, 0, 1, 1, {}},
        {"Motion_Mode", "Motion Mode", 11, 0, 1, 0, {"No Motion", "Motion"}},
        {"Motion", "Motion", 10, 0, 1, 1, {}},
        {"Motion_Sens", "Motion Sens", 10, 0, 1, 0.6f, {}},
        {"Motion_Decay", "Motion Decay", 10, 0, 0.99f, 0.92f, {}},
        {"Studio_3D", "Studio 3D", 10, 0, 1, 0, {}},
        {"Debris", "Debris", 10, 0, 1, 0.35f, {}},
        {"Collide", "Collide", 10, 0, 1, 1, {}},
        {"Ground", "Ground", 10, 0, 1, 1, {}},
        // An option's range spans its option values.
        {"Material", "Material", 11, 0, 11, 0,
         {"None", "Auto", "Fragment", "Solid", "Leaf Paper", "Water", "Viscous", "Gas Fire", "Light", "Sparks",
          "Sand Dust", "Digital"}},
        {"Edge_Smooth", "Edge Smooth", 10, 0, 1, 0.8f, {}},
        {"Inertia", "Inertia", 10, 0, 2, 1, {}},
        {"Scope", "Scope", 11, 0, 1, 0, {"Full Frame", "Person"}},
        {"Mask_Source", "Mask Source", 11, 0, 1, 0, {"Alpha (QarAlpha)", "Luma Key"}},
        {"Luma_Key", "Luma Key", 10, 0, 1, 0.12f, {}},
        {"Render_Scale", "Render Scale", 11, 0, 3, 0, {"Auto", "Full", "75%", "50%"}},
    };
    return table;
}

class DotScreenTest : public qgtest::GlTest {
protected:
    void SetUp() override
    {
        qgtest::GlTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it is
        // asked for here before a session is opened.
        if (IsSkipped() || HasFatalFailure())
            return;
        std::string error;
        ASSERT_TRUE(session_.Open(&error)) << error;
        // Borrowed from session_, which stays the owner. It is set only once Open has succeeded,
        // so TearDown can take null to mean there is nothing to undo.
        host_ = session_.host.get();
        ASSERT_TRUE(host_->Initialise().Succeeded());
    }
    void TearDown() override
    {
        if (host_) {
            // Deleting the instance and the textures takes GL calls, which need the context
            // current.
            qgtest::MakeSharedGlContextCurrent();
            // Null when Start never got as far as an instance, or when a test has already
            // deinstantiated its own.
            if (instance_) {
                EXPECT_TRUE(host_->Deinstantiate(instance_).Succeeded());
            }
            input_.Release();
            target_.Release();
            EXPECT_EQ(session_.check.Report(), "") << "the host's GL state changed";
            host_->Deinitialise();
        }
        qgtest::GlTest::TearDown();
    }

    // An instance drawing into a width x height framebuffer from `picture`.
    void Start(int width, int height, const RgbaImage& picture)
    {
        std::string error;
        ASSERT_TRUE(target_.Create(width, height, &error)) << error;
        ASSERT_TRUE(input_.Create(picture, &error)) << error;
        glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer);
        glViewport(0, 0, width, height);
        // The casts are needed because braces do not allow a narrowing conversion from int to an
        // unsigned type.
        const FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(width), static_cast<FFUInt32>(height)};
        const ffglhost::PluginAnswer answer = host_->Instantiate(viewport);
        ASSERT_FALSE(answer.Failed());
        instance_ = answer.Pointer();
    }
    // Takes the value in the parameter's own range, so Dot_Size is set to 40 and not to a
    // fraction. An unknown name gives a negative index and stops here, before the cast could turn
    // it into a huge one.
    void Set(const char* name, float value)
    {
        const int index = host_->FindParameter(name);
        ASSERT_GE(index, 0) << name;
        ASSERT_TRUE(host_->SetParameter(instance_, static_cast<FFUInt32>(index), value).Succeeded());
    }
    RgbaImage Draw()
    {
        RgbaImage out;
        glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer);
        // An EXPECT, because the ASSERT macros return without a value and so cannot be used in a
        // function that returns an image.
        EXPECT_TRUE(session_.DrawFrame(instance_, input_, target_, &out));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return out;
    }

    qgtest::PluginSession session_;
    ffglhost::PluginHost* host_ = nullptr;
    void* instance_ = nullptr;
    InputTexture input_;
    HostFramebuffer target_;
};

TEST_F(DotScreenTest, TheHostSeesTheTwentyTwoParameters)
{
    const std::vector<ParamRow>& table = DotScreenTable();
    // Fatal, so that the loop below never asks for an index the plugin does not have.
    ASSERT_EQ(host_->ParameterCount().Value(), table.size());
    // The display name and the current value are asked of an instance, so one is needed even
    // though nothing is drawn.
    Start(16, 16, ffglhost::MakeSolidImage(16, 16, std::vector<std::uint8_t>{0, 0, 0, 255}.data()));
    for (std::size_t i = 0; i < table.size(); ++i) {
        const ParamRow& row = table[i];
        const FFUInt32 index = static_cast<FFUInt32>(i);
        SCOPED_TRACE(row.name);
        EXPECT_EQ(host_->ParameterNameText(index), row.name);
        EXPECT_EQ(host_->DisplayNameText(instance_, index), row.display);
        EXPECT_EQ(host_->ParameterType(index).Value(), row.type);
        EXPECT_FLOAT_EQ(host_->ParameterDefault(index).Float(), row.defaultValue);
        // A fresh instance must start at the declared default, not merely announce it.
        EXPECT_FLOAT_EQ(host_->GetParameter(instance_, index).Float(), row.defaultValue);
        RangeStruct range{};
        ASSERT_TRUE(host_->Range(index, &range).Succeeded());
        EXPECT_FLOAT_EQ(range.min, row.min);
        EXPECT_FLOAT_EQ(range.max, row.max);
        if (row.type == 11) {
            ASSERT_EQ(host_->OptionCount(index).Value(), row.options.size());
            for (std::size_t k = 0; k < row.options.size(); ++k) {
                EXPECT_EQ(std::string(host_->OptionName(index, static_cast<FFUInt32>(k)).Text()), row.options[k]);
                // An option's value is its own index: "Fragment", the third Material, answers 2.
                EXPECT_EQ(host_->OptionValue(index, static_cast<FFUInt32>(k)).Float(), static_cast<float>(k));
            }
        }
    }
}

// Period of the alpha pattern along one column, or 0 when it has none up to 20.
int AlphaPeriod(const RgbaImage& image, int x)
{
    // Shortest period first, since a pattern that repeats every 6 rows also repeats every 12 and
    // 18. A column of constant alpha gives 2, so a flat picture cannot pass for the pitches
    // expected below.
    for (int p = 2; p <= 20; ++p) {
        bool repeats = true;
        for (int y = 0; y + p < image.height && repeats; ++y)
            repeats = std::abs(image.At(x, y)[3] - image.At(x, y + p)[3]) <= 1;
        if (repeats)
            return p;
    }
    return 0;
}

TEST_F(DotScreenTest, DotsKeepTheirRowCountWhateverTheOutputHeight)
{
    const std::uint8_t colour[4] = {200, 150, 100, 255};
    const struct {
        // The pitch is Dot_Size scaled by height / 1080. The default of 9 gives 9 pixels at 1080
        // and 9 * 720 / 1080 = 6 at 720, which is 120 rows of dots both times.
        int height, pitch;
    } cases[] = {{1080, 9}, {720, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        // Narrow outputs would make tall analysis fields (480 wide at the
        // output's aspect) and slow frames; 480 wide keeps them at c.height.
        Start(480, c.height, ffglhost::MakeSolidImage(480, c.height, colour));
        const RgbaImage out = Draw();
        EXPECT_EQ(AlphaPeriod(out, 4), c.pitch);
        // Column 17 is the last column of a cell at both pitches (9 + 8 and 2 * 6 + 5), so the
        // repeat is checked at a cell's edge as well as through the dots.
        EXPECT_EQ(AlphaPeriod(out, 17), c.pitch);
        // Dots, not a flat picture: centres opaque, corners nearly clear.
        const int centre = c.pitch / 2;
        EXPECT_EQ(out.At(centre, centre)[3], 255);
        EXPECT_LT(out.At(0, 0)[3], 40);
        EXPECT_TRUE(host_->Deinstantiate(instance_).Succeeded());
        // Start makes a new instance for the next height; after the last one, null keeps TearDown
        // from deinstantiating the same instance twice.
        instance_ = nullptr;
        input_.Release();
        target_.Release();
    }
}

// Dot_Size 40 at 1080 lines makes 40-pixel cells; the row through the first
// row of centres (y = 20) shows each dot's width.
TEST_F(DotScreenTest, GapSetsTheDotRadius)
{
    const std::uint8_t white[4] = {255, 255, 255, 255};
    const struct {
        // The radius is a fraction of the cell, 0.5 - 0.35 * gap: 0.5 fills the cell from side to
        // side, and 0.15 is the smallest dot.
        float gap, radius;
    } cases[] = {{0.0f, 0.5f}, {1.0f, 0.15f}};
    Start(480, 1080, ffglhost::MakeSolidImage(480, 1080, white));
    Set("Dot_Size", 40.0f);
    // Glow would add alpha outside the dot, and those pixels would be counted as covered.
    Set("Glow", 0.0f);
    for (const auto& c : cases) {
        Set("Gap", c.gap);
        const RgbaImage out = Draw();
        int covered = 0, solid = 0;
        for (int x = 0; x < 40; ++x) {
            covered += out.At(x, 20)[3] > 0 ? 1 : 0;
            solid += out.At(x, 20)[3] == 255 ? 1 : 0;
        }
        // Coverage fades from radius - 0.08 cell to the radius.
        EXPECT_NEAR(covered, 2.0f * c.radius * 40.0f, 2.0f) << "gap " << c.gap;
        // In pixels, gap 0 expects 40 covered and 33.6 solid, gap 1 expects 12 and 5.6. The
        // tolerance of 2 allows for counting whole pixels.
        EXPECT_NEAR(solid, 2.0f * (c.radius - 0.08f) * 40.0f, 2.0f) << "gap " << c.gap;
    }
}

// 20-pixel cells (Dot_Size 20 at 1080 lines) over a picture of 20-pixel
// blocks: block (i, j) holds the colour of cell (i, j).
RgbaImage CellBlocks(int width, int height, int cell)
{
    RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int i = x / cell, j = y / cell;
            std::uint8_t* p = image.At(x, y);
            // Every third cell is transparent; the others opaque, darkish.
            const bool clear = (i + 2 * j) % 3 == 0;
            // The opaque colours stay at or below 110, 115 and 80. Even after the lighting checked
            // in the next test they remain under 1, so clamping cannot hide a wrong result.
            p[0] = clear ? 0 : static_cast<std::uint8_t>(20 + 30 * (i % 4));
            p[1] = clear ? 0 : static_cast<std::uint8_t>(15 + 25 * (j % 5));
            p[2] = clear ? 0 : static_cast<std::uint8_t>(60 + 10 * ((i + j) % 3));
            p[3] = clear ? 0 : 255;
        }
    }
    return image;
}

TEST_F(DotScreenTest, CellsShowTheirOwnColourAsDotsAndNothingBetween)
{
    const int cell = 20, width = 480, height = 1080;
    const RgbaImage picture = CellBlocks(width, height, cell);
    Start(width, height, picture);
    Set("Dot_Size", 20.0f);
    Set("Glow", 0.0f);
    Set("Tint", 0.0f);
    const RgbaImage out = Draw();
    // The dot radius at the default Gap of 0.3: 0.395 of a cell, or 7.9 pixels here.
    const float rr = 0.5f - 0.3f * 0.35f;
    int outside = 0, clearCells = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 120; ++x) {
            // Distance from the pixel's centre to its cell's centre, in cells. For x = 29 that is
            // 29.5 / 20 - 1.5 = -0.025.
            const float dx = (x + 0.5f) / cell - (std::floor(x / static_cast<float>(cell)) + 0.5f);
            const float dy = (y + 0.5f) / cell - (std::floor(y / static_cast<float>(cell)) + 0.5f);
            const float r = std::sqrt(dx * dx + dy * dy);
            const std::uint8_t* o = out.At(x, y);
            const std::uint8_t* centre = picture.At((x / cell) * cell + cell / 2, (y / cell) * cell + cell / 2);
            const bool transparentCell = centre[3] == 0;
            // The extra 0.01 leaves out pixels right on the rim, where rounding decides whether
            // they are covered.
            if (r > rr + 0.01f || transparentCell) {
                // Without glow the effect is transparent between the dots,
                // and a cell centred on alpha 0 shows nothing at all.
                outside += (o[0] | o[1] | o[2] | o[3]) != 0 ? 1 : 0;
                // Counts pixels, not cells: each clear cell in the area adds 400.
                clearCells += transparentCell ? 1 : 0;
            }
            // Only the four pixels around the centre qualify: their offsets of 0.025 give r =
            // 0.035, while the next ones out are at 0.075 or more.
            if (r < 0.05f && !transparentCell) {
                // Tint 0: the centre shows the cell's colour lit by 1.6 plus
                // the highlight that grows with its luma squared.
                const float c[3] = {centre[0] / 255.0f, centre[1] / 255.0f, centre[2] / 255.0f};
                const float lum = 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
                const float highlight[3] = {0.9f, 0.95f, 1.0f};
                for (int k = 0; k < 3; ++k) {
                    // For cell (1, 0), coloured (50, 15, 70), the luma is about 0.124, so red is
                    // 0.196 * 1.6 + 0.9 * 0.0155 * 0.6 = 0.322, or about 82 of 255.
                    const float expected = std::min(1.0f, c[k] * 1.6f + highlight[k] * lum * lum * 0.6f);
                    EXPECT_NEAR(o[k], expected * 255.0f, 2.0f) << x << "," << y << " channel " << k;
                }
                EXPECT_EQ(o[3], 255);
            }
        }
    }
    EXPECT_EQ(outside, 0) << "fragments outside the dots or in clear cells that are not (0, 0, 0, 0)";
    // Makes sure the area held transparent cells at all; without any, that half of the check would
    // pass untested.
    EXPECT_GT(clearCells, 0);
}

TEST_F(DotScreenTest, MixZeroReproducesTheInput)
{
    const RgbaImage picture = qgtest::MakeTestPicture(96, 64);
    Start(96, 64, picture);
    Set("Mix", 0.0f);
    // Glow, Tint and Volume_3D are at their maximum so that any trace of the effect left at Mix 0
    // would show.
    Set("Glow", 1.0f);
    Set("Tint", 1.0f);
    Set("Volume_3D", 1.0f);
    EXPECT_LE(qgtest::MaxChannelDifference(Draw(), picture), 1);
}

TEST_F(DotScreenTest, NoChannelEverExceedsItsAlpha)
{
    const RgbaImage picture = qgtest::MakeTestPicture(96, 64);
    Start(96, 64, picture);
    // The settings pile up, as nothing is reset between draws. The last frame therefore mixes at
    // 0.6 with all the earlier ones still in force.
    const struct {
        const char* name;
        float value;
    } settings[] = {{"Glow", 1.0f}, {"Tint", 1.0f}, {"Hue", 0.1f}, {"Volume_3D", 1.0f}, {"Studio_3D", 1.0f},
                    {"Dot_Size", 3.0f}, {"Mix", 0.6f}};
    for (const auto& s : settings) {
        Set(s.name, s.value);
        const RgbaImage out = Draw();
        int above = 0;
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x) {
                const std::uint8_t* p = out.At(x, y);
                // Premultiplied colour can be at most its alpha, so one larger channel is enough
                // to count the pixel.
                above += (p[0] > p[3] || p[1] > p[3] || p[2] > p[3]) ? 1 : 0;
            }
        EXPECT_EQ(above, 0) << "after " << s.name << " = " << s.value;
    }
}

} // namespace
