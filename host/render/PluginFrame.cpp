/*
 * Carries a picture into a plugin, turning the rows to suit each side. UploadInput flips the frame
 * into the scratch image and hands it to the input texture, which DrawPluginFrame passes to the
 * plugin after the time, tempo and bar phase. FlipRowsFromHost turns a readback the right way up
 * again.
 */
#include "host/render/PluginFrame.h"

#include "host/PluginHost.h"

#include <cmath>
#include <cstring>

namespace ffglrender {

void FlipRowsToHost(const Picture& from, ffglhost::RgbaImage* to)
{
    to->width = from.width;
    to->height = from.height;
    to->pixels.resize(from.ByteCount());
    const std::size_t row = static_cast<std::size_t>(from.width) * 4u;
    for (int y = 0; y < from.height; ++y) {
        // With four rows, row 0 goes to row 3 and row 3 to row 0.
        std::memcpy(to->pixels.data() + static_cast<std::size_t>(from.height - 1 - y) * row, from.Row(y), row);
    }
}

void FlipRowsFromHost(const ffglhost::RgbaImage& from, Picture* to)
{
    to->Resize(from.width, from.height);
    const std::size_t row = static_cast<std::size_t>(from.width) * 4u;
    for (int y = 0; y < from.height; ++y) {
        std::memcpy(to->Row(y), from.pixels.data() + static_cast<std::size_t>(from.height - 1 - y) * row, row);
    }
}

float BarPhaseAt(double secondsSinceStart, double bpm, double startPhase)
{
    // A bar of four beats lasts 240 / bpm seconds. At 120 bpm, 3 seconds are 1.5 bars, and from a
    // start phase of 0.25 the result is 0.75.
    const double bars = secondsSinceStart * bpm / 240.0;
    const double phase = std::fmod(startPhase + bars, 1.0);
    // fmod keeps the sign of its first argument, so -0.25 has to be moved up to 0.75.
    return static_cast<float>(phase < 0.0 ? phase + 1.0 : phase);
}

bool UploadInput(const Picture& frame, ffglhost::RgbaImage* scratch, ffglhost::InputTexture* input,
                 std::string* error)
{
    FlipRowsToHost(frame, scratch);
    const bool sameSize = input->name && input->record.Width == static_cast<FFUInt32>(frame.width) &&
                          input->record.Height == static_cast<FFUInt32>(frame.height);
    // Only Create is given the error text; a failed Update leaves it as it was.
    return sameSize ? input->Update(*scratch) : input->Create(*scratch, error);
}

ffglhost::PluginAnswer DrawPluginFrame(const ffglhost::PluginHost& host, void* instance,
                                       const ffglhost::InputTexture& input, GLuint hostFramebuffer, double seconds,
                                       double bpm, float barPhase)
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    host.SetTime(instance, seconds);
    host.SetBeat(instance, static_cast<float>(bpm), barPhase);
    return host.Process(instance, &input.record, hostFramebuffer);
}

} // namespace ffglrender
