/*
 * Decides which URL text, if any, is handed to the system. Text must first be well-formed UTF-8;
 * newer content may then pass through as written, and everything else is escaped and checked
 * against the URL grammar again. The escaping leaves '%' alone, so it cannot mend a broken escape:
 * "%zz" still fails the second check and gives no URL.
 */
#include "player/core/platform/SystemURL.h"

#include "player/core/urlvars/VariableUnescape.h"

#include <cstring>

namespace coreplayer {

namespace {

constexpr int kFirstVersionWithUnescapedURLs = 15;

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isURLCharacter(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // strchr also matches the terminating zero, so an embedded NUL has to be ruled out first.
    return c != '\0' && std::strchr("-._~:/?#[]@!$&'()*+,;=", c) != nullptr;
}

// What a URL cannot hold anywhere; the rest (reserved characters, '%' and
// '#' included) stays.
bool needsEscape(unsigned char c)
{
    return c <= 0x20 || c >= 0x7F || std::strchr("\"<>\\^`{|}", char(c)) != nullptr;
}

} // namespace

bool isURLText(std::string_view text)
{
    if (text.empty())
        return false;
    int fragments = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Both digits must lie inside the text: "%4" fails because 0 + 2 >= 2, while "%41"
            // passes and the loop skips to its last digit.
            if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2]))
                return false;
            i += 2;
            continue;
        }
        if (!isURLCharacter(c))
            return false;
        if (c == '#' && ++fragments > 1)
            return false;
    }
    return true;
}

std::string percentEscaped(std::string_view text)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, a byte such as 0xC3 would be negative and break both the range
        // test and the digit index.
        const auto byte = static_cast<unsigned char>(c);
        if (!needsEscape(byte)) {
            escaped += c;
            continue;
        }
        escaped += '%';
        // High half first: a blank (0x20) becomes "%20", and the UTF-8 pair C3 A9 becomes
        // "%C3%A9".
        escaped += kDigits[byte >> 4];
        escaped += kDigits[byte & 0xF];
    }
    return escaped;
}

std::optional<std::string> systemURL(std::string_view text, int contentVersion)
{
    // Text that the repair would change was ill-formed, so it is refused rather than opened in
    // altered form.
    if (repairUTF8(text) != text)
        return std::nullopt;
    // At version 15 "a b" fails this test because of the blank and falls through to become
    // "a%20b".
    if (contentVersion >= kFirstVersionWithUnescapedURLs && isURLText(text))
        return std::string(text);
    std::string escaped = percentEscaped(text);
    if (!isURLText(escaped))
        return std::nullopt;
    return escaped;
}

} // namespace coreplayer
