/*
 * Builds argument lists for ffmpeg and ffprobe, runs them as child processes and turns their
 * output and exit codes into frames or one-line errors. ProbeVideo comes first on the input side:
 * the raw stream carries no sizes, so VideoReader::Read can cut it into frames only by the width
 * and height handed to Open. On the output side the order is Open, Write per frame, Finish; a
 * failure or a missing Finish ends in Abandon, which drops the child and the temporary file.
 * InputArguments gives probing and decoding the same view of a path.
 */
#include "host/render/VideoPipe.h"

#include "host/render/CommandLine.h"

#include <cstdio>
#include <sstream>
#include <utility>

namespace ffglrender {

namespace {

// Fixed notation with six decimals, no exponent: 30000/1001 becomes "29.970030".
std::string RateText(double fps)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", fps);
    return text;
}

std::string SecondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", seconds);
    return text;
}

// "30000/1001" or "25/1"; 0 for "0/0".
double ReadRate(const std::string& text)
{
    double rate = 0.0;
    return ParseRate(text, &rate) ? rate : 0.0;
}

} // namespace

bool CheckFfmpegPresent(bool needProbe, std::string* error)
{
    if (FindProgram("ffmpeg").empty()) {
        *error = "the ffmpeg program was not found on PATH; video input and MP4 output need it (Debian: apt-get install ffmpeg)";
        return false;
    }
    if (needProbe && FindProgram("ffprobe").empty()) {
        *error = "the ffprobe program (part of ffmpeg) was not found on PATH; video input needs it";
        return false;
    }
    return true;
}

bool IsCameraDevice(const std::string& path)
{
    // The 10 is the length of "/dev/video"; a shorter or empty path compares unequal.
    return path.compare(0, 10, "/dev/video") == 0;
}

std::vector<std::string> InputArguments(const std::string& path)
{
    if (IsCameraDevice(path)) {
        return {"-f", "v4l2", "-i", path};
    }
    // "file:" keeps a name that starts with a dash or holds a colon a file name.
    return {"-i", "file:" + path};
}

bool ProbeVideo(const std::string& path, VideoInfo* info, std::string* error)
{
    if (!CheckFfmpegPresent(true, error)) {
        return false;
    }
    std::string output;
    std::string tail;
    int code = 0;
    // A camera never ends, so its packets are not counted.
    const bool camera = IsCameraDevice(path);
    // Stream v:0 is the one VideoReader::Open maps as 0:v:0, so the size found here fits the
    // frames read there.
    std::vector<std::string> args = {"ffprobe", "-v", "error", "-select_streams", "v:0"};
    if (!camera) {
        args.push_back("-count_packets");
    }
    args.insert(args.end(), {"-show_entries",
                             "stream=width,height,avg_frame_rate,r_frame_rate,nb_read_packets,pix_fmt:"
                             "stream_side_data=rotation",
                             "-of", "default=noprint_wrappers=1"});
    const std::vector<std::string> input = InputArguments(path);
    // ffprobe takes the input without "-i".
    args.insert(args.end(), input.begin(), input.end() - 2);
    // For /dev/video0 the list now ends in "-f v4l2 /dev/video0"; for clip.mp4 the range above is
    // empty and just "file:clip.mp4" is added.
    args.push_back(input.back());
    if (!RunAndCapture(args, &output, &code, &tail, error)) {
        return false;
    }
    if (code != 0) {
        *error = "ffmpeg cannot read the video '" + path + "'" + (tail.empty() ? std::string() : ": " + tail);
        return false;
    }
    VideoInfo found;
    double avgRate = 0.0;
    double baseRate = 0.0;
    int rotation = 0;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        int n = 0;
        // A value that ParseInt rejects matches no later branch either, so the field keeps its
        // default.
        if (key == "width" && ParseInt(value, &n)) {
            found.width = n;
        } else if (key == "height" && ParseInt(value, &n)) {
            found.height = n;
        } else if (key == "nb_read_packets" && ParseInt(value, &n)) {
            found.frameCount = n;
        } else if (key == "avg_frame_rate") {
            avgRate = ReadRate(value);
        } else if (key == "r_frame_rate") {
            baseRate = ReadRate(value);
        } else if (key == "pix_fmt") {
            found.pixelFormat = value;
        } else if (key == "rotation" && ParseInt(value, &n)) {
            rotation = n;
        }
    }
    // ffmpeg turns frames upright as it decodes them: a quarter turn swaps
    // the stored width and height.
    if (rotation % 180 != 0) {
        // 1920x1080 with rotation -90 gives -90 % 180 = -90, so the size becomes 1080x1920; a
        // rotation of 180 leaves it alone. Without the swap the reader would cut rows at the wrong
        // length.
        std::swap(found.width, found.height);
    }
    // Also catches output without any width or height line, where both are still 0.
    if (found.width <= 0 || found.height <= 0) {
        *error = "ffmpeg finds no video picture in '" + path + "'";
        return false;
    }
    // The average rate wins, and r_frame_rate steps in when the average is missing or "0/0". With
    // neither, fps stays 0 and the probe still succeeds.
    found.fps = avgRate > 0.0 ? avgRate : baseRate;
    *info = found;
    return true;
}

VideoReader::~VideoReader()
{
    Close();
}

