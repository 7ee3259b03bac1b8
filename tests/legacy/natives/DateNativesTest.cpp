// The Date class through the global objects: the constructor forms, the
// version rules, invalid dates, the string form; local fields against the
// zone database (Python's zoneinfo) on both sides of every change of three
// zones, and the UTC arithmetic against node over random times.

#include "tests/legacy/natives/LegacyWorld.h"

#include "base/fixedmath/PlatformTimer.h"
#include "legacy/natives/DateNatives.h"
#include "legacy/objects/DateObject.h"
#include "tests/base/vmpi/ScopedTimeZone.h"
#include "tests/vm/builtins/date/DateTestSupport.h"
#include "tests/vm/core/numbers/ExternalTool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace legacy::test {
namespace {

using base::test::ScopedTimeZone;
using qorex::test::utcMs;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr const char* kBerlin = "Europe/Berlin";
constexpr const char* kNewYork = "America/New_York";
constexpr const char* kLordHowe = "Australia/Lord_Howe";

bool sameNumber(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

struct DateWorld : World {
    explicit DateWorld(int32_t version = 10)
        : World(version)
    {
    }
    std::vector<ScriptAtom> numbers(std::initializer_list<double> values)
    {
        std::vector<ScriptAtom> out;
        for (double v : values)
            out.push_back(heap.number(v));
        return out;
    }
    ScriptObject* date(std::initializer_list<double> args) { return make("Date", numbers(args)); }
    ScriptObject* dateAt(double t) { return date({ t }); }
    double number(ScriptObject* self, const char* name, std::initializer_list<double> args = {})
    {
        return method(self, name, numbers(args)).numberValue();
    }
    double time(ScriptObject* self) { return number(self, "getTime"); }
    // The native (103, index) called on 'self', for the indices no name reaches.
    ScriptAtom native(int32_t index, ScriptObject* self, std::vector<ScriptAtom> args, bool construct = false)
    {
        ScriptAtom function;
        callMethod(heap.global(), "TVnative", numbers({ double(DateNatives::kClassId), double(index) }), function);
        ScriptAtom result;
        NativeCall call { heap, self, index, args, result, construct, function.objectValue() };
        EXPECT_TRUE(callNative(call));
        return result;
    }
};

TEST(DateNatives, ConstructorForms)
{
    ScopedTimeZone zone(kBerlin);
    DateWorld w;
    ASSERT_TRUE(w.errors.empty());

    // Two or more arguments are local clock fields, a year below 100 in the 1900s.
    ScriptObject* d = w.date({ 98, 0 });
    EXPECT_EQ(w.time(d), utcMs(1997, 12, 31, 23));
    EXPECT_EQ(w.number(d, "getFullYear"), 1998);
    EXPECT_EQ(w.number(d, "getHours"), 0);
    EXPECT_EQ(w.time(w.date({ 2026, 6, 15, 13, 14, 15, 16 })), utcMs(2026, 7, 15, 11, 14, 15, 16));
    // Fields are truncated and carried.
    EXPECT_EQ(w.time(w.date({ 2026, 13.9, 1.7, 25 })), utcMs(2027, 2, 2, 0));

    // One argument is the time value itself, unclipped; setTime clips.
    ScriptObject* big = w.dateAt(1e20);
    EXPECT_EQ(w.time(big), 1e20);
    EXPECT_TRUE(std::isnan(w.number(big, "setTime", { 1e20 })));
    EXPECT_TRUE(std::isnan(w.time(big)));
    EXPECT_EQ(w.number(big, "setTime", { -1234.9 }), -1234);
    EXPECT_EQ(w.time(w.dateAt(-0.75)), -0.75);

    // Arguments end at the first undefined one: (2000, undefined, 5) is the time 2000.
    ScriptObject* cut = w.make("Date", { w.heap.number(2000), ScriptAtom(), w.heap.number(5) });
    EXPECT_EQ(w.time(cut), 2000);

    // No arguments: now; a whole millisecond from version 8 on.
    for (int32_t version : { 7, 8 }) {
        DateWorld v(version);
        const double before = std::floor(base::PlatformGetCurrentTimeMs());
        const double now = v.time(v.date({}));
        const double after = std::ceil(base::PlatformGetCurrentTimeMs());
        EXPECT_GE(now, before);
        EXPECT_LE(now, after);
        if (roundsCurrentTime(version)) {
            EXPECT_EQ(now, std::floor(now));
        }
    }

    // Called without `new`: the string form of now, arguments ignored.
    ScriptAtom text = w.native(DateNatives::kConstructor, w.heap.global(), w.numbers({ 0 }));
    ASSERT_TRUE(text.isString());
    const std::string form(text.stringValue());
    int day, hours, minutes, seconds, year;
    char weekday[4], month[4], sign;
    EXPECT_EQ(std::sscanf(form.c_str(), "%3s %3s %d %2d:%2d:%2d GMT%c%*4d %d", weekday, month, &day, &hours, &minutes, &seconds,
                  &sign, &year), 8)
        << form;
    EXPECT_GE(year, 2026) << form;

    // A receiver already a Date takes the new time; one of another kind is left alone.
    EXPECT_TRUE(w.native(DateNatives::kConstructor, d, w.numbers({ 5 }), true).isUndefined());
    EXPECT_EQ(w.time(d), 5);
    ScriptObject* array = w.make("Array");
    w.native(DateNatives::kConstructor, array, w.numbers({ 5 }), true);
    EXPECT_FALSE(dateTimeOf(array).has_value());
    EXPECT_TRUE(array->isArray());
}

// Local clock fields back to UTC away from the changes, where the zone's
// daylight hour (30 minutes at Lord Howe) and the rest of its offset meet.
TEST(DateNatives, LocalFieldsToUtcInEverySeason)
{
    struct Case {
        const char* zone;
        double year, month, date, hours, minutes;
        double expected;
    };
    const Case cases[] = {
        { kBerlin, 2026, 0, 10, 11, 0, utcMs(2026, 1, 10, 10) },
        { kBerlin, 2026, 6, 10, 11, 0, utcMs(2026, 7, 10, 9) },
        { kNewYork, 2026, 0, 10, 11, 0, utcMs(2026, 1, 10, 16) },
        { kNewYork, 2026, 6, 10, 11, 0, utcMs(2026, 7, 10, 15) },
        { kLordHowe, 2026, 0, 10, 11, 0, utcMs(2026, 1, 10) },
        { kLordHowe, 2026, 6, 10, 10, 30, utcMs(2026, 7, 10) },
    };
    for (const Case& c : cases) {
        ScopedTimeZone zone(c.zone);
        DateWorld w;
        ScriptObject* d = w.date({ c.year, c.month, c.date, c.hours, c.minutes });
        EXPECT_EQ(w.time(d), c.expected) << c.zone << " month " << c.month;
        EXPECT_EQ(w.number(d, "getHours"), c.hours) << c.zone;
        // A local setter that changes nothing gives the same instant back.
        EXPECT_EQ(w.number(d, "setMinutes", { c.minutes }), c.expected) << c.zone;
    }
}

TEST(DateNatives, UtcFunctionAndUnnamedIndices)
{
    ScopedTimeZone zone(kNewYork);
    DateWorld w;
    ScriptObject* cls = w.at("Date");
    EXPECT_EQ(w.number(cls, "UTC", { 2000, 0 }), utcMs(2000, 1, 1));
    EXPECT_EQ(w.number(cls, "UTC", { 99, 11, 31, 23, 59, 59, 999 }), utcMs(1999, 12, 31, 23, 59, 59, 999));
    // Beyond the clip range, not clipped: 1970 to 2000, then 745 whole 400-year cycles.
    EXPECT_EQ(w.number(cls, "UTC", { 300000, 0 }), (10957 + 745 * 146097.0) * 86400000);
    // Fewer than two arguments: no result.
    EXPECT_TRUE(w.method(cls, "UTC", w.numbers({ 2000 })).isUndefined());
    EXPECT_TRUE(w.method(cls, "UTC", { w.heap.number(2000), ScriptAtom(), w.heap.number(3) }).isUndefined());

    ScriptObject* d = w.dateAt(utcMs(2009, 2, 3, 4, 5, 6));
    // 147: the string form, still local; 148: the year setter in UTC.
    EXPECT_EQ(w.text(w.native(147, d, {})), "Mon Feb 2 23:05:06 GMT-0500 2009");
    EXPECT_EQ(w.native(148, d, w.numbers({ 100 })).numberValue(), utcMs(100, 2, 3, 4, 5, 6));
    EXPECT_EQ(w.native(148, d, w.numbers({ 5 })).numberValue(), utcMs(1905, 2, 3, 4, 5, 6));
    // The time value and the offset have no UTC forms.
    for (int32_t index : { 144, 145, 146, 21, 127, 149, 255, 258 })
        EXPECT_TRUE(w.native(index, d, w.numbers({ 1 })).isUndefined()) << index;
    EXPECT_EQ(w.time(d), utcMs(1905, 2, 3, 4, 5, 6));
}

// Methods on a receiver that is not a Date answer nothing and change nothing.
TEST(DateNatives, OtherReceivers)
{
    DateWorld w;
    ScriptObject* proto = w.at("Date")->getMember("prototype").objectValue();
    ScriptObject* plain = w.heap.makeObject();
    plain->setProto(proto);
    for (const char* name : { "getTime", "getMonth", "setMonth", "setTime", "toString", "getTimezoneOffset", "setUTCHours" }) {
        EXPECT_TRUE(w.method(plain, name, w.numbers({ 3 })).isUndefined()) << name;
    }
    EXPECT_TRUE(plain->isPlainObject());
}

TEST(DateNatives, InvalidDates)
{
    ScopedTimeZone zone(kBerlin);
    DateWorld w;
    ScriptObject* d = w.dateAt(kNaN);
    for (const char* name : { "getFullYear", "getYear", "getMonth", "getDate", "getDay", "getHours", "getMinutes", "getSeconds",
             "getMilliseconds", "getUTCFullYear", "getUTCHours", "getTime", "getTimezoneOffset" })
        EXPECT_TRUE(std::isnan(w.number(d, name))) << name;
    EXPECT_EQ(w.text(w.method(d, "toString")), "Invalid Date");
    // Setters compute from the NaN time and store NaN, even with every field given.
    for (const char* name : { "setFullYear", "setYear", "setMonth", "setDate", "setHours", "setUTCMinutes", "setUTCMilliseconds" })
        EXPECT_TRUE(std::isnan(w.number(d, name, { 2000, 1, 1, 1 }))) << name;
    EXPECT_TRUE(std::isnan(w.time(d)));
    // An infinite or out-of-range time is not a date either.
    EXPECT_EQ(w.text(w.method(w.dateAt(INFINITY), "toString")), "Invalid Date");
    EXPECT_TRUE(std::isnan(w.number(w.dateAt(1e20), "setMilliseconds", { 0 })));
    // Setters clip what they make.
    ScriptObject* edge = w.dateAt(8.64e15);
    EXPECT_TRUE(std::isnan(w.number(edge, "setUTCMilliseconds", { 1 })));
}

// The setters and the version rules, in UTC and local forms.
TEST(DateNatives, SettersAndVersionRules)
{
    ScopedTimeZone zone(kBerlin);
    struct Case {
        int32_t version;
        double start;                 // UTC time value
        const char* method;
        std::initializer_list<double> args;
        double expected;              // UTC time value
    };
    const double jan31 = utcMs(2026, 1, 31, 12, 30);
    const double before1970 = utcMs(1969, 6, 15, 10, 20, 30, 456);
    const Case cases[] = {
        // A month set without a date stays within the month from version 7 on.
        { 7, jan31, "setUTCMonth", { 1 }, utcMs(2026, 2, 28, 12, 30) },
        { 6, jan31, "setUTCMonth", { 1 }, utcMs(2026, 3, 3, 12, 30) },
        { 7, utcMs(2024, 3, 31, 12), "setUTCMonth", { 1 }, utcMs(2024, 2, 29, 12) },
        { 7, utcMs(2026, 1, 30, 12), "setUTCMonth", { 3 }, utcMs(2026, 4, 30, 12) },
        { 7, utcMs(2026, 1, 15, 12), "setUTCMonth", { 1 }, utcMs(2026, 2, 15, 12) },
        { 7, jan31, "setUTCMonth", { 1, 31 }, utcMs(2026, 3, 3, 12, 30) },     // a given date is kept
        { 7, jan31, "setUTCMonth", { 13 }, utcMs(2027, 3, 3, 12, 30) },        // a month outside 0-11 carries
        { 7, jan31, "setUTCMonth", { kNaN }, jan31 },                          // NaN month is January
        { 7, jan31, "setMonth", { 1 }, utcMs(2026, 2, 28, 12, 30) },
        { 6, jan31, "setMonth", { 1 }, utcMs(2026, 3, 3, 12, 30) },
        // Two-digit years through setYear only.
        { 10, jan31, "setYear", { 99 }, utcMs(1999, 1, 31, 12, 30) },
        { 10, jan31, "setUTCFullYear", { 99 }, utcMs(99, 1, 31, 12, 30) },
        { 10, jan31, "setYear", { 5, 1, 1 }, utcMs(1905, 2, 1, 12, 30) },
        { 10, jan31, "setFullYear", { 2024, 1, 29 }, utcMs(2024, 2, 29, 12, 30) },
        { 10, jan31, "setUTCFullYear", { 2025, 1 }, utcMs(2025, 3, 3, 12, 30) },
        // A time before 1970 keeps its time of day when its date changes from version 8 on.
        { 8, before1970, "setUTCDate", { 20 }, utcMs(1969, 6, 20, 10, 20, 30, 456) },
        { 7, before1970, "setUTCDate", { 20 }, utcMs(1969, 6, 19, 10, 20, 30, 456) },
        { 8, before1970, "setUTCMonth", { 0 }, utcMs(1969, 1, 15, 10, 20, 30, 456) },
        { 7, before1970, "setUTCMonth", { 0 }, utcMs(1969, 1, 14, 10, 20, 30, 456) },
        { 8, before1970, "setDate", { 1 }, utcMs(1969, 6, 1, 10, 20, 30, 456) },
        { 7, before1970, "setDate", { 1 }, utcMs(1969, 5, 31, 10, 20, 30, 456) },
        { 7, before1970, "setUTCHours", { 1 }, utcMs(1969, 6, 15, 1, 20, 30, 456) }, // clock setters are not affected
        // Clock fields not given come from the date; given ones carry.
        { 10, jan31, "setUTCHours", { 25, 61 }, utcMs(2026, 2, 1, 2, 1) },
        { 10, jan31, "setUTCHours", {}, jan31 },
        { 10, jan31, "setUTCMinutes", { 0, 0, 0 }, utcMs(2026, 1, 31, 12) },
        { 10, jan31, "setUTCSeconds", { -1 }, utcMs(2026, 1, 31, 12, 29, 59) },
        { 10, jan31, "setUTCMilliseconds", { 1500.7 }, utcMs(2026, 1, 31, 12, 30, 1, 500) },
        { 10, jan31, "setHours", { 0 }, utcMs(2026, 1, 30, 23, 30) },          // local midnight in Berlin
        { 10, jan31, "setMinutes", { 5 }, utcMs(2026, 1, 31, 12, 5) },
        { 10, utcMs(2026, 7, 1, 12), "setHours", { 0 }, utcMs(2026, 6, 30, 22) }, // summer time
        { 10, jan31, "setDate", { 0 }, utcMs(2025, 12, 31, 12, 30) },
        { 10, jan31, "setUTCDate", { 366 }, utcMs(2027, 1, 1, 12, 30) },
        { 10, jan31, "setDate", {}, kNaN },                                    // no date: NaN
    };
    for (const Case& c : cases) {
        DateWorld w(c.version);
        ScriptObject* d = w.dateAt(c.start);
        std::string args;
        for (double a : c.args)
            args += std::to_string(a) + " ";
        SCOPED_TRACE(std::string(c.method) + "(" + args + ") at version " + std::to_string(c.version));
        const double got = w.number(d, c.method, c.args);
        EXPECT_TRUE(sameNumber(got, c.expected)) << got << " != " << c.expected;
        EXPECT_TRUE(sameNumber(w.time(d), got));
    }
}

TEST(DateNatives, ClockFieldsAndStringForms)
{
    DateWorld w;
    {
        ScopedTimeZone zone("UTC");
        // Hours count from half a millisecond on: just short of the hour reads as the hour.
        ScriptObject* d = w.dateAt(3600000 - 0.4);
        EXPECT_EQ(w.number(d, "getUTCHours"), 1);
        EXPECT_EQ(w.number(d, "getUTCMinutes"), 59);
        EXPECT_EQ(w.number(d, "getHours"), 1);
        EXPECT_EQ(w.number(w.dateAt(3600000 - 0.6), "getUTCHours"), 0);
        // Before 1970 the fields count from the start of their unit.
        ScriptObject* early = w.dateAt(-1);
        EXPECT_EQ(w.number(early, "getUTCFullYear"), 1969);
        EXPECT_EQ(w.number(early, "getUTCMilliseconds"), 999);
        EXPECT_EQ(w.number(early, "getUTCDay"), 3);
        EXPECT_EQ(w.number(early, "getYear"), 69);
        EXPECT_EQ(w.text(w.method(early, "toString")), "Wed Dec 31 23:59:59 GMT+0000 1969");
        EXPECT_EQ(w.number(early, "getTimezoneOffset"), 0);
    }
    struct Form {
        const char* zone;
        double t;
        const char* text;
        double offset;
    };
    const Form forms[] = {
        { kBerlin, utcMs(2009, 2, 3, 3, 5, 6), "Tue Feb 3 04:05:06 GMT+0100 2009", -60 },
        { kBerlin, utcMs(2026, 7, 14, 22, 0, 0), "Wed Jul 15 00:00:00 GMT+0200 2026", -120 },
        { kNewYork, utcMs(2026, 1, 1, 4, 59, 59, 999), "Wed Dec 31 23:59:59 GMT-0500 2025", 300 },
        { kLordHowe, utcMs(2026, 1, 10), "Sat Jan 10 11:00:00 GMT+1100 2026", -660 },
        { kLordHowe, utcMs(2026, 7, 10), "Fri Jul 10 10:30:00 GMT+1030 2026", -630 },
        { "Asia/Kolkata", utcMs(2026, 1, 1), "Thu Jan 1 05:30:00 GMT+0530 2026", -330 },
        { "UTC", -8.64e15, "Tue Apr 20 00:00:00 GMT+0000 -271821", 0 },
    };
    for (const Form& f : forms) {
        ScopedTimeZone zone(f.zone);
        ScriptObject* d = w.dateAt(f.t);
        EXPECT_EQ(w.text(w.method(d, "toString")), f.text) << f.zone;
        EXPECT_EQ(w.number(d, "getTimezoneOffset"), f.offset) << f.zone;
    }
}

// Every change of the zone's UTC offset in 'year': the first millisecond
// of the new offset, found with the C library (the oracle checks it).
std::vector<double> offsetChanges(int year)
{
    auto offsetAt = [](double ms) {
        time_t seconds = time_t(std::floor(ms / 1000));
        tm local;
        return localtime_r(&seconds, &local) ? long(local.tm_gmtoff) : 0L;
    };
    std::vector<double> changes;
    const double step = 1800000;
    for (double t = utcMs(year, 1, 1); t < utcMs(year + 1, 1, 1); t += step) {
        if (offsetAt(t) == offsetAt(t + step))
            continue;
        double lo = t, hi = t + step; // offset changes in (lo, hi]
        while (hi - lo > 1) {
            const double mid = std::floor((lo + hi) / 2);
            (offsetAt(mid) == offsetAt(lo) ? lo : hi) = mid;
        }
        changes.push_back(hi);
    }
    return changes;
}

TEST(DateNatives, LocalFieldsAgreeWithTheZoneDatabaseAcrossEveryChange)
{
    ASSERT_TRUE(qorex::testing::toolAvailable("/usr/bin/python3"));
    struct Sample {
        const char* zone;
        double t;
    };
    std::vector<Sample> samples;
    std::vector<std::string> lines;
    for (const char* zone : { kBerlin, kNewYork, kLordHowe }) {
        ScopedTimeZone scoped(zone);
        for (int year : { 1990, 2007, 2026, 2036 }) {
            const std::vector<double> changes = offsetChanges(year);
            EXPECT_EQ(changes.size(), 2u) << zone << " " << year;
            for (double change : changes) {
                for (double t : { change - 3600001, change - 1, change, change + 3599999 })
                    samples.push_back({ zone, t });
            }
        }
    }
    for (const Sample& s : samples)
        lines.push_back(std::string(s.zone) + " " + std::to_string(int64_t(s.t)));
    auto reference = qorex::testing::runTool("/usr/bin/python3 " + std::string(ZONE_FIELDS_SCRIPT), lines);
    ASSERT_TRUE(reference.has_value());
    ASSERT_EQ(reference->size(), samples.size());

    static constexpr const char* kWeekdays[] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
    static constexpr const char* kMonths[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    DateWorld w;
    for (size_t i = 0; i < samples.size(); ++i) {
        ScopedTimeZone zone(samples[i].zone);
        std::istringstream in((*reference)[i]);
        int year, month, day, hours, minutes, seconds, weekday, offsetSeconds, daylightSeconds;
        in >> year >> month >> day >> hours >> minutes >> seconds >> weekday >> offsetSeconds >> daylightSeconds;
        SCOPED_TRACE(lines[i] + " -> " + (*reference)[i]);
        ScriptObject* d = w.dateAt(samples[i].t);
        EXPECT_EQ(w.number(d, "getFullYear"), year);
        EXPECT_EQ(w.number(d, "getMonth"), month);
        EXPECT_EQ(w.number(d, "getDate"), day);
        EXPECT_EQ(w.number(d, "getDay"), weekday);
        EXPECT_EQ(w.number(d, "getHours"), hours);
        EXPECT_EQ(w.number(d, "getMinutes"), minutes);
        EXPECT_EQ(w.number(d, "getSeconds"), seconds);
        EXPECT_EQ(w.number(d, "getTimezoneOffset"), -offsetSeconds / 60.0);
        char expected[64];
        const int east = std::abs(offsetSeconds) / 60;
        std::snprintf(expected, sizeof expected, "%s %s %d %02d:%02d:%02d GMT%c%02d%02d %d", kWeekdays[weekday], kMonths[month], day,
            hours, minutes, seconds, offsetSeconds < 0 ? '-' : '+', east / 60, east % 60, year);
        EXPECT_EQ(w.text(w.method(d, "toString")), expected);
    }
}

TEST(DateNatives, UtcArithmeticAgreesWithNodeOverRandomTimes)
{
    ASSERT_TRUE(qorex::testing::toolAvailable("node"));
    struct Sample {
        double t;
        int month, date, hours, minutes, year;
    };
    std::mt19937_64 random(20270103);
    std::uniform_int_distribution<int64_t> times(-8640000000000000, 8640000000000000);
    std::uniform_int_distribution<int> months(-30, 30), dates(-40, 40), hours(-50, 50), minutes(-100, 100), years(-300000, 300000);
    std::vector<Sample> samples;
    std::vector<std::string> lines;
    for (int i = 0; i < 10000; ++i) {
        Sample s { double(times(random)), months(random), dates(random), hours(random), minutes(random), years(random) };
        samples.push_back(s);
        std::ostringstream line;
        line << int64_t(s.t) << ' ' << s.month << ' ' << s.date << ' ' << s.hours << ' ' << s.minutes << ' ' << s.year;
        lines.push_back(line.str());
    }
    auto reference = qorex::testing::runTool("node " + std::string(DATE_UTC_SCRIPT), lines);
    ASSERT_TRUE(reference.has_value());
    ASSERT_EQ(reference->size(), samples.size());

    DateWorld w;
    ScriptObject* cls = w.at("Date");
    static constexpr const char* kGetters[] = { "getUTCFullYear", "getUTCMonth", "getUTCDate", "getUTCDay", "getUTCHours",
        "getUTCMinutes", "getUTCSeconds", "getUTCMilliseconds" };
    int failures = 0;
    for (size_t i = 0; i < samples.size() && failures < 10; ++i) {
        const Sample& s = samples[i];
        std::istringstream in((*reference)[i]);
        std::vector<double> expected;
        std::string word;
        while (in >> word)
            expected.push_back(std::strtod(word.c_str(), nullptr));
        ASSERT_EQ(expected.size(), 12u) << (*reference)[i];

        std::vector<double> got;
        ScriptObject* d = w.dateAt(s.t);
        for (const char* getter : kGetters)
            got.push_back(w.number(d, getter));
        got.push_back(w.number(cls, "UTC", { got[0], got[1], got[2], got[4], got[5], got[6], got[7] }));
        got.push_back(w.number(w.dateAt(s.t), "setUTCMonth", { double(s.month), double(s.date) }));
        got.push_back(w.number(w.dateAt(s.t), "setUTCHours", { double(s.hours), double(s.minutes) }));
        got.push_back(w.number(w.dateAt(s.t), "setUTCFullYear", { double(s.year) }));
        bool same = true;
        for (size_t k = 0; k < got.size(); ++k)
            same = same && sameNumber(got[k], expected[k]);
        if (!same) {
            ++failures;
            std::ostringstream ours;
            for (double v : got)
                ours << v << ' ';
            ADD_FAILURE() << lines[i] << "\n node: " << (*reference)[i] << "\n ours: " << ours.str();
        }
    }
}

} // namespace
} // namespace legacy::test
