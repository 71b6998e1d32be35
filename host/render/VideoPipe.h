// Video in and out through the ffmpeg program: decoding any video it knows
// to straight-alpha RGBA frames (alpha kept where the format has it), and
// encoding frames to H.264 in an MP4 that is renamed into place only when
// ffmpeg has finished it.
#pragma once

#include "host/render/ChildProcess.h"
#include "host/render/PendingFile.h"
#include "host/render/Picture.h"

#include <memory>
#include <string>
#include <vector>

namespace ffglrender {

// One line for the user when the programs are missing.
bool CheckFfmpegPresent(bool needProbe, std::string* error);

struct VideoInfo {
    int width = 0;       // as decoded: upright when the file asks for a turn
    int height = 0;
    double fps = 0.0;    // 0 when the file does not say
    int frameCount = 0;  // packets of the video stream; 0 when unknown
    std::string pixelFormat;
};

// A V4L2 camera (/dev/video0, ...): ffmpeg reads it live with its v4l2
// input, which it does not pick by itself.
bool IsCameraDevice(const std::string& path);

// Asks ffprobe about the first video stream (of a camera: its current mode;
// the frame count stays 0).
bool ProbeVideo(const std::string& path, VideoInfo* info, std::string* error);

// How ffmpeg is told to read the input: the options before and including
// "-i" and the input itself.
std::vector<std::string> InputArguments(const std::string& path);

class VideoReader {
public:
    ~VideoReader();

    // Starts decoding from startSeconds (a camera starts now). The size must
    // come from ProbeVideo.
    bool Open(const std::string& path, int width, int height, double startSeconds, std::string* error);

    // The next frame, straight alpha. Returns false at the end of the video
    // (*ended true) or on failure (*ended false, error set).
    bool Read(Picture* frame, bool* ended, std::string* error);

    void Close();

private:
    std::unique_ptr<ChildProcess> ffmpeg_;
    std::string path_;
    int width_ = 0;
    int height_ = 0;
    int framesRead_ = 0;
};

class VideoWriter {
public:
    ~VideoWriter();

    // Starts an H.264 MP4 encoder writing to a temporary name beside path.
    bool Open(const std::string& path, int width, int height, double fps, std::string* error);

    // One frame of tightly packed RGB bytes (width * height * 3).
    bool Write(const std::vector<std::uint8_t>& rgb, std::string* error);

    // Lets ffmpeg finish the file and renames it into place.
    bool Finish(std::string* error);

    // Stops without leaving a file.
    void Abandon();

private:
    std::unique_ptr<ChildProcess> ffmpeg_;
    std::unique_ptr<PendingFile> file_;
    std::string path_;
};

// The ffmpeg arguments of the encoder (odd sizes are padded by one pixel,
// as 4:2:0 video needs even sizes).
std::vector<std::string> EncoderArguments(const std::string& outputPath, int width, int height, double fps);

} // namespace ffglrender
