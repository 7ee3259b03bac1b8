#pragma once
// Reads the ID3v2 tag at the start of MP3 data (versions 2.2 to 2.4) and
// hands out its text frames one by one as (four-character id, UTF-8 text).
// Version 2.2 tags are recognised but give no frames. Every read is bounded
// by the tag's end; a frame whose header, extra bytes or compressed data do
// not fit ends the tag.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace media {

class Id3Reader {
public:
    // −1: not an ID3v2 tag (fewer than 10 bytes, no "ID3", a major version
    // other than 2-4, flags other than 0x80, 0x40, 0x10, or an extended
    // header that does not fit); 0: the tag is longer than 'length'; else
    // the tag's size with its 10-byte header. The reader then stands at the
    // first frame.
    int64_t parseHeader(const uint8_t* data, size_t length);
    int32_t majorVersion() const { return m_version; }
    // The size (with the header) and major version that the 10-byte header
    // at 'data' declares, whatever follows it; −1 when it is no ID3v2 header
    // (the first four reasons above).
    static int64_t declaredSize(const uint8_t* data, size_t length, int32_t& version);

    // The next text frame: 'text' empty and 'hasText' false for a frame
    // without payload. False at the end of the tag.
    bool readFrame(std::string& id, std::string& text, bool& hasText);

    // Every (id, text) of the tag at the start of 'data' (none when there is
    // no complete tag).
    static std::vector<std::pair<std::string, std::string>> readAll(const uint8_t* data, size_t length);

private:
    struct Frame;
    bool byte(uint8_t& out, bool filtered);
    bool readBytes(std::vector<uint8_t>& out, size_t count, bool filtered);
    bool skip(size_t count, bool filtered);
    bool u32(uint32_t& out, bool filtered);
    bool syncsafe(uint32_t& out);
    bool payload(const Frame& frame, std::vector<uint8_t>& out);

    const uint8_t* m_data = nullptr;
    size_t m_position = 0;
    size_t m_end = 0;
    bool m_unsynchronised = false;
    int32_t m_version = 4;
    uint8_t m_last = 0;
};

// Text decoding of ID3 frames into UTF-8.
class Id3Text {
public:
    // Decodes 'bytes' in encoding 0 (ISO-8859-1), 1 (UTF-16 with an optional
    // byte-order mark; big-endian without), 2 (UTF-16 big-endian) or 3
    // (UTF-8), up to and not including the first NUL; 'consumed' receives
    // the bytes read with the NUL.
    static std::string decode(const uint8_t* bytes, size_t length, int32_t encoding, size_t& consumed);
};

} // namespace media
