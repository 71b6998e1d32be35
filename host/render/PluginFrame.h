// One frame through a plugin instance, as every program on the host library
// hands it over: the input picture uploaded bottom row first, the host time,
// the tempo and the draw call into the host framebuffer.
#pragma once

#include "host/HostTextures.h"
#include "host/PluginAnswer.h"
#include "host/render/Picture.h"

#include <string>

namespace ffglhost {
class PluginHost;
}

namespace ffglrender {

// Files (top row first) and GL textures (bottom row first) meet here.
void FlipRowsToHost(const Picture& from, ffglhost::RgbaImage* to);
void FlipRowsFromHost(const ffglhost::RgbaImage& from, Picture* to);

// Tempo and phase: four beats to the bar, the phase running 0..1 per bar from
// startPhase at the start of the run.
float BarPhaseAt(double secondsSinceStart, double bpm, double startPhase);

// Puts a premultiplied frame into the input texture, made on first use or
// when the size changes; scratch keeps the flipped rows between frames.
bool UploadInput(const Picture& frame, ffglhost::RgbaImage* scratch, ffglhost::InputTexture* input,
                 std::string* error);

// Clears the bound host framebuffer to transparent black and draws one frame at host time seconds
// with the tempo; the framebuffer must be bound with its viewport set.
ffglhost::PluginAnswer DrawPluginFrame(const ffglhost::PluginHost& host, void* instance,
                                       const ffglhost::InputTexture& input, GLuint hostFramebuffer, double seconds,
                                       double bpm, float barPhase);

} // namespace ffglrender
