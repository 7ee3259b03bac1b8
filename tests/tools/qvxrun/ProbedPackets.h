#pragma once
// A container file's packets as ffprobe reads them, and a KMX file made of
// an H.264 and AAC MP4's packets, for appending to a stream.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace coreplayer::test {

// One stream's packets: each packet's times in ms (without the file's edit
// list), whether it is a keyframe, its bytes; and the stream's decoder
// configuration.
struct ProbedPackets {
    struct Packet {
        int64_t pts = 0, dts = 0;
        bool key = false;
        std::vector<uint8_t> data;
    };
    std::vector<uint8_t> configuration;
    std::vector<Packet> packets;
};

// 'stream' is ffprobe's stream letter ('v', 'a').
ProbedPackets probePackets(const std::filesystem::path& file, char stream);

// The AVC and AAC configurations first, then the pictures (frame type over
// codec 7, packet type 1, the composition offset) and the AAC frames
// (sound format 10, packet type 1). The video, configuration included,
// 'videoDelay' ms later than the file has it; 'split', when given, is told
// the file offset of the first video tag.
std::vector<uint8_t> kmxOfPackets(const std::filesystem::path& mp4, uint32_t videoDelay = 0, size_t* split = nullptr);

} // namespace coreplayer::test
