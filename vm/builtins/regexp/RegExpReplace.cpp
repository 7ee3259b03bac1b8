// Replacing matches, by an expanded text or by what a callback returns.
// Positions are byte offsets of the subject's UTF-8 copy; the result is
// built as UTF-8 and made into a string once.

#include "vm/builtins/regexp/RegExpMatch.h"
#include "vm/builtins/regexp/RegExpPattern.h"
#include "vm/builtins/regexp/RegExpSubject.h"
#include "vm/builtins/regexp/ReplacementText.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/printer/TextBuffer.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

namespace qorex {

template<class Insert>
String* RegExpPattern::replace(RegExpSubject& subject, Insert&& insert) const
{
    OxmCore* core = subject.core();
    const char* bytes = subject.bytes();
    const int32_t length = subject.byteLength();
    TextBuffer out(core->gc());
    RegExpMatch match;
    int32_t pos = 0;
    while (pos <= length && execAt(subject, pos, match)) {
        core->pollInterrupts();
        // The insertion measures itself first: the unmatched run and the
        // insertion are appended only once the result is known to fit (UTF-8
        // bytes, at least one per unit of the result).
        auto reserve = [&](int64_t insertLength) {
            core->errors().checkStringLength(int64_t(out.length()) + (match.start() - pos) + insertLength);
            out.append(bytes + pos, match.start() - pos);
        };
        insert(match, out, reserve);
        pos = match.end();
        if (!m_global)
            break;
        if (match.isEmpty()) {
            // Step over one character so that the next match starts later.
            int32_t step = subject.sequenceLengthAt(pos);
            if (pos < length)
                out.append(bytes + pos, step);
            pos += step;
        }
    }
    if (pos < length) {
        core->errors().checkStringLength(int64_t(out.length()) + (length - pos));
        out.append(bytes + pos, length - pos);
    }
    return core->strings().newStringUTF8(out.data(), out.length());
}

String* RegExpPattern::replaceWithString(RegExpSubject& subject, String* replacement) const
{
    StringUtf8Copy text(replacement);
    return replace(subject, [&](const RegExpMatch& match, TextBuffer& out, auto& reserve) {
        reserve(expandedReplacementLength(text.data(), text.length(), match));
        expandReplacement(text.data(), text.length(), match, out);
    });
}

String* RegExpPattern::replaceWithFunction(RegExpSubject& subject, const ReplaceCallback& replacement) const
{
    return replace(subject, [&](const RegExpMatch& match, TextBuffer& out, auto& reserve) {
        // The callback runs here, after the library has returned: a script
        // error it raises unwinds through C++ frames only.
        StringUtf8Copy text(replacement(match));
        reserve(text.length());
        out.append(text.data(), text.length());
    });
}

} // namespace qorex
