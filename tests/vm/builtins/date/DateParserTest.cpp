#include "vm/builtins/date/DateParser.h"

#include "tests/base/vmpi/ScopedTimeZone.h"
#include "tests/vm/builtins/date/DateTestSupport.h"
#include "vm/builtins/date/Date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

namespace qorex::test {

namespace {

using base::test::ScopedTimeZone;

constexpr double kHour = 3600000;

double parseLatin1(std::string_view text)
{
    return DateParser::parse(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
}

double parseUTF16(std::u16string_view text)
{
    return DateParser::parse(text.data(), int32_t(text.size()));
}

// The tests read local times in Berlin: UTC+1 in December, UTC+2 in July.
class DateParserTest : public ::testing::Test {
protected:
    ScopedTimeZone m_zone { "Europe/Berlin" };
};

struct ParseCase {
    const char* text;
    double expected;
};

TEST_F(DateParserTest, Examples)
{
    const ParseCase cases[] = {
        // The string forms read back.
        { "Mon Dec 14 20:33:50 GMT+0100 2026", utcMs(2026, 12, 14, 19, 33, 50) },
        { "Mon Dec 14 19:33:50 2026 UTC", utcMs(2026, 12, 14, 19, 33, 50) },
        { "Mon Dec 14 2026 08:33:50 PM", utcMs(2026, 12, 14, 19, 33, 50) },
        { "12/14/2026 08:33:50 PM", utcMs(2026, 12, 14, 19, 33, 50) },
        { "Dec 14 2026 UTC", utcMs(2026, 12, 14) },
        { "Dec 14 2026 3:00 PM", utcMs(2026, 12, 14, 14) },
        { "12/14/26", utcMs(1926, 12, 14) - kHour },   // two-digit years are in the 1900s
        { "Jul 4 2026", utcMs(2026, 7, 4) - 2 * kHour },
        // Offsets: hours below 24, else hhmm; "-" east of UTC is behind it.
        { "Dec 14 2026 10:00 GMT-0500", utcMs(2026, 12, 14, 15) },
        { "Dec 14 2026 10:00 GMT+5", utcMs(2026, 12, 14, 5) },
        { "Dec 14 2026 10:00 GMT+0530", utcMs(2026, 12, 14, 4, 30) },
        { "Dec 14 2026 10:00 UTC+0100", utcMs(2026, 12, 14, 9) },   // the 0 of UTC may be replaced
        // Clock fields.
        { "Dec 14 2026 12:30 AM", utcMs(2026, 12, 14, 0, 30) - kHour },
        { "Dec 14 2026 12:30 PM", utcMs(2026, 12, 14, 12, 30) - kHour },
        { "Dec 14 2026 25:00", utcMs(2026, 12, 15, 1) - kHour },   // not range-checked
        { "Dec 14 2026 20:33 50", utcMs(2026, 12, 14, 20, 33, 50) - kHour },
        { "Mon, Dec 14, 2026", utcMs(2026, 12, 14) - kHour },
        { "2026/12/14", utcMs(2026, 12, 14) - kHour },   // year first: month and day fill in after
        // Failures.
        { "", NAN },
        { "2026-12-14", NAN },   // a year may not be followed by "-"
        { "14 Dec 2026 (PST)", NAN },   // a four-character word
        { "dec 14 2026", NAN },   // names are case-sensitive
        { "Dec 14 2026 3 PM", NAN },   // a bare number after the day is no hour
        { "Dec 14 2026 13:00 PM", NAN },
        { "Dec 14 2026 am", NAN },
        { "Dec 14 2026 X", NAN },   // a word may not end the text
        { "Dec 14 2026 Xy", NAN },
        { "Dec 14", NAN },   // no year
        { "Dec 14 2026 1999", NAN },   // two years
        { "Dec 14 15 2026", NAN },   // two days
        { "Dec 14 2026 1:2:3:4", NAN },
        { "Dec 14 2026 GMT+0100 GMT+0200", NAN },
        { "Dec 14 2026x", NAN },
        { "14Dec 2026", NAN },
        { "Dec 14 2026 \xe9t\xe9", NAN },
    };
    for (const ParseCase& c : cases) {
        double parsed = parseLatin1(c.text);
        EXPECT_TRUE(sameTimeValue(parsed, c.expected)) << '"' << c.text << "\" gives " << parsed;
    }
}

TEST_F(DateParserTest, OverlongNumbersSaturateInsteadOfWrapping)
{
    // 4294967366 wraps to 70 in 32 bits, which would read as 1970.
    double parsed = parseLatin1("Dec 14 4294967366 UTC");
    EXPECT_EQ(parsed, Date(4294967295.0, 11, 14, 0, 0, 0, 0, true).getTime());
    EXPECT_GT(parsed, Date::kMaxTimeValue);
    // A digit run far past 64 bits gives a year too, never a small one.
    EXPECT_EQ(parseLatin1("Dec 14 99999999999999999999999999 UTC"), parsed);
    // An overlong offset is accepted as hhmm minutes without overflow.
    EXPECT_FALSE(std::isnan(parseLatin1("Dec 14 2026 GMT+99999999999999")));
}

TEST_F(DateParserTest, WideTextReadsLikeNarrowText)
{
    EXPECT_EQ(parseUTF16(u"Mon Dec 14 20:33:50 GMT+0100 2026"), utcMs(2026, 12, 14, 19, 33, 50));
    EXPECT_TRUE(std::isnan(parseUTF16(u"Dec 14 2026 \u65e5")));   // a non-ASCII unit is no letter
    // A unit whose low byte is a letter or digit is neither.
    EXPECT_TRUE(std::isnan(parseUTF16(u"\u0144ec 14 2026")));
    EXPECT_TRUE(std::isnan(parseUTF16(u"Dec 14 \u0132026")));
}

TEST_F(DateParserTest, EveryStringFormWithADateReadsBack)
{
    const double times[] = { utcMs(2026, 12, 14, 19, 33, 50), utcMs(2026, 7, 4, 0, 0, 1), utcMs(1999, 2, 28, 23, 59, 59),
        utcMs(2100, 1, 1, 11, 0, 0) };
    const DateForm forms[] = { DateForm::String, DateForm::LocaleString, DateForm::UTCString };
    for (double t : times) {
        for (DateForm form : forms) {
            std::string text = formText(Date(t), form);
            EXPECT_EQ(parseLatin1(text), t) << text;
        }
    }
}

} // namespace

} // namespace qorex::test
