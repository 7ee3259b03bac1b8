#include "media/sound/id3/Id3Reader.h"

#include "base/BufferLimits.h"

#include <zlib.h>

#include <cstring>

namespace media {

namespace {
// A compressed frame announcing more than this many bytes per byte held
// is not deflate data.
constexpr uint64_t kDeflateMaxRatio = 1032;
constexpr uint32_t kMaxDecodedLength = 715827882;

bool isTextFrame(const std::string& id)
{
    return id[0] == 'T' || id[0] == 'W' || id == "COMM";
}
bool hasDescription(const std::string& id)
{
    return id == "COMM" || ((id[0] == 'T' || id[0] == 'W') && id.compare(1, 3, "XXX") == 0);
}

// A held high surrogate waits for its low half; any other unit drops both.
void appendUtf8(std::string& out, uint32_t unit, uint32_t& pendingHigh)
{
    uint32_t cp = unit;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        pendingHigh = unit;
        return;
    }
    if (pendingHigh) {
        const uint32_t high = pendingHigh;
        pendingHigh = 0;
        if (unit < 0xDC00 || unit > 0xDFFF)
            return;
        cp = 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00);
    }
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | cp >> 6);
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | cp >> 12);
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | cp >> 18);
        out += char(0x80 | (cp >> 12 & 0x3F));
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}
}

std::string Id3Text::decode(const uint8_t* bytes, size_t length, int32_t encoding, size_t& consumed)
{
    std::string out;
    uint32_t pending = 0;
    size_t i = 0;
    if (encoding == 0 || encoding == 3) {
        while (i < length && bytes[i] != 0) {
            if (encoding == 0)
                appendUtf8(out, bytes[i], pending);
            else
                out += char(bytes[i]);
            ++i;
        }
        consumed = i < length ? i + 1 : i;
        return out;
    }
    bool little = false;
    if (encoding == 1 && length >= 2) {
        if (bytes[0] == 0xFF && bytes[1] == 0xFE) {
            little = true;
            i = 2;
        } else if (bytes[0] == 0xFE && bytes[1] == 0xFF) {
            i = 2;
        }
    }
    for (; i + 1 < length; i += 2) {
        const uint32_t unit = little ? uint32_t(bytes[i] | bytes[i + 1] << 8) : uint32_t(bytes[i] << 8 | bytes[i + 1]);
        if (unit == 0) {
            consumed = i + 2;
            return out;
        }
        appendUtf8(out, unit, pending);
    }
    consumed = length;
    return out;
}

struct Id3Reader::Frame {
    bool unsynchronised = false;
    bool compressed = false;
    uint32_t decodedLength = 0;
    uint32_t payload = 0;
};

bool Id3Reader::byte(uint8_t& out, bool filtered)
{
    if (m_position >= m_end)
        return false;
    // A 0x00 stuffed after 0xFF is dropped.
    if (filtered && m_last == 0xFF && m_data[m_position] == 0x00) {
        ++m_position;
        if (m_position >= m_end)
            return false;
    }
    out = m_data[m_position++];
    m_last = out;
    return true;
}

bool Id3Reader::readBytes(std::vector<uint8_t>& out, size_t count, bool filtered)
{
    out.clear();
    if (!filtered) {
        if (count > m_end - m_position)
            return false;
        out.assign(m_data + m_position, m_data + m_position + count);
        m_position += count;
        m_last = count ? out.back() : m_last;
        return true;
    }
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        uint8_t b;
        if (!byte(b, true))
            return false;
        out.push_back(b);
    }
    return true;
}

bool Id3Reader::skip(size_t count, bool filtered)
{
    std::vector<uint8_t> ignored;
    return readBytes(ignored, count, filtered);
}

bool Id3Reader::u32(uint32_t& out, bool filtered)
{
    out = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t b;
        if (!byte(b, filtered))
            return false;
        out = out << 8 | b;
    }
    return true;
}

bool Id3Reader::syncsafe(uint32_t& out)
{
    out = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t b;
        if (!byte(b, false))
            return false;
        out = out << 7 | (b & 0x7F);
    }
    return true;
}

int64_t Id3Reader::declaredSize(const uint8_t* data, size_t length, int32_t& version)
{
    if (!data || length <= 9 || std::memcmp(data, "ID3", 3) != 0)
        return -1;
    const uint8_t flags = data[5];
    if (data[3] < 2 || data[3] > 4 || (flags & ~0xD0) != 0)
        return -1;
    uint32_t size = 0;
    for (int i = 6; i < 10; ++i)
        size = size << 7 | (data[i] & 0x7F);
    version = data[3];
    return int64_t(size) + 10;
}

int64_t Id3Reader::parseHeader(const uint8_t* data, size_t length)
{
    m_data = data;
    m_position = 0;
    m_end = 0;
    m_last = 0;
    m_version = 4;
    int32_t version = 0;
    const int64_t tagSize = declaredSize(data, length, version);
    if (tagSize < 0)
        return -1;
    if (uint64_t(tagSize) > length)
        return 0;
    const uint8_t flags = data[5];
    m_version = version;
    m_unsynchronised = flags & 0x80;
    m_position = 10;
    m_end = size_t(tagSize);
    if ((flags & 0x40) && version >= 3) {
        uint32_t extended = 0;
        // Version 4 counts the size field in; version 3 does not.
        if (version == 4 ? !syncsafe(extended) : !u32(extended, m_unsynchronised))
            return -1;
        const uint64_t rest = version == 4 ? (extended >= 4 ? extended - 4 : 0) : extended;
        if (!skip(size_t(std::min<uint64_t>(rest, m_end)), m_unsynchronised && version == 3) || rest > m_end)
            return -1;
    }
    return tagSize;
}

