#pragma once
// ADPCM streams for the decoder tests. libavcodec is the independent codec
// (its codec interface only): its encoder writes 4-bit packets and its
// decoder reads packets of every code size. A small test-only encoder
// writes 2- to 5-bit packets. Each packet (4096 frames) starts with the
// 2-bit code size; a sound's data carries the code size once, so
// joinPackets() drops it from every packet but the first.

#include <cstdint>
#include <vector>

namespace media::test {

using Packet = std::vector<uint8_t>;

constexpr int32_t kAdpcmPacketFrames = 4096;

// Interleaved samples, padded by the caller to whole packets.
std::vector<Packet> avEncodeAdpcm(const std::vector<int16_t>& samples, int32_t rate, int32_t channels);
std::vector<int16_t> avDecodeAdpcm(const std::vector<Packet>& packets, int32_t rate, int32_t channels);

std::vector<Packet> encodeAdpcm(const std::vector<int16_t>& samples, int32_t channels, int32_t codeSize);

std::vector<uint8_t> joinPackets(const std::vector<Packet>& packets, int32_t channels, int32_t codeSize);

} // namespace media::test
