/*
 * Moves big-endian values through one cursor, m_position, over either an owned growing buffer or
 * borrowed bytes. Sequential writes get their room from put, which calls reserve, and reads get
 * their bytes from take; both refuse once m_failed is set, so the typed methods need no error
 * handling of their own. Tag framing sits on top: beginTag writes a blank header and remembers its
 * place, the body is written, and endTag moves the cursor back to fill the header in. The free
 * functions at the end read a leading string value.
 */
#include "legacy/formats/Amf0Stream.h"

#include "base/BufferLimits.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace legacy {

namespace {

constexpr uint64_t kDoublingLimit = 65536;
constexpr uint64_t kLinearStep = 65536;
constexpr uint64_t kSmallestCapacity = 256;
constexpr uint64_t kShortfallSlack = 1024;
// Serves both as the mask for a header's lower six bits and as the value announcing a separate u32
// length, which is why a short body stops at 62.
constexpr uint32_t kLongLength = 63;
constexpr uint32_t kLargestShortBody = 62;

uint64_t saturatingAdd(uint64_t a, uint64_t b)
{
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

} // namespace

Amf0Stream::Amf0Stream()
    : m_writing(true)
{
}

// Null data gives a limit of 0 whatever the size, so a first read fails instead of following the
// pointer.
Amf0Stream::Amf0Stream(const uint8_t* data, size_t size)
    : m_read(data)
    , m_limit(data ? size : 0)
{
}

Amf0Stream::~Amf0Stream() = default;

std::vector<uint8_t> Amf0Stream::bytes() const
{
    const uint8_t* begin = data();
    if (!begin)
        return {};
    // A failed read leaves the position past the limit; the clamp keeps the copy inside the
    // buffer.
    return std::vector<uint8_t>(begin, begin + std::min(m_position, m_limit));
}

uint64_t Amf0Stream::grownCapacity(uint64_t capacity, uint64_t needed)
{
    if (needed > base::kMaxBufferBytes)
        return 0;
    if (needed <= capacity)
        return capacity;
    // From 0, a need of 10 gives 256. From 256, a need of 1000 doubles to 512, still short, so it
    // becomes 2024. From 131072, a need of 131073 gives 196608.
    uint64_t grown = capacity <= kDoublingLimit ? capacity * 2 : capacity + kLinearStep;
    grown = std::max(grown, kSmallestCapacity);
    if (grown < needed)
        grown = needed + kShortfallSlack;
    return std::min<uint64_t>(grown, base::kMaxBufferBytes);
}

bool Amf0Stream::reserve(uint64_t n)
{
    if (m_failed)
        return false;
    if (!m_writing) {
        m_failed = true;
        return false;
    }
    const uint64_t needed = saturatingAdd(m_position, n);
    if (needed <= m_limit)
        return true;
    // A capacity of 0 means the need passes the size limit; it takes the same failure path as a
    // refused allocation.
    const uint64_t capacity = grownCapacity(m_limit, needed);
    std::unique_ptr<uint8_t[]> grown(capacity ? new (std::nothrow) uint8_t[capacity] : nullptr);
    if (!grown) {
        m_failed = true;
        return false;
    }
    // Only bytes before the position survive growth. At position 0 there may be no old buffer, and
    // memcpy must not be given null.
    if (m_position)
        std::memcpy(grown.get(), m_owned.get(), m_position);
    m_owned = std::move(grown);
    m_limit = capacity;
    return true;
}

// The returned pointer holds only until the next growth, which replaces the buffer.
uint8_t* Amf0Stream::put(uint64_t k)
{
    if (!reserve(k))
        return nullptr;
    uint8_t* at = m_owned.get() + m_position;
    m_position += k;
    return at;
}

const uint8_t* Amf0Stream::take(uint64_t k)
{
    // Comparing k with what remains, rather than adding it to the position, cannot wrap for a huge
    // announced length.
    if (m_failed || k > remaining()) {
        m_failed = true;
        m_position = saturatingAdd(m_position, k);
        return nullptr;
    }
    const uint8_t* at = data() + m_position;
    m_position += k;
    return at;
}

void Amf0Stream::writeU8(uint8_t v)
{
    if (uint8_t* at = put(1))
        at[0] = v;
}

void Amf0Stream::writeU16(uint16_t v)
{
    if (uint8_t* at = put(2)) {
        at[0] = uint8_t(v >> 8);
        at[1] = uint8_t(v);
    }
}

void Amf0Stream::writeU32(uint32_t v)
{
    if (uint8_t* at = put(4)) {
        at[0] = uint8_t(v >> 24);
        at[1] = uint8_t(v >> 16);
        at[2] = uint8_t(v >> 8);
        at[3] = uint8_t(v);
    }
}

void Amf0Stream::truncate(uint64_t at)
{
    // Only moves the cursor back: capacity stays, and later writes overwrite the dropped bytes.
    if (m_failed || !m_writing || at > m_position) {
        m_failed = true;
        return;
    }
    m_position = at;
}

void Amf0Stream::patchU32(uint64_t at, uint32_t v)
{
    if (m_failed || !m_writing || at + 4 > m_position) {
        m_failed = true;
        return;
    }
    uint8_t* bytes = m_owned.get() + at;
    bytes[0] = uint8_t(v >> 24);
    bytes[1] = uint8_t(v >> 16);
    bytes[2] = uint8_t(v >> 8);
    bytes[3] = uint8_t(v);
}

void Amf0Stream::writeDouble(double v)
{
    // 1.0 has the bits 0x3FF0000000000000, so 3F F0 goes out first, followed by six zero bytes.
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    writeU32(uint32_t(bits >> 32));
    writeU32(uint32_t(bits));
}

void Amf0Stream::writeBytes(const void* data, size_t n)
{
    if (n == 0)
        return;
    if (uint8_t* at = put(n))
        std::memcpy(at, data, n);
}

void Amf0Stream::writeString(std::string_view text, Amf0StringKind kind)
{
    if (kind == Amf0StringKind::Short) {
        // Checked before the cast: a 65536-byte text would otherwise announce a length of 0 and
        // its bytes would be read as the next values.
        if (text.size() > UINT16_MAX) {
            m_failed = true;
            return;
        }
        writeU16(uint16_t(text.size()));
    } else {
        if (text.size() > UINT32_MAX) {
            m_failed = true;
            return;
        }
        writeU32(uint32_t(text.size()));
    }
    writeBytes(text.data(), text.size());
}

uint8_t Amf0Stream::readU8()
{
    const uint8_t* at = take(1);
    return at ? at[0] : 0;
}

uint16_t Amf0Stream::readU16()
{
    const uint8_t* at = take(2);
    return at ? uint16_t(at[0] << 8 | at[1]) : 0;
}

uint32_t Amf0Stream::readU32()
{
    const uint8_t* at = take(4);
    return at ? uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3] : 0;
}

