#pragma once
// streamprobe's encode subcommand: a YUV4MPEG2 file through the H.263-style
// encoder into a packet file.

#include "tools/streamprobe/Y4mReader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace media::video {
struct SorensonVideoEncoder;
struct YuvToRgbConverter;
}

namespace streamprobe {

struct EncodeSettings {
    int quality = 80;   // 0..100, used when no bandwidth is given
    int bandwidth = 0;   // bytes a second; 0: the quality decides
    double framesPerSecond = 0;   // 0: the file's frame rate
    int keyInterval = 15;   // a key frame every N pictures
};

// The frames of a parsed file one by one: converted to RGB as the
// decoders convert, then coded.
class Y4mFrameEncoder {
public:
    Y4mFrameEncoder(const Y4mVideo& video, const EncodeSettings& settings);
    ~Y4mFrameEncoder();
    Y4mFrameEncoder(const Y4mFrameEncoder&) = delete;
    Y4mFrameEncoder& operator=(const Y4mFrameEncoder&) = delete;

    bool ready() const;
    // Frame 'index' of 'bytes' (the bytes the video was parsed from): the
    // encoder's result; on 0 'packet' holds the picture and 'type' its kind.
    int32_t encode(const std::string_view bytes, size_t index, std::vector<uint8_t>& packet, int32_t& type);

private:
    const Y4mVideo& m_video;
    EncodeSettings m_settings;
    double m_fps;
    int32_t m_targetBytes;
    media::video::SorensonVideoEncoder* m_encoder;
    media::video::YuvToRgbConverter* m_converter;
    std::vector<uint32_t> m_rgb;
    std::vector<uint8_t> m_output;
};

// Encodes every frame of 'y4m' (the file's bytes) into a packet file at
// 'outPath'; prints one line of what was made. A tool's exit status.
int encodeY4m(const std::string& tool, const std::string& y4m, const std::string& inPath, const std::string& outPath, const EncodeSettings& settings);

}
