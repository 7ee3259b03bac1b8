/*
 * Holds the text of a RegExp operation as a string and as UTF-8 bytes, and cuts pieces out of it
 * by byte offset.
 */
#include "vm/builtins/regexp/RegExpSubject.h"

#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"

namespace qorex {

// The cursor is built from m_string, not from the argument, so m_string must stay declared before
// it.
RegExpSubject::RegExpSubject(OxmCore* core, String* subject)
    : m_core(core)
    , m_string(subject ? subject : CoreStrings::of(core).constants().null)
    , m_cursor(m_string)
{
}

// The offset must be at the start of a sequence: a continuation byte would count as 1.
int32_t RegExpSubject::sequenceLengthAt(int32_t byteOffset) const
{
    if (byteOffset >= byteLength())
        return 1;
    uint8_t lead = uint8_t(bytes()[byteOffset]);
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    return lead >= 0xC0 ? 2 : 1;
}

String* RegExpSubject::text(int32_t start, int32_t end) const
{
    // Equal lengths mean that all the text is ASCII, so byte offsets are also unit indexes.
    if (byteLength() == m_string->length())
        return String::makeSubstring(m_core, m_string, start, end);
    return CoreStrings::of(m_core).newStringUTF8(bytes() + start, end - start);
}

} // namespace qorex