bool VideoReader::Open(const std::string& path, int width, int height, double startSeconds, std::string* error)
{
    Close();
    std::vector<std::string> args = {"ffmpeg", "-v", "error", "-nostdin"};
    if (startSeconds > 0.0 && !IsCameraDevice(path)) {
        // Placed before the input, -ss makes ffmpeg seek in the file instead of decoding and
        // dropping everything up to that time.
        args.insert(args.end(), {"-ss", SecondsText(startSeconds)});
    }
    const std::vector<std::string> input = InputArguments(path);
    args.insert(args.end(), input.begin(), input.end());
    // Passthrough hands on the decoded frames without repeating or dropping some to hold a
    // constant rate. The rgba format gives the four bytes per pixel that Read expects.
    args.insert(args.end(), {"-map", "0:v:0", "-fps_mode", "passthrough", "-f", "rawvideo",
                             "-pix_fmt", "rgba", "pipe:1"});
    ffmpeg_ = ChildProcess::Start(args, ChildProcess::Pipe::FromChild, error);
    if (!ffmpeg_) {
        return false;
    }
    path_ = path;
    width_ = width;
    height_ = height;
    framesRead_ = 0;
    return true;
}

bool VideoReader::Read(Picture* frame, bool* ended, std::string* error)
{
    *ended = false;
    if (!ffmpeg_) {
        *error = "the video '" + path_ + "' is not open";
        return false;
    }
    frame->Resize(width_, height_);
    std::size_t got = 0;
    // Reads exactly one frame's worth of bytes; got tells a clean end from a cut one when it falls
    // short.
    if (ffmpeg_->ReadAll(frame->pixels.data(), frame->ByteCount(), &got)) {
        ++framesRead_;
        return true;
    }
    const int code = ffmpeg_->Wait();
    // The end of the video needs both no bytes and exit code 0. A partial frame, or a non-zero
    // code at a frame boundary, is reported as a failure.
    if (got == 0 && code == 0) {
        *ended = true;
        return false;
    }
    const std::string tail = ffmpeg_->ErrorTail();
    *error = "ffmpeg stopped decoding '" + path_ + "' after " + std::to_string(framesRead_) + " frames" +
             (tail.empty() ? std::string() : ": " + tail);
    return false;
}

void VideoReader::Close()
{
    if (ffmpeg_) {
        ffmpeg_->Stop();
        ffmpeg_.reset();
    }
}

std::vector<std::string> EncoderArguments(const std::string& outputPath, int width, int height, double fps)
{
    // The pad filter rounds up to even sizes: 641x361 becomes 642x362. The container is named with
    // -f mp4, so it does not hang on the extension of the temporary name.
    return {"ffmpeg", "-v", "error", "-nostdin", "-y",
            "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", std::to_string(width) + "x" + std::to_string(height),
            "-framerate", RateText(fps), "-i", "pipe:0",
            "-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2",
            "-c:v", "libx264", "-preset", "medium", "-crf", "18", "-pix_fmt", "yuv420p",
            "-movflags", "+faststart", "-f", "mp4", "file:" + outputPath};
}

VideoWriter::~VideoWriter()
{
    Abandon();
}

bool VideoWriter::Open(const std::string& path, int width, int height, double fps, std::string* error)
{
    Abandon();
    if (!CheckFfmpegPresent(false, error) || !EnsureParentFolder(path, error)) {
        return false;
    }
    file_ = std::make_unique<PendingFile>(path);
    // ffmpeg writes to the temporary path, so an existing file at the final path stays untouched
    // until Finish commits.
    ffmpeg_ = ChildProcess::Start(EncoderArguments(file_->TempPath(), width, height, fps), ChildProcess::Pipe::ToChild,
                                  error);
    if (!ffmpeg_) {
        file_.reset();
        return false;
    }
    path_ = path;
    return true;
}

bool VideoWriter::Write(const std::vector<std::uint8_t>& rgb, std::string* error)
{
    // The raw stream has no frame marks: ffmpeg splits it by the size given to Open, so a buffer
    // of another length would shift all later frames.
    if (ffmpeg_ && ffmpeg_->WriteAll(rgb.data(), rgb.size())) {
        return true;
    }
    std::string tail;
    if (ffmpeg_) {
        // The error text has to be fetched before Abandon, which destroys the child.
        ffmpeg_->Wait();
        tail = ffmpeg_->ErrorTail();
    }
    *error = "ffmpeg stopped while encoding '" + path_ + "'" + (tail.empty() ? std::string() : ": " + tail);
    Abandon();
    return false;
}

bool VideoWriter::Finish(std::string* error)
{
    if (!ffmpeg_ || !file_) {
        *error = "no video is being written";
        return false;
    }
    const int code = ffmpeg_->Wait();
    if (code != 0) {
        const std::string tail = ffmpeg_->ErrorTail();
        *error = "ffmpeg could not finish '" + path_ + "'" + (tail.empty() ? std::string() : ": " + tail);
        Abandon();
        return false;
    }
    // Reached only with exit code 0, so a half-written MP4 is not put in place. The writer is idle
    // afterwards even if the commit fails.
    const bool committed = file_->Commit(error);
    ffmpeg_.reset();
    file_.reset();
    return committed;
}

// Does nothing on an idle writer, so Open, the destructor and the failure paths can call it
// without checking.
void VideoWriter::Abandon()
{
    if (ffmpeg_) {
        ffmpeg_->Stop();
        ffmpeg_.reset();
    }
    file_.reset(); // removes the temporary file
}

} // namespace ffglrender
