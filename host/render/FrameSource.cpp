/*
 * Turns an input name into a stream of premultiplied frames. OpenFrameSource asks InputKind what
 * the name refers to and builds the source that fits; numbered sequences and folders list their
 * files differently, then share OpenSequence and SequenceSource. The demo draws from the time it
 * is given and a still hands out copies of one picture, while sequences and videos step forward
 * one frame per Next call and ignore the time. The start time is spent while opening: a sequence
 * loses its first files and a video reader is opened at that point.
 */
#include "host/render/FrameSource.h"

#include "host/render/AlphaConversion.h"
#include "host/render/DemoClip.h"
#include "host/render/PngIo.h"
#include "host/render/PngSequence.h"
#include "host/render/VideoPipe.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace ffglrender {

namespace fs = std::filesystem;

namespace {

// The length offered by default; Next also answers beyond it. At 30 frames per second 120 frames
// last 4 s, half of the clip's loop.
constexpr int kDemoFrames = 120;

// Drops folder and extension, then trailing separators, so "out/shot_" gives "shot". A result that
// is empty or would begin with a dot, and so name a hidden file, becomes "render".
std::string FileStem(const std::string& path)
{
    std::string stem = fs::path(path).stem().string();
    while (!stem.empty() && (stem.back() == '_' || stem.back() == '-' || stem.back() == '.' || stem.back() == ' ')) {
        stem.pop_back();
    }
    return stem.empty() || stem[0] == '.' ? std::string("render") : stem;
}

// Keeps no position: the picture depends only on the time passed to Next, so frames can be asked
// for in any order. Draw already writes premultiplied pixels, so no conversion follows it.
class DemoSource : public FrameSource {
public:
    DemoSource(int width, int height) : width_(width), height_(height) {}
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    int FrameCount() const override { return kDemoFrames; }
    bool Endless() const override { return true; }
    bool Next(double seconds, Picture* frame, bool* ended, std::string*) override
    {
        *ended = false;
        frame->Resize(width_, height_);
        DemoClip::Draw(seconds, frame);
        return true;
    }
    std::string Describe() const override { return "demo clip"; }
    std::string Stem() const override { return "demo"; }

private:
    int width_;
    int height_;
};

class StillSource : public FrameSource {
public:
    StillSource(std::string path, Picture picture) : path_(std::move(path)), picture_(std::move(picture))
    {
        // Done once here and not in Next, because the stored picture is handed out repeatedly and
        // a second multiplication would darken its soft edges.
        PremultiplyInPlace(&picture_);
    }
    int Width() const override { return picture_.width; }
    int Height() const override { return picture_.height; }
    int FrameCount() const override { return 1; }
    bool Endless() const override { return true; }
    bool Next(double, Picture* frame, bool* ended, std::string*) override
    {
        *ended = false;
        frame->Resize(picture_.width, picture_.height);
        // A copy, so the caller can change its frame without altering what later calls return.
        std::memcpy(frame->pixels.data(), picture_.pixels.data(), picture_.ByteCount());
        return true;
    }
    std::string Describe() const override { return "image " + path_; }
    std::string Stem() const override { return FileStem(path_); }

private:
    std::string path_;
    Picture picture_;
};

class SequenceSource : public FrameSource {
public:
    SequenceSource(std::string label, std::string stem, std::vector<std::string> files, int width, int height)
        : label_(std::move(label)), stem_(std::move(stem)), files_(std::move(files)), width_(width), height_(height)
    {
    }
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    int FrameCount() const override { return static_cast<int>(files_.size()); }
    bool Next(double, Picture* frame, bool* ended, std::string* error) override
    {
        *ended = next_ >= files_.size();
        if (*ended) {
            return false;
        }
        // Advances before reading, so a later call does not retry a file that failed. *ended is
        // already false here, which marks the failures below as errors and not as the end.
        const std::string& file = files_[next_++];
        if (!ReadPng(file, frame, error)) {
            return false;
        }
        // Opening read only the first file's size, so each picture is held to it here, keeping
        // Width and Height true for every frame delivered.
        if (frame->width != width_ || frame->height != height_) {
            *error = "the sequence frame '" + file + "' is " + std::to_string(frame->width) + "x" +
                     std::to_string(frame->height) + ", but the sequence began at " + std::to_string(width_) + "x" +
                     std::to_string(height_);
            return false;
        }
        PremultiplyInPlace(frame);
        return true;
    }
    std::string Describe() const override { return "sequence " + label_ + " (" + std::to_string(files_.size()) + " files)"; }
    std::string Stem() const override { return stem_; }

private:
    std::string label_;
    std::string stem_;
    std::vector<std::string> files_;
    int width_;
    int height_;
    std::size_t next_ = 0;
};

class VideoSource : public FrameSource {
public:
    // camera_ is worked out from the member path_, since the parameter has been moved from by
    // then. This relies on path_ being declared before camera_.
    VideoSource(std::string path, const VideoInfo& info, double start)
        : path_(std::move(path)), info_(info), camera_(IsCameraDevice(path_))
    {
        // Frames left after the start time: 300 frames at 30 per second with a start of 2.5 s lose
        // 75 and leave 225. Without a known rate nothing is subtracted, and a start past the end
        // gives 0, not a negative count.
        const double skipped = info.fps > 0.0 ? start * info.fps : 0.0;
        count_ = std::max(0, info.frameCount - static_cast<int>(std::lround(skipped)));
    }
    // Separate from the constructor so that a failure can be returned with its message; it has to
    // succeed before the first Next.
    bool Open(double start, std::string* error) { return reader_.Open(path_, info_.width, info_.height, start, error); }
    int Width() const override { return info_.width; }
    int Height() const override { return info_.height; }
    int FrameCount() const override { return count_; }
    bool Endless() const override { return camera_; }
    bool CountIsExact() const override { return false; }
    double NativeRate() const override { return info_.fps; }
    bool Next(double, Picture* frame, bool* ended, std::string* error) override
    {
        if (!reader_.Read(frame, ended, error)) {
            return false;
        }
        PremultiplyInPlace(frame);
        return true;
    }
    std::string Describe() const override
    {
        return (camera_ ? "camera " : "video ") + path_ + " (" + info_.pixelFormat + ")";
    }
    std::string Stem() const override { return FileStem(path_); }

private:
    std::string path_;
    VideoInfo info_;
    bool camera_;
    int count_ = 0;
    VideoReader reader_;
};

// False means either "not a PNG" or "could not be opened"; only the second fills error, so callers
// must look at both.
bool HasPngSignature(const std::string& path, std::string* error)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        *error = "cannot read '" + path + "': " + std::strerror(errno);
        return false;
    }
    unsigned char head[8] = {0};
    const std::size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // A file shorter than eight bytes fails the length test and counts as not a PNG.
    return n == sizeof head && std::memcmp(head, kSignature, sizeof head) == 0;
}

