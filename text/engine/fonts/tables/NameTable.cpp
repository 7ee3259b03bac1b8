/*
 * Checks the header of a 'name' block once, on construction, then reads its 12-byte records in
 * place. The block is kept by pointer, so it must outlive the table and the strings handed out,
 * which point into it. Both lookups compare ids in the raw record first and build a NameRecord
 * through record() only on a match, so a bad string in another record goes unnoticed.
 */
#include "text/engine/fonts/tables/NameTable.h"

#include "base/text/charsets/SingleByteCodePages.h"
#include "text/engine/fonts/core/EngineErrors.h"

namespace fontengine {

namespace {

uint16_t u16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

} // namespace

NameTable::NameTable(uint32_t* error, const uint8_t* block, uint32_t length)
    : m_block(block), m_length(length)
{
    if (!block || length <= 5) {
        setEngineError(error, errors::kNameHeader);
        return;
    }
    m_count = u16(block + 2);
    m_stringOffset = u16(block + 4);
    // Two records need 30 bytes. Past this test an index below the count can be read without
    // further checks, which record() relies on.
    if (uint64_t(m_count) * 12 + 6 > length) {
        setEngineError(error, errors::kNameHeader);
        return;
    }
    m_valid = true;
}

bool NameTable::record(uint32_t* error, uint32_t index, NameRecord* out) const
{
    const uint8_t* r = m_block + 6 + 12 * index;
    out->platform = u16(r);
    out->encoding = u16(r + 2);
    out->language = u16(r + 4);
    out->nameId = u16(r + 6);
    out->length = u16(r + 8);
    uint64_t start = uint64_t(m_stringOffset) + u16(r + 10);
    // A string may end exactly at the block's end. On failure the ids and length are already
    // filled in but the string is not, so the record counts only when this returns true.
    if (start + out->length > m_length) {
        setEngineError(error, errors::kNameStringOutside);
        return false;
    }
    out->string = m_block + start;
    return true;
}

void NameTable::forEachName(uint32_t* error, uint16_t nameId, int (*visit)(const NameRecord&, void*),
                            void* user) const
{
    if (!m_valid)
        return;
    for (uint32_t i = 0; i < m_count; ++i) {
        const uint8_t* r = m_block + 6 + 12 * i;
        if (nameId != 0xFFFF && u16(r + 6) != nameId)
            continue;
        NameRecord found;
        // A matching record with a bad string ends the whole walk, just as a visitor returning 0
        // does.
        if (!record(error, i, &found) || !visit(found, user))
            return;
    }
}

bool NameTable::findName(uint32_t* error, uint16_t platform, uint16_t encoding, uint16_t language,
                         uint16_t nameId, NameRecord* found) const
{
    if (!m_valid)
        return false;
    for (uint32_t i = 0; i < m_count; ++i) {
        const uint8_t* r = m_block + 6 + 12 * i;
        if (u16(r) == platform && u16(r + 2) == encoding && u16(r + 4) == language && u16(r + 6) == nameId)
            return record(error, i, found);
    }
    return false;
}

void macRomanToUtf16(const uint8_t* bytes, size_t count, char16_t* out)
{
    // Font names decode two bytes apart from the code page: 0xBD is the ohm
    // sign, and 0xF0 a private-use code of the font engine's own.
    for (size_t i = 0; i < count; ++i) {
        uint8_t b = bytes[i];
        out[i] = b == 0xBD ? u'\u2126'
            : b == 0xF0   ? u'\uE0F0'
                          : char16_t(base::singleByteToUnit(base::SingleByteCodePage::MacRoman, b));
    }
}

} // namespace fontengine
