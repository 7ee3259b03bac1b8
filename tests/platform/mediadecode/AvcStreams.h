#pragma once
// H.264 test streams: encoded by ffmpeg with libx264 into the running
// test's folder, and the host's side of the comparison.

#include "tests/platform/mediadecode/AvcReference.h"

namespace media::stream {
class PlanarVideoFrame;
}

namespace platform::test {

// 25 pictures a second of a test pattern (in 'pixelFormat', ffmpeg's
// name); fails the test (and returns nothing) when ffmpeg cannot make them.
std::vector<VideoTag> encodeAvcStream(int width, int height, int frames, int bFrames, const std::string& pixelFormat = "yuv420p");
Picture pictureOf(int32_t time, const media::stream::PlanarVideoFrame& frame);

}
