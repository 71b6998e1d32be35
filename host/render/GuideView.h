// What a guide tile shows of the frames a run drew: the whole frame, shrunk
// by a whole factor so it fits beside the rest; a region at one drawn pixel
// per picture pixel (so the dots themselves can be seen); and one or several
// moments of the run side by side (a strip, for what only shows in motion).
#pragma once

#include "host/render/Picture.h"

#include <string>
#include <vector>

namespace ffglrender {

struct GuideView {
    int shrink = 1;           // the whole frame at 1/shrink of the drawn size
    bool whole = true;        // show the whole frame
    bool crop = false;        // show the region below at 1:1
    int cropX = 0;            // the region, in drawn pixels from the top left
    int cropY = 0;
    int cropWidth = 0;
    int cropHeight = 0;
    std::vector<int> moments; // frames of the run shown, from 0; empty = the last
};

// Pixels between the panels of a tile.
constexpr int kGuidePanelGap = 4;

// "whole", "crop" or "both" into view.
bool ParseGuidePanels(const std::string& text, GuideView* view);
// "X,Y,WxH" into view's region.
bool ParseGuideCrop(const std::string& text, GuideView* view);
// "5,10,15" into view's moments.
bool ParseGuideMoments(const std::string& text, GuideView* view);

// The tile's size for frames drawn at width x height.
void GuideTileSize(const GuideView& view, int width, int height, int* tileWidth, int* tileHeight);

// Fails with the error when the region or a moment lies outside what is drawn.
bool CheckGuideView(const GuideView& view, int width, int height, int frameCount, std::string* error);

// The frame indices of the run to keep, in the order they are shown.
std::vector<int> GuideMoments(const GuideView& view, int frameCount);

// The tile: for each moment in turn, the whole frame shrunk (a box average
// of premultiplied colour) and the region, left to right; the gaps between
// panels are transparent.
Picture ComposeGuideView(const GuideView& view, const std::vector<Picture>& moments);

} // namespace ffglrender
