#include "host/render/DemoClip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ffglrender {

namespace {

constexpr double kPi = 3.14159265358979323846;

// How a track reaches a key from the previous one.
enum class Ease { Hold, In, Out, Smooth };

struct Key {
    double time;
    double value;
    Ease ease;
};

template <std::size_t N>
double Track(const Key (&keys)[N], double t)
{
    if (t <= keys[0].time) {
        return keys[0].value;
    }
    for (std::size_t i = 1; i < N; ++i) {
        if (t > keys[i].time) {
            continue;
        }
        const Key& a = keys[i - 1];
        const Key& b = keys[i];
        const double s = (t - a.time) / (b.time - a.time);
        double e = s;
        switch (b.ease) {
        case Ease::Hold: e = 0.0; break;
        case Ease::In: e = s * s; break;                      // speeds up, arrives at full speed: a dead stop
        case Ease::Out: e = 1.0 - (1.0 - s) * (1.0 - s); break; // leaves fast, slows down
        case Ease::Smooth: e = s * s * (3.0 - 2.0 * s); break;
        }
        return a.value + (b.value - a.value) * e;
    }
    return keys[N - 1].value;
}

// Horizontal place, -1..1 of the travel range.
const Key kRoot[] = {
    {0.0, 0.0, Ease::Hold}, {1.0, 0.0, Ease::Hold}, {2.6, 1.0, Ease::In}, {3.9, 1.0, Ease::Hold},
    {5.0, -1.0, Ease::In}, {6.65, -1.0, Ease::Hold}, {8.0, 0.0, Ease::Smooth},
};
// Which way the body faces: +1 right, -1 left; turns (standing) pass through 0.
const Key kFacing[] = {
    {0.0, 1.0, Ease::Hold}, {3.6, 1.0, Ease::Hold}, {3.9, -1.0, Ease::Smooth},
    {6.4, -1.0, Ease::Hold}, {6.65, 1.0, Ease::Smooth}, {8.0, 1.0, Ease::Hold},
};
// Height of the jump in picture heights.
const Key kJump[] = {
    {0.0, 0.0, Ease::Hold}, {4.1, 0.0, Ease::Hold}, {4.35, 0.14, Ease::Out}, {4.6, 0.0, Ease::In}, {8.0, 0.0, Ease::Hold},
};
// Arms thrown up after the first stop, 0..1.
const Key kArmsUp[] = {
    {0.0, 0.0, Ease::Hold}, {2.65, 0.0, Ease::Hold}, {2.85, 1.0, Ease::Out}, {3.3, 1.0, Ease::Hold},
    {3.6, 0.0, Ease::In}, {8.0, 0.0, Ease::Hold},
};
// The two dead stops: time and the speed (travel units per second) lost there.
struct Stop {
    double time;
    double direction;
    double speed;
};
const Stop kStops[] = {{2.6, 1.0, 2.0 / 1.6}, {5.0, -1.0, 4.0 / 1.1}};

double LoopTime(double seconds)
{
    double t = std::fmod(seconds, DemoClip::kLoopSeconds);
    return t < 0.0 ? t + DemoClip::kLoopSeconds : t;
}

double TravelRange(double aspect)
{
    // Keeps the performer inside narrow and wide pictures alike.
    return 0.28 * std::max(0.5, aspect);
}

// Distance walked since the loop began (each key segment is monotonic).
double Distance(double t)
{
    double sum = 0.0;
    for (std::size_t i = 1; i < std::size(kRoot); ++i) {
        if (t >= kRoot[i].time) {
            sum += std::fabs(kRoot[i].value - kRoot[i - 1].value);
        } else {
            sum += std::fabs(Track(kRoot, t) - kRoot[i - 1].value);
            break;
        }
    }
    return sum;
}

double Velocity(double t)
{
    const double dt = 1.0 / 480.0;
    return (Track(kRoot, std::min(t + dt, DemoClip::kLoopSeconds)) - Track(kRoot, std::max(t - dt, 0.0))) /
           (std::min(t + dt, DemoClip::kLoopSeconds) - std::max(t - dt, 0.0));
}

std::uint32_t Hash(std::int32_t x, std::int32_t y, std::uint32_t seed)
{
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8da6b343u ^ static_cast<std::uint32_t>(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

// Smooth value noise in 0..1 on a lattice of unit spacing.
double Noise(double x, double y, std::uint32_t seed)
{
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const auto ix = static_cast<std::int32_t>(fx);
    const auto iy = static_cast<std::int32_t>(fy);
    double sx = x - fx;
    double sy = y - fy;
    sx = sx * sx * (3.0 - 2.0 * sx);
    sy = sy * sy * (3.0 - 2.0 * sy);
    const double k = 1.0 / 4294967295.0;
    const double a = Hash(ix, iy, seed) * k;
    const double b = Hash(ix + 1, iy, seed) * k;
    const double c = Hash(ix, iy + 1, seed) * k;
    const double d = Hash(ix + 1, iy + 1, seed) * k;
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

enum class Material { Skin, Shirt, Pants, Shoe, Head };

struct Vec {
    double x;
    double y;
};

// A point at the end of a limb of the given length hanging at an angle from
// straight down (positive swings towards the way the body faces).
Vec Limb(Vec from, double angle, double length)
{
    return {from.x + std::sin(angle) * length, from.y - std::cos(angle) * length};
}

// A body part: a capsule from a to b whose radius runs from ra to rb, in
// body units (picture heights; x forward, y up, origin between the feet).
struct Part {
    Vec a;
    Vec b;
    double ra;
    double rb;
    Material material;
    double light; // far-side parts are darker
};

struct Pose {
    Part parts[16];
    int count = 0;
    void Add(Vec a, Vec b, double ra, double rb, Material m, double light) { parts[count++] = {a, b, ra, rb, m, light}; }
};

Pose BuildPose(double t)
{
    const double distance = Distance(t);
    const double speed = std::fabs(Velocity(t));
    const double stride = 0.55; // travel units per step pair
    const double phase = 2.0 * kPi * distance / stride;
    const double gait = std::min(1.0, speed / 1.2);
    const double jump = Track(kJump, t);
    const double tuck = jump / 0.14;
    const double armsUp = Track(kArmsUp, t);

    double lean = 0.18 * gait;
    for (const Stop& s : kStops) {
        const double dt = t - s.time;
        if (dt > 0.0 && dt < 2.0) {
            // The upper body keeps going when the feet stop dead.
            lean += 0.22 * s.speed * std::exp(-5.0 * dt) * std::sin(13.0 * dt);
        }
    }
    const double breath = 0.004 * std::sin(2.0 * kPi * t / 3.0);
    const double bounce = 0.018 * gait * std::fabs(std::sin(phase));

    const Vec hip{0.0, 0.34 + bounce + jump - 0.03 * tuck};
    auto up = [&](double length) { return Vec{hip.x + std::sin(lean) * length, hip.y + std::cos(lean) * length}; };
    const Vec chest = up(0.17 + breath);
    const Vec shoulder = up(0.215 + breath);
    const Vec neck = up(0.25 + breath);
    const Vec head = up(0.31 + breath);

    Pose pose;
    auto leg = [&](double legPhase, double dx, double light) {
        double thigh = 0.55 * gait * std::sin(legPhase) + 0.9 * tuck;
        double shin = thigh - gait * (0.25 + 0.75 * std::max(0.0, std::cos(legPhase))) - 1.7 * tuck;
        const Vec h{hip.x + dx, hip.y};
        const Vec knee = Limb(h, thigh, 0.17);
        const Vec ankle = Limb(knee, shin, 0.16);
        const Vec toe = Limb(ankle, shin + kPi / 2.0, 0.065);
        pose.Add(h, knee, 0.054, 0.04, Material::Pants, light);
        pose.Add(knee, ankle, 0.04, 0.03, Material::Pants, light);
        pose.Add(ankle, toe, 0.025, 0.022, Material::Shoe, light);
    };
    auto arm = [&](double armPhase, double sway, double up, double light) {
        const double swing = -0.5 * gait * std::sin(armPhase) + 0.06 * std::sin(2.0 * kPi * t / 2.5 + sway);
        const double upper = swing + armsUp * (up - swing);
        const double fore = upper + (1.0 - armsUp) * (0.25 + 0.9 * gait) + armsUp * 0.15;
        const Vec elbow = Limb(shoulder, upper, 0.15);
        const Vec wrist = Limb(elbow, fore, 0.14);
        const Vec hand = Limb(wrist, fore, 0.02);
        pose.Add(shoulder, elbow, 0.036, 0.03, Material::Shirt, light);
        pose.Add(elbow, wrist, 0.029, 0.023, Material::Skin, light);
        pose.Add(hand, hand, 0.029, 0.029, Material::Skin, light);
    };

    // Back to front: far arm and leg, body, near leg, head, near arm.
    arm(phase, 1.3, kPi - 0.75, 0.72);
    leg(phase + kPi, -0.012, 0.72);
    pose.Add(Vec{hip.x, hip.y - 0.02}, chest, 0.08, 0.092, Material::Shirt, 1.0);
    pose.Add(shoulder, neck, 0.024, 0.022, Material::Skin, 1.0);
    leg(phase, 0.012, 1.0);
    pose.Add(head, head, 0.058, 0.058, Material::Head, 1.0);
    arm(phase + kPi, 0.0, kPi - 0.45, 1.0);
    return pose;
}

struct Colour {
    double r;
    double g;
    double b;
};

// Colour of a part at body-local coordinates: u along the part, v across
// it (signed, same units), w across normalised to -1..1; local is the
// offset from the part's start with x pointing the way the body faces.
Colour Shade(Material material, double u, double v, double w, Vec local)
{
    Colour c{};
    switch (material) {
    case Material::Skin: {
        const double n = Noise(u * 90.0, v * 90.0, 1u) - 0.5;
        c = {0.87 + 0.06 * n, 0.63 + 0.05 * n, 0.49 + 0.04 * n};
        break;
    }
    case Material::Shirt: {
        const bool band = (static_cast<int>(std::floor(u * 34.0)) & 1) != 0;
        const double n = Noise(u * 160.0, v * 160.0, 2u) - 0.5;
        c = band ? Colour{0.93, 0.26, 0.21} : Colour{0.98, 0.80, 0.27};
        c = {c.r + 0.08 * n, c.g + 0.08 * n, c.b + 0.08 * n};
        break;
    }
    case Material::Pants: {
        const double streak = Noise(u * 30.0, v * 260.0, 3u);
        const double grain = Noise(u * 200.0, v * 200.0, 4u);
        c = {0.16 + 0.10 * streak, 0.27 + 0.12 * streak, 0.58 + 0.14 * streak + 0.05 * grain};
        break;
    }
    case Material::Shoe:
        c = {0.13, 0.12, 0.14};
        break;
    case Material::Head: {
        // Hair over the top and the back, face towards the facing side.
        const double back = -local.x;
        const bool hair = local.y > 0.012 - 0.5 * std::max(0.0, back) || back > 0.035;
        if (hair) {
            const double n = Noise(local.x * 300.0, local.y * 120.0, 5u);
            c = {0.24 + 0.10 * n, 0.14 + 0.06 * n, 0.08 + 0.03 * n};
        } else {
            c = {0.89, 0.66, 0.52};
            const double eyeX = local.x - 0.028;
            if (eyeX * eyeX + (local.y - 0.004) * (local.y - 0.004) < 0.008 * 0.008) {
                c = {0.10, 0.10, 0.12};
            }
        }
        break;
    }
    }
    // Round limbs: brighter along the middle, darker at the rims.
    const double roundness = std::sqrt(std::max(0.0, 1.0 - w * w));
    const double light = 0.55 + 0.45 * roundness;
    return {c.r * light, c.g * light, c.b * light};
}

std::uint8_t ToByte(double v)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

} // namespace

double DemoClip::RootOffset(double seconds, double aspect)
{
    return Track(kRoot, LoopTime(seconds)) * TravelRange(aspect);
}

double DemoClip::RootSpeed(double seconds, double aspect)
{
    return std::fabs(Velocity(LoopTime(seconds))) * TravelRange(aspect);
}

void DemoClip::Draw(double seconds, Picture* image)
{
    std::fill(image->pixels.begin(), image->pixels.end(), std::uint8_t{0});
    if (image->width <= 0 || image->height <= 0) {
        return;
    }
    const double t = LoopTime(seconds);
    const double H = image->height;
    const double aspect = static_cast<double>(image->width) / H;
    const double rootX = RootOffset(t, aspect);
    const double facing = Track(kFacing, t);
    const double ground = 0.06;
    const double edge = std::max(1.0, 2.5 * H / 720.0); // soft key edge, pixels
    const Pose pose = BuildPose(t);

    // Body units to pixels (y down); the turn squeezes x through zero.
    auto toPixels = [&](Vec p) {
        return Vec{image->width * 0.5 + (rootX + facing * p.x) * H, H * (1.0 - ground - p.y)};
    };

    for (int i = 0; i < pose.count; ++i) {
        const Part& part = pose.parts[i];
        const Vec a = toPixels(part.a);
        const Vec b = toPixels(part.b);
        const double ra = part.ra * H;
        const double rb = part.rb * H;
        const double reach = std::max(ra, rb) + edge;
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min(a.x, b.x) - reach)));
        const int x1 = std::min(image->width - 1, static_cast<int>(std::ceil(std::max(a.x, b.x) + reach)));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min(a.y, b.y) - reach)));
        const int y1 = std::min(image->height - 1, static_cast<int>(std::ceil(std::max(a.y, b.y) + reach)));
        const Vec ba{b.x - a.x, b.y - a.y};
        const double len2 = ba.x * ba.x + ba.y * ba.y;
        const double len = std::sqrt(len2);

        for (int y = y0; y <= y1; ++y) {
            std::uint8_t* px = image->Pixel(x0, y);
            for (int x = x0; x <= x1; ++x, px += 4) {
                const Vec p{x + 0.5 - a.x, y + 0.5 - a.y};
                const double h = len2 > 0.0 ? std::clamp((p.x * ba.x + p.y * ba.y) / len2, 0.0, 1.0) : 0.0;
                const Vec q{p.x - ba.x * h, p.y - ba.y * h};
                const double axis = std::sqrt(q.x * q.x + q.y * q.y);
                const double radius = ra + (rb - ra) * h;
                const double d = axis - radius;
                if (d > edge * 0.5) {
                    continue;
                }
                double cover = std::clamp(0.5 - d / edge, 0.0, 1.0);
                cover = cover * cover * (3.0 - 2.0 * cover);
                const double side = len > 0.0 ? (ba.x * p.y - ba.y * p.x) / len : q.x;
                const Vec local{(x + 0.5 - a.x) / H * (facing >= 0.0 ? 1.0 : -1.0), (a.y - (y + 0.5)) / H};
                const Colour c = Shade(part.material, h * len / H, side / H, std::clamp(axis / std::max(radius, 1e-6), 0.0, 1.0) * (side < 0.0 ? -1.0 : 1.0), local);
                const double keep = 1.0 - cover;
                const double l = part.light * cover;
                px[0] = ToByte(c.r * l + px[0] / 255.0 * keep);
                px[1] = ToByte(c.g * l + px[1] / 255.0 * keep);
                px[2] = ToByte(c.b * l + px[2] / 255.0 * keep);
                px[3] = ToByte(cover + px[3] / 255.0 * keep);
            }
        }
    }
}

} // namespace ffglrender
