/*
 * Builds a contact sheet in two phases. The constructor fixes which frame numbers are wanted,
 * Offer shrinks matching frames to thumbnails as they arrive, and Compose lays the thumbnails out
 * and blends them over a checkerboard with number labels. PlanSheet supplies the geometry to both
 * phases, so a stored thumbnail has exactly the size of its tile. When the frame count is only an
 * estimate, the latest unplanned frame is kept as well, so the sheet can still end on the real
 * last frame.
 */
#include "host/render/ContactSheet.h"

#include "host/render/AlphaConversion.h"
#include "host/render/BitmapFont.h"
#include "host/render/SheetStyle.h"

#include <algorithm>
#include <cmath>

namespace ffglrender {

namespace {

constexpr int kLabelPad = 3;
const std::uint8_t kLabelBox[4] = {0, 0, 0, 255};
const std::uint8_t kLabelText[4] = {255, 255, 255, 255};

} // namespace

SheetLayout PlanSheet(int frameWidth, int frameHeight, int frameCount, const SheetSettings& settings)
{
    SheetLayout layout;
    layout.tiles = std::max(0, std::min(settings.tiles, frameCount));
    // An all-zero layout is the signal for "nothing to draw"; Offer and Compose both test its tile
    // count.
    if (layout.tiles == 0 || frameWidth <= 0 || frameHeight <= 0) {
        layout.tiles = 0;
        return layout;
    }
    layout.columns = std::max(1, std::min(settings.columns, layout.tiles));
    // Rounds up so a partly filled last row gets its space: 5 tiles in 4 columns give (5 + 3) / 4
    // = 2 rows.
    layout.rows = (layout.tiles + layout.columns - 1) / layout.columns;
    layout.tileWidth = std::max(1, settings.tileWidth);
    // A 1280x720 frame with 320-pixel tiles gets a height of 180. The lower limit of 1 keeps very
    // wide frames from rounding to nothing.
    layout.tileHeight = std::max(1, static_cast<int>(std::lround(static_cast<double>(layout.tileWidth) * frameHeight / frameWidth)));
    layout.margin = kSheetMargin;
    // One margin goes with each column and one more closes the right edge; the height follows the
    // same pattern.
    layout.width = layout.columns * (layout.tileWidth + kSheetMargin) + kSheetMargin;
    layout.height = layout.rows * (layout.tileHeight + kSheetMargin) + kSheetMargin;
    return layout;
}

std::vector<int> PickFrames(int frameCount, int tiles)
{
    std::vector<int> frames;
    tiles = std::min(tiles, frameCount);
    if (tiles <= 0) {
        return frames;
    }
    // Handled apart because the spacing formula below would divide by tiles - 1, which is zero.
    if (tiles == 1) {
        frames.push_back(0);
        return frames;
    }
    // With tiles <= frameCount the spacing is at least 1, so rounding keeps
    // the numbers distinct.
    for (int i = 0; i < tiles; ++i) {
        // For 120 frames and 12 tiles the step is 119 / 11, about 10.82, giving 0, 11, 22, 32 and
        // so on up to 119.
        frames.push_back(static_cast<int>(std::lround(static_cast<double>(i) * (frameCount - 1) / (tiles - 1))));
    }
    return frames;
}

// The output is resized before the source is read, so the two must be different pictures.
// Averaging premultiplied values keeps the colour of transparent pixels from bleeding into their
// neighbours.
void Shrink(const Picture& source, int width, int height, Picture* out)
{
    out->Resize(width, height);
    for (int y = 0; y < height; ++y) {
        const int sy0 = static_cast<int>(static_cast<long long>(y) * source.height / height);
        // Each output pixel covers at least one source row, and likewise one column, even when
        // enlarging, so the pixel count n is never zero. The long long product avoids int
        // overflow.
        const int sy1 = std::max(sy0 + 1, static_cast<int>(static_cast<long long>(y + 1) * source.height / height));
        for (int x = 0; x < width; ++x) {
            const int sx0 = static_cast<int>(static_cast<long long>(x) * source.width / width);
            const int sx1 = std::max(sx0 + 1, static_cast<int>(static_cast<long long>(x + 1) * source.width / width));
            unsigned long long sum[4] = {0, 0, 0, 0};
            for (int sy = sy0; sy < sy1; ++sy) {
                const std::uint8_t* p = source.Pixel(sx0, sy);
                for (int sx = sx0; sx < sx1; ++sx, p += 4) {
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                    sum[3] += p[3];
                }
            }
            const unsigned long long n = static_cast<unsigned long long>(sy1 - sy0) * static_cast<unsigned long long>(sx1 - sx0);
            std::uint8_t* o = out->Pixel(x, y);
            for (int c = 0; c < 4; ++c) {
                // Adding half of n rounds to the nearest value instead of down.
                o[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
            }
        }
    }
}

ContactSheet::ContactSheet(int frameWidth, int frameHeight, int expectedFrames, bool countIsExact,
                           const SheetSettings& settings)
    : frameWidth_(frameWidth)
    , frameHeight_(frameHeight)
    , countIsExact_(countIsExact)
    , settings_(settings)
    , planned_(PickFrames(expectedFrames, settings.tiles))
{
}

void ContactSheet::Offer(int frame, const Picture& picture)
{
    // Only the tile size is needed here and it doesn't depend on the frame count, so a count of 1
    // will do.
    const SheetLayout layout = PlanSheet(frameWidth_, frameHeight_, 1, settings_);
    if (layout.tiles == 0) {
        return;
    }
    // Works because PickFrames returns increasing numbers.
    const bool planned = std::binary_search(planned_.begin(), planned_.end(), frame);
    if (planned) {
        Shrink(picture, layout.tileWidth, layout.tileHeight, &thumbnails_[frame]);
    } else if (!countIsExact_) {
        // Overwritten by each unplanned frame, as any of them may prove to be the last. With an
        // exact count the last frame is normally planned, so this work is skipped.
        Shrink(picture, layout.tileWidth, layout.tileHeight, &lastThumbnail_);
    }
    lastFrame_ = frame;
}

Picture ContactSheet::Compose() const
{
    // Frames that were planned but never came are replaced by the last one.
    std::vector<std::pair<int, const Picture*>> shown;
    for (int frame : planned_) {
        auto it = thumbnails_.find(frame);
        if (it != thumbnails_.end()) {
            shown.emplace_back(frame, &it->second);
        }
    }
    // With 120 frames expected, 12 tiles and only frames 0 to 99 offered, ten planned thumbnails
    // exist, the last being 97, and frame 99 is appended as the eleventh. If more frames than
    // expected came, the sheet is full and the final tile is replaced instead.
    const bool lastMissing = lastFrame_ >= 0 && (shown.empty() || shown.back().first != lastFrame_);
    if (lastMissing && !lastThumbnail_.pixels.empty()) {
        if (static_cast<int>(shown.size()) >= settings_.tiles) {
            shown.back() = {lastFrame_, &lastThumbnail_};
        } else {
            shown.emplace_back(lastFrame_, &lastThumbnail_);
        }
    }

    // Planned from the thumbnails at hand, so a short clip gives a smaller grid without empty
    // tiles.
    const SheetLayout layout = PlanSheet(frameWidth_, frameHeight_, static_cast<int>(shown.size()), settings_);
    Picture sheet;
    if (layout.tiles == 0) {
        return sheet;
    }
    sheet.Resize(layout.width, layout.height);
    FillRect(&sheet, 0, 0, layout.width, layout.height, kSheetBackground);
    for (int i = 0; i < layout.tiles; ++i) {
        const Picture& thumb = *shown[static_cast<std::size_t>(i)].second;
        const int left = layout.TileX(i);
        const int top = layout.TileY(i);
        for (int y = 0; y < thumb.height; ++y) {
            const std::uint8_t* in = thumb.Row(y);
            std::uint8_t* out = sheet.Pixel(left, top + y);
            for (int x = 0; x < thumb.width; ++x, in += 4, out += 4) {
                // The thumbnail is premultiplied, so only the checkerboard is scaled by the
                // remaining transparency: at alpha 255 nothing of it shows, at 0 all of it. The
                // sum is capped because a colour above its alpha could exceed 255.
                const unsigned under = CheckerboardGrey(x * 2, y * 2) * (255u - in[3]) / 255u;
                for (int c = 0; c < 3; ++c) {
                    out[c] = static_cast<std::uint8_t>(std::min(255u, in[c] + under));
                }
                out[3] = 255;
            }
        }
        const std::string label = std::to_string(shown[static_cast<std::size_t>(i)].first);
        // Drawn after the thumbnail so the number stays readable on any picture; the box is the
        // text size plus 3 pixels on each side.
        FillRect(&sheet, left, top, TextWidth(label, kSheetLabelScale) + 2 * kLabelPad, TextHeight(kSheetLabelScale) + 2 * kLabelPad,
                 kLabelBox);
        DrawText(&sheet, left + kLabelPad, top + kLabelPad, label, kSheetLabelScale, kLabelText);
    }
    return sheet;
}

} // namespace ffglrender
