// The contact sheet: a grid of evenly spaced frames of a render, each
// labelled with its frame number, over a checkerboard so transparency shows.
// Frames are offered one by one as they are rendered; only the chosen ones
// are kept, as thumbnails, so memory does not grow with the clip's length.
#pragma once

#include "host/render/Picture.h"

#include <map>
#include <string>
#include <vector>

namespace ffglrender {

struct SheetSettings {
    int tiles = 12;
    int columns = 4;
    int tileWidth = 320; // pixels; the height follows the frames' aspect
};

struct SheetLayout {
    int tiles = 0;
    int columns = 0;
    int rows = 0;
    int tileWidth = 0;
    int tileHeight = 0;
    int margin = 0;
    int width = 0;
    int height = 0;

    // Top-left corner of tile i (row by row).
    int TileX(int i) const { return margin + (i % columns) * (tileWidth + margin); }
    int TileY(int i) const { return margin + (i / columns) * (tileHeight + margin); }
};

// Grid for `tiles` frames of frameWidth x frameHeight (tiles capped by the
// frame count; the columns by the tiles).
SheetLayout PlanSheet(int frameWidth, int frameHeight, int frameCount, const SheetSettings& settings);

// `tiles` frame numbers spread evenly over 0..frameCount-1, first and last
// included, increasing and distinct.
std::vector<int> PickFrames(int frameCount, int tiles);

// Area-averaged reduction of a premultiplied picture to width x height.
void Shrink(const Picture& source, int width, int height, Picture* out);

class ContactSheet {
public:
    // expectedFrames may be an estimate (a video's frame count): when fewer
    // frames arrive, the last one rendered takes the place of the missing.
    ContactSheet(int frameWidth, int frameHeight, int expectedFrames, bool countIsExact, const SheetSettings& settings);

    // Offers a rendered frame (premultiplied).
    void Offer(int frame, const Picture& picture);

    // The opaque sheet of the frames offered so far.
    Picture Compose() const;

    const std::vector<int>& PlannedFrames() const { return planned_; }

private:
    int frameWidth_;
    int frameHeight_;
    bool countIsExact_;
    SheetSettings settings_;
    std::vector<int> planned_;
    std::map<int, Picture> thumbnails_;
    int lastFrame_ = -1;
    Picture lastThumbnail_;
};

} // namespace ffglrender
