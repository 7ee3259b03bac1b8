/*
 * Converts script arguments to numbers or text, then builds or changes a Date with them.
 * Construction and UTC share dateFromComponents, and differ in its utcFlag; strings go through
 * DateParser. The setters change the caller's Date in place and return its time value read back
 * afterwards. Arguments are converted from left to right.
 */
#include "vm/builtins/date/DateNatives.h"

#include "vm/builtins/date/Date.h"
#include "vm/builtins/date/DateParser.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

#include <cmath>

namespace qorex::DateNatives {

namespace {

constexpr int32_t kComponentCount = 7;

// Date components from up to seven arguments: year, month, date (default 1),
// hours, minutes, seconds, ms (default 0). A missing year or month is NaN.
Date dateFromComponents(OxmCore* core, const Atom* argv, int32_t argc, bool utcFlag)
{
    // Arguments overwrite the defaults from the left: 2020 and 1 alone give 2020, 1, 1, 0, 0, 0,
    // 0. Arguments past the seventh are not even converted.
    double c[kComponentCount] = { NAN, NAN, 1, 0, 0, 0, 0 };
    for (int32_t i = 0; i < argc && i < kComponentCount; ++i)
        c[i] = core->atomToNumber(argv[i]);
    return Date(c[0], c[1], c[2], c[3], c[4], c[5], c[6], utcFlag);
}

} // namespace

double parse(OxmCore* core, Atom text)
{
    return parseString(core->atomToString(text));
}

double parseString(const String* text)
{
    if (text->is8Bit())
        return DateParser::parse(text->chars8(), text->length());
    return DateParser::parse(text->chars16(), text->length());
}

double utc(OxmCore* core, const Atom* argv, int32_t argc)
{
    return dateFromComponents(core, argv, argc, true).getTime();
}

Date construct(OxmCore* core, const Atom* argv, int32_t argc)
{
    if (argc == 0)
        return Date(core->dateNow());
    if (argc == 1) {
        // The 0.0 is a placeholder. The value goes in through setTime because that clips it, which
        // the parser does not do.
        Date date(0.0);
        date.setTime(isStringAtom(argv[0]) ? parse(core, argv[0]) : core->atomToNumber(argv[0]));
        return date;
    }
    return dateFromComponents(core, argv, argc, false);
}

String* callAsFunction(OxmCore* core)
{
    return toString(core, Date(core->dateNow()), int32_t(DateForm::String));
}

String* toString(OxmCore* core, const Date& date, int32_t formatIndex)
{
    char16_t buffer[Date::kFormatCapacity];
    int32_t length = 0;
    // The buffer has exactly the capacity format asks for, so an index outside the known forms is
    // what gets refused up front.
    if (!date.format(buffer, Date::kFormatCapacity, formatIndex, length))
        return core->strings().emptyString();
    return core->strings().newStringUTF16(buffer, length);
}

double setFields(OxmCore* core, Date& date, int32_t firstField, const Atom* argv, int32_t argc)
{
    // Slot 0 unused: slots 1-7 are year ... milliseconds.
    double slots[kSetMilliseconds + 1] = { NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN };
    if (firstField == 0 || firstField < -kSetMilliseconds || firstField > kSetMilliseconds)
        return date.getTime();
    // For example, firstField -4 with arguments 10 and 30 means UTC hours 10 and minutes 30, and
    // leaves slots 6 and 7 at NaN.
    bool utcFlag = firstField < 0;
    int32_t first = utcFlag ? -firstField : firstField;
    for (int32_t i = 0; i < argc && first + i <= kSetMilliseconds; ++i) {
        double value = core->atomToNumber(argv[i]);
        // A NaN from the script ends the call here and later arguments are not converted. Past the
        // loop, a NaN in a slot therefore means only that no argument was given for it.
        if (std::isnan(value)) {
            date.setTime(NAN);
            return NAN;
        }
        slots[first + i] = value;
    }
    // The first field alone picks the group: slots 1 to 3 go to the date setter, slots 4 to 7 to
    // the time setter.
    if (first <= kSetDate)
        date.setDateFields(slots[kSetFullYear], slots[kSetMonth], slots[kSetDate], utcFlag);
    else
        date.setTimeFields(slots[kSetHours], slots[kSetMinutes], slots[kSetSeconds], slots[kSetMilliseconds], utcFlag);
    return date.getTime();
}

double setTime(OxmCore* core, Date& date, const Atom* argv, int32_t argc)
{
    date.setTime(argc > 0 ? core->atomToNumber(argv[0]) : NAN);
    return date.getTime();
}

} // namespace qorex::DateNatives
