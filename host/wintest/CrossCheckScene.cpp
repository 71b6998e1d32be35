/*
 * Supplies the fixed input of a test run: two parameter sets, a clock, a bar phase and a drawn
 * picture. Everything is worked out from constants and the frame number, with no state kept
 * between calls, so frames can be asked for in any order and repeat exactly. BarPhase takes its
 * time from HostTime, which keeps the beat and the clock in step.
 */
#include "host/wintest/CrossCheckScene.h"

namespace crosscheck {

std::vector<InstanceSetup> InstanceSetups()
{
    return {
        {"defaults", {}},
        {"varied",
         {
             {"Dot_Size", 14.0f},
             {"Glow", 0.8f},
             {"Volume_3D", 0.6f},
             {"Motion_Mode", 1.0f},
             {"Studio_3D", 0.5f},
             {"Debris", 0.7f},
             {"Material", 2.0f},
             {"Scope", 1.0f},
             {"Mask_Source", 1.0f},
             {"Render_Scale", 3.0f},
         }},
    };
}

double HostTime(int frame)
{
    // Multiplied out from the frame number instead of summed, so rounding errors do not build up;
    // frame 15 gives 1.5.
    return kFirstHostTime + frame * kHostTimeStep;
}

float BarPhase(int frame)
{
    // Four beats a bar: the phase wraps every 4 * 60 / bpm seconds.
    const double bar = 4.0 * 60.0 / kBpm;
    const double phase = HostTime(frame) / bar;
    // Dropping the whole bars leaves 0 up to 1. A bar lasts 1.875 s here, so frame 27 at 1.9 s is
    // 1.0133 bars in and gives about 0.0133. The cast rounds toward zero, so this needs times that
    // are not negative.
    return static_cast<float>(phase - static_cast<long long>(phase));
}

ffglhost::RgbaImage InputPicture(int frame)
{
    ffglhost::RgbaImage image;
    image.width = kWidth;
    image.height = kHeight;
    image.pixels.resize(static_cast<size_t>(kWidth) * kHeight * 4);

    // A bright disk that moves right and bobs, over a gradient and checker.
    const int cx = 220 + frame * 24;
    // The bob climbs 7 rows a frame and jumps back at 60: frame 8 gives 416, frame 9 gives 363.
    const int cy = 360 + (frame * 7) % 60;
    const int radius = 130;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* p = image.At(x, y);
            int r = x * 255 / (kWidth - 1);
            int g = y * 255 / (kHeight - 1);
            int b = ((x / 40 + y / 40) % 2) ? 190 : 50;
            int a = 255;
            const int dx = x - cx, dy = y - cy;
            if (dx * dx + dy * dy <= radius * radius) {
                r = 245;
                g = 235;
                b = 215;
            }
            // A half-transparent band, stored premultiplied.
            if (x >= 880 && x < 1200 && y >= 90 && y < 300) {
                // This comes after the disk so that the scaling also applies where the two
                // overlap: 245 becomes 245 * 128 / 255 = 122.
                a = 128;
                r = r * a / 255;
                g = g * a / 255;
                b = b * a / 255;
            }
            p[0] = static_cast<std::uint8_t>(r);
            p[1] = static_cast<std::uint8_t>(g);
            p[2] = static_cast<std::uint8_t>(b);
            p[3] = static_cast<std::uint8_t>(a);
        }
    }
    return image;
}

} // namespace crosscheck
