// Strings, the sound-info record, encoded integers and offset tables.
#include "player/loading/parser/StreamParser.h"

#include "base/vmpi/VMPIAlloc.h"
#include "render/bitmaps/core/RefCountedBuffer.h"

#include <cstring>

namespace coreplayer {

namespace {
constexpr uint32_t kOffsetsAreU32 = 0x08;

char* copyOf(const char* start, size_t n)
{
    char* copy = static_cast<char*>(VMPI_alloc(n + 1));
    std::memcpy(copy, start, n);
    copy[n] = 0;
    return copy;
}
}

// Scans from the position to the next NUL and leaves the position after it;
// returns the number of bytes before the NUL. Without a NUL before the data
// ends, the position stops at the end of the data and underrun is set. An
// unbounded holder is scanned only when 'scanUnbounded'.
int32_t StreamParser::scanString(bool scanUnbounded, bool* foundNul)
{
    *foundNul = false;
    int32_t start = m_position;
    if (!bounded() && !scanUnbounded)
        return 0;
    const uint8_t* bytes = data();
    while (present(m_position, 1)) {
        if (bytes[m_position++] == 0) {
            *foundNul = true;
            return m_position - 1 - start;
        }
    }
    m_underrun = 1;
    return m_position - start;
}

const char* StreamParser::readString()
{
    if (!bounded())
        return nullptr;
    if (!present(m_position, 1)) {
        m_underrun = 1;
        return nullptr;
    }
    const char* start = reinterpret_cast<const char*>(data() + m_position);
    bool nul;
    scanString(false, &nul);
    return start;
}

const char* StreamParser::readStringChecked()
{
    if (!present(m_position, 1)) {
        m_underrun = 1;
        return nullptr;
    }
    const char* start = reinterpret_cast<const char*>(data() + m_position);
    bool nul;
    scanString(true, &nul);
    return start;
}

char* StreamParser::readStringCopy()
{
    int32_t start = m_position;
    const char* text = readString();
    if (!text)
        return nullptr;
    int32_t scanned = m_position - start;
    bool endedByNul = scanned > 0 && data()[m_position - 1] == 0;
    return copyOf(text, size_t(endedByNul ? scanned - 1 : scanned));
}

char* StreamParser::readStringCopyChecked()
{
    if (!present(m_position, 1)) {
        m_underrun = 1;
        return nullptr;
    }
    const char* text = reinterpret_cast<const char*>(data() + m_position);
    bool nul;
    int32_t n = scanString(true, &nul);
    return copyOf(text, size_t(n));
}

void StreamParser::skipString() { skipStringFrom(true); }

// No position before the data is ever present, so a negative start sets
// underrun whichever the flag says.
void StreamParser::skipStringFrom(bool)
{
    if (m_position < 0) {
        m_underrun = 1;
        return;
    }
    bool nul;
    scanString(true, &nul);
}

void StreamParser::readSoundInfo(SoundInfo* out)
{
    uint8_t f = getByte();
    if (!out) {
        m_position += (f & 1 ? 4 : 0) + (f & 2 ? 4 : 0) + (f & 4 ? 2 : 0);
        if (f & 8) {
            uint8_t count = getByte();
            m_position += 8 * count;
        }
        // A record skipped past the data is as short as one read past it.
        if (bounded() && m_position > length())
            m_underrun = 1;
        return;
    }
    *out = SoundInfo {};
    out->flags = uint8_t(f >> 4);
    if (f & 1)
        out->inPoint = getDWord();
    if (f & 2)
        out->outPoint = getDWord();
    if (f & 4)
        out->loopCount = getWord();
    if (f & 8) {
        bool countMissing = !present(m_position, 1);
        uint8_t count = getByte();
        out->envelopeCount = countMissing ? 0 : count;
        for (int i = 0; i < out->envelopeCount; ++i) {
            SoundEnvelopePoint point;
            point.position = getDWord();
            point.leftLevel = getWord();
            point.rightLevel = getWord();
            if (i < SoundInfo::kMaxEnvelopePoints)
                out->envelope[i] = point;
        }
    }
}

uint32_t StreamParser::readEncodedU32()
{
    uint32_t value = 0;
    for (int group = 0; group < 5; ++group) {
        if (m_position >= m_end || !present(m_position, 1)) {
            m_underrun = 1;
            return 0;
        }
        uint32_t byte = data()[m_position++];
        if (group == 4)
            return value | byte << 28;
        value |= (byte & 0x7f) << (7 * group);
        if (!(byte & 0x80))
            break;
    }
    return value;
}

int StreamParser::checkOffsetTable(uint32_t count, uint32_t flags)
{
    if (count == 0)
        return 1;
    int64_t table = m_position;
    int64_t entrySize = flags & kOffsetsAreU32 ? 4 : 2;
    int64_t tableEnd = table + int64_t(count) * entrySize;
    bool ok = present(table, tableEnd - table) && tableEnd <= m_end;
    const uint8_t* bytes = data();
    for (uint32_t i = 0; ok && i < count; ++i) {
        const uint8_t* p = bytes + table + i * entrySize;
        int64_t offset = entrySize == 4 ? int64_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24)
                                        : int64_t(p[0] | p[1] << 8);
        ok = table + offset < m_end && present(table + offset, 1);
    }
    if (!ok)
        m_underrun = 1;
    return ok ? 1 : 0;
}

} // namespace coreplayer
