/*
 * Builds, splits and replaces strings for the String class. Splitting hands each piece to a sink
 * as soon as it is cut. Both _replace forms meet in replaceFirst, which asks a ReplacementSource
 * for the new text; a fixed text is wrapped as such a source, so there is one search and one way
 * of joining.
 */
#include "vm/core/natives/StringClassNatives.h"

#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

#include <algorithm>

namespace qorex::StringClassNatives {

String* fromCharCode(OxmCore* core, const Atom* args, int32_t argc)
{
    String* result = core->strings().emptyString();
    for (int32_t i = 0; i < argc; ++i) {
        // The cast keeps the low 16 bits: 65601 is 0x10041 and becomes 0x41, the letter A.
        auto unit = char16_t(core->atomToInt32(args[i]));
        // Units below 256 fit one byte and are appended as 8-bit text; the others are passed as
        // 16-bit units.
        if (unit < 256) {
            auto narrow = uint8_t(unit);
            result = String::appendChars(core, result, nullptr, &narrow, 1, String::kWidth8);
        } else {
            result = String::appendChars(core, result, nullptr, &unit, 1, String::kWidth16);
        }
    }
    return result;
}

void _split(OxmCore* core, String* subject, Atom delimiter, uint32_t limit, SplitSink& sink)
{
    if (limit == 0)
        return;
    // The delimiter is converted only after both early returns, so a limit of 0 or an empty
    // subject never runs its conversion.
    if (subject->isEmpty()) {
        sink.add(0, subject);
        return;
    }
    String* d = core->atomToString(delimiter);
    int32_t n = subject->length();
    if (d->isEmpty()) {
        uint32_t count = std::min(limit, uint32_t(n));
        for (uint32_t i = 0; i < count; ++i)
            sink.add(i, String::makeSubstr(core, subject, int32_t(i), 1));
        return;
    }
    // 64 bits wide, because a match end plus the delimiter's length may pass the int32_t range.
    int64_t pos = 0;
    for (uint32_t i = 0; limit == kNoSplitLimit || i < limit; ++i) {
        int32_t e = String::indexOfString(subject, d, int32_t(pos));
        // The last piece runs to the end. The delimiter is not empty here, so pos then passes n
        // and the loop stops.
        if (e < 0)
            e = n;
        sink.add(i, String::makeSubstring(core, subject, int32_t(pos), e));
        pos = int64_t(e) + d->length();
        // A pos equal to n goes round once more: "a,b," split by "," reaches pos 4 of 4 and adds a
        // final empty element after "a" and "b".
        if (pos > n)
            break;
    }
}

namespace {

class FixedReplacement final : public ReplacementSource {
public:
    explicit FixedReplacement(String* text) : m_text(text) { }
    // The match plays no part, as the text was fixed before the search.
    String* replacementFor(String*, int32_t, String*) override { return m_text; }

private:
    String* m_text;
};

String* replaceFirst(OxmCore* core, String* subject, String* pattern, ReplacementSource& source)
{
    int32_t index = String::indexOfString(subject, pattern, 0);
    if (index < 0)
        return subject;
    // The source is asked only after a match, so a subject without the pattern causes no call.
    String* text = source.replacementFor(pattern, index, subject);
    String* before = String::makeSubstring(core, subject, 0, index);
    // Replacing "-" in "a-b" has index 1: "a" lies before it and "b" starts at 1 + 1.
    String* after = String::makeSubstring(core, subject, index + pattern->length(), subject->length());
    return String::concat(core, String::concat(core, before, text), after);
}

} // namespace

String* _replace(OxmCore* core, String* subject, Atom pattern, Atom replacement)
{
    String* p = core->atomToString(pattern);
    FixedReplacement source(core->atomToString(replacement));
    return replaceFirst(core, subject, p, source);
}

String* _replace(OxmCore* core, String* subject, Atom pattern, ReplacementSource& source)
{
    return replaceFirst(core, subject, core->atomToString(pattern), source);
}

Atom construct(OxmCore* core, const Atom* args, int32_t argc)
{
    return argc > 0 ? core->atomToString(args[0])->toAtom() : core->strings().emptyString()->toAtom();
}

} // namespace qorex::StringClassNatives
