/*
 * Plans, draws and measures a picture sheet that shows each chosen parameter at several values.
 * PlanGuide turns the parameter list and the user's texts into rows of tiles, PlanGuideLayout
 * gives each tile a grid cell, and ComposeGuide paints the labels and the rendered pictures into
 * those cells. MeasureGuide and GuideReportText take the same pictures and report how much
 * side-by-side tiles differ. The steps share no state, only an order: tiles are counted knob by
 * knob, left to right, and that running count indexes both the layout and the pictures, so all
 * steps must get the same knobs.
 */
#include "host/render/KnobGuide.h"

#include "host/render/AlphaConversion.h"
#include "host/render/BitmapFont.h"
#include "host/render/SheetStyle.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace ffglrender {

namespace {

// The pad and the gap below enter both the strip height in PlanGuideLayout and the drawing
// positions in ComposeGuide, so a change here moves both together.
constexpr int kLabelPad = 4;
constexpr int kLineGap = 3;
const std::uint8_t kTitleColour[4] = {255, 255, 255, 255};
const std::uint8_t kCaptionColour[4] = {170, 200, 255, 255};
const std::uint8_t kDefaultColour[4] = {255, 210, 90, 255};
const std::uint8_t kNoteColour[4] = {150, 150, 150, 255};

// Folds a name for comparison: "Dot_Size" and "dot size" both become "dot size". The cast to
// unsigned char is needed because tolower is undefined for negative char values.
std::string Lowered(const std::string& text)
{
    std::string out;
    for (char c : text) {
        out += c == '_' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// Exact name first, then the same name ignoring case with spaces for
// underscores, as --set finds it.
const ParameterInfo* FindKnob(const std::vector<ParameterInfo>& parameters, const std::string& name)
{
    // A full pass for the exact name comes first, so that an earlier parameter differing only in
    // case cannot win over it. The pointer returned points into the vector, and PlanGuide
    // subtracts data() from it to get the position.
    for (const ParameterInfo& p : parameters) {
        if (p.name == name) {
            return &p;
        }
    }
    for (const ParameterInfo& p : parameters) {
        if (Lowered(p.name) == Lowered(name)) {
            return &p;
        }
    }
    return nullptr;
}

// Fills all but the context and the note, which PlanGuide adds once the knob's tiles exist. The
// default is recognised by exact float equality.
GuideTile Tile(const ParameterInfo& p, float value, const std::string& caption)
{
    GuideTile tile;
    tile.isDefault = value == p.defaultValue;
    tile.setting.index = p.index;
    tile.setting.value = value;
    tile.title = DisplayName(p.name);
    tile.caption = caption;
    return tile;
}

// The knob at the given values, each captioned as a performer reads it.
GuideKnob KnobTilesAt(const ParameterInfo& p, const std::vector<float>& values)
{
    GuideKnob knob;
    for (float value : values) {
        const std::string text = ValueText(p, value);
        knob.tiles.push_back(Tile(p, value, value == p.defaultValue ? "default: " + text : text));
    }
    return knob;
}

// Options get a tile per option value and booleans get 0 and 1; other types get their range stops.
GuideKnob KnobTiles(const ParameterInfo& p)
{
    if (p.type == ffgl::kTypeOption || IsBooleanKind(p.type)) {
        return KnobTilesAt(p, p.type == ffgl::kTypeOption ? p.optionValues : std::vector<float>{0.0f, 1.0f});
    }
    GuideKnob knob;
    // Minimum, default, maximum; a value shared by two roles is one tile.
    const struct {
        const char* role;
        float value;
    } stops[] = {{"min", p.min}, {"default", p.defaultValue}, {"max", p.max}};
    std::string roles;
    // Roles pile up while the next stop has the same value, and the tile is made at the last of
    // them. With min 0, default 0 and max 1 the first pass only stores "min", the second makes
    // "min = default: 0" and the third "max: 1".
    for (std::size_t i = 0; i < 3; ++i) {
        roles += (roles.empty() ? "" : " = ") + std::string(stops[i].role);
        if (i + 1 < 3 && stops[i + 1].value == stops[i].value) {
            continue;
        }
        knob.tiles.push_back(Tile(p, stops[i].value, roles + ": " + FormatNumber(stops[i].value)));
        roles.clear();
    }
    return knob;
}

double DifferingShare(const Picture& a, const Picture& b)
{
    // The empty check also keeps the division at the end from dividing by zero.
    if (a.width != b.width || a.height != b.height || a.pixels.empty()) {
        return 1.0;
    }
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.pixels.size(); i += 4) {
        for (std::size_t c = 0; c < 4; ++c) {
            // With a step of 6, channel values 100 and 105 count as equal, 100 and 106 as
            // different. The break counts a pixel once however many of its channels differ.
            if (std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c])) >= kGuideDifferenceStep) {
                ++differing;
                break;
            }
        }
    }
    return static_cast<double>(differing) / static_cast<double>(a.pixels.size() / 4);
}

