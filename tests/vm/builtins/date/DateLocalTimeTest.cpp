/*
 * Checks Date's local time and its text forms in named time zones. zoneSamples gathers instants
 * around clock changes and in far years, a Python script supplies the expected fields for them,
 * and the first test compares the two sample by sample. The other tests use fixed expectations:
 * clock times that a change skips or repeats, exact strings, and refused format requests. Local
 * results follow the zone in force, so tests that expect a particular zone hold a ScopedTimeZone
 * while they build and read dates.
 */
#include "vm/builtins/date/Date.h"

#include "tests/base/vmpi/ScopedTimeZone.h"
#include "tests/vm/builtins/date/DateTestSupport.h"
#include "tests/vm/core/numbers/ExternalTool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

namespace qorex::test {

namespace {

using base::test::ScopedTimeZone;

constexpr const char* kBerlin = "Europe/Berlin";
constexpr const char* kNewYork = "America/New_York";
constexpr const char* kLordHowe = "Australia/Lord_Howe";
constexpr const char* kDublin = "Europe/Dublin";   // standard time in summer: winter's shift is -1 hour

struct ZoneSample {
    const char* zone;
    double ms;
    // Before the zone took its present standard time (local mean time in
    // the 1800s, Lord Howe's +10:00 until 1981) only the daylight answer
    // is compared: local time uses today's standard offset.
    bool daylightOnly;
};

std::vector<ZoneSample> zoneSamples()
{
    std::vector<ZoneSample> samples;
    const int years[] = { 1970, 1985, 2000, 2026, 2037, 2039, 2060, 2100, 2200 };
    for (const char* zone : { kBerlin, kNewYork, kLordHowe, kDublin }) {
        for (int year : years) {
            // This compares pointers, not text, which works because the loop runs over the same
            // constants. Of the listed years only 1970 is dropped.
            if ((zone == kLordHowe || zone == kDublin) && year < 1985)
                continue;
            for (unsigned month : { 1u, 7u })
                samples.push_back({ zone, utcMs(year, month, 15, 12), false });
        }
        // In 32-bit seconds these wrap to 2026-07-25 and 2027-01-..., in the other season.
        samples.push_back({ zone, utcMs(1890, 6, 18, 12), true });
        // 4294967296000 ms are 2^32 seconds, about 136 years, so this instant is 9 December 1890.
        // Cut to 32 bits it would read as 15 January 2027.
        samples.push_back({ zone, utcMs(2027, 1, 15, 12) - 4294967296000.0, true });
        samples.push_back({ zone, utcMs(1700, 7, 1), true });
    }
    // A millisecond either side of each 2026 change.
    const ZoneSample changes[] = {
        { kBerlin, utcMs(2026, 3, 29, 1), false },
        { kBerlin, utcMs(2026, 10, 25, 1), false },
        { kNewYork, utcMs(2026, 3, 8, 7), false },
        { kNewYork, utcMs(2026, 11, 1, 6), false },
        { kLordHowe, utcMs(2026, 4, 4, 15), false },
        { kLordHowe, utcMs(2026, 10, 3, 15, 30), false },
        { kDublin, utcMs(2026, 3, 29, 1), false },
        { kDublin, utcMs(2026, 10, 25, 1), false },
    };
    for (const ZoneSample& change : changes) {
        // The instant of a change already has the new offset and the millisecond before it the old
        // one: Berlin shows 03:00 at 01:00 UTC on 29 March, and 01:59:59.999 just before.
        samples.push_back(change);
        samples.push_back({ change.zone, change.ms - 1, false });
    }
    return samples;
}

// The zone's UTC offset at an instant, in ms, straight from the C library.
double libraryOffset(double ms)
{
    // Rounding down rather than toward zero keeps times before 1970 in their own second: -1 ms
    // belongs to second -1, not 0.
    time_t seconds = time_t(std::floor(ms / 1000));
    tm local;
    // tm_gmtoff is in seconds, positive east of Greenwich. It follows the zone in force, so the
    // caller must have set one; a failed conversion counts as offset 0.
    return localtime_r(&seconds, &local) ? double(local.tm_gmtoff) * 1000 : 0;
}

// True when an instant half an hour or an hour away shows the same clock time.
bool clockTimeRepeats(double ms)
{
    // The half hours are for Lord Howe, whose clocks shift by 30 minutes. In Berlin on 25 October
    // 2026, 00:30 UTC at +2 and 01:30 UTC at +1 both show 02:30, so from the first of them the
    // step of +1 hour finds the match.
    for (double away : { -3600000.0, -1800000.0, 1800000.0, 3600000.0 }) {
        if (ms + away + libraryOffset(ms + away) == ms + libraryOffset(ms))
            return true;
    }
    return false;
}

TEST(DateLocalTime, FieldsOffsetsAndDaylightSavingMatchTheZoneDatabase)
{
    ASSERT_TRUE(qorex::testing::toolAvailable("python3"));
    std::vector<ZoneSample> samples = zoneSamples();
    std::vector<std::string> lines;
    // The cast prints whole milliseconds; to_string on a double would add six decimals.
    for (const ZoneSample& s : samples)
        lines.push_back(std::string(s.zone) + " " + std::to_string(int64_t(s.ms)));
    auto reference = qorex::testing::runTool("python3 " + qorex::testing::testFile("zone_fields.py"), lines);
    ASSERT_TRUE(reference.has_value());
    // Answers are matched to samples by position, so one missing line would pair later answers
    // with the wrong instants.
    ASSERT_EQ(reference->size(), samples.size());

    for (size_t i = 0; i < samples.size(); ++i) {
        const ZoneSample& s = samples[i];
        // The zone must be in place before the Date calls below, which are given only a time.
        ScopedTimeZone zone(s.zone);
        std::istringstream in((*reference)[i]);
        double year, month, day, hours, minutes, seconds, weekday, offsetSeconds, daylightSeconds;
        in >> year >> month >> day >> hours >> minutes >> seconds >> weekday >> offsetSeconds >> daylightSeconds;
        SCOPED_TRACE(lines[i] + " -> " + (*reference)[i]);
        // The sign counts, not just whether a shift applies: Dublin has -3600000 in winter and 0
        // in summer.
        EXPECT_EQ(Date::daylightSavingTA(s.ms), daylightSeconds * 1000);
        if (s.daylightOnly)
            continue;
        Date date(s.ms);
        EXPECT_EQ(date.getDateProperty(DateProperty::FullYear), year);
        EXPECT_EQ(date.getDateProperty(DateProperty::Month), month);
        EXPECT_EQ(date.getDateProperty(DateProperty::Date), day);
        EXPECT_EQ(date.getDateProperty(DateProperty::Day), weekday);
        EXPECT_EQ(date.getDateProperty(DateProperty::Hours), hours);
        EXPECT_EQ(date.getDateProperty(DateProperty::Minutes), minutes);
        EXPECT_EQ(date.getDateProperty(DateProperty::Seconds), seconds);
        // The property is in minutes and positive west of Greenwich: Berlin's winter offset of
        // 3600 seconds gives -60. A zero offset gives -0 here, which EXPECT_EQ takes as equal to
        // 0.
        EXPECT_EQ(date.getDateProperty(DateProperty::TimezoneOffset), -offsetSeconds / 60);
        EXPECT_EQ(Date::timezoneOffset(s.ms), -offsetSeconds / 60);
        // Local clock time back to UTC gives the instant again where no
        // other instant shows the same clock time.
        if (!clockTimeRepeats(s.ms)) {
            EXPECT_EQ(Date::utcTime(Date::localTime(s.ms)), s.ms);
        }
    }
}

TEST(DateLocalTime, SkippedClockTimesMoveOnByTheShiftRepeatedOnesAreStandardTime)
{
    struct Case {
        const char* zone;
        int year;
        unsigned month, day;
        int hours, minutes;
        double expectedUtc;
    };
    // Skipped and repeated times come out as if read with the winter offset, in Dublin too.
    // Berlin's 02:30 on 29 March less one hour is 01:30 UTC, which the clock then shows as 03:30;
    // in October the same sum picks the later of the two 02:30s. Lord Howe's 02:15 less 10:30 is
    // 15:45 UTC the day before, an instant that 02:45 at +11 names as well.
    const Case cases[] = {
        { kBerlin, 2026, 3, 29, 2, 30, utcMs(2026, 3, 29, 1, 30) },     // skipped: 03:30
        { kBerlin, 2026, 3, 29, 3, 0, utcMs(2026, 3, 29, 1, 0) },
        { kBerlin, 2026, 3, 29, 1, 59, utcMs(2026, 3, 29, 0, 59) },
        { kBerlin, 2026, 10, 25, 2, 30, utcMs(2026, 10, 25, 1, 30) },   // repeated: the standard one
        { kNewYork, 2026, 3, 8, 2, 30, utcMs(2026, 3, 8, 7, 30) },      // skipped: 03:30
        { kNewYork, 2026, 11, 1, 1, 30, utcMs(2026, 11, 1, 6, 30) },    // repeated
        { kLordHowe, 2026, 10, 4, 2, 15, utcMs(2026, 10, 3, 15, 45) },  // skipped half hour: 02:45
        { kLordHowe, 2026, 10, 4, 2, 45, utcMs(2026, 10, 3, 15, 45) },  // just after the gap
        { kLordHowe, 2026, 4, 5, 1, 45, utcMs(2026, 4, 4, 15, 15) },    // repeated half hour
        { kLordHowe, 2026, 4, 5, 1, 15, utcMs(2026, 4, 4, 14, 15) },    // before it, daylight saving
        { kDublin, 2026, 3, 29, 1, 30, utcMs(2026, 3, 29, 1, 30) },      // skipped, negative shift: 02:30
    };
    for (const Case& c : cases) {
        ScopedTimeZone zone(c.zone);
        // Months in the table count from 1, those of the constructor from 0. The final false reads
        // the components as local time.
        Date date(c.year, c.month - 1, c.day, c.hours, c.minutes, 0, 0, false);
        EXPECT_EQ(date.getTime(), c.expectedUtc) << c.zone << " " << c.month << "/" << c.day << " " << c.hours << ":"
                                                 << c.minutes;
    }
}

TEST(DateLocalTime, StringFormsInBerlin)
{
    ScopedTimeZone zone(kBerlin);
    Date date(2026, 11, 14, 20, 33, 50, 0, false);
    EXPECT_EQ(formText(date, DateForm::String), "Mon Dec 14 20:33:50 GMT+0100 2026");
    EXPECT_EQ(formText(date, DateForm::DateString), "Mon Dec 14 2026");
    EXPECT_EQ(formText(date, DateForm::TimeString), "20:33:50 GMT+0100");
    EXPECT_EQ(formText(date, DateForm::LocaleString), "Mon Dec 14 2026 08:33:50 PM");
    EXPECT_EQ(formText(date, DateForm::LocaleDateString), "Mon Dec 14 2026");
    EXPECT_EQ(formText(date, DateForm::LocaleTimeString), "08:33:50 PM");
    EXPECT_EQ(formText(date, DateForm::UTCString), "Mon Dec 14 19:33:50 2026 UTC");

    // Built from a UTC instant, so the two hours come from daylight saving applied while
    // formatting. The day is not padded to two digits.
    EXPECT_EQ(formText(Date(utcMs(2026, 7, 4, 10, 0, 0)), DateForm::String), "Sat Jul 4 12:00:00 GMT+0200 2026");
    // Hours 0 and 12 both print as 12 and differ only in AM and PM.
    EXPECT_EQ(formText(Date(2026, 11, 14, 0, 5, 0, 0, false), DateForm::LocaleTimeString), "12:05:00 AM");
    EXPECT_EQ(formText(Date(2026, 11, 14, 12, 5, 0, 0, false), DateForm::LocaleTimeString), "12:05:00 PM");
}

TEST(DateLocalTime, StringFormsOfOtherZonesAndFarDates)
{
    struct Case {
        const char* zone;
        double time;
        DateForm form;
        const char* text;
    };
    // Lord Howe's offsets of +11:00 and +10:30 show that the minutes of an offset are printed too.
    // The two times of 8.64e15 are the ends of the range timeClip accepts, with a negative year at
    // the lower one. Year 5 prints without padding.
    const Case cases[] = {
        { kLordHowe, utcMs(2027, 1, 15, 1), DateForm::String, "Fri Jan 15 12:00:00 GMT+1100 2027" },
        { kLordHowe, utcMs(2027, 7, 15, 1, 30), DateForm::String, "Thu Jul 15 12:00:00 GMT+1030 2027" },
        { kNewYork, utcMs(2027, 1, 15, 17), DateForm::TimeString, "12:00:00 GMT-0500" },
        { "UTC", -8.64e15, DateForm::UTCString, "Tue Apr 20 00:00:00 -271821 UTC" },
        { "UTC", 8.64e15, DateForm::String, "Sat Sep 13 00:00:00 GMT+0000 275760" },
        { "UTC", utcMs(5, 3, 1), DateForm::DateString, "Tue Mar 1 5" },
    };
    for (const Case& c : cases) {
        ScopedTimeZone zone(c.zone);
        EXPECT_EQ(formText(Date(c.time), c.form), c.text) << c.zone;
    }
}

TEST(DateLocalTime, InvalidDatesAndBadFormatRequests)
{
    for (int32_t form = 0; form <= 6; ++form)
        EXPECT_EQ(formText(Date(NAN), DateForm(form)), "Invalid Date") << form;
    char16_t buffer[Date::kFormatCapacity];
    // A refused call must leave length alone, so it starts at a value no text can have.
    int32_t length = -1;
    EXPECT_FALSE(Date(0.0).format(buffer, Date::kFormatCapacity, 7, length));
    EXPECT_FALSE(Date(0.0).format(buffer, Date::kFormatCapacity, -1, length));
    // The capacity passed in decides, not the real size of the buffer.
    EXPECT_FALSE(Date(0.0).format(buffer, 12, 0, length));
    EXPECT_EQ(length, -1);
}

} // namespace

} // namespace qorex::test
