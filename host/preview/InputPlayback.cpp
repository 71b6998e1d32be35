#include "host/preview/InputPlayback.h"

namespace ffglpreview {

namespace {

// A video that falls behind catches up by at most this many frames per
// drawn frame, so that the window stays responsive.
constexpr int kMostFramesReadAtOnce = 8;

} // namespace

bool InputPlayback::Open(const ffglrender::SourceRequest& request, std::string* error)
{
    request_ = request;
    source_ = ffglrender::OpenFrameSource(request_, error);
    shown_ = -1;
    return source_ != nullptr;
}

bool InputPlayback::Advance(PlaybackClock* clock, bool loop, std::string* error)
{
    int wanted = clock->InputFrame();
    for (int reads = 0; shown_ < wanted && reads < kMostFramesReadAtOnce; ++reads) {
        const int next = source_->Endless() ? wanted : shown_ + 1;
        bool ended = false;
        if (source_->Next(request_.start + next / clock->Fps(), &frame_, &ended, error)) {
            shown_ = next;
            continue;
        }
        if (!ended) {
            return false;
        }
        if (shown_ < 0) {
            *error = "the input '" + request_.input + "' gave no frames";
            return false;
        }
        if (!loop) {
            clock->SetPlaying(false);
            return true;
        }
        // The last frame stays on show until the new pass gives its first.
        if (!Open(request_, error)) {
            return false;
        }
        clock->RestartInput();
        wanted = clock->InputFrame();
    }
    return true;
}

} // namespace ffglpreview
