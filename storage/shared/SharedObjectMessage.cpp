/*
 * Reads and builds the bytes of shared-object messages and checks the URIs of remote objects. On
 * the way in, the header is read first and its eventsBegin tells the event reader where to start;
 * events point into the message instead of copying it, so its bytes must outlive them. On the way
 * out, the writer's constructor lays down the header, and each beginEvent, payload and endEvent
 * then add one record.
 */
#include "storage/shared/SharedObjectMessage.h"

#include "base/text/strings/CStringUtils.h"
#include "storage/shared/SharedObjectNames.h"

#include <limits>

namespace storage {

namespace {

// The caller has to make sure that four bytes are there.
uint32_t read32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

void put32(Bytes& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
}

void append32(Bytes& bytes, uint32_t value)
{
    bytes.resize(bytes.size() + 4);
    put32(bytes, bytes.size() - 4, value);
}

// The length of the scheme "rtmp", "rtmps" or "rtmpt" followed by "://" at
// 'at', or 0.
size_t rtmpSchemeAt(const std::string& text, size_t at)
{
    if (text.compare(at, 4, "rtmp") != 0)
        return 0;
    size_t end = at + 4;
    if (end < text.size() && (text[end] == 's' || text[end] == 't'))
        ++end;
    return text.compare(end, 3, "://") == 0 ? end - at : 0;
}

// The first "rtmp" at or after 'from' that starts an rtmp URI.
size_t findRtmpUri(const std::string& text, size_t from)
{
    for (size_t at = text.find("rtmp", from); at != std::string::npos; at = text.find("rtmp", at + 1))
        if (rtmpSchemeAt(text, at))
            return at;
    return std::string::npos;
}

} // namespace

std::optional<SharedObjectMessageHeader> readSharedObjectMessageHeader(const uint8_t* data, size_t size, bool amf3)
{
    size_t position = 0;
    if (amf3) {
        if (size < 1 || data[0] != 0)
            return std::nullopt;
        position = 1;
    }
    SharedObjectMessageHeader header;
    std::optional<std::string> name = readCountedString(data, size, position);
    // The three u32 fields take 12 bytes; a message that ends right after them is accepted and
    // simply has no events.
    if (!name || size - position < 12)
        return std::nullopt;
    header.name = std::move(*name);
    header.version = read32(data + position);
    header.flags = read32(data + position + 4);
    header.reserved = read32(data + position + 8);
    header.eventsBegin = position + 12;
    return header;
}

bool SharedObjectEventReader::next(SharedObjectEvent& event)
{
    // The position must not lie past the size, or this unsigned difference would wrap. One to four
    // leftover bytes end the walk.
    if (m_size - m_position < 5)
        return false;
    const uint8_t* record = m_data + m_position;
    const uint32_t length = read32(record + 1);
    // Compared by subtraction so that a huge length cannot overflow a sum. With size 20 and
    // position 8, a length of 7 just fits; 8 moves the position to the end, so later calls fail
    // too.
    if (length > m_size - m_position - 5) {
        m_position = m_size;
        return false;
    }
    event.type = record[0];
    event.payload = record + 5;
    event.length = length;
    m_position += 5 + size_t(length);
    return true;
}

std::optional<std::string> readCountedString(const uint8_t* data, size_t size, size_t& position)
{
    if (position > size || size - position < 2)
        return std::nullopt;
    const size_t count = size_t(data[position]) << 8 | data[position + 1];
    // 'position' moves only on success, so after a failure it still points at the count.
    if (size - position - 2 < count)
        return std::nullopt;
    std::string text(reinterpret_cast<const char*>(data + position + 2), count);
    position += 2 + count;
    return text;
}

SharedObjectMessageWriter::SharedObjectMessageWriter(bool amf3, std::string_view name, uint32_t version, uint32_t flags,
                                                     uint32_t reserved)
{
    if (amf3)
        m_bytes.push_back(0);
    // Cut to what the u16 count can hold; a longer name would be refused and leave the header
    // without its name field.
    writeCountedString(name.substr(0, std::numeric_limits<uint16_t>::max()));
    append32(m_bytes, version);
    append32(m_bytes, flags);
    append32(m_bytes, reserved);
}

// Only one start is remembered, so events cannot nest: endEvent has to come before the next
// beginEvent.
void SharedObjectMessageWriter::beginEvent(SharedObjectEventType type)
{
    m_eventStart = m_bytes.size();
    m_bytes.push_back(uint8_t(type));
    append32(m_bytes, 0);
}

void SharedObjectMessageWriter::endEvent()
{
    // Type and length field, 5 bytes, are not counted: a record begun at 20 in a buffer now 28
    // bytes long gets length 3, stored at 21.
    put32(m_bytes, m_eventStart + 1, uint32_t(m_bytes.size() - m_eventStart - 5));
    ++m_events;
}

bool SharedObjectMessageWriter::writeCountedString(std::string_view text)
{
    if (text.size() > std::numeric_limits<uint16_t>::max())
        return false;
    m_bytes.push_back(uint8_t(text.size() >> 8));
    m_bytes.push_back(uint8_t(text.size()));
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    return true;
}

std::string normalizeRemoteUri(const std::string& uri)
{
    const size_t first = uri.find("rtmp");
    if (first == std::string::npos || !rtmpSchemeAt(uri, first))
        return uri;
    std::string taken = uri.substr(first);
    for (;;) {
        const size_t query = taken.find('?');
        if (query == std::string::npos)
            return taken;
        const size_t inner = findRtmpUri(taken, query + 1);
        if (inner == std::string::npos)
            return taken.substr(0, query);
        taken = taken.substr(inner);
    }
}

std::string uriPath(const std::string& uri)
{
    std::string text = uri.substr(0, uri.find('?'));
    const size_t scheme = text.find("://");
    if (scheme == std::string::npos)
        return text;
    const size_t path = text.find('/', scheme + 3);
    return path == std::string::npos ? std::string() : text.substr(path);
}

bool isValidRemoteUri(const std::string& uri)
{
    const size_t colon = uri.find("://");
    if (colon == std::string::npos)
        return false;
    const std::string_view scheme(uri.data(), colon);
    bool realTime = false;
    for (const char* known : { "rtmp", "rtmpt", "rtmps", "rtmfp" })
        realTime = realTime || ::base::equalsNoCaseASCII(scheme, known);
    const std::string path = uriPath(uri);
    // A bare "/" is refused by the size test; the leading "/" is not part of the name.
    return realTime && path.size() > 1 && isValidSharedObjectName(std::string_view(path).substr(1));
}

} // namespace storage
