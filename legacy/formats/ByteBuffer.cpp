/*
 * Appends little-endian fields at the end of one zero-initialised block and drains them from its
 * front. The writers get their room through append, which calls reserve; once that fails, m_failed
 * makes later appends write nothing until clear. Live bytes always start at offset 0, so consume
 * shifts what is left, and pointers from data() do not outlast growth.
 */
#include "legacy/formats/ByteBuffer.h"

#include "base/BufferLimits.h"
#include "base/text/unicode/UnicodeConversion.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace legacy {

namespace {

constexpr uint64_t kGrowthSlack = 8192;

} // namespace

// A refused first allocation does not mark the buffer failed; capacity is 0, so the first write
// tries to allocate again.
ByteBuffer::ByteBuffer()
    : m_data(new (std::nothrow) uint8_t[kInitialCapacity]())
    , m_capacity(m_data ? kInitialCapacity : 0)
{
}

ByteBuffer::~ByteBuffer() = default;

uint64_t ByteBuffer::grownCapacity(uint64_t length, uint64_t n)
{
    const uint64_t limit = base::kMaxBufferBytes;
    // Testing n against limit - length avoids a sum that could wrap. With length 1024 and n 1 the
    // result is 1 + 2048 + 8192 = 10241.
    if (length > limit || n > limit - length)
        return 0;
    return std::min(n + 2 * length + kGrowthSlack, limit);
}

bool ByteBuffer::reserve(uint64_t n)
{
    if (m_failed)
        return false;
    if (n <= m_capacity - m_length)
        return true;
    const uint64_t capacity = grownCapacity(m_length, n);
    std::unique_ptr<uint8_t[]> grown(capacity ? new (std::nothrow) uint8_t[capacity]() : nullptr);
    if (!grown) {
        m_failed = true;
        return false;
    }
    if (m_capacity)
        std::memcpy(grown.get(), m_data.get(), m_capacity);
    m_data = std::move(grown);
    m_capacity = capacity;
    return true;
}

uint8_t* ByteBuffer::append(uint64_t n)
{
    if (!reserve(n))
        return nullptr;
    uint8_t* at = m_data.get() + m_length;
    m_length += n;
    return at;
}

void ByteBuffer::writeU8(uint8_t v)
{
    if (uint8_t* at = append(1))
        at[0] = v;
}

void ByteBuffer::writeU16LE(uint16_t v)
{
    if (uint8_t* at = append(2)) {
        at[0] = uint8_t(v);
        at[1] = uint8_t(v >> 8);
    }
}

void ByteBuffer::writeU32LE(uint32_t v)
{
    if (uint8_t* at = append(4)) {
        at[0] = uint8_t(v);
        at[1] = uint8_t(v >> 8);
        at[2] = uint8_t(v >> 16);
        at[3] = uint8_t(v >> 24);
    }
}

void ByteBuffer::writeBytes(const void* data, size_t n)
{
    if (n == 0)
        return;
    if (uint8_t* at = append(n))
        std::memcpy(at, data, n);
}

void ByteBuffer::writeCString(const char* text)
{
    if (text)
        writeBytes(text, std::strlen(text));
    writeU8(0);
}

void ByteBuffer::writeCString(std::string_view text)
{
    // Without a zero byte find gives npos, and substr then keeps the whole text.
    text = text.substr(0, text.find('\0'));
    writeBytes(text.data(), text.size());
    writeU8(0);
}

void ByteBuffer::writeUtf16String(std::u16string_view text)
{
    const auto* units = reinterpret_cast<const uint16_t*>(text.data());
    // The first pass, without a destination, only measures. The second converts into the reserved
    // room, and any bytes it leaves unused are given back so the terminator follows the text
    // directly.
    const size_t bound = base::utf16ToUTF8Buffer(units, text.size(), nullptr, 0);
    if (uint8_t* at = append(bound)) {
        const size_t written = base::utf16ToUTF8Buffer(units, text.size(), reinterpret_cast<char*>(at), bound);
        m_length -= bound - written;
    }
    writeU8(0);
}

void ByteBuffer::consume(uint64_t n)
{
    n = std::min(n, m_length);
    if (n == 0)
        return;
    // Source and destination can overlap, which memmove permits and memcpy does not.
    std::memmove(m_data.get(), m_data.get() + n, m_length - n);
    m_length -= n;
}

void ByteBuffer::clear()
{
    // Grown storage is kept for reuse.
    if (m_capacity)
        std::memset(m_data.get(), 0, m_capacity);
    m_length = 0;
    m_failed = false;
}

} // namespace legacy
