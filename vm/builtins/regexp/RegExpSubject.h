#pragma once
// The text one RegExp operation works on: the subject string (null reads
// "null"), its UTF-8 copy that PCRE matches and the cursor that turns byte
// offsets of the copy into UTF-16 indexes and back. A plain object for
// the stack, like the copy it holds.

#include "vm/core/strings/StringCopies.h"

#include <cstdint>

namespace qorex {

class OxmCore;
class String;

class RegExpSubject {
public:
    RegExpSubject(OxmCore* core, String* subject);
    RegExpSubject(const RegExpSubject&) = delete;
    RegExpSubject& operator=(const RegExpSubject&) = delete;

    OxmCore* core() const { return m_core; }
    String* string() const { return m_string; }
    const char* bytes() const { return m_cursor.data(); }
    int32_t byteLength() const { return m_cursor.length(); }

    int32_t unitToByte(int32_t unitIndex) { return m_cursor.unitToByte(unitIndex); }
    int32_t byteToUnit(int32_t byteOffset) { return m_cursor.byteToUnit(byteOffset); }
    // Bytes of the UTF-8 sequence at 'byteOffset' (1 at the end).
    int32_t sequenceLengthAt(int32_t byteOffset) const;

    // The text of the bytes [start, end) as a new string (a substring of the
    // subject when every unit is one byte).
    String* text(int32_t start, int32_t end) const;

private:
    OxmCore* m_core;
    String* m_string;
    Utf8IndexCursor m_cursor;
};

} // namespace qorex