std::unique_ptr<FrameSource> OpenSequence(const std::string& label, const std::string& stem,
                                          std::vector<std::string> files, const SourceRequest& request,
                                          std::string* error)
{
    const double fps = request.fps > 0.0 ? request.fps : 30.0;
    // The start time becomes whole files, rounded to the nearest: 1.5 s at 30 frames per second
    // skips 45.
    const auto skip = static_cast<std::size_t>(std::lround(request.start * fps));
    // Also catches an empty list, since 0 >= 0, so files.front() below has a file to return.
    if (skip >= files.size()) {
        *error = "the start time " + std::to_string(request.start) + " s lies beyond the " +
                 std::to_string(files.size()) + " frames of the sequence '" + label + "'";
        return nullptr;
    }
    files.erase(files.begin(), files.begin() + static_cast<std::ptrdiff_t>(skip));
    int width = 0;
    int height = 0;
    if (!ReadPngSize(files.front(), &width, &height, error)) {
        return nullptr;
    }
    return std::make_unique<SequenceSource>(label, stem, std::move(files), width, height);
}

} // namespace

// The tests run from special names to file contents, and their order decides the answer. Whatever
// is readable but matches nothing earlier is called "video", leaving it to ProbeVideo to reject
// it.
std::string InputKind(const std::string& input, std::string* error)
{
    if (input == "demo") {
        return "demo";
    }
    if (IsCameraDevice(input)) {
        return "camera";
    }
    SequencePattern pattern;
    std::error_code ec;
    // A file that really exists under this name wins over reading the name as a pattern. The
    // error_code overload keeps a failed lookup from throwing.
    if (!fs::exists(input, ec) && ParseSequencePattern(input, &pattern)) {
        return "sequence";
    }
    // Must come before the signature test: on Linux a folder can be opened for reading but yields
    // no bytes, so it would end up as "video".
    if (fs::is_directory(input, ec)) {
        return "folder";
    }
    // A local string, so that text already in *error is not taken for a read failure.
    std::string readError;
    const bool png = HasPngSignature(input, &readError);
    if (!readError.empty()) {
        *error = readError;
        return std::string();
    }
    return png ? "png" : "video";
}

std::unique_ptr<FrameSource> OpenFrameSource(const SourceRequest& request, std::string* error)
{
    const std::string kind = InputKind(request.input, error);
    if (kind.empty()) {
        return nullptr;
    }
    if (kind == "demo") {
        // Only the demo honours the requested size; the other sources keep the size of their files
        // or device.
        const int w = request.width > 0 ? request.width : DemoClip::kDefaultWidth;
        const int h = request.height > 0 ? request.height : DemoClip::kDefaultHeight;
        return std::make_unique<DemoSource>(w, h);
    }
    if (kind == "sequence") {
        SequencePattern pattern;
        ParseSequencePattern(request.input, &pattern);
        std::vector<std::string> files;
        if (!ListSequence(pattern, &files, error)) {
            return nullptr;
        }
        return OpenSequence(request.input, FileStem(pattern.prefix.empty() ? "sequence" : pattern.prefix),
                            std::move(files), request, error);
    }
    if (kind == "folder") {
        std::vector<std::string> files;
        if (!ListPngFolder(request.input, &files, error)) {
            return nullptr;
        }
        // Normalising resolves parts such as "a/../shots" to "shots". A path that ends in a slash
        // has an empty last part, so "sequence" is used instead.
        const std::string name = fs::path(request.input).lexically_normal().filename().string();
        return OpenSequence(request.input, FileStem(name.empty() || name == "." ? "sequence" : name), std::move(files),
                            request, error);
    }
    if (kind == "png") {
        Picture picture;
        if (!ReadPng(request.input, &picture, error)) {
            return nullptr;
        }
        return std::make_unique<StillSource>(request.input, std::move(picture));
    }
    // Videos and cameras share this path; VideoSource tells them apart by the name.
    VideoInfo info;
    if (!ProbeVideo(request.input, &info, error)) {
        return nullptr;
    }
    auto source = std::make_unique<VideoSource>(request.input, info, request.start);
    if (!source->Open(request.start, error)) {
        return nullptr;
    }
    return source;
}

} // namespace ffglrender
