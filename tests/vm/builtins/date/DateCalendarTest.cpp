/*
 * Checks the calendar arithmetic of Date on milliseconds since 1970, with no time zone set up.
 * Expected values come from std::chrono, directly or through utcMs, from literals, or from going
 * out with timeFromYear and back with the field readers. Components out of range must carry over
 * and non-finite ones must give NaN. Clipping to 8.64e15 is tested apart from construction,
 * because a Date built from components keeps times beyond that limit.
 */
#include "vm/builtins/date/Date.h"

#include "tests/vm/builtins/date/DateTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace qorex::test {

namespace {

TEST(DateCalendar, AgreesWithChronoOverSixtyThousandYears)
{
    using namespace std::chrono;
    // Every 997th day, about years -28000 to 32000, at a different time of day each.
    for (int64_t d = -11000000; d <= 11000000; d += 997) {
        year_month_day ymd { sys_days { days { d } } };
        // A C++ remainder takes the sign of the dividend, so a day is added and the remainder
        // taken again to land in 0 to 86399999. For d = -11000000 the first remainder is
        // -17800000, which becomes 68600000, or 19:03:20.
        double timeOfDay = double(((d * 7919) % 86400000 + 86400000) % 86400000);
        double t = double(d) * Date::kMsPerDay + timeOfDay;
        ASSERT_EQ(Date::yearFromTime(t), int(ymd.year())) << d;
        // Months count from 0 in Date and from 1 in chrono.
        ASSERT_EQ(Date::monthFromTime(t), int(unsigned(ymd.month())) - 1) << d;
        ASSERT_EQ(Date::dateFromTime(t), int(unsigned(ymd.day()))) << d;
        ASSERT_EQ(Date::weekDay(t), int(weekday(sys_days { days { d } }).c_encoding())) << d;
        ASSERT_EQ(Date::makeDay(int(ymd.year()), unsigned(ymd.month()) - 1, unsigned(ymd.day())), double(d)) << d;
        ASSERT_EQ(Date::isLeapYear(int(ymd.year())), ymd.year().is_leap()) << d;
    }
    EXPECT_EQ(Date::weekDay(0), 4);   // a Thursday
}

TEST(DateCalendar, TimeOfDayFields)
{
    struct Case {
        double t;
        int hours, minutes, seconds, ms;
    };
    // Times before 1970 count up from the midnight before them: -1 is the last millisecond of 31
    // December 1969. In the fifth row only the hour moves up; the other fields still read
    // 59:59.999.
    const Case cases[] = {
        { 0, 0, 0, 0, 0 },
        { -1, 23, 59, 59, 999 },
        { utcMs(2026, 12, 14, 19, 33, 50, 123), 19, 33, 50, 123 },
        { utcMs(1900, 3, 1, 7, 5, 9, 1), 7, 5, 9, 1 },
        { 3600000 - 0.5, 1, 59, 59, 999 },   // half a millisecond short counts as the hour
        { -86400000 * 1000.0 + 1, 0, 0, 0, 1 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Date::hourFromTime(c.t), c.hours) << c.t;
        EXPECT_EQ(Date::minFromTime(c.t), c.minutes) << c.t;
        EXPECT_EQ(Date::secFromTime(c.t), c.seconds) << c.t;
        EXPECT_EQ(Date::msFromTime(c.t), c.ms) << c.t;
    }
}

TEST(DateCalendar, MakeDayTimeAndDateNormaliseAndRejectNonFinite)
{
    EXPECT_EQ(Date::makeDay(2026, 12, 1), Date::makeDay(2027, 0, 1));
    EXPECT_EQ(Date::makeDay(2026, -1, 31), Date::makeDay(2025, 11, 31));
    // Month -13 is two years back plus 11 months, so December 2024.
    EXPECT_EQ(Date::makeDay(2026, -13, 1), Date::makeDay(2024, 11, 1));
    EXPECT_EQ(Date::makeDay(2024, 1, 30), Date::makeDay(2024, 2, 1));   // 30 February rolls over
    EXPECT_EQ(Date::makeDay(2026.9, 0.9, 1.9), Date::makeDay(2026, 0, 1));
    // Parts are truncated before they are multiplied; 1.5 hours kept whole would alone give
    // 5400000.
    EXPECT_EQ(Date::makeTime(1.5, 2.5, 3.5, 4.5), 3600000 + 120000 + 3000 + 4);
    EXPECT_EQ(Date::makeTime(-1, 0, 0, 0), -3600000);
    EXPECT_EQ(Date::makeDate(2, 5), 2 * 86400000.0 + 5);

    const double bad[] = { NAN, INFINITY, -INFINITY };
    for (double b : bad) {
        EXPECT_TRUE(std::isnan(Date::makeDay(b, 0, 1)));
        EXPECT_TRUE(std::isnan(Date::makeDay(2026, b, 1)));
        EXPECT_TRUE(std::isnan(Date::makeDay(2026, 0, b)));
        EXPECT_TRUE(std::isnan(Date::makeTime(0, 0, 0, b)));
        EXPECT_TRUE(std::isnan(Date::makeDate(b, 0)));
        EXPECT_TRUE(std::isnan(Date::makeDate(0, b)));
    }
    // Finite parts whose product overflows give an invalid date, not Infinity.
    EXPECT_TRUE(std::isnan(Date::makeDate(1e304, 0)));
    // 1e305 hours are 3.6e311 ms, above the largest double (about 1.8e308), so here the overflow
    // already happens in makeTime and makeDate must still answer NaN.
    EXPECT_TRUE(std::isnan(Date::makeDate(0, Date::makeTime(1e305, 0, 0, 0))));
}

TEST(DateCalendar, TimeClip)
{
    struct Case {
        double in, out;
    };
    // The limit is 100 million days either side of 1970. It lies below 2^53, about 9.007e15, so
    // adding 1 gives a distinct double and tests the exact edge.
    const Case cases[] = {
        { 8.64e15, 8.64e15 },
        { -8.64e15, -8.64e15 },
        { 8.64e15 + 1, NAN },
        { -8.64e15 - 1, NAN },
        { -0.5, 0.0 },   // +0, not -0
        { -0.0, 0.0 },
        { 1.9, 1 },
        { -1.9, -1 },
        { NAN, NAN },
        { INFINITY, NAN },
    };
    // EXPECT_EQ would fail NaN against NaN and let -0 pass for +0, hence sameTimeValue.
    for (const Case& c : cases)
        EXPECT_TRUE(sameTimeValue(Date::timeClip(c.in), c.out)) << c.in << " -> " << Date::timeClip(c.in);
}

TEST(DateCalendar, YearsBeyondThirtyTwoBits)
{
    // Exact on both sides of 1 January, far outside the clipped range (a day
    // back: a millisecond is below the precision of these times).
    const int64_t years[] = { 275760, 300000, int64_t(1) << 31, -(int64_t(1) << 31) - 5, 1000000000000, -1000000000000 };
    for (int64_t y : years) {
        // At year 1e12 neighbouring doubles lie about 70 minutes apart, so a step of one day back
        // still lands in 31 December.
        double t = Date::timeFromYear(y);
        EXPECT_EQ(Date::yearFromTime(t), y) << y;
        EXPECT_EQ(Date::yearFromTime(t - Date::kMsPerDay), y - 1) << y;
        EXPECT_EQ(Date::monthFromTime(t), 0) << y;
        EXPECT_EQ(Date::dateFromTime(t), 1) << y;
        EXPECT_EQ(Date::monthFromTime(t - Date::kMsPerDay), 11) << y;
        EXPECT_EQ(Date::dateFromTime(t - Date::kMsPerDay), 31) << y;
    }
    // Components far out keep their year rather than a saturated 32-bit one.
    Date far(1e10, 0, 1, 0, 0, 0, 0, true);
    EXPECT_EQ(far.getDateProperty(DateProperty::UTCFullYear), 1e10);
    // Beyond what 64-bit years hold the year clamps; the bisection still ends.
    const double huge = std::numeric_limits<double>::max();
    EXPECT_EQ(Date::yearFromTime(huge), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(Date::yearFromTime(-huge), std::numeric_limits<int64_t>::min());
    // Where the year clamps, month and day still stay in their ranges.
    EXPECT_EQ(Date::monthFromTime(1e300), 11);
    EXPECT_EQ(Date::dateFromTime(1e300), 31);
    EXPECT_EQ(Date::monthFromTime(-1e300), 0);
    EXPECT_EQ(Date::dateFromTime(-1e300), 1);
}

TEST(DateCalendar, ComponentConstructorYearRuleAndNoClip)
{
    struct Case {
        double year, month;
        double expected;
    };
    const Case cases[] = {
        { 99, 0, utcMs(1999, 1, 1) },
        { 0, 0, utcMs(1900, 1, 1) },
        { -1, 0, utcMs(1899, 1, 1) },   // negative years get 1900 too
        { 100, 0, utcMs(100, 1, 1) },
        { 300000, 0, Date::timeFromYear(300000) },   // beyond 8.64e15, kept
        { NAN, 0, NAN },
    };
    for (const Case& c : cases) {
        // The final true reads the components as UTC, so the expected values need no zone offset.
        Date d(c.year, c.month, 1, 0, 0, 0, 0, true);
        EXPECT_TRUE(sameTimeValue(d.getTime(), c.expected)) << c.year << ": " << d.getTime();
    }
}

TEST(DateCalendar, DatePropertiesOfAnInvalidDateAndOutOfRangeIndexes)
{
    Date invalid(NAN);
    for (int32_t i = 0; i <= 17; ++i)
        EXPECT_TRUE(std::isnan(invalid.getDateProperty(i))) << i;
    // Unknown indexes give 0, but so does the epoch's own time; UTCDay giving 4 shows that a known
    // index is really looked up.
    Date epoch(0.0);
    EXPECT_EQ(epoch.getDateProperty(18), 0);
    EXPECT_EQ(epoch.getDateProperty(-1), 0);
    EXPECT_EQ(epoch.getDateProperty(DateProperty::Time), 0);
    EXPECT_EQ(epoch.getDateProperty(DateProperty::UTCDay), 4);
}

} // namespace

} // namespace qorex::test
