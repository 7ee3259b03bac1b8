#include "vm/builtins/regexp/ReplacementText.h"

#include "vm/builtins/regexp/RegExpMatch.h"
#include "vm/builtins/regexp/RegExpSubject.h"
#include "vm/core/printer/TextBuffer.h"

namespace qorex {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

void appendGroup(const RegExpMatch& match, int32_t group, TextBuffer& out)
{
    if (match.isSet(group))
        out.append(match.subject().bytes() + match.groupStart(group), match.groupEnd(group) - match.groupStart(group));
}

// At text[i] == '$' with a digit after it: the bytes used, 0 when the
// digits name no group.
int32_t expandGroupNumber(const char* text, int32_t length, int32_t i, const RegExpMatch& match, TextBuffer& out)
{
    int32_t number = text[i + 1] - '0';
    int32_t used = 2;
    if (i + 2 < length && isDigit(text[i + 2])) {
        int32_t twoDigits = number * 10 + (text[i + 2] - '0');
        if (twoDigits <= match.groupCount()) {
            number = twoDigits;
            used = 3;
        }
    }
    if (number < 1 || number > match.groupCount())
        return 0;
    appendGroup(match, number, out);
    return used;
}

} // namespace

void expandReplacement(const char* text, int32_t length, const RegExpMatch& match, TextBuffer& out)
{
    const RegExpSubject& subject = match.subject();
    int32_t i = 0;
    while (i < length) {
        int32_t run = i;
        while (i < length && text[i] != '$')
            ++i;
        out.append(text + run, i - run);
        if (i >= length)
            break;
        char next = i + 1 < length ? text[i + 1] : 0;
        int32_t used = 2;
        switch (next) {
        case '$': out.append("$", 1); break;
        case '&': appendGroup(match, 0, out); break;
        case '`': out.append(subject.bytes(), match.start()); break;
        case '\'': out.append(subject.bytes() + match.end(), subject.byteLength() - match.end()); break;
        default:
            used = isDigit(next) ? expandGroupNumber(text, length, i, match, out) : 0;
            if (used == 0) {
                out.append("$", 1);
                used = 1;   // what follows is ordinary text
            }
        }
        i += used;
    }
}

} // namespace qorex
