// Layer III frame headers: sync, version, bitrate and rate indices, padding
// and channel mode give each frame's length and sample count.

#include "tools/qvx/Mp3Frames.h"

#include <stdexcept>
#include <string>

namespace qvx {

namespace {

// Holds meaningful values only after readHeader has returned true.
struct Frame {
    uint32_t rate = 0;
    bool stereo = false;
    uint32_t samples = 0;
    size_t length = 0;
};

// 0 for a header that is not a layer III frame header.
bool readHeader(std::span<const uint8_t> d, size_t at, Frame& f)
{
    if (at + 4 > d.size() || d[at] != 0xff || (d[at + 1] & 0xe0) != 0xe0)
        return false;
    const int version = (d[at + 1] >> 3) & 3;   // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const int layer = (d[at + 1] >> 1) & 3;     // 1 layer III
    const int bitrateIndex = d[at + 2] >> 4;
    const int rateIndex = (d[at + 2] >> 2) & 3;
    // Refuses the reserved version, layer and rate values, and bitrate indices 0 and 15, which
    // give no bitrate to compute a length from.
    if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return false;
    static constexpr uint16_t kBitrates[2][15] = {
        { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 },
        { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 },
    };
    static constexpr uint32_t kRates[3] = { 44100, 48000, 32000 };
    const bool mpeg1 = version == 3;
    // MPEG-2 halves the rate and MPEG-2.5 quarters it: 44100 becomes 22050 or 11025.
    f.rate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    f.samples = mpeg1 ? 1152 : 576;
    const uint32_t bitrate = kBitrates[mpeg1 ? 0 : 1][bitrateIndex] * 1000u;
    // Multiplies before dividing, then truncates: 144 * 128000 / 44100 gives 417 bytes, or 418
    // with the padding bit.
    f.length = size_t(f.samples / 8 * bitrate / f.rate) + ((d[at + 2] >> 1) & 1);
    f.stereo = (d[at + 3] >> 6) != 3;
    return true;
}

size_t afterId3(std::span<const uint8_t> d)
{
    if (d.size() < 10 || d[0] != 'I' || d[1] != 'D' || d[2] != '3')
        return 0;
    // The tag size holds seven bits per byte, so 00 00 02 01 means 257. It leaves out the 10-byte
    // header and the optional 10-byte footer, both added below.
    const size_t size = size_t(d[6] & 0x7f) << 21 | size_t(d[7] & 0x7f) << 14 | size_t(d[8] & 0x7f) << 7 | size_t(d[9] & 0x7f);
    return 10 + size + ((d[5] & 0x10) ? 10 : 0);
}

} // namespace

Mp3Summary summariseMp3(std::span<const uint8_t> data)
{
    Mp3Summary s;
    s.firstFrame = afterId3(data);
    size_t at = s.firstFrame;
    Frame f;
    // Stops at the first bytes that are no frame header or at a frame cut short, so a trailing tag
    // is not counted.
    while (readHeader(data, at, f) && at + f.length <= data.size()) {
        if (s.frames == 0) {
            s.sampleRate = f.rate;
            s.stereo = f.stereo;
        } else if (f.rate != s.sampleRate || f.stereo != s.stereo) {
            throw std::invalid_argument("MP3 frame " + std::to_string(s.frames) + " changes rate or channels");
        }
        s.samples += f.samples;
        ++s.frames;
        at += f.length;
    }
    if (s.frames == 0)
        throw std::invalid_argument("no whole MP3 layer III frame at offset " + std::to_string(s.firstFrame));
    // One past the last whole frame, as an offset into the data including any leading tag.
    s.end = at;
    return s;
}

std::vector<uint8_t> silentMp3(uint32_t frames)
{
    // Matches the length readHeader computes for the header below, so summariseMp3 steps from
    // frame to frame.
    constexpr size_t kFrameBytes = 208;   // 144 * 64000 / 44100, no padding
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < frames; ++i) {
        const size_t at = out.size();
        // All bytes after the four header bytes stay zero, which decodes as silence.
        out.resize(at + kFrameBytes, 0);
        out[at] = 0xff;
        out[at + 1] = 0xfb;   // MPEG-1, layer III, no CRC
        out[at + 2] = 0x50;   // 64 kbit/s, 44100 Hz, no padding
        out[at + 3] = 0xc0;   // mono
    }
    return out;
}

} // namespace qvx
