// The input following the playback clock: reads the frames the clock has
// reached (every one of a sequence or video, only the latest of the demo
// clip, a still or a camera) and starts the input again at its end when
// looping, or pauses there.
#pragma once

#include "host/preview/PlaybackClock.h"
#include "host/render/FrameSource.h"

#include <memory>
#include <string>

namespace ffglpreview {

class InputPlayback {
public:
    // Opens the input; the error is one line naming it.
    bool Open(const ffglrender::SourceRequest& request, std::string* error);

    // Reads up to the clock's frame; false with the error on a failure, or
    // when the input has no frame at all.
    bool Advance(PlaybackClock* clock, bool loop, std::string* error);

    const ffglrender::FrameSource& Source() const { return *source_; }
    // The frame shown (premultiplied, rows from the top) and its number in
    // the input's current pass.
    const ffglrender::Picture& Frame() const { return frame_; }
    int FrameNumber() const { return shown_; }

private:
    ffglrender::SourceRequest request_;
    std::unique_ptr<ffglrender::FrameSource> source_;
    ffglrender::Picture frame_;
    int shown_ = -1;
};

} // namespace ffglpreview
