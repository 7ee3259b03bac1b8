#pragma once
// The packet files streamprobe reads: the magic "QXPK", then each packet as
// a 32-bit big-endian length and its bytes. Test tools write them around
// the packets of outside encoders.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace streamprobe {

using Packet = std::vector<uint8_t>;

inline constexpr const char* kPacketMagic = "QXPK";

// One packet after the magic: its length, then its bytes.
void writePacket(std::FILE* out, const uint8_t* bytes, uint32_t length);

// The packets of 'bytes', or nothing with 'error' saying why.
std::optional<std::vector<Packet>> parsePacketFile(const std::string& bytes, std::string& error);

}
