/*
 * Runs the functions behind the script-level Date on real atoms: construction, UTC, parsing, the
 * setters and the text forms. Arguments go in as an array and a count, so the tests cover missing,
 * surplus and unconvertible ones too. Fixture helpers make the atoms, keep them in m_kept and turn
 * brace lists into such arrays. Results from components may pass the 8.64e15 limit, whereas
 * construction from one value, setTime and the field setters give NaN beyond it.
 */
#include "vm/builtins/date/DateNatives.h"

#include "base/Clock.h"
#include "base/vmpi/VMPITime.h"
#include "tests/base/vmpi/ScopedTimeZone.h"
#include "tests/vm/builtins/date/DateTestSupport.h"
#include "tests/vm/core/oxmcore/CoreTestSupport.h"
#include "tests/vm/support/KeptAtoms.h"
#include "vm/builtins/date/Date.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace qorex::test {

namespace {

using base::test::ScopedTimeZone;
using namespace DateNatives;

// Taken from a utcMs value, this turns a Berlin winter clock time into its instant: local midnight
// is 23:00 UTC the day before.
constexpr double kHour = 3600000;

// Local times are Berlin's: UTC+1 in winter.
class DateNativesTest : public CoreTest {
protected:
    void TearDown() override
    {
        // Members are destroyed only after TearDown has returned, so without this reset the
        // KeptAtoms made from gc() would outlive the base class's teardown.
        m_kept.reset();
        CoreTest::TearDown();
    }
    // Kept for the test: the case tables hold them in std::vectors.
    Atom num(double value) { return m_kept->keep(core()->doubleToAtom(value)); }
    Atom str(const char* text) { return m_kept->keep(core()->strings().newStringLatin1(text)->toAtom()); }
    Atom wide(const char16_t* text) { return m_kept->keep(core()->strings().newStringUTF16(text)->toAtom()); }
    // Built together with the fixture, before SetUp runs, so gc() has to work by the time the base
    // constructor is done.
    std::unique_ptr<KeptAtoms> m_kept = std::make_unique<KeptAtoms>(gc());
    static std::string text(const String* s)
    {
        // Narrows each code unit to a char, so it suits only the ASCII text that these tests
        // compare.
        std::string out;
        for (int32_t i = 0; i < s->length(); ++i)
            out += char(s->codeUnitAt(i));
        return out;
    }
    Date constructed(std::initializer_list<Atom> args)
    {
        // The vector provides the pointer and count that construct takes. With an empty list the
        // count is 0 and data() may be null.
        std::vector<Atom> argv(args);
        return construct(core(), argv.data(), int32_t(argv.size()));
    }
    double utcOf(std::initializer_list<Atom> args)
    {
        std::vector<Atom> argv(args);
        return utc(core(), argv.data(), int32_t(argv.size()));
    }
    // Changes the caller's date as well as returning the new time, so calls on the same Date build
    // on each other.
    double set(Date& date, int32_t field, std::initializer_list<Atom> args)
    {
        std::vector<Atom> argv(args);
        return setFields(core(), date, field, argv.data(), int32_t(argv.size()));
    }

