/*
 * Writes and parses the length-prefixed packet format, and parsing gives back either the full list
 * of packets or an error, never the packets read before a fault.
 */
#include "tools/streamprobe/PacketFile.h"

namespace streamprobe {

void writePacket(std::FILE* out, const uint8_t* bytes, uint32_t length)
{
    // Shifts fix the byte order on any machine: 300 is stored as 00 00 01 2C.
    const uint8_t prefix[4] = { uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length) };
    std::fwrite(prefix, 1, 4, out);
    std::fwrite(bytes, 1, length, out);
}

std::optional<std::vector<Packet>> parsePacketFile(const std::string& bytes, std::string& error)
{
    if (bytes.size() < 4 || bytes.compare(0, 4, kPacketMagic) != 0) {
        error = "not a packet file (no QXPK magic)";
        return std::nullopt;
    }
    std::vector<Packet> packets;
    size_t at = 4;
    while (at < bytes.size()) {
        if (bytes.size() - at < 4) {
            error = "a packet length is cut short at byte " + std::to_string(at);
            return std::nullopt;
        }
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + at);
        const uint32_t length = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        at += 4;
        // Compared with what is left instead of adding to the position, so a huge length cannot
        // wrap around.
        if (length > bytes.size() - at) {
            error = "packet " + std::to_string(packets.size()) + " runs past the end of the file";
            return std::nullopt;
        }
        // The pointer still stands at the length, hence the 4; a length of 0 gives an empty
        // packet.
        packets.emplace_back(p + 4, p + 4 + length);
        at += length;
    }
    return packets;
}

}
