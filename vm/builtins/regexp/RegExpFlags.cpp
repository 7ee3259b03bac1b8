/*
 * Reads the compile options and the global flag from a flags string or, without one, from the tail
 * of a source written with slashes. parse() scans the source once for both the named-group marker
 * and the second slash, then applyLetters() reads whichever text supplies the letters.
 */
#include "vm/builtins/regexp/RegExpFlags.h"

#include "vm/core/strings/String.h"

namespace qorex {

namespace {

void applyLetters(const String* text, int32_t from, RegExpFlags& out)
{
    for (int32_t i = from; i < text->length(); ++i) {
        switch (text->codeUnitAt(i)) {
        case u'g': out.global = true; break;
        case u'i': out.options |= RegExpFlags::kCaseless; break;
        case u'm': out.options |= RegExpFlags::kMultiline; break;
        case u's': out.options |= RegExpFlags::kDotAll; break;
        case u'x': out.options |= RegExpFlags::kExtended; break;
        default: break;
        }
    }
}

} // namespace

RegExpFlags RegExpFlags::parse(const String* source, const String* flags)
{
    RegExpFlags out;
    int32_t n = source ? source->length() : 0;
    int32_t slashes = 0;
    int32_t flagsFrom = -1;   // in the source, after its second slash
    for (int32_t i = 0; i < n; ++i) {
        char16_t c = source->codeUnitAt(i);
        if (c == 0)
            break;
        // A plain text test that an escaped "(?P<" also passes. The bounds check comes first so
        // that the three characters ahead exist.
        if (c == u'(' && i + 3 < n && source->codeUnitAt(i + 1) == u'?' && source->codeUnitAt(i + 2) == u'P'
            && source->codeUnitAt(i + 3) == u'<')
            out.hasNamedGroups = true;
        // In "/a\/b/gi" the slash at 3 is escaped and the one at 5 is the second, so the letters
        // are read from 6: global and kCaseless.
        if (!flags && flagsFrom < 0 && c == u'/' && (i == 0 || source->codeUnitAt(i - 1) != u'\\') && ++slashes == 2)
            flagsFrom = i + 1;
    }
    if (flags)
        applyLetters(flags, 0, out);
    else if (flagsFrom >= 0)
        applyLetters(source, flagsFrom, out);
    return out;
}

} // namespace qorex
