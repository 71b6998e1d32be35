// Where the frames of a render come from: the built-in demo clip, one PNG
// image, a numbered PNG sequence, a video decoded by ffmpeg or a V4L2 camera
// read live by ffmpeg. Every source hands out premultiplied RGBA, rows from
// the top.
#pragma once

#include "host/render/Picture.h"

#include <memory>
#include <string>

namespace ffglrender {

class FrameSource {
public:
    virtual ~FrameSource() = default;

    virtual int Width() const = 0;
    virtual int Height() const = 0;

    // The natural length in frames (demo clip 120, a still image 1, a
    // sequence its files, a video its packets after the start time).
    virtual int FrameCount() const = 0;
    // Whether frames can be asked for beyond FrameCount (demo, still image).
    virtual bool Endless() const { return false; }
    // Whether FrameCount is exact (a video's count is ffprobe's estimate).
    virtual bool CountIsExact() const { return true; }
    // Frames per second the input was made for; 0 when it has none.
    virtual double NativeRate() const { return 0.0; }

    // The next frame, shown at the given host time. False at the end of the
    // input (*ended true) or on a failure (*ended false, error names it).
    virtual bool Next(double seconds, Picture* frame, bool* ended, std::string* error) = 0;

    // "demo clip", "image a.png", ...: for the run's summary.
    virtual std::string Describe() const = 0;
    // The default stem of output file names.
    virtual std::string Stem() const = 0;
};

struct SourceRequest {
    std::string input = "demo";
    int width = 0;          // demo clip size; 0 = its default
    int height = 0;
    double start = 0.0;     // seconds skipped from the start of the input
    double fps = 30.0;      // turns the start time into frames of a sequence
};

// Recognises the kind of input and opens it; on failure one line naming the
// input and the problem.
std::unique_ptr<FrameSource> OpenFrameSource(const SourceRequest& request, std::string* error);

// Only the kind: "demo", "png", "sequence", "folder", "video", "camera", or ""
// with an error when the file cannot be read.
std::string InputKind(const std::string& input, std::string* error);

} // namespace ffglrender