// A label line at the labels' size, or at half size when it would not fit.
void DrawLine(Picture* guide, int x, int y, int width, const std::string& text, const std::uint8_t rgba[4])
{
    const int scale = TextWidth(text, kSheetLabelScale) <= width - 2 * kLabelPad ? kSheetLabelScale : 1;
    // Half-size text is centred in the height of a full-size line, so the lines below keep their
    // places.
    DrawText(guide, x + kLabelPad, y + (TextHeight(kSheetLabelScale) - TextHeight(scale)) / 2, text, scale, rgba);
}

} // namespace

bool PlanGuide(const std::vector<ParameterInfo>& parameters, const std::vector<std::string>& only,
               const std::vector<std::string>& with, std::vector<GuideKnob>* knobs, std::string* error)
{
    return PlanGuide(parameters, only, with, {}, knobs, error);
}

bool PlanGuide(const std::vector<ParameterInfo>& parameters, const std::vector<std::string>& only,
               const std::vector<std::string>& with, const std::vector<std::string>& values,
               std::vector<GuideKnob>* knobs, std::string* error)
{
    // Cleared first and filled only after every text has been checked, so a failed call leaves the
    // list empty.
    knobs->clear();
    // Per parameter: the values it is shown at instead of its stops.
    std::vector<std::vector<float>> shownAt(parameters.size());
    for (const std::string& text : values) {
        const std::size_t equals = text.find('=');
        const ParameterInfo* p = equals == std::string::npos ? nullptr : FindKnob(parameters, text.substr(0, equals));
        if (!p) {
            *error = "bad guide values '" + text + "': expected KNOB=v1,v2,... with a parameter of the plugin";
            return false;
        }
        std::stringstream list(text.substr(equals + 1));
        std::string value;
        while (std::getline(list, value, ',')) {
            ParameterSetting setting;
            // The assignment is rebuilt with the parameter's own name, so "hue=0,0.35" for a knob
            // called Hue is resolved as "Hue=0" and then "Hue=0.35".
            if (!ResolveAssignment(parameters, p->name + "=" + value, &setting, error)) {
                *error = "bad guide values '" + text + "': " + *error;
                return false;
            }
            shownAt[static_cast<std::size_t>(p - parameters.data())].push_back(setting.value);
        }
    }
    // Per parameter: what it is shown with.
    std::vector<std::vector<ParameterSetting>> contexts(parameters.size());
    std::vector<std::string> notes(parameters.size());
    for (const std::string& text : with) {
        const std::size_t colon = text.find(':');
        ParameterSetting setting;
        // The order matters: the text after the colon is resolved only once a colon with something
        // before it is known to exist. The message below repeats the test because *error holds a
        // reason only if ResolveAssignment ran.
        if (colon == std::string::npos || colon == 0 ||
            !ResolveAssignment(parameters, text.substr(colon + 1), &setting, error)) {
            *error = "bad guide setting '" + text + "'" + (colon == std::string::npos || colon == 0
                                                               ? std::string(": expected KNOB[,KNOB...]:Name=value")
                                                               : ": " + *error);
            return false;
        }
        // The index serves as a position here, so the list must hold each parameter at the
        // position its index names.
        const ParameterInfo& set = parameters[setting.index];
        std::stringstream names(text.substr(0, colon));
        std::string name;
        while (std::getline(names, name, ',')) {
            const ParameterInfo* p = FindKnob(parameters, name);
            if (!p) {
                *error = "unknown parameter '" + name + "' in the guide setting '" + text + "'";
                return false;
            }
            const std::size_t i = static_cast<std::size_t>(p - parameters.data());
            // Several settings for one knob add up in the order given, and the note grows in step,
            // as in "with Material Sparks, Dot Size 14".
            contexts[i].push_back(setting);
            notes[i] += (notes[i].empty() ? "with " : ", ") + DisplayName(set.name) + " " + ValueText(set, setting.value);
        }
    }
    // With no names in only, every parameter starts out chosen.
    std::vector<bool> chosen(parameters.size(), only.empty());
    for (const std::string& name : only) {
        const ParameterInfo* p = FindKnob(parameters, name);
        if (!p) {
            *error = "unknown parameter '" + name + "' for the guide; --list shows every parameter";
            return false;
        }
        chosen[static_cast<std::size_t>(p - parameters.data())] = true;
    }
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        // A text parameter is skipped even when it was asked for by name.
        if (chosen[i] && !IsTextKind(parameters[i].type)) {
            knobs->push_back(shownAt[i].empty() ? KnobTiles(parameters[i]) : KnobTilesAt(parameters[i], shownAt[i]));
            for (GuideTile& tile : knobs->back().tiles) {
                tile.context = contexts[i];
                tile.note = notes[i];
            }
        }
    }
    return true;
}

