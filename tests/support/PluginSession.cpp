/*
 * Loads a private plugin copy, puts an observed host on top of it and draws single frames through
 * that host, with the demo clock switched on in the process environment meanwhile. Open must
 * succeed before DrawFrame, which uses host without testing it. The free functions make a
 * repeatable input picture and compare two images, as one number or as a text that locates the
 * differences.
 */
#include "support/PluginSession.h"

#include "support/PluginCopy.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace qgtest {

// check is declared after host and so is destroyed first; detaching it here keeps host from
// holding a pointer to a dead observer.
PluginSession::~PluginSession()
{
    if (host)
        host->SetObserver(nullptr);
    if (!switchedClock_)
        return;
    if (hadClockSwitch_)
        setenv("FX_DEMO_CLOCK", previousClockSwitch_.c_str(), 1);
    else
        unsetenv("FX_DEMO_CLOCK");
}

bool PluginSession::Open(std::string* error)
{
    // The copy reads the switch at its first frame, which comes later.
    if (!switchedClock_) {
        // Saved on the first Open only; a second one would otherwise record the session's own "1"
        // as the value to restore.
        const char* previous = std::getenv("FX_DEMO_CLOCK");
        hadClockSwitch_ = previous != nullptr;
        // Copied into a string because the setenv below may invalidate the pointer from getenv.
        previousClockSwitch_ = previous ? previous : "";
        switchedClock_ = true;
        setenv("FX_DEMO_CLOCK", "1", 1);
    }
    library = LoadFreshPluginCopy(error);
    if (!library)
        return false;
    host = std::make_unique<ffglhost::PluginHost>(*library);
    host->SetObserver(&check);
    return true;
}

bool PluginSession::DrawFrame(void* instance, const ffglhost::InputTexture& input,
                              const ffglhost::HostFramebuffer& target, ffglhost::RgbaImage* out) const
{
    target.Clear(0.0f, 0.0f, 0.0f, 0.0f);
    if (!host->Process(instance, &input.record, target.framebuffer).Succeeded())
        return false;
    return target.ReadRgba8(out);
}

ffglhost::RgbaImage MakeTestPicture(int width, int height)
{
    ffglhost::RgbaImage picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int alpha = ((x / 8 + y / 8) % 2) ? 255 : 100;
            std::uint8_t* p = picture.At(x, y);
            // Scaling by alpha keeps the colour premultiplied: at width 64, x = 63 gives 63 * 255
            // / 63 = 255 in an opaque square and 100 in a translucent one. max avoids dividing by
            // zero when a side is one pixel.
            p[0] = static_cast<std::uint8_t>(x * alpha / std::max(1, width - 1));
            p[1] = static_cast<std::uint8_t>(y * alpha / std::max(1, height - 1));
            // The remainder is at most 96, so blue stays below alpha; a step in x shifts it by 37,
            // a step in y by 91, modulo 97.
            p[2] = static_cast<std::uint8_t>(((x * 37 + y * 91) % 97) * alpha / 97);
            p[3] = static_cast<std::uint8_t>(alpha);
        }
    }
    return picture;
}

int MaxChannelDifference(const ffglhost::RgbaImage& a, const ffglhost::RgbaImage& b)
{
    // 256 is more than two bytes can differ, so a size mismatch fails any tolerance up to 255.
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size())
        return 256;
    int worst = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        worst = std::max(worst, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    return worst;
}

std::string DescribeDifferences(const ffglhost::RgbaImage& a, const ffglhost::RgbaImage& b, int tolerance)
{
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size())
        return "the sizes differ";
    // worst starts below any difference and the box starts inside out, so the first counted pixel
    // sets them all.
    int count = 0, worst = -1, worstX = 0, worstY = 0;
    int minX = a.width, maxX = -1, minY = a.height, maxY = -1;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            int difference = 0;
            for (int k = 0; k < 4; ++k)
                difference = std::max(difference, std::abs(int(a.At(x, y)[k]) - int(b.At(x, y)[k])));
            if (difference <= tolerance)
                continue;
            ++count;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
            // Strictly greater keeps the first pixel in scan order on a tie: with tolerance 2,
            // differences 1, 5, 5 count two pixels and report the first 5.
            if (difference > worst) {
                worst = difference;
                worstX = x;
                worstY = y;
            }
        }
    }
    if (count == 0)
        return "no pixel differs by more than " + std::to_string(tolerance);
    auto rgba = [](const std::uint8_t* p) {
        return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ", " +
               std::to_string(p[3]) + ")";
    };
    return std::to_string(count) + " pixels differ by more than " + std::to_string(tolerance) + " in x " +
           std::to_string(minX) + ".." + std::to_string(maxX) + ", y " + std::to_string(minY) + ".." +
           std::to_string(maxY) + "; worst " + std::to_string(worst) + " at (" + std::to_string(worstX) + ", " +
           std::to_string(worstY) + "): " + rgba(a.At(worstX, worstY)) + " vs " + rgba(b.At(worstX, worstY));
}

} // namespace qgtest
