/*
 * Moves a position through a reference-counted block of bytes and reads tags, integers and raw
 * runs from it. The attach methods swap the holder and reset position, end limit and bit buffer
 * together. Reads of single integers are checked against the holder's length only, while readBytes
 * also stops at the end limit that getTag or an attach set. A failed read leaves the underrun flag
 * set, and nothing here clears it.
 */
#include "player/loading/parser/StreamParser.h"

#include "gc/collector/GC.h"
#include "render/bitmaps/core/RefCountedBuffer.h"

#include <algorithm>
#include <cstring>

namespace coreplayer {

StreamParser::~StreamParser() { render::RefCountedBuffer::release(m_buffer); }

const uint8_t* StreamParser::data() const { return m_buffer ? m_buffer->data : nullptr; }
int32_t StreamParser::length() const { return m_buffer ? m_buffer->length : 0; }

render::RefCountedBuffer* StreamParser::referenceBuffer() const
{
    if (m_buffer)
        render::RefCountedBuffer::addRef(m_buffer);
    return m_buffer;
}

bool StreamParser::bounded() const { return !m_buffer || m_buffer->length != kOpenLength; }

bool StreamParser::present(int64_t position, int64_t size) const
{
    if (position < 0)
        return false;
    if (!bounded())
        return true;
    // The sum is 64-bit, so a position near the int32 maximum cannot wrap round and pass. With a
    // length of 10, two bytes at 8 are present and two at 9 are not.
    return position + size <= length();
}

void StreamParser::replaceHolder(render::RefCountedBuffer* holder)
{
    render::RefCountedBuffer::release(m_buffer);
    m_buffer = holder;
}

void StreamParser::attach(const uint8_t* data, int32_t start, int32_t end)
{
    // The link is read first, because replaceHolder may free the old holder.
    KKgc::GC* collector = m_buffer ? m_buffer->collector : nullptr;
    replaceHolder(render::RefCountedBuffer::create(data, end < 0 ? kOpenLength : end, collector));
    m_position = start;
    m_end = end < 0 ? kOpenEnd : end;
    initBits();
}

void StreamParser::attachShared(const StreamParser& other, int32_t start, int32_t end)
{
    share(other);
    m_position = start;
    m_end = end < 0 ? kOpenEnd : end;
    if (m_buffer && m_buffer->length != kOpenLength)
        m_end = std::min(m_end, m_buffer->length);
    initBits();
}

void StreamParser::attachOwned(uint8_t* data, int32_t length)
{
    KKgc::GC* collector = m_buffer ? m_buffer->collector : nullptr;
    // With the old holder gone, attach finds no link and makes a holder without one. The saved
    // collector is linked only after ownsData is set, when there is owned data to report.
    replaceHolder(nullptr);
    attach(data, 0, length);
    m_buffer->ownsData = 1;
    render::RefCountedBuffer::attachCollector(m_buffer, collector);
}

uint8_t* StreamParser::detachOwnedData()
{
    if (!m_buffer || !m_buffer->ownsData || m_buffer->refCount != 1)
        return nullptr;
    uint8_t* data = const_cast<uint8_t*>(m_buffer->data);
    // Ownership is dropped before the release, which would otherwise free the bytes being
    // returned.
    m_buffer->ownsData = 0;
    replaceHolder(nullptr);
    return data;
}

void StreamParser::attachCollector(KKgc::GC* collector) { render::RefCountedBuffer::attachCollector(m_buffer, collector); }

void StreamParser::share(const StreamParser& other) { render::RefCountedBuffer::share(m_buffer, other.m_buffer); }

int32_t StreamParser::getTag(int32_t available, int32_t* lengthOut)
{
    // A position equal to the length is still valid here: it means no more bytes yet, and gives -1
    // below rather than -2.
    if (m_position < 0 || (bounded() && m_position > length())) {
        m_underrun = 1;
        return -2;
    }
    m_tagStart = m_position;
    if (int64_t(available) - m_position < 2)
        return -1;
    uint16_t header = getWord();
    m_tagCode = header;
    int64_t tagLength = header & 0x3f;
    if (tagLength == 0x3f) {
        if (int64_t(available) - m_position < 4) {
            m_position = m_tagStart;
            return -1;
        }
        uint32_t longLength = getDWord();
        if (longLength & 0x80000000u)
            return -2;
        tagLength = longLength;
    }
    // A header of 0x43 at position 10 has length 3 and code 1: the body starts at 12 and the end
    // limit becomes 15.
    int64_t end = m_position + tagLength;
    if (end > available) {
        m_position = m_tagStart;
        return -1;
    }
    m_end = int32_t(end);
    if (lengthOut)
        *lengthOut = int32_t(tagLength);
    m_tagCode = header >> 6;
    return m_tagCode;
}

uint8_t StreamParser::getByte()
{
    uint8_t v = 0;
    if (present(m_position, 1))
        v = data()[m_position];
    else
        m_underrun = 1;
    // The position moves on even when the byte is missing, so later fields keep their offsets.
    m_position += 1;
    return v;
}

uint16_t StreamParser::getWord()
{
    uint16_t v = 0;
    if (present(m_position, 2)) {
        const uint8_t* p = data() + m_position;
        v = uint16_t(p[0] | p[1] << 8);
    } else {
        m_underrun = 1;
    }
    m_position += 2;
    return v;
}

uint32_t StreamParser::getDWord()
{
    uint32_t v = 0;
    if (present(m_position, 4)) {
        const uint8_t* p = data() + m_position;
        v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    } else {
        m_underrun = 1;
    }
    m_position += 4;
    return v;
}

int32_t StreamParser::readBytes(void* destination, int32_t n)
{
    if (n <= 0)
        return 0;
    // A request past the end limit is cut short without underrun: 8 bytes asked at position 10
    // with the end at 14 gives 4. If the cut run is not wholly in the data, nothing is copied.
    int64_t count = std::min<int64_t>(n, int64_t(m_end) - m_position);
    if (m_position < 0 || count <= 0 || !present(m_position, count)) {
        m_underrun = 1;
        return 0;
    }
    std::memcpy(destination, data() + m_position, size_t(count));
    m_position += int32_t(count);
    return int32_t(count);
}

} // namespace coreplayer
