// The built-in demo clip: a synthetic performer (head, body, arms and legs)
// on a transparent background, keyed with soft edges and textured, who
// stands, speeds up, stops dead, turns, sprints, jumps and throws the arms
// up over an eight-second loop. It gives the person mask, motion reveal,
// inertia and debris something to act on without any input file.
//
// Drawing is a pure function of time and picture size, so a frame number
// always gives the same pixels; it is cheap enough to run per frame at
// 1920 x 1080 on the CPU (only the pixels near each body part are touched).
#pragma once

#include "host/render/Picture.h"

namespace ffglrender {

class DemoClip {
public:
    static constexpr double kLoopSeconds = 8.0;
    static constexpr int kDefaultWidth = 1280;
    static constexpr int kDefaultHeight = 720;

    // Draws the performer at the given time (seconds, any value; the motion
    // repeats every kLoopSeconds) into the whole image, premultiplied RGBA.
    static void Draw(double seconds, Picture* image);

    // Where the performer stands at that time, in picture heights from the
    // picture's centre (positive to the right), and the speed in picture
    // heights per second: the motion that the frames show.
    static double RootOffset(double seconds, double aspect);
    static double RootSpeed(double seconds, double aspect);
};

} // namespace ffglrender
