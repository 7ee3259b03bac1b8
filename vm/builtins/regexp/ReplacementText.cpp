/*
 * Expands the "$" tokens of a replacement text for one match. A single scanner, forEachPiece,
 * hands out the runs of the result in order; one public function adds up their lengths and the
 * other appends them. Because both use the same scan, the measured length always agrees with the
 * bytes appended, which callers that reserve room first rely on.
 */
#include "vm/builtins/regexp/ReplacementText.h"

#include "vm/builtins/regexp/RegExpMatch.h"
#include "vm/builtins/regexp/RegExpSubject.h"
#include "vm/core/printer/TextBuffer.h"

namespace qorex {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// 'piece(bytes, length)' for each run of the expansion, in order.
template<class Piece>
void forEachPiece(const char* text, int32_t length, const RegExpMatch& match, Piece&& piece)
{
    const RegExpSubject& subject = match.subject();
    // An unset group yields no piece at all, so its offsets are not read.
    auto group = [&](int32_t n) {
        if (match.isSet(n))
            piece(subject.bytes() + match.groupStart(n), match.groupEnd(n) - match.groupStart(n));
    };
    int32_t i = 0;
    while (i < length) {
        int32_t run = i;
        while (i < length && text[i] != '$')
            ++i;
        piece(text + run, i - run);
        if (i >= length)
            break;
        // A "$" at the very end gives 0 here, which is no digit, and so ends up copied as it is.
        char next = i + 1 < length ? text[i + 1] : 0;
        int32_t used = 2;
        switch (next) {
        case '$': piece("$", 1); break;
        case '&': group(0); break;
        case '`': piece(subject.bytes(), match.start()); break;
        case '\'': piece(subject.bytes() + match.end(), subject.byteLength() - match.end()); break;
        default:
            used = 0;
            if (isDigit(next)) {
                // Two digits when their number is a group, else one.
                int32_t number = next - '0';
                used = 2;
                if (i + 2 < length && isDigit(text[i + 2])) {
                    // With three groups, "$12" is group 1 followed by the text "2"; with twelve it
                    // is group 12. "$05" is group 5 when there are that many groups.
                    int32_t twoDigits = number * 10 + (text[i + 2] - '0');
                    if (twoDigits <= match.groupCount()) {
                        number = twoDigits;
                        used = 3;
                    }
                }
                if (number < 1 || number > match.groupCount())
                    used = 0;
                else
                    group(number);
            }
            // Only the "$" is consumed, so for "$0" the scan goes on at "0" and copies it with the
            // next run.
            if (used == 0) {
                piece("$", 1);
                used = 1;   // what follows is ordinary text
            }
        }
        i += used;
    }
}

} // namespace

int64_t expandedReplacementLength(const char* text, int32_t length, const RegExpMatch& match)
{
    // The sum is 64 bits wide since a text with many tokens can repeat the subject past the range
    // of int32_t.
    int64_t total = 0;
    forEachPiece(text, length, match, [&](const char*, int32_t n) { total += n; });
    return total;
}

void expandReplacement(const char* text, int32_t length, const RegExpMatch& match, TextBuffer& out)
{
    forEachPiece(text, length, match, [&](const char* bytes, int32_t n) { out.append(bytes, n); });
}

} // namespace qorex
