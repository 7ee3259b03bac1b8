/*
 * Steps over blanks and a sign and gives the values of single characters, with one template body
 * for both character widths. Zero is neither a blank, a sign nor a digit, so these scans stop at
 * the terminator.
 */
#include "base/text/numbertext/NumberScanning.h"

namespace base {

namespace {

template<typename Unit>
const Unit* skipBlanks(const Unit* text)
{
    while (isNumberBlank(*text))
        ++text;
    return text;
}

template<typename Unit>
const Unit* skipSign(const Unit* text, bool& negative)
{
    // Written even when there is no sign. Just one sign is taken, so "+-5" leaves "-5".
    negative = *text == '-';
    return (*text == '-' || *text == '+') ? text + 1 : text;
}

} // namespace

const char* skipWhiteSpace(const char* text) { return skipBlanks(text); }
const uint16_t* skipWhiteSpace(const uint16_t* text) { return skipBlanks(text); }
const char* readSign(const char* text, bool& negative) { return skipSign(text, negative); }
const uint16_t* readSign(const uint16_t* text, bool& negative) { return skipSign(text, negative); }

// A negative char converts to a huge uint32_t and falls outside the three ranges.
int digitValue36(uint32_t c)
{
    if (c >= '0' && c <= '9')
        return int(c - '0');
    if (c >= 'a' && c <= 'z')
        return int(c - 'a') + 10;
    if (c >= 'A' && c <= 'Z')
        return int(c - 'A') + 10;
    return -1;
}

int hexCharValue(uint32_t c)
{
    int value = digitValue36(c);
    // A -1 passes through the comparison unchanged; 'g' has the value 16 and becomes -1.
    return value < 16 ? value : -1;
}

const char* lastOfTwoChars(char first, char second, const char* text)
{
    const char* last = nullptr;
    for (; *text; ++text) {
        if (*text == first || *text == second)
            last = text;
    }
    return last;
}

} // namespace base
