#pragma once
// Walks the frame headers of an MPEG audio layer III stream: what a sound tag
// must state about it (rate, channels, samples) without decoding it. The
// writer keeps its own reading of the headers, apart from the player's, so
// that a movie written here checks the player's reader.

#include <cstdint>
#include <span>
#include <vector>

namespace qvx {

struct Mp3Summary {
    uint32_t sampleRate = 0;
    bool stereo = false;
    uint32_t samples = 0;   // per channel, over every whole frame
    uint32_t frames = 0;
    size_t firstFrame = 0;   // offset of the first frame (after any ID3v2 tag)
    size_t end = 0;          // offset just past the last whole frame
};

// Throws std::invalid_argument when no whole layer III frame starts the data
// (after an ID3v2 tag) or the frames change rate or channel count.
Mp3Summary summariseMp3(std::span<const uint8_t> data);

// 'frames' frames of MPEG-1 layer III at 64 kbit/s, 44100 Hz, mono, 208 bytes
// each, whose side information and main data are zero (silence): fixtures.
std::vector<uint8_t> silentMp3(uint32_t frames);

} // namespace qvx
