#include "support/PluginSession.h"

#include "support/PluginCopy.h"

#include <algorithm>
#include <cstdlib>

namespace qgtest {

bool PluginSession::Open(std::string* error)
{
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
            p[0] = static_cast<std::uint8_t>(x * alpha / std::max(1, width - 1));
            p[1] = static_cast<std::uint8_t>(y * alpha / std::max(1, height - 1));
            p[2] = static_cast<std::uint8_t>(((x * 37 + y * 91) % 97) * alpha / 97);
            p[3] = static_cast<std::uint8_t>(alpha);
        }
    }
    return picture;
}

int MaxChannelDifference(const ffglhost::RgbaImage& a, const ffglhost::RgbaImage& b)
{
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size())
        return 256;
    int worst = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        worst = std::max(worst, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    return worst;
}

} // namespace qgtest
