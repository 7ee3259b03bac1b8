// Matching: at a byte offset, from lastIndex, the first index, every match.

#include "vm/builtins/regexp/RegExpMatch.h"
#include "vm/builtins/regexp/RegExpPattern.h"
#include "vm/builtins/regexp/RegExpSubject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

namespace qorex {

bool RegExpPattern::execAt(RegExpSubject& subject, int32_t byteStart, RegExpMatch& match) const
{
    return match.run(m_regex, m_groupCount, m_hasNamedGroups, subject, byteStart);
}

// lastIndex counts UTF-16 units while matching works on bytes, hence the conversion both ways: for
// /a/g on "éa" the match ends at byte 3 and lastIndex becomes 2. A failed search rewinds it to 0.
// Without the global flag it is neither read nor changed.
bool RegExpPattern::exec(RegExpSubject& subject, RegExpMatch& match)
{
    if (!m_global)
        return execAt(subject, 0, match);
    bool found = execAt(subject, subject.unitToByte(m_lastIndex), match);
    m_lastIndex = found ? subject.byteToUnit(match.end()) : 0;
    return found;
}

// Starts at 0 and leaves lastIndex alone, even for a global pattern.
int32_t RegExpPattern::search(RegExpSubject& subject) const
{
    RegExpMatch match;
    return execAt(subject, 0, match) ? match.index() : -1;
}

void RegExpPattern::matchAll(RegExpSubject& subject, SplitSink& out)
{
    int32_t old = m_lastIndex;
    m_lastIndex = 0;
    RegExpMatch match;
    uint32_t count = 0;
    for (;;) {
        subject.core()->pollInterrupts();
        int32_t last = m_lastIndex;
        bool found = execAt(subject, subject.unitToByte(last), match);
        m_lastIndex = found ? subject.byteToUnit(match.end()) : 0;
        if (!found || m_lastIndex == last)
            break;
        out.add(count++, match.groupText(0));
    }
    if (m_lastIndex == old)
        m_lastIndex = old + 1;
}

} // namespace qorex
