// Splitting a subject by a RegExp. Positions are byte offsets of the
// subject's UTF-8 copy.

#include "vm/builtins/regexp/RegExpMatch.h"
#include "vm/builtins/regexp/RegExpPattern.h"
#include "vm/builtins/regexp/RegExpSubject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

namespace qorex {

// Walks the matches from left to right, with pos at the start of the piece not yet added.
// Splitting "a1b2" by \d adds "a" and "b", then the loop ends with pos 4 equal to the length, and
// the last line adds an empty piece.
void RegExpPattern::split(RegExpSubject& subject, uint32_t limit, SplitSink& out) const
{
    if (limit == 0)
        return;
    const int32_t length = subject.byteLength();
    const bool emptySource = m_source->isEmpty();
    uint32_t count = 0;
    int32_t pos = 0;
    RegExpMatch match;
    while (execAt(subject, pos, match)) {
        subject.core()->pollInterrupts();
        int32_t pieceEnd, next;
        if (!match.isEmpty()) {
            pieceEnd = match.start();
            // An empty match at pos would not move pos forward, so the loop could not go on from
            // it.
            next = match.end();
        } else if (!emptySource) {
            break;   // the remainder follows
        } else if (pos == length) {
            return;   // one piece per character: nothing after the last
        } else {
            // The empty source matches at each position; stepping a whole UTF-8 sequence keeps a
            // character's bytes together.
            pieceEnd = pos + subject.sequenceLengthAt(pos);
            next = pieceEnd;
        }
        if (next > length)
            return;
        out.add(count, subject.text(pos, pieceEnd));
        // Groups count towards the limit like pieces, so the limit can fall in the middle of a
        // match's groups.
        if (++count == limit)
            return;
        for (int32_t group = 1; group <= match.groupCount(); ++group) {
            out.add(count, match.groupText(group));
            if (++count == limit)
                return;
        }
        pos = next;
    }
    if (pos <= length)
        out.add(count, subject.text(pos, length));
}

} // namespace qorex
