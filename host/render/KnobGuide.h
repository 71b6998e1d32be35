// The picture guide to a plugin's knobs: every parameter at its minimum,
// default and maximum (or at each of its options, or off and on), the others
// at their defaults, one labelled tile each, one knob per row of the grid.
// Planning and composing are pure; GuideJob renders the tiles.
#pragma once

#include "host/render/ParameterCatalog.h"
#include "host/render/Picture.h"

#include <string>
#include <vector>

namespace ffglrender {

struct GuideTile {
    ParameterSetting setting; // the knob and the value it is shown at
    std::string title;        // the display name: "Dot Size"
    std::string caption;      // "min: 3", "default: 9", "Sparks", "default: None"
    bool isDefault = false;   // the knob's default value, drawn in its own colour
    std::vector<ParameterSetting> context; // sent before the knob, so that it shows
    std::string note;         // the context as the tile says it: "with Material Sparks"
    bool movesKnob = true;    // false: the settings as given, no knob moved
};

// The tiles of one knob, left to right.
struct GuideKnob {
    std::vector<GuideTile> tiles;
};

// The knobs of the guide in the plugin's order; `only` (names, as --set
// takes them) keeps just those. Text parameters, which have no value to
// show, are left out. A value that is both the minimum and the default (or
// the default and the maximum) gets one tile: "min = default: 0".
// `with` holds "KNOB[,KNOB...]:Name=value" texts: a knob that does nothing
// until another is set (Debris without a Material) is shown with that
// setting, and its tiles say so. Fails with the error naming a name or value
// that is not the plugin's.
bool PlanGuide(const std::vector<ParameterInfo>& parameters, const std::vector<std::string>& only,
               const std::vector<std::string>& with, std::vector<GuideKnob>* knobs, std::string* error);
// The same, with `values` holding "KNOB=v1,v2,..." texts: such a knob is
// shown at those values instead (Hue at 0, 0.35 and 0.7, since 0 and 1 look
// alike), each value as --set takes it.
bool PlanGuide(const std::vector<ParameterInfo>& parameters, const std::vector<std::string>& only,
               const std::vector<std::string>& with, const std::vector<std::string>& values,
               std::vector<GuideKnob>* knobs, std::string* error);

// How much neighbouring tiles of a knob differ: the share of their pixels
// where a channel differs by more than 2 % (6 of 255 or more).
struct NeighbourDifference {
    std::string knob;  // the title
    std::string left;  // the captions of the two tiles
    std::string right;
    double fraction = 0.0;
};
constexpr int kGuideDifferenceStep = 6;

// Every pair of neighbouring tiles of every knob, in order; tilePictures as
// for ComposeGuide. Tiles of different sizes count as wholly different.
std::vector<NeighbourDifference> MeasureGuide(const std::vector<GuideKnob>& knobs,
                                              const std::vector<Picture>& tilePictures);

// One pair a line: knob, left caption, right caption, the share in percent,
// separated by tabs.
std::string GuideReportText(const std::vector<NeighbourDifference>& differences);

// Where everything goes on the guide.
struct GuideLayout {
    int columns = 0;
    int tileWidth = 0;
    int tileHeight = 0;
    int labelHeight = 0; // the strip above each tile: two lines, three with notes
    int headerHeight = 0;
    int margin = 0;
    int width = 0;
    int height = 0;
    std::vector<int> tileRow; // the grid row of every tile, in knob order
    std::vector<int> tileColumn;

    int CellX(int tile) const { return margin + tileColumn[static_cast<std::size_t>(tile)] * (tileWidth + margin); }
    // Top of the tile's label strip; the picture starts labelHeight below.
    int CellY(int tile) const
    {
        return headerHeight + margin + tileRow[static_cast<std::size_t>(tile)] * (labelHeight + tileHeight + margin);
    }
};

// Every knob starts a new row and wraps after `columns` tiles.
GuideLayout PlanGuideLayout(const std::vector<GuideKnob>& knobs, int columns, int tileWidth, int tileHeight);

// The opaque guide: the header line over the grid, each tile's picture
// (premultiplied, tileWidth x tileHeight, in knob order) over a checkerboard
// under its title and caption. A line too wide for its tile at the labels'
// size is drawn at half size.
Picture ComposeGuide(const GuideLayout& layout, const std::vector<GuideKnob>& knobs,
                     const std::vector<Picture>& tilePictures, const std::string& header);

} // namespace ffglrender