    ScopedTimeZone m_zone { "Europe/Berlin" };
};

TEST_P(DateNativesTest, ConstructFromOneValueIsClippedFromComponentsIsNot)
{
    struct Case {
        std::vector<Atom> args;
        double expected;
    };
    // The number of arguments picks the path. One value is a time, or a date text if it is a
    // string; two or more are local components converted to numbers, so "2026" is a year there. A
    // missing day counts as 1 and missing clock parts as 0, an eighth argument is not looked at,
    // and an undefined month gives NaN instead of a default.
    const Case cases[] = {
        { { num(8.64e15) }, 8.64e15 },
        { { num(8.64e15 + 1) }, NAN },
        { { num(-0.5) }, 0.0 },   // +0
        { { kTrueAtom }, 1 },
        { { kNullObjectAtom }, 0 },
        { { kUndefinedAtom }, NAN },
        { { str("Dec 14 2026 UTC") }, utcMs(2026, 12, 14) },
        { { str("Dec 14 300000 UTC") }, NAN },   // parsed beyond the range, then clipped
        { { str("not a date") }, NAN },
        { { num(99), num(0) }, utcMs(1999, 1, 1) - kHour },
        { { num(2026), num(11), num(14), num(20), num(33), num(50) }, utcMs(2026, 12, 14, 19, 33, 50) },
        { { str("2026"), str("11"), str("14") }, utcMs(2026, 12, 14) - kHour },
        { { num(300000), num(0) }, Date(300000, 0, 1, 0, 0, 0, 0, false).getTime() },   // not limited
        { { num(2026), num(0), num(1), num(0), num(0), num(0), num(5), str("ignored") }, utcMs(2026, 1, 1, 0, 0, 0, 5) - kHour },
        { { num(2026), kUndefinedAtom }, NAN },
    };
    for (const Case& c : cases) {
        double t = construct(core(), c.args.data(), int32_t(c.args.size())).getTime();
        EXPECT_TRUE(sameTimeValue(t, c.expected)) << c.args.size() << " arguments: " << t;
    }
    // The 300000 row above compares one Date constructor result with another; this shows that the
    // time really passes the limit.
    EXPECT_GT(constructed({ num(300000), num(0) }).getTime(), Date::kMaxTimeValue);

    // The wall clock cannot be predicted, so the result is held between a reading before and one
    // after.
    double before = VMPI_getDateMilliseconds();
    double now = constructed({}).getTime();
    EXPECT_LE(before, now);
    EXPECT_LE(now, VMPI_getDateMilliseconds());

    // A core given a manual clock dates by it, in whole milliseconds, and
    // only by it; without one it reads the wall clock again.
    base::ManualClock manual(1767225600123456789ull);
    core()->setDateClock(&manual);
    EXPECT_EQ(constructed({}).getTime(), 1767225600123.0);
    EXPECT_EQ(core()->dateNow(), 1767225600123.0);
    // The remainders below a millisecond add up before truncation: 123456789 + 250999999 =
    // 374456788 ns gives 374 ms, where truncating both first would give 373.
    manual.advanceNanos(250999999);
    EXPECT_EQ(constructed({}).getTime(), 1767225600374.0);
    EXPECT_EQ(text(callAsFunction(core())), text(DateNatives::toString(core(), Date(1767225600374.0), int32_t(DateForm::String))));
    // The core was given a pointer to a local clock, so it has to be detached before manual goes
    // out of scope.
    core()->setDateClock(nullptr);
    EXPECT_GE(constructed({}).getTime(), before);
}

TEST_P(DateNativesTest, UTCTakesDefaultsAndIgnoresRestArguments)
{
    // The rule that adds 1900 to years below 100 holds here too. Day defaults to 1 and the clock
    // parts to 0, but the month has no default: a year alone gives NaN.
    EXPECT_EQ(utcOf({ num(-1), num(0) }), utcMs(1899, 1, 1));
    EXPECT_EQ(utcOf({ num(2026), num(11) }), utcMs(2026, 12, 1));
    EXPECT_EQ(utcOf({ num(300000), num(0) }), Date::timeFromYear(300000));
    EXPECT_EQ(utcOf({ num(2026), num(11), num(14), num(19), num(33), num(50), num(7), str("rest") }),
        utcMs(2026, 12, 14, 19, 33, 50, 7));
    EXPECT_TRUE(std::isnan(utcOf({ num(2026) })));
    EXPECT_TRUE(std::isnan(utcOf({ num(2026), num(NAN) })));
}

TEST_P(DateNativesTest, FieldSettersConvertEveryArgumentUpToMilliseconds)
{
    const double start = utcMs(2026, 12, 14, 19, 33, 50, 250);   // 20:33:50.250 local
    struct Case {
        int32_t field;
        std::vector<Atom> args;
        double expected;
    };
    // A negative field number sets the UTC field instead of the local one. Values out of range
    // carry over: month 1 with day 30 is 30 February, so 2 March 2026, and minute 61 turns local
    // 20:33 into 21:01, which is 20:01 UTC. For the year setter a valid fourth argument changes
    // nothing, yet one that converts to NaN spoils the result.
    const Case cases[] = {
        { kSetHours, {}, start },   // no arguments: recomposed from its own fields
        { kSetFullYear, {}, start },
        { kSetFullYear, { num(2000), num(1), num(1), str("x") }, NAN },   // the fourth is still converted
        { kSetFullYear, { num(2000), num(1), num(1), num(5) }, utcMs(2000, 2, 1, 19, 33, 50, 250) },
        { kSetMonth, { num(1), num(30) }, utcMs(2026, 3, 2, 19, 33, 50, 250) },
        { kSetDate, { num(0) }, utcMs(2026, 11, 30, 19, 33, 50, 250) },
        { kSetHours, { num(1), str("x"), num(3) }, NAN },
        { kSetMinutes, { num(61), num(0), num(0) }, utcMs(2026, 12, 14, 20, 1) },
        { kSetMilliseconds, { num(1), str("x") }, utcMs(2026, 12, 14, 19, 33, 50, 1) },   // past the last field: ignored
        { -kSetHours, { num(25) }, utcMs(2026, 12, 15, 1, 33, 50, 250) },
        { -kSetFullYear, { num(2025) }, utcMs(2025, 12, 14, 19, 33, 50, 250) },
        { -kSetSeconds, { num(-1) }, utcMs(2026, 12, 14, 19, 32, 59, 250) },
        { kSetFullYear, { num(300000) }, NAN },   // beyond the range after setting
    };
    for (const Case& c : cases) {
        // A fresh Date per row, because setFields changes the one it is given.
        Date date(start);
        double result = setFields(core(), date, c.field, c.args.data(), int32_t(c.args.size()));
        EXPECT_TRUE(sameTimeValue(result, c.expected)) << "field " << c.field << ", " << c.args.size() << " arguments";
        EXPECT_TRUE(sameTimeValue(date.getTime(), result));
    }
}

TEST_P(DateNativesTest, FieldSettersOnAnInvalidDate)
{
    // The first three calls must leave the date invalid, since the fourth relies on it. Only a
    // year argument can revive an invalid date.
    Date date(NAN);
    EXPECT_TRUE(std::isnan(set(date, kSetMonth, { num(3) })));
    EXPECT_TRUE(std::isnan(set(date, kSetHours, { num(3) })));
    EXPECT_TRUE(std::isnan(set(date, kSetFullYear, {})));
    // A year starts from time 0 itself: local midnight of 1 January.
    EXPECT_EQ(set(date, kSetFullYear, { num(2000) }), utcMs(2000, 1, 1) - kHour);
    // The local call above has made its date valid, so the UTC setter needs an invalid one of its
    // own. Month 5 is June.
    Date utcDate(NAN);
    EXPECT_EQ(set(utcDate, -kSetFullYear, { num(2000), num(5) }), utcMs(2000, 6, 1));
}

TEST_P(DateNativesTest, SetTimeClipsAndAnOmittedValueInvalidates)
{
    Date date(0.0);
    const Atom one[] = { num(1.9) };
    EXPECT_EQ(setTime(core(), date, one, 1), 1);
    // A string is converted to a number here, not parsed as a date text.
    const Atom text[] = { str("12") };
    EXPECT_EQ(setTime(core(), date, text, 1), 12);
    const Atom tooFar[] = { num(8.64e15 + 1) };
    EXPECT_TRUE(std::isnan(setTime(core(), date, tooFar, 1)));
    // Makes the date valid again, so that the NaN that follows comes from the missing argument and
    // not from the call before.
    date.setTime(5);
    EXPECT_TRUE(std::isnan(setTime(core(), date, nullptr, 0)));
    EXPECT_TRUE(std::isnan(date.getDateProperty(DateProperty::Time)));
}

TEST_P(DateNativesTest, StringFormsAndCallingDateAsAFunction)
{
    Date date = constructed({ num(2026), num(11), num(14), num(20), num(33), num(50) });
    EXPECT_EQ(text(toString(core(), date, int32_t(DateForm::String))), "Mon Dec 14 20:33:50 GMT+0100 2026");
    EXPECT_EQ(text(toString(core(), date, int32_t(DateForm::UTCString))), "Mon Dec 14 19:33:50 2026 UTC");
    // An unknown form gives the core's own empty string; the pointers are compared, not the text.
    EXPECT_EQ(toString(core(), date, 7), core()->strings().emptyString());
    EXPECT_EQ(text(toString(core(), Date(NAN), 0)), "Invalid Date");

    // The text has no milliseconds, so the lower bound is cut to its second: a call at
    // 12:00:00.700 reads back as 12:00:00.000, which is below the uncut reading.
    double before = std::floor(VMPI_getDateMilliseconds() / 1000) * 1000;
    String* now = callAsFunction(core());
    double after = VMPI_getDateMilliseconds();
    double parsed = parseString(now);
    EXPECT_LE(before, parsed) << text(now);
    EXPECT_LE(parsed, after) << text(now);
}

TEST_P(DateNativesTest, ParseConvertsItsArgumentToAString)
{
    const double expected = utcMs(2026, 12, 14, 19, 33, 50);
    EXPECT_EQ(parse(core(), str("Mon Dec 14 20:33:50 GMT+0100 2026")), expected);
    // The next check parses the same wide text without the dash, so it is the dash that fails and
    // not the width.
    EXPECT_TRUE(std::isnan(parse(core(), wide(u"Mon Dec 14 20:33:50 GMT+0100 2026 \u2014"))));
    EXPECT_EQ(parse(core(), wide(u"Mon Dec 14 20:33:50 GMT+0100 2026")), expected);
    String* longer = core()->strings().newStringLatin1("xx Dec 14 2026 UTC xx");
    // Units 3 up to 18 are "Dec 14 2026 UTC". Reading from the start of the longer string, or past
    // the end of the substring, would take in an "xx".
    EXPECT_EQ(parseString(String::makeSubstring(core(), longer, 3, 18)), utcMs(2026, 12, 14));
    EXPECT_TRUE(std::isnan(parse(core(), num(2026))));   // "2026": a year alone
    EXPECT_TRUE(std::isnan(parse(core(), kUndefinedAtom)));
}

QX_CORE_TEST_MODES(DateNativesTest);

} // namespace

} // namespace qorex::test
