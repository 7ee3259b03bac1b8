#pragma once
// What the H.264 tests and the decoder host benchmark share: the video tags
// of a stream file ffmpeg wrote, and libavcodec decoding their packets
// directly (the reference pictures, in presentation order).

#include <cstdint>
#include <string>
#include <vector>

namespace media::stream {
class MediaSample;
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

std::vector<VideoTag> readVideoTags(const std::string& path);
// The tags of one kind (8 audio, 9 video); their payloads start with the
// flags or codec byte.
std::vector<VideoTag> readTags(const std::string& path, uint8_t kind);
// Empty when the stream has no configuration libavcodec opens. Without
// 'keepPlanes' the pictures hold their times and sizes only.
std::vector<Picture> decodeDirectly(const std::vector<VideoTag>& tags, bool keepPlanes = true);
// A sample over a tag of the stream (null when it cannot be had).
media::stream::MediaSample* sampleOf(const VideoTag& tag);
// A plane's rows without their padding.
std::vector<uint8_t> rows(const uint8_t* plane, int stride, int width, int height);

}
