/*
 * Moves a string's text into flat buffers that native code can read, and maps positions between
 * its UTF-16 and UTF-8 forms. Each copy class starts out on a shared static empty text and
 * switches to a collector block only when there are units to hold; m_owned records which of the
 * two the destructor faces. The index cursor extends the UTF-8 copy and keeps its last position,
 * so a run of rising requests walks the bytes once.
 */
#include "vm/core/strings/StringCopies.h"

#include "gc/collector/GC.h"
#include "gc/heap/GCHeap.h"
#include "vm/core/strings/String.h"
#include "vm/core/unicode/UtfConversion.h"

#include <cstring>

namespace qorex {

namespace {

// Shared by the empty copies, which leave m_owned false so that their destructors do not hand this
// array to GC::free.
char s_emptyText[1] = { 0 };
char16_t s_emptyUnits[1] = { 0 };

KKgc::GC* collectorOf(const String* s) { return KKgc::pageHeaderOf(s)->gc; }

} // namespace

std::u16string utf16Units(const String* s)
{
    if (!s || s->isEmpty())
        return {};
    const size_t n = size_t(s->length());
    if (!s->is8Bit())
        return std::u16string(s->chars16(), n);
    std::u16string out(n, u'\0');
    const uint8_t* units = s->chars8();
    for (size_t i = 0; i < n; ++i)
        out[i] = char16_t(units[i]);
    return out;
}

// Measures first and encodes second, so the block is allocated once, at the exact size plus the
// NUL.
StringUtf8Copy::StringUtf8Copy(String* s) : m_data(s_emptyText)
{
    if (!s || s->isEmpty())
        return;
    int32_t n = s->length();
    int64_t bytes = 0;
    if (!s->is8Bit()) {
        bytes = convertUtf16ToUtf8(s->chars16(), n, nullptr, 0);
        if (bytes < 0)
            KKgc::GCHeap::instance()->signalObjectTooLarge();
    } else {
        int32_t high = 0;
        if (!s->isSevenBit())
            for (int32_t i = 0; i < n; ++i)
                high += s->chars8()[i] >= 0x80;
        // Three Latin-1 units with one of them at 0x80 or above need 3 + 1 = 4 bytes. The sum is
        // 64-bit because it can pass what m_length holds.
        bytes = int64_t(n) + high;
        if (bytes >= INT32_MAX)
            KKgc::GCHeap::instance()->signalObjectTooLarge();
    }
    m_data = static_cast<char*>(collectorOf(s)->alloc(size_t(bytes) + 1, 0));
    m_owned = true;
    m_length = int32_t(bytes);
    if (!s->is8Bit()) {
        convertUtf16ToUtf8(s->chars16(), n, m_data, m_length);
    } else {
        char* out = m_data;
        for (int32_t i = 0; i < n; ++i) {
            // 0xE9 becomes 0xC3 0xA9: 0xC0 | 3, then 0x80 | 0x29.
            uint8_t b = s->chars8()[i];
            if (b < 0x80) {
                *out++ = char(b);
            } else {
                *out++ = char(0xC0 | (b >> 6));
                *out++ = char(0x80 | (b & 0x3F));
            }
        }
    }
    m_data[m_length] = 0;
}

StringUtf8Copy::~StringUtf8Copy()
{
    if (m_owned)
        KKgc::GC::free(m_data);
}

namespace {

// Bytes of a sequence by its lead byte's low 6 bits (lead 0xC0 and up).
int32_t sequenceLength(uint8_t lead)
{
    if (lead < 0xC0)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    if (lead < 0xF8)
        return 4;
    return lead < 0xFC ? 5 : 6;
}

// UTF-16 units of a sequence: a four-byte one is a surrogate pair.
int32_t unitsOfSequence(uint8_t lead) { return lead >= 0xF0 ? 2 : 1; }

} // namespace

// The base copy is complete by now. Equal byte and unit counts let both conversions return their
// argument unchanged.
Utf8IndexCursor::Utf8IndexCursor(String* s) : StringUtf8Copy(s), m_ascii(length() == (s ? s->length() : 0)) { }

int32_t Utf8IndexCursor::unitToByte(int32_t unitIndex)
{
    if (unitIndex < 1 || length() <= unitIndex || m_ascii)
        return unitIndex;
    if (unitIndex < m_lastUnitIndex) {
        m_lastUnitIndex = 0;
        m_lastByteOffset = 0;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(data());
    // For the bytes C3 A9 F0 9F 98 80 61, unit index 2 walks (1, 2), then (3, 6) and answers 6.
    // The saved unit is then 3, so asking for 2 again restarts at zero.
    int32_t unit = m_lastUnitIndex, offset = m_lastByteOffset;
    // A position inside a surrogate pair moves on to the character's end.
    while (unit < unitIndex && offset < length()) {
        unit += unitsOfSequence(bytes[offset]);
        offset += sequenceLength(bytes[offset]);
    }
    m_lastUnitIndex = unit;
    m_lastByteOffset = offset;
    return offset;
}

int32_t Utf8IndexCursor::byteToUnit(int32_t byteOffset)
{
    if (byteOffset < 1 || m_ascii)
        return byteOffset;
    if (byteOffset < m_lastByteOffset) {
        m_lastUnitIndex = 0;
        m_lastByteOffset = 0;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(data());
    int32_t unit = m_lastUnitIndex, offset = m_lastByteOffset;
    // An offset inside a sequence counts the whole sequence, and one past the end answers the
    // total unit count.
    while (offset < byteOffset && offset < length()) {
        unit += unitsOfSequence(bytes[offset]);
        offset += sequenceLength(bytes[offset]);
    }
    m_lastUnitIndex = unit;
    m_lastByteOffset = offset;
    return unit;
}

StringUtf16Copy::StringUtf16Copy(const String* s) : m_data(s_emptyUnits)
{
    if (!s || s->isEmpty())
        return;
    m_length = s->length();
    // Widened to size_t first, so neither the + 1 nor the multiplication is done in int32_t.
    m_data = static_cast<char16_t*>(collectorOf(s)->alloc((size_t(m_length) + 1) * sizeof(char16_t), 0));
    m_owned = true;
    for (int32_t i = 0; i < m_length; ++i)
        m_data[i] = s->codeUnitAt(i);
    m_data[m_length] = 0;
}

StringUtf16Copy::~StringUtf16Copy()
{
    if (m_owned)
        KKgc::GC::free(m_data);
}

} // namespace qorex
