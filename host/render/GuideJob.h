// ffgl-render --guide: renders the picture guide to the plugin's knobs. Each
// tile is a fresh instance that draws the same frames of the input (so the
// temporal passes settle) with one knob moved; the last frame is the tile.
#pragma once

#include "host/render/CommandLine.h"
#include "host/render/PluginSession.h"

#include <cstdio>

namespace ffglrender {

// Tiles and frames when --size and --frames are not given.
constexpr int kGuideTileWidth = 320;
constexpr int kGuideTileHeight = 180;
constexpr int kGuideFrames = 12;

// Renders the guide to options.guidePath with the plugin already open;
// answers the program's exit code.
int RunGuideJob(const RenderOptions& options, PluginSession& plugin, std::FILE* out, std::FILE* err);

} // namespace ffglrender
