// The run that both builds render: the same input pictures, parameters and
// host times, so that their last frames can be compared.
#pragma once

#include "host/HostTextures.h"

#include <cstdint>
#include <vector>

namespace crosscheck {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// The picture sits in a larger texture, as hosts that round sizes up hand it.
constexpr int kHardwareWidth = 1536;
constexpr int kHardwareHeight = 1024;
// Loud so that any read from outside the picture shows in the output.
constexpr std::uint8_t kPaddingRgba[4] = {255, 0, 255, 255};

constexpr int kFrames = 30;
constexpr double kFirstHostTime = 1.0;
constexpr double kHostTimeStep = 1.0 / 30.0;
constexpr float kBpm = 128.0f;

struct ParameterSetting {
    const char* name;
    float value; // in the parameter's own units (option index for options)
};

struct InstanceSetup {
    const char* label;
    std::vector<ParameterSetting> parameters;
};

// Instance "defaults" keeps every default; instance "varied" takes the
// reduced-size path, motion, 3D relief, the luma key and the debris layer.
std::vector<InstanceSetup> InstanceSetups();

double HostTime(int frame);
float BarPhase(int frame);

// Premultiplied RGBA8, bottom-left origin. Integer arithmetic only, so both
// builds make identical bytes.
ffglhost::RgbaImage InputPicture(int frame);

} // namespace crosscheck