bool Id3Reader::payload(const Frame& frame, std::vector<uint8_t>& out)
{
    // Version 3 sizes count the bytes after the tag's unsynchronisation is
    // undone; version 4 sizes count the bytes as stored.
    if (m_version == 3 || !frame.unsynchronised) {
        if (!readBytes(out, frame.payload, frame.unsynchronised))
            return false;
    } else {
        std::vector<uint8_t> stored;
        if (!readBytes(stored, frame.payload, false))
            return false;
        out.clear();
        for (size_t i = 0; i < stored.size(); ++i)
            if (!(i > 0 && stored[i - 1] == 0xFF && stored[i] == 0x00))
                out.push_back(stored[i]);
    }
    if (!frame.compressed)
        return true;
    // Deflate gives at most 1032 bytes per byte; more announced is damage.
    const uint64_t decoded = frame.decodedLength;
    if (decoded > kMaxDecodedLength || decoded > kDeflateMaxRatio * out.size() || decoded > base::kMaxBufferBytes)
        return false;
    std::vector<uint8_t> inflated(size_t(decoded) + 1);
    uLongf produced = uLongf(inflated.size());
    if (uncompress(inflated.data(), &produced, out.data(), uLong(out.size())) != Z_OK || produced != decoded)
        return false;
    inflated.resize(produced);
    out.swap(inflated);
    return true;
}

bool Id3Reader::readFrame(std::string& id, std::string& text, bool& hasText)
{
    if (m_version == 2 || !m_data)
        return false;
    for (;;) {
        if (m_position >= m_end || m_end - m_position < 10)
            return false;
        char raw[4];
        for (char& c : raw)
            c = char(m_data[m_position++]);
        m_last = uint8_t(raw[3]);
        if (raw[0] == 0 && raw[1] == 0 && raw[2] == 0 && raw[3] == 0)
            return false;
        id.assign(raw, 4);
        Frame frame;
        uint32_t size = 0;
        if (m_version == 4 ? !syncsafe(size) : !u32(size, m_unsynchronised))
            return false;
        uint8_t status = 0, format = 0;
        if (!byte(status, m_unsynchronised && m_version == 3) || !byte(format, m_unsynchronised && m_version == 3))
            return false;
        if (size > m_end - m_position)
            return false;
        int64_t left = size;
        bool usable = true;
        const uint32_t pair = uint32_t(status) << 8 | format;
        if (m_version == 4) {
            frame.unsynchronised = m_unsynchronised || (format & 0x02);
            if (format & 0x40) {
                if (--left < 0 || !skip(1, false))
                    return false;
            } else if (format & 0x04) {
                if (--left < 0 || !skip(1, false))
                    return false;
                usable = false;
            } else {
                usable = (pair & ~0x704Fu) == 0;
            }
            if (format & 0x01) {
                left -= 4;
                if (left < 0 || !syncsafe(frame.decodedLength))
                    return false;
                frame.compressed = format & 0x08;
            }
        } else {
            frame.unsynchronised = m_unsynchronised;
            if (format & 0x80) {
                left -= 4;
                if (left < 0 || !u32(frame.decodedLength, frame.unsynchronised))
                    return false;
                frame.compressed = true;
            }
            if (format & 0x40) {
                if (--left < 0 || !skip(1, frame.unsynchronised))
                    return false;
                usable = false;
            } else {
                usable = (pair & ~0xE0E0u) == 0;
                if (format & 0x20) {
                    if (--left < 0 || !skip(1, frame.unsynchronised))
                        return false;
                }
            }
        }
        frame.payload = uint32_t(left);
        if (!usable || !isTextFrame(id)) {
            if (!skip(frame.payload, frame.unsynchronised && m_version == 3))
                return false;
            continue;
        }
        std::vector<uint8_t> bytes;
        if (!payload(frame, bytes))
            return false;
        text.clear();
        if (bytes.empty()) {
            hasText = false;
            return true;
        }
        const int32_t encoding = bytes[0];
        if (encoding > 3)
            continue;
        const size_t start = id == "COMM" ? 4 : 1;
        if (start > bytes.size()) {
            hasText = false;
            return true;
        }
        size_t used = 0;
        text = Id3Text::decode(bytes.data() + start, bytes.size() - start, encoding, used);
        if (hasDescription(id)) {
            const size_t valueAt = start + used;
            const int32_t valueEncoding = id[0] == 'W' ? 0 : encoding;
            size_t ignored = 0;
            text = valueAt < bytes.size() ? Id3Text::decode(bytes.data() + valueAt, bytes.size() - valueAt, valueEncoding, ignored) : std::string();
        }
        hasText = true;
        return true;
    }
}

std::vector<std::pair<std::string, std::string>> Id3Reader::readAll(const uint8_t* data, size_t length)
{
    std::vector<std::pair<std::string, std::string>> frames;
    Id3Reader reader;
    if (reader.parseHeader(data, length) <= 0)
        return frames;
    std::string id, text;
    bool hasText = false;
    // Each frame moves the reader on by at least its 10-byte header.
    while (reader.readFrame(id, text, hasText))
        frames.emplace_back(id, text);
    return frames;
}

} // namespace media
