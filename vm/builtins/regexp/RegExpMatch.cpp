/*
 * Runs a compiled PCRE pattern once and keeps the resulting byte offsets for the accessors, which
 * cut texts from the subject on request. run() picks the capture vector, sets unset groups to -1
 * and records the name table. That table lies inside the compiled pattern, so regex has to outlive
 * the use of named groups.
 */
#include "vm/builtins/regexp/RegExpMatch.h"

#include "vm/core/pcre/MatchLimits.h"
#include "vm/builtins/regexp/RegExpSubject.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/pcre/PcreRegex.h"
#include "vm/core/strings/String.h"

#include <memory>
#include <pcre.h>

namespace qorex {

bool RegExpMatch::run(const PcreRegex* regex, int32_t groups, bool namedGroups, RegExpSubject& subject,
                      int32_t byteStart)
{
    if (byteStart < 0 || byteStart > subject.byteLength() || !regex->pattern())
        return false;
    // PCRE wants three ints per pair, the last third being its work space: 32 groups need 99 and
    // fit inline, 33 need 102 and go to the heap.
    int32_t ints = (groups + 1) * 3;
    if (ints <= kInlineInts) {
        m_vector = m_inline;
    } else {
        if (ints != m_largeInts) {
            m_large = std::make_unique<int[]>(size_t(ints));
            m_largeInts = ints;
        }
        m_vector = m_large.get();
    }
    MatchLimits limits = MatchLimits::forCallingThread();
    // PCRE_NO_UTF8_CHECK skips validation, so the subject must hold valid UTF-8 and byteStart must
    // lie on a character boundary.
    int rc = regex->exec(subject.bytes(), subject.byteLength(), byteStart, PCRE_NO_UTF8_CHECK, m_vector, ints,
                         limits.matchCalls, limits.recursionDepth);
    // A positive rc is the highest set group plus one; no match and exceeded limits are negative.
    // With 3 groups and only the first set, rc is 2 and slots 4 to 7 become -1.
    if (rc <= 0)
        return false;
    // The library leaves the pairs above the last set group untouched.
    for (int32_t i = 2 * rc; i < 2 * (groups + 1); ++i)
        m_vector[i] = -1;
    m_subject = &subject;
    m_groups = groups;
    m_index = subject.byteToUnit(m_vector[0]);
    // Reset first, so that a reused match does not show the names of an earlier pattern.
    m_nameCount = 0;
    if (namedGroups) {
        int count = 0, entrySize = 0;
        const char* table = nullptr;
        if (regex->info(PCRE_INFO_NAMECOUNT, &count) == 0 && regex->info(PCRE_INFO_NAMEENTRYSIZE, &entrySize) == 0
            && regex->info(PCRE_INFO_NAMETABLE, &table) == 0) {
            m_nameTable = table;
            m_nameCount = count;
            m_nameEntrySize = entrySize;
        }
    }
    return true;
}

String* RegExpMatch::groupText(int32_t group) const
{
    return isSet(group) ? m_subject->text(groupStart(group), groupEnd(group)) : nullptr;
}

String* RegExpMatch::groupTextOrEmpty(int32_t group) const
{
    String* text = groupText(group);
    return text ? text : CoreStrings::of(m_subject->core()).emptyString();
}

Atom RegExpMatch::groupAtom(int32_t group) const
{
    String* text = groupText(group);
    return text ? text->toAtom() : kUndefinedAtom;
}

// A table entry starts with the group number, high byte first: bytes 1 and 2 give 258. The
// unsigned cast keeps bytes above 127 from turning negative where char is signed.
int32_t RegExpMatch::namedGroupNumber(int32_t k) const
{
    const auto* entry = reinterpret_cast<const uint8_t*>(m_nameTable + k * m_nameEntrySize);
    return entry[0] * 256 + entry[1];
}

} // namespace qorex
