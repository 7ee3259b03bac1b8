/*
 * Turns text into "%XX" escapes and back, either directly on its UTF-8 bytes or by way of the
 * system code page. The byte pair does the plain work; the text pair looks at the CodePageRule
 * first and falls back to the byte pair when useCodePage is off. Both ways of reading code-page
 * escapes share one scanner, which can hand each run of decoded bytes to a callback. No state is
 * kept between calls.
 */
#include "player/entry/text/MultiByteEscapes.h"

#include "base/text/charsets/TextEncoding.h"
#include "base/text/charsets/UrlEncoding.h"
#include "base/text/strings/CStringUtils.h"
#include "base/text/strings/PercentEscapes.h"
#include "base/text/strings/ZolvoString.h"
#include "vm/builtins/bytes/VMPIOwned.h"

#include <cstdint>

namespace coreplayer {

namespace {

// From this content version on, unescaping reads the whole text in the
// system code page, not run by run.
constexpr int32_t kWholeTextCodePageVersion = 10;

// The text of a conversion's result, which it frees (null: empty).
std::string ownedText(char* text)
{
    // Frees the text on leaving, after the returned string has copied it.
    const qorex::VMPIOwned<char> owned(text);
    return owned ? std::string(owned.get()) : std::string();
}

} // namespace

std::string escapeMultiByteBytes(std::string_view utf8) { return base::percentEscapeBytes(utf8); }

std::string unescapeMultiByteBytes(std::string_view text) { return unescapeMultiByteBytes(text, nullptr); }

std::string unescapeMultiByteBytes(std::string_view text, const std::function<std::string(std::string_view)>& decodeRun)
{
    std::string out;
    out.reserve(text.size());
    std::string run;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '%') {
            out += text[i++];
            continue;
        }
        // A run of escapes.
        run.clear();
        while (i < text.size() && text[i] == '%') {
            int high = i + 1 < text.size() ? base::hexDigitValue(text[i + 1]) : -1;
            if (high < 0) {
                i += 2;
                break;
            }
            int low = i + 2 < text.size() ? base::hexDigitValue(text[i + 2]) : -1;
            if (low < 0) {
                i += 3;
                break;
            }
            // "%C3" gives 12 and 3, so 12 << 4 | 3 = 0xC3.
            run += char(high << 4 | low);
            i += 3;
        }
        // A broken escape ends only its run: "%41%4z1" adds "A", skips "%4z" and copies "1". The
        // run can be empty, as for "%zz", and decodeRun is still called then.
        out += decodeRun ? decodeRun(run) : run;
    }
    return out;
}

std::string escapeMultiByteText(std::string_view utf8, CodePageRule rule)
{
    if (!rule.useCodePage)
        return escapeMultiByteBytes(utf8);
    base::ZolvoString escaped;
    // The string copy supplies the closing 0 that a string_view doesn't promise.
    base::appendURLEncoded(escaped, std::string(utf8).c_str(), rule.version, false, true);
    return escaped.c_str() ? std::string(escaped.c_str(), size_t(escaped.length())) : std::string();
}

std::string unescapeMultiByteText(std::string_view text, CodePageRule rule)
{
    if (!rule.useCodePage)
        return unescapeMultiByteBytes(text);
    if (rule.version < kWholeTextCodePageVersion)
        return unescapeMultiByteBytes(text, [](std::string_view run) {
            return ownedText(base::convertToUTF8Alloc(std::string(run).c_str(), base::TextKind::SystemEncoding, true));
        });
    const std::string bytes = unescapeMultiByteBytes(text);
    return ownedText(base::importPlatformText(bytes.c_str(), rule.version, true));
}

} // namespace coreplayer