double Amf0Stream::readDouble()
{
    // Two separate statements fix the order of the reads; within one expression the compiler could
    // evaluate either half first.
    const uint64_t high = readU32();
    const uint64_t low = readU32();
    return m_failed ? 0 : std::bit_cast<double>(high << 32 | low);
}

std::string Amf0Stream::readString(Amf0StringKind kind)
{
    // If the length itself is cut short it reads as 0, but take still answers null because the
    // stream has failed.
    const uint64_t length = kind == Amf0StringKind::Short ? readU16() : readU32();
    const uint8_t* at = take(length);
    return at ? std::string(reinterpret_cast<const char*>(at), length) : std::string();
}

void Amf0Stream::skip(uint64_t n)
{
    take(n);
}

void Amf0Stream::beginTag(uint16_t code, bool longTag)
{
    if (m_tagOpen)
        m_failed = true;
    m_tagOpen = true;
    m_tagCode = code;
    m_tagStart = m_position;
    m_tagLong = longTag;
    writeU16(0);
    if (longTag)
        writeU32(0);
}

void Amf0Stream::endTag()
{
    if (!m_tagOpen) {
        m_failed = true;
        return;
    }
    m_tagOpen = false;
    const uint16_t code = m_tagCode;
    m_tagCode = 0;
    if (m_failed)
        return;
    // The header's own bytes (6 or 2) are not counted. Code 9 with a 5-byte body gives 9 * 64 + 5
    // = 581, written 02 45; as a long tag it gives 639, written 02 7F, then the length as a u32.
    const uint64_t length = m_position - m_tagStart - (m_tagLong ? 6 : 2);
    if (!m_tagLong && length > kLargestShortBody) {
        m_failed = true;
        return;
    }
    const uint64_t end = m_position;
    // The header bytes were already reserved by beginTag, so rewriting them never triggers growth,
    // which would lose the body lying after the moved position.
    m_position = m_tagStart;
    if (m_tagLong) {
        writeU16(uint16_t(code * 64 + kLongLength));
        writeU32(uint32_t(length));
    } else {
        writeU16(uint16_t(code * 64 + length));
    }
    m_position = end;
}

int32_t Amf0Stream::readTagHeader(uint32_t& length)
{
    length = 0;
    const uint16_t header = readU16();
    if (m_failed)
        return -1;
    length = header & kLongLength;
    // 0x0245 splits into length 5 and code 9. A lower part of 63 is never a length itself, so the
    // real one is read next.
    if (length == kLongLength) {
        length = readU32();
        if (m_failed) {
            length = 0;
            return -1;
        }
    }
    return header >> 6;
}

// The marker is consumed even when the value is not a string, so the cursor does not return to the
// start of the value.
std::optional<std::string> readAmf0StringValue(Amf0Stream& stream)
{
    const uint8_t marker = stream.readU8();
    if (stream.failed() || (marker != uint8_t(Amf0StringKind::Short) && marker != uint8_t(Amf0StringKind::Long)))
        return std::nullopt;
    std::string text = stream.readString(Amf0StringKind(marker));
    if (stream.failed())
        return std::nullopt;
    return text;
}

std::optional<std::string> firstAmf0String(const uint8_t* data, size_t size)
{
    Amf0Stream stream(data, size);
    return readAmf0StringValue(stream);
}

} // namespace legacy
