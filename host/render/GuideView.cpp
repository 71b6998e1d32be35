/*
 * Reads the guide's view options from text, checks them against the drawn frames, and builds a
 * tile from the chosen moments. The parsers fill a GuideView, CheckGuideView must accept it before
 * anything is composed, and GuideMoments names the frames to keep. GuideTileSize and
 * ComposeGuideView have to agree on panels and gaps, since the first sets the size of the picture
 * that the second fills.
 */
#include "host/render/GuideView.h"

#include "host/render/CommandLine.h"

#include <algorithm>
#include <sstream>

namespace ffglrender {

namespace {

int PanelsPerMoment(const GuideView& view)
{
    return (view.whole ? 1 : 0) + (view.crop ? 1 : 0);
}

// Each output pixel is the average of a shrink by shrink block. Columns and rows that do not fill
// a block are dropped: a width of 321 at shrink 2 gives 160.
void PasteShrunk(const Picture& frame, int shrink, int left, Picture* tile)
{
    const int w = frame.width / shrink;
    const int h = frame.height / shrink;
    const unsigned count = static_cast<unsigned>(shrink * shrink);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* out = tile->Pixel(left, y);
        for (int x = 0; x < w; ++x, out += 4) {
            unsigned sum[4] = {0, 0, 0, 0};
            for (int sy = 0; sy < shrink; ++sy) {
                const std::uint8_t* in = frame.Pixel(x * shrink, y * shrink + sy);
                for (int sx = 0; sx < shrink; ++sx, in += 4) {
                    for (int c = 0; c < 4; ++c) {
                        sum[c] += in[c];
                    }
                }
            }
            for (int c = 0; c < 4; ++c) {
                // Adding half the count rounds to nearest: at shrink 2 a sum of 10 gives (10 + 2)
                // / 4 = 3. The result cannot pass 255.
                out[c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
            }
        }
    }
}

// Copies row by row without clipping, so the region must lie inside the frame.
void PasteRegion(const Picture& frame, const GuideView& view, int left, Picture* tile)
{
    for (int y = 0; y < view.cropHeight; ++y) {
        std::copy_n(frame.Pixel(view.cropX, view.cropY + y), static_cast<std::size_t>(view.cropWidth) * 4u,
                    tile->Pixel(left, y));
    }
}

} // namespace

bool ParseGuidePanels(const std::string& text, GuideView* view)
{
    if (text != "whole" && text != "crop" && text != "both") {
        return false;
    }
    view->whole = text != "crop";
    view->crop = text != "whole";
    return true;
}

bool ParseGuideCrop(const std::string& text, GuideView* view)
{
    const std::size_t first = text.find(',');
    const std::size_t second = first == std::string::npos ? first : text.find(',', first + 1);
    // For "40,20,64x48" the commas are at 2 and 5, so the middle part is the 2 characters from 3.
    // On failure the view may already hold some of the new values.
    if (second == std::string::npos || !ParseInt(text.substr(0, first), &view->cropX) ||
        !ParseInt(text.substr(first + 1, second - first - 1), &view->cropY) ||
        !ParseSize(text.substr(second + 1), &view->cropWidth, &view->cropHeight)) {
        return false;
    }
    return view->cropX >= 0 && view->cropY >= 0 && view->cropWidth > 0 && view->cropHeight > 0;
}

bool ParseGuideMoments(const std::string& text, GuideView* view)
{
    std::stringstream list(text);
    std::string item;
    // Replaces earlier moments. Order and repeats are kept as typed, and an empty text fails
    // because no item is read.
    view->moments.clear();
    while (std::getline(list, item, ',')) {
        int frame = 0;
        if (!ParseInt(item, &frame) || frame < 0) {
            return false;
        }
        view->moments.push_back(frame);
    }
    return !view->moments.empty();
}

void GuideTileSize(const GuideView& view, int width, int height, int* tileWidth, int* tileHeight)
{
    const int wholeW = view.whole ? width / view.shrink : 0;
    const int wholeH = view.whole ? height / view.shrink : 0;
    const int cropW = view.crop ? view.cropWidth : 0;
    const int cropH = view.crop ? view.cropHeight : 0;
    // No listed moments means one, the last frame, as in GuideMoments.
    const int moments = std::max<int>(1, static_cast<int>(view.moments.size()));
    // For 320x180 at shrink 2 with a 64x100 region and 3 moments: (160 + 64) * 3 + 5 gaps of 4 =
    // 692 wide, and max(90, 100) = 100 high.
    const int panels = PanelsPerMoment(view) * moments;
    *tileWidth = (wholeW + cropW) * moments + (panels - 1) * kGuidePanelGap;
    *tileHeight = std::max(wholeH, cropH);
}

bool CheckGuideView(const GuideView& view, int width, int height, int frameCount, std::string* error)
{
    // Tested first because the other functions divide by shrink and count on at least one panel.
    if (view.shrink < 1 || PanelsPerMoment(view) == 0) {
        *error = "a guide tile shows the whole frame, the region or both";
        return false;
    }
    // The region may touch the edge: cropX 256 with a width of 64 fits a frame 320 wide.
    if (view.crop && (view.cropWidth <= 0 || view.cropX + view.cropWidth > width || view.cropY + view.cropHeight > height)) {
        *error = "the guide's region must lie inside the drawn " + std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    for (int m : view.moments) {
        if (m >= frameCount) {
            *error = "the guide's moment " + std::to_string(m) + " is past the run's " + std::to_string(frameCount) +
                     " frames";
            return false;
        }
    }
    return true;
}

std::vector<int> GuideMoments(const GuideView& view, int frameCount)
{
    // Needs a frameCount of at least 1, or the index would be -1.
    return view.moments.empty() ? std::vector<int>{frameCount - 1} : view.moments;
}

Picture ComposeGuideView(const GuideView& view, const std::vector<Picture>& moments)
{
    Picture tile;
    if (moments.empty()) {
        return tile;
    }
    GuideView sized = view;
    // Only the number of moments affects the size, so it is set to the pictures handed in, even
    // when the view lists none.
    sized.moments.resize(moments.size());
    int width = 0;
    int height = 0;
    GuideTileSize(sized, moments.front().width, moments.front().height, &width, &height);
    tile.Resize(width, height);
    // Clears the gaps and also the space under the shorter panel, as panels are aligned at the
    // top.
    std::fill(tile.pixels.begin(), tile.pixels.end(), std::uint8_t{0});
    int left = 0;
    for (const Picture& frame : moments) {
        if (view.whole) {
            PasteShrunk(frame, view.shrink, left, &tile);
            left += frame.width / view.shrink + kGuidePanelGap;
        }
        if (view.crop) {
            PasteRegion(frame, view, left, &tile);
            left += view.cropWidth + kGuidePanelGap;
        }
    }
    return tile;
}

} // namespace ffglrender
