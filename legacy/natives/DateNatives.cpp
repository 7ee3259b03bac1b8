/*
 * Carries out the Date calls on one millisecond time kept in the date object. call() first turns
 * the arguments into numbers, then serves the constructor and UTC, which need no stored time, and
 * gives up on the rest if 'this' holds none. Method numbers from kUtcForm up are the UTC forms:
 * they share the code of the local ones but skip the conversions between UTC and local time. A
 * setter computes the new time in its own frame with setField(), goes back to UTC if needed,
 * clips, stores and returns it.
 */
#include "legacy/natives/DateNatives.h"

#include "base/fixedmath/Calendar.h"
#include "base/fixedmath/NumericFunctions.h"
#include "base/fixedmath/PlatformTimer.h"
#include "legacy/objects/DateArithmetic.h"
#include "legacy/objects/DateObject.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"

#include <array>
#include <cmath>
#include <limits>

namespace legacy {

namespace {

namespace calendar = base::calendar;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The arguments up to the first undefined one, seven at most, as numbers.
struct DateArguments {
    std::array<double, 7> values {};
    size_t count = 0;

    bool given(size_t i) const { return i < count; }
    double operator[](size_t i) const { return values[i]; }
    // Argument i, else 'otherwise'.
    double orElse(size_t i, double otherwise) const { return given(i) ? values[i] : otherwise; }
};

DateArguments collectArguments(const NativeCall& call, const ConversionRules& rules)
{
    DateArguments out;
    // An undefined argument ends the list even if others follow: (2020, undefined, 5) counts as
    // one argument, which the constructor then reads as a time and not as a year. Arguments past
    // the seventh are ignored.
    while (out.count < out.values.size() && out.count < call.args.size() && !call.args[out.count].isUndefined()) {
        out.values[out.count] = atomToNumberCoerced(call.args[out.count], rules);
        ++out.count;
    }
    return out;
}

// The seven fields of a date made from components: 0 where missing but
// the day of the month, 1.
std::array<double, 7> componentFields(const DateArguments& args)
{
    // Months count from 0, so (2020, 1) fills in 2020, 1, 1, 0, 0, 0, 0: midnight on 1 February
    // 2020.
    std::array<double, 7> fields { 0, 0, 1, 0, 0, 0, 0 };
    for (size_t i = 0; i < args.count; ++i)
        fields[i] = args[i];
    return fields;
}

double currentTime(int32_t version)
{
    const double now = base::PlatformGetCurrentTimeMs();
    return roundsCurrentTime(version) ? base::roundHalfUp(now) : now;
}

// Field 'index' (0-8, the getters' order) of the valid time t.
double fieldOf(double t, int32_t index)
{
    switch (index) {
    case DateNatives::kGetFullYear:
        return double(calendar::yearFromTime(t));
    case DateNatives::kGetYear:
        // Years since 1900: 2024 gives 124, and 1899 gives -1.
        return double(calendar::yearFromTime(t)) - 1900;
    case DateNatives::kGetMonth:
        return calendar::monthFromTime(t);
    case DateNatives::kGetDate:
        return calendar::dateFromTime(t);
    case DateNatives::kGetDay:
        return calendar::weekDay(t);
    case DateNatives::kGetHours:
        return calendar::hourFromTime(t);
    case DateNatives::kGetMinutes:
        return calendar::minFromTime(t);
    case DateNatives::kGetSeconds:
        return calendar::secFromTime(t);
    default:
        return calendar::msFromTime(t);
    }
}

// The new time (in the setter's frame, local or UTC) of setter 'method' on T.
double setField(int32_t method, double T, const DateArguments& args, int32_t version)
{
    double day;
    switch (method) {
    case DateNatives::kSetFullYear:
    case DateNatives::kSetYear: {
        // A missing year becomes NaN, while a missing month or day is taken from T.
        double year = args.orElse(0, kNaN);
        if (method == DateNatives::kSetYear)
            year = dateTwoDigitYear(year);
        day = calendar::makeDay(year, args.orElse(1, calendar::monthFromTime(T)), args.orElse(2, calendar::dateFromTime(T)));
        break;
    }
    case DateNatives::kSetMonth: {
        // Unlike the year, a month that is missing or NaN becomes 0, January.
        double month = args.orElse(0, kNaN);
        if (std::isnan(month))
            month = 0;
        const int64_t year = calendar::yearFromTime(T);
        double date = args.orElse(1, calendar::dateFromTime(T));
        // Applies when the day was not given and the month needs no carry into another year. From
        // 31 January 2023, setting month 1 gives 28 February; without the cut, day 31 of February
        // would run on to 3 March. A day the script passes itself is not cut.
        if (!args.given(1) && setMonthKeepsMonthEnd(version) && month >= 0 && month <= 11 && date >= 1 && date <= 31) {
            const double monthEnd = calendar::daysInMonth(year, int32_t(month));
            if (date >= monthEnd)
                date = monthEnd;
        }
        day = calendar::makeDay(double(year), month, date);
        break;
    }
    case DateNatives::kSetDate:
        day = calendar::makeDay(double(calendar::yearFromTime(T)), calendar::monthFromTime(T), args.orElse(0, kNaN));
        break;
    default: {
        // Clock fields: those not given come from T.
        std::array<double, 4> clock { double(calendar::hourFromTime(T)), double(calendar::minFromTime(T)),
            double(calendar::secFromTime(T)), double(calendar::msFromTime(T)) };
        // The distance from kSetHours is the first clock field to replace, so these setters must
        // be numbered in the order of 'clock'. At distance 1, the arguments 30 and 15 become
        // minutes and seconds, while the hour and milliseconds stay those of T.
        const size_t first = size_t(method - DateNatives::kSetHours);
        for (size_t i = first; i < clock.size(); ++i)
            clock[i] = args.orElse(i - first, clock[i]);
        // The day is kept and the time within it replaced, the reverse of the date setters, which
        // share the ending below.
        return calendar::day(T) * calendar::kMsPerDay + dateMakeTime(clock[0], clock[1], clock[2], clock[3]);
    }
    }
    // The remainder takes the sign of T: one second before 1970, -1000, leaves -1000. Adding a day
    // makes it 86399000, or 23:59:59; in versions that do not, the negative rest pulls the result
    // into the day before the one set.
    double timeInDay = base::safeFmod(T, calendar::kMsPerDay);
    if (timeInDay < 0 && keepsTimeOfDayBefore1970(version))
        timeInDay += calendar::kMsPerDay;
    return day * calendar::kMsPerDay + timeInDay;
}

void construct(NativeCall& call, const DateArguments& args, int32_t version)
{
    // Called without 'new', the arguments have no effect: the answer is the current time as text.
    if (!call.isConstruct) {
        call.result = call.heap.string(dateString(currentTime(version)));
        return;
    }
    double t;
    if (args.count == 0)
        t = currentTime(version);
    else if (args.count == 1)
        t = args[0];
    else
        t = dateUtcFromLocal(dateMakeDateTime(componentFields(args)));
    // An object neither plain nor a date stays as it is.
    makeIntoDate(call.thisObject, t);
}

} // namespace

void DateNatives::call(NativeCall& call)
{
    ScriptHeap& heap = call.heap;
    const ConversionRules rules = heap.rules();
    const int32_t version = rules.contentVersion;
    const DateArguments args = collectArguments(call, rules);

    if (call.id == kConstructor) {
        construct(call, args, version);
        return;
    }
    if (call.id == kUTC) {
        // Takes the same components as the constructor but reads them as UTC, so no zone
        // conversion follows. With fewer than two the result is left untouched.
        if (args.count >= 2)
            call.result = heap.number(dateMakeDateTime(componentFields(args)));
        return;
    }
    const std::optional<double> stored = dateTimeOf(call.thisObject);
    if (!stored)
        return;
    const double t = *stored;
    const bool utc = call.id >= kUtcForm;
    const int32_t method = utc ? call.id - kUtcForm : call.id;
    switch (method) {
    case kGetTime:
        // The time value has no separate UTC form, so that number is accepted but gives no result.
        // Setting the time and the zone offset do likewise.
        if (!utc)
            call.result = heap.number(t);
        return;
    case kSetTime:
        if (!utc) {
            // Without an argument the date is set to NaN, clipped like other times.
            const double clipped = calendar::timeClip(args.orElse(0, kNaN));
            setDateTime(call.thisObject, clipped);
            call.result = heap.number(clipped);
        }
        return;
    case kGetTimezoneOffset:
        if (!utc)
            call.result = heap.number(dateTimeZoneMinutes(t));
        return;
    case kToString:
        call.result = heap.string(dateString(t));
        return;
    default:
        break;
    }
    // This test and the next rely on the numbering: the field getters come first, up to
    // kGetMilliseconds, and the setters follow, up to kSetYear.
    if (method < kGetFullYear || method > kSetYear)
        return;
    if (method <= kGetMilliseconds) {
        // An invalid date answers NaN here, since fieldOf() expects a valid time.
        call.result = heap.number(std::isnan(t) ? kNaN : fieldOf(utc ? t : dateLocalTime(t), method));
        return;
    }
    const double T = utc ? t : dateLocalTime(t);
    double changed = setField(method, T, args, version);
    if (!utc)
        changed = dateUtcFromLocal(changed);
    // Clipped after the return to UTC, so the limit applies to the time that is stored, and the
    // script gets that same value back.
    changed = calendar::timeClip(changed);
    setDateTime(call.thisObject, changed);
    call.result = heap.number(changed);
}

} // namespace legacy
