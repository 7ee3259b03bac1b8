/*
 * Parses level names in two text widths through one set of templates, so that UTF-16 and byte
 * strings follow the same rules. levelNumber strips the prefix, checks the form of the rest unless
 * lenient, and then converts it to an integer.
 */
#include "player/core/requests/LevelNames.h"

#include <limits>

namespace coreplayer {

namespace {

// Only 'text' is folded to lower case, and only its ASCII letters, so 'prefix' must be given in
// lower case.
template<typename Char>
bool hasPrefix(std::basic_string_view<Char> text, std::string_view prefix, bool caseSensitive)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char32_t c = char32_t(text[i]);
        char32_t p = char32_t(prefix[i]);
        if (!caseSensitive && c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        if (c != p)
            return false;
    }
    return true;
}

// Accepts "5", "-3/", "5." and ".5"; rejects "1.2.3", where the second dot stops the scan early,
// and "/" or an empty rest, which have no digit.
template<typename Char>
bool hasLevelForm(std::basic_string_view<Char> rest)
{
    size_t i = 0;
    if (i < rest.size() && rest[i] == Char('-'))
        ++i;
    int digits = 0;
    int dots = 0;
    for (; i < rest.size(); ++i) {
        if (rest[i] >= Char('0') && rest[i] <= Char('9'))
            ++digits;
        else if (rest[i] == Char('.') && dots == 0)
            ++dots;
        else
            break;
    }
    if (digits == 0)
        return false;
    return i == rest.size() || (i + 1 == rest.size() && rest[i] == Char('/'));
}

// Optional '-', then decimal digits up to the first other character,
// saturating at the int32 limits; 0 without digits.
template<typename Char>
int32_t integerValue(std::basic_string_view<Char> rest)
{
    size_t i = 0;
    bool negative = i < rest.size() && rest[i] == Char('-');
    if (negative)
        ++i;
    int64_t value = 0;
    for (; i < rest.size() && rest[i] >= Char('0') && rest[i] <= Char('9'); ++i) {
        value = value * 10 + int64_t(rest[i] - Char('0'));
        if (value > int64_t(std::numeric_limits<int32_t>::max()))
            value = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int32_t>::max())
        value = std::numeric_limits<int32_t>::max();
    return int32_t(value);
}

template<typename Char>
int32_t levelNumber(std::basic_string_view<Char> target, bool lenient, bool caseSensitive)
{
    std::basic_string_view<Char> rest;
    if (hasPrefix(target, "_zolvo", caseSensitive))
        rest = target.substr(6);
    else if (hasPrefix(target, "_level", caseSensitive))
        rest = target.substr(6);
    else
        return -1;
    // "_level12abc" is level 12 when lenient and -1 otherwise. A bare "_level" is level 0 when
    // lenient, and "_level3.7" is level 3 either way, as the conversion stops at the dot.
    if (!lenient && !hasLevelForm(rest))
        return -1;
    return integerValue(rest);
}

} // namespace

int32_t levelNumberFromTarget(std::u16string_view target, bool lenient, bool caseSensitive)
{
    return levelNumber(target, lenient, caseSensitive);
}

int32_t levelNumberFromName(std::string_view target, bool lenient, bool caseSensitive)
{
    return levelNumber(target, lenient, caseSensitive);
}

} // namespace coreplayer
