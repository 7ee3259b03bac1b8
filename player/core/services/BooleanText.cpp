/*
 * Tries the words first, then scans once for a signed decimal; text that fits neither is false.
 */
#include "player/core/services/BooleanText.h"

#include "player/core/url/UrlText.h"

namespace coreplayer {

bool parseBooleanText(std::string_view text)
{
    if (equalsNoCase(text, "true") || equalsNoCase(text, "yes"))
        return true;
    // [+-]digits[.digits], true unless every digit is 0.
    size_t i = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    int digits = 0;
    bool nonZero = false;
    bool dot = false;
    for (; i < text.size(); ++i) {
        if (isAsciiDigit(text[i])) {
            ++digits;
            nonZero = nonZero || text[i] != '0';
        } else if (text[i] == '.' && !dot) {
            dot = true;
        } else {
            // A second dot, a space or a letter rejects the whole text, so "1x" is false.
            return false;
        }
    }
    // "-0.50" gives true; "0.0", "+" and empty text give false.
    return digits > 0 && nonZero;
}

} // namespace coreplayer
