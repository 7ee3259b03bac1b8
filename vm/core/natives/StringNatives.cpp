/*
 * Turns the arguments of the String methods into checked unit positions and passes the work on to
 * String. The Number forms clamp in double arithmetic before any cast to int32_t, so huge values
 * cannot overflow. Some int forms go straight to String, while _substring and _substr widen to
 * double and reuse the Number forms.
 */
#include "vm/core/natives/StringNatives.h"

#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/natives/IndexClamping.h"
#include "vm/core/numbers/MathUtils.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

#include <algorithm>
#include <cmath>

namespace qorex::StringNatives {

namespace {

// The unit index charAt and charCodeAt read (NaN reads 0), or -1 when out
// of range: an empty string has no unit 0 either.
int32_t unitIndex(const String* self, double index)
{
    // Tested before truncation: -0.5 passes and reads unit 0, while -1 is out of range. NaN fails
    // the comparison and goes on.
    if (index <= -1)
        return -1;
    double whole = MathUtils::toInteger(index);
    // The comparison is made in double, so an index such as 1e10 is turned away before the cast.
    return whole >= self->length() ? -1 : int32_t(whole);
}

} // namespace

int32_t _indexOf(String* self, String* s, int32_t start)
{
    return String::indexOfString(self, s, start);
}

int32_t indexOf(String* self, String* s, double start)
{
    return String::indexOfString(self, s, clampToLength(start, self->length()));
}

int32_t _lastIndexOf(String* self, String* s, int32_t start)
{
    return String::lastIndexOfString(self, s, start);
}

int32_t lastIndexOf(String* self, String* s, double start)
{
    // The cut is at -1, not 0, since -0.5 truncates to position 0 and may still match there.
    if (start <= -1)
        return -1;
    int32_t n = self->length();
    // NaN means searching from the end here, unlike indexOf, where it clamps to 0.
    int32_t from = (MathUtils::isNaN(start) || start >= n) ? n : int32_t(MathUtils::toInteger(start));
    return String::lastIndexOfString(self, s, from);
}

String* charAt(OxmCore* core, String* self, double index)
{
    int32_t i = unitIndex(self, index);
    if (i < 0)
        return core->strings().emptyString();
    char16_t unit = self->codeUnitAt(i);
    // A null means the unit has no cached string, and a new one is made below.
    if (String* cached = core->strings().oneCharString(unit))
        return cached;
    return core->strings().newStringUTF16(&unit, 1);
}

double charCodeAt(String* self, double index)
{
    int32_t i = unitIndex(self, index);
    return i < 0 ? NAN : double(self->codeUnitAt(i));
}

String* _slice(OxmCore* core, String* self, int32_t start, int32_t end)
{
    return String::makeSlice(core, self, start, end);
}

String* slice(OxmCore* core, String* self, double start, double end)
{
    int32_t n = self->length();
    int32_t from = clampFromEnd(start, n);
    // An end before the start is raised to it, giving an empty string: slice(4, 2) of five units
    // becomes 4 to 4. The positions are not swapped as in substring.
    return String::makeSubstring(core, self, from, std::max(from, clampFromEnd(end, n)));
}

String* _substring(OxmCore* core, String* self, int32_t start, int32_t end)
{
    return substring(core, self, start, end);
}

String* substring(OxmCore* core, String* self, double start, double end)
{
    int32_t n = self->length();
    // Negatives become 0, and the two are then put in order: on five units substring(4, 1) and
    // substring(1, 4) both take units 1 to 3.
    int32_t a = clampToLength(start, n), b = clampToLength(end, n);
    return String::makeSubstring(core, self, std::min(a, b), std::max(a, b));
}

String* _substr(OxmCore* core, String* self, int32_t start, int32_t length)
{
    // Every int sum is exact in a double, so the Number form gives the same
    // result, 2147483647 reaching the end.
    return substr(core, self, start, length);
}

String* substr(OxmCore* core, String* self, double start, double length)
{
    int32_t n = self->length();
    int32_t from = clampFromEnd(start, n);
    // The length is truncated before the addition, so its fraction cannot shift the end. For
    // substr(-3, 2) of five units, from is 2 and the end 4, giving units 2 and 3.
    int32_t to = clampFromEnd(MathUtils::toInteger(length) + from, n);
    return String::makeSubstring(core, self, from, std::max(from, to));
}

String* toLowerCase(OxmCore* core, String* self)
{
    return String::toLower(core, self);
}

String* toUpperCase(OxmCore* core, String* self)
{
    return String::toUpper(core, self);
}

int32_t localeCompare(OxmCore* core, String* self, Atom other, const CompatibilityRecord& compatibility)
{
    // This case answers without converting 'other' to text.
    if (isNullOrUndefinedAtom(other) && !compatibility.has(kLocaleCompareNullAsText))
        return self->isEmpty() ? 1 : 0;
    String* text = core->atomToString(other);
    // compare() answers -1 for an empty self even when text is empty too.
    if (self->isEmpty())
        return text->isEmpty() ? 0 : -1;
    // The text goes first and self second; the sign of the result depends on that order.
    return String::compare(text, self, 0, 0);
}

} // namespace qorex::StringNatives