GuideLayout PlanGuideLayout(const std::vector<GuideKnob>& knobs, int columns, int tileWidth, int tileHeight)
{
    GuideLayout layout;
    // At least one column, as the column count is a divisor below.
    layout.columns = std::max(1, columns);
    layout.tileWidth = tileWidth;
    layout.tileHeight = tileHeight;
    layout.margin = kSheetMargin;
    // A single note anywhere gives all strips a third line, because CellY relies on every row
    // having the same height.
    bool notes = false;
    for (const GuideKnob& knob : knobs) {
        for (const GuideTile& tile : knob.tiles) {
            notes = notes || !tile.note.empty();
        }
    }
    const int lines = notes ? 3 : 2;
    layout.labelHeight = lines * TextHeight(kSheetLabelScale) + (lines - 1) * kLineGap + 2 * kLabelPad;
    layout.headerHeight = TextHeight(kSheetLabelScale) + 2 * kLabelPad + kSheetMargin;
    int row = 0;
    int usedColumns = 0;
    for (const GuideKnob& knob : knobs) {
        for (std::size_t i = 0; i < knob.tiles.size(); ++i) {
            const int column = static_cast<int>(i) % layout.columns;
            // A knob's first tile is also in column 0, but its row was already begun after the
            // previous knob. With 4 columns, 6 tiles fill row 0 and two cells of row 1, and the
            // next knob starts on row 2.
            if (i > 0 && column == 0) {
                ++row;
            }
            layout.tileRow.push_back(row);
            layout.tileColumn.push_back(column);
            usedColumns = std::max(usedColumns, column + 1);
        }
        // A knob without tiles, such as an option parameter with no values, takes up no row.
        if (!knob.tiles.empty()) {
            ++row;
        }
    }
    // Sized by the columns in use, not those allowed: three tiles of 100 pixels need 3 * 108 + 8 =
    // 332.
    layout.width = usedColumns * (tileWidth + kSheetMargin) + kSheetMargin;
    layout.height = layout.headerHeight + row * (layout.labelHeight + tileHeight + kSheetMargin) + kSheetMargin;
    return layout;
}

