#pragma once
// H.264 test streams: encoded by ffmpeg with libx264 into the running
// test's folder as a stream file, read back as video tags, and decoded
// directly by libavcodec for comparison.

#include <cstdint>
#include <string>
#include <vector>

namespace media::stream {
class MediaSample;
class PlanarVideoFrame;
}

namespace platform::test {

struct VideoTag {
    uint32_t time = 0;
    std::vector<uint8_t> payload;   // the codec byte, the packet type, the composition offset, the data
};

struct Picture {
    int32_t time = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> planes[3];   // rows without padding
};

// 25 pictures a second of a test pattern; fails the test (and returns
// nothing) when ffmpeg cannot make them.
std::vector<VideoTag> encodeAvcStream(int width, int height, int frames, int bFrames);
std::vector<VideoTag> readVideoTags(const std::string& path);
media::stream::MediaSample* sampleOf(const VideoTag& tag);
std::vector<Picture> decodeDirectly(const std::vector<VideoTag>& tags);
Picture pictureOf(int32_t time, const media::stream::PlanarVideoFrame& frame);

}
