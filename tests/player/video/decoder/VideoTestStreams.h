#pragma once
// Video streams for tests: H.263-style picture headers built bit by bit,
// and the packets of a clip as ffprobe shows them (-show_entries
// packet=flags,data -show_data): the key flag and the bytes of each.

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace coreplayer::test {

using Bytes = std::vector<uint8_t>;

// Packs fields most significant bit first, as the picture header stores them.
class BitPacker {
public:
    BitPacker& put(uint32_t value, int bits)
    {
        for (int bit = bits - 1; bit >= 0; --bit) {
            if (m_used % 8 == 0)
                m_bytes.push_back(0);
            if ((value >> bit) & 1)
                m_bytes.back() |= uint8_t(0x80 >> (m_used % 8));
            ++m_used;
        }
        return *this;
    }
    Bytes bytes() const { return m_bytes; }

private:
    Bytes m_bytes;
    int m_used = 0;
};

enum : uint32_t { kIntra = 0, kInter = 1, kDisposable = 2 };

// A picture header: start code, version 1, temporal reference 9, the size
// code with its custom size when the code asks for one, the picture type,
// deblocking off, quantiser 4, no extra information, then two bytes of
// macroblock data.
inline Bytes picture(uint32_t sizeCode, uint32_t pictureType, uint32_t width = 0, uint32_t height = 0)
{
    BitPacker bits;
    bits.put(1, 17).put(1, 5).put(9, 8).put(sizeCode, 3);
    if (sizeCode <= 1)
        bits.put(width, sizeCode == 0 ? 8 : 16).put(height, sizeCode == 0 ? 8 : 16);
    bits.put(pictureType, 2).put(0, 1).put(4, 5).put(0, 1).put(0xA5, 8).put(0x5A, 8);
    return bits.bytes();
}


struct Packet {
    bool key = false;
    Bytes bytes;
};

// The packets of ffprobe's default output with -show_data: a "flags=" line
// ("K_" for a key frame) and the data as hex dump lines
// "offset: xxxx xxxx ... (8 groups)  text".
inline std::vector<Packet> readPackets(const std::string& text)
{
    std::vector<Packet> packets;
    std::istringstream lines(text);
    std::string line;
    bool inData = false;
    while (std::getline(lines, line)) {
        if (line == "[PACKET]") {
            packets.emplace_back();
            inData = false;
        } else if (packets.empty()) {
            continue;
        } else if (line.rfind("flags=", 0) == 0) {
            packets.back().key = line.size() > 6 && line[6] == 'K';
        } else if (line == "data=") {
            inData = true;
        } else if (line == "[/PACKET]") {
            inData = false;
        } else if (inData && line.size() > 10 && line[8] == ':') {
            const std::string hex = line.substr(10, 39);
            for (size_t i = 0; i + 1 < hex.size();) {
                if (hex[i] == ' ') {
                    ++i;
                    continue;
                }
                packets.back().bytes.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
                i += 2;
            }
        }
    }
    return packets;
}

} // namespace coreplayer::test