Picture ComposeGuide(const GuideLayout& layout, const std::vector<GuideKnob>& knobs,
                     const std::vector<Picture>& tilePictures, const std::string& header)
{
    Picture guide;
    // A header wider than the grid widens the picture; the grid stays at the left.
    guide.Resize(std::max(layout.width, TextWidth(header, kSheetLabelScale) + 2 * kSheetMargin), layout.height);
    FillRect(&guide, 0, 0, guide.width, guide.height, kSheetBackground);
    DrawText(&guide, kSheetMargin, kSheetMargin + kLabelPad, header, kSheetLabelScale, kTitleColour);

    std::size_t t = 0;
    for (const GuideKnob& knob : knobs) {
        for (const GuideTile& tile : knob.tiles) {
            const int x = layout.CellX(static_cast<int>(t));
            const int y = layout.CellY(static_cast<int>(t));
            DrawLine(&guide, x, y + kLabelPad, layout.tileWidth, tile.title, kTitleColour);
            DrawLine(&guide, x, y + kLabelPad + TextHeight(kSheetLabelScale) + kLineGap, layout.tileWidth, tile.caption,
                     tile.isDefault ? kDefaultColour : kCaptionColour);
            // In a two-line layout every note is empty, so no text falls outside the strip.
            DrawLine(&guide, x, y + kLabelPad + 2 * (TextHeight(kSheetLabelScale) + kLineGap), layout.tileWidth, tile.note,
                     kNoteColour);
            // A tile without a picture still gets its labels and keeps its cell.
            if (t < tilePictures.size()) {
                const Picture& picture = tilePictures[t];
                const int top = y + layout.labelHeight;
                // A larger picture is cropped to the cell, a smaller one sits at its top left.
                const int w = std::min(picture.width, layout.tileWidth);
                const int h = std::min(picture.height, layout.tileHeight);
                for (int py = 0; py < h; ++py) {
                    const std::uint8_t* in = picture.Row(py);
                    std::uint8_t* out = guide.Pixel(x, top + py);
                    for (int px = 0; px < w; ++px, in += 4, out += 4) {
                        // The colour is already multiplied by alpha, so only the board is
                        // weighted. For alpha 128 over a grey of 200, under is 200 * 127 / 255 =
                        // 99, and a red of 100 becomes 199.
                        const unsigned under = CheckerboardGrey(px, py) * (255u - in[3]) / 255u;
                        for (int c = 0; c < 3; ++c) {
                            // The limit keeps a colour brighter than its alpha allows from
                            // wrapping round in the byte.
                            out[c] = static_cast<std::uint8_t>(std::min(255u, in[c] + under));
                        }
                        out[3] = 255;
                    }
                }
            }
            ++t;
        }
    }
    return guide;
}

std::vector<NeighbourDifference> MeasureGuide(const std::vector<GuideKnob>& knobs,
                                              const std::vector<Picture>& tilePictures)
{
    std::vector<NeighbourDifference> out;
    std::size_t first = 0;
    for (const GuideKnob& knob : knobs) {
        // Written as i + 1 < size because size - 1 would wrap for a knob without tiles. A pair is
        // measured only when both its pictures are there.
        for (std::size_t i = 0; i + 1 < knob.tiles.size() && first + i + 1 < tilePictures.size(); ++i) {
            NeighbourDifference d;
            d.knob = knob.tiles[i].title;
            d.left = knob.tiles[i].caption;
            d.right = knob.tiles[i + 1].caption;
            d.fraction = DifferingShare(tilePictures[first + i], tilePictures[first + i + 1]);
            out.push_back(d);
        }
        // Steps over all the knob's tiles, so no pair spans two knobs: knobs of 3 and 2 tiles give
        // the pairs 0-1, 1-2 and 3-4.
        first += knob.tiles.size();
    }
    return out;
}

std::string GuideReportText(const std::vector<NeighbourDifference>& differences)
{
    std::string out;
    char share[32];
    for (const NeighbourDifference& d : differences) {
        // A fraction of 0.0125 is written as 1.250.
        std::snprintf(share, sizeof share, "%.3f", d.fraction * 100.0);
        out += d.knob + "\t" + d.left + "\t" + d.right + "\t" + share + "\n";
    }
    return out;
}

} // namespace ffglrender
