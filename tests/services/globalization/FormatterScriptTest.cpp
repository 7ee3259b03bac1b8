// zolvo.globalization's formatters as script code sees them: probe
// expressions on a headless player for DateTimeFormatter, NumberFormatter,
// CurrencyFormatter and the parse results, and calls on the typed layer
// where arguments must be the core's interned constants or properties are
// set. The expected texts are this machine's ICU 72.

#include "scriptblocks/player/ids/CurrencyFormatterIds.h"
#include "scriptblocks/player/ids/DateTimeFormatterIds.h"
#include "scriptblocks/player/ids/NumberFormatterIds.h"
#include "services/globalization/LocalePlatform.h"
#include "tests/base/vmpi/ScopedTimeZone.h"
#include "tests/services/globalization/ScriptCalls.h"
#include "tests/tools/tvxprobe/ProbeCases.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using Kind = qorex::tvxrun::Outcome::Kind;
namespace classes = qorex::scriptblocks::player::classes;
namespace g = services::globalization;

std::shared_ptr<const g::LocalePlatform> icuPlatform() { return std::make_shared<g::IcuLocalePlatform>("en_US"); }

#define GLOB "zolvo.globalization."

TEST(FormatterScript, NumbersAndCurrencyThroughProbes)
{
    g::ScopedLocalePlatform platform(icuPlatform());
    qorex::tvxprobe::test::expectPlayerOutcomes({
        {"new " GLOB "NumberFormatter(\"de-DE\").formatNumber(1234.5)", Kind::Returned, "1.234,5"},
        {"new " GLOB "NumberFormatter(\"en-US\").formatNumber(1234.5)", Kind::Returned, "1,234.5"},
        {"new " GLOB "NumberFormatter(\"en-US\").formatInt(-2147483648)", Kind::Returned, "-2,147,483,648"},
        {"new " GLOB "NumberFormatter(\"en-US\").formatUint(4294967295)", Kind::Returned, "4,294,967,295"},
        {"new " GLOB "NumberFormatter(\"en-US\")..formatInt(7).lastOperationStatus", Kind::Returned, "noError"},
        {"new " GLOB "NumberFormatter(\"fr-FR\").formatNumber(-1234.5)", Kind::Returned, "-1\u202F234,5"},
        {"new " GLOB "NumberFormatter(\"en-IN\").formatNumber(1234567)", Kind::Returned, "12,34,567"},
        {"new " GLOB "NumberFormatter(\"en-US\").negativeNumberFormat", Kind::Returned, "1"},
        {"new " GLOB "NumberFormatter(\"en-US\").fractionalDigits", Kind::Returned, "3"},
        {"new " GLOB "NumberFormatter(\"en-US\").digitsType", Kind::Returned, "48"},
        {"new " GLOB "NumberFormatter(\"ar-EG\").digitsType", Kind::Returned, "1632"},
        {"new " GLOB "NumberFormatter(\"en-US\").leadingZero", Kind::Returned, "true"},
        {"new " GLOB "NumberFormatter(\"en-US\").trailingZeros", Kind::Returned, "false"},
        {"new " GLOB "NumberFormatter(\"xx-YY\").lastOperationStatus", Kind::Returned, "usingDefaultWarning"},
        {"new " GLOB "NumberFormatter(\"en-US\").actualLocaleIDName", Kind::Returned, "en-US"},
        {"new " GLOB "NumberFormatter(null)", Kind::Raised, "TypeError #2007"},
        {"new " GLOB "CurrencyFormatter(\"en-US\").format(1234.5)", Kind::Returned, "USD\u00A01,234.50"},
        {"new " GLOB "CurrencyFormatter(\"en-US\").format(1234.5, true)", Kind::Returned, "$1,234.50"},
        {"new " GLOB "CurrencyFormatter(\"en-US\").format(-1234.5, true)", Kind::Returned, "-$1,234.50"},
        {"new " GLOB "CurrencyFormatter(\"de-DE\").format(1234.5, true)", Kind::Returned, "1.234,50\u00A0\u20AC"},
        {"new " GLOB "CurrencyFormatter(\"ja-JP\").format(1234.5, true)", Kind::Returned, "\uFFE51,234"},
        {"new " GLOB "CurrencyFormatter(\"en-US\").currencyISOCode", Kind::Returned, "USD"},
        {"new " GLOB "CurrencyFormatter(\"en-US\").currencySymbol", Kind::Returned, "$"},
        {"new " GLOB "CurrencyFormatter(\"en-US\").groupingPattern", Kind::Returned, "3;*"},
        {"new " GLOB "CurrencyFormatter(\"de-DE\").decimalSeparator", Kind::Returned, ","},
        {"new " GLOB "CurrencyFormatter(\"en-US\").negativeCurrencyFormat", Kind::Returned, "1"},
        {"new " GLOB "CurrencyFormatter(\"en-US\").positiveCurrencyFormat", Kind::Returned, "0"},
        {"new " GLOB "CurrencyFormatter(\"en-US\")..setCurrency(\"EUR\", \"\u20AC\").currencyISOCode", Kind::Returned, "EUR"},
        {"new " GLOB "CurrencyFormatter(\"en-US\")..setCurrency(\"EUR\", \"\u20AC\").currencySymbol", Kind::Returned, "\u20AC"},
        {"new " GLOB "CurrencyFormatter(\"en-US\")..setCurrency(\"eur\", \"\u20AC\").lastOperationStatus", Kind::Returned, "illegalArgumentError"},
        {"new " GLOB "CurrencyFormatter(\"en-US\")..setCurrency(\"eur\", \"\u20AC\").currencySymbol", Kind::Returned, "$"},
        {"new " GLOB "CurrencyFormatter(\"en-US\")..setCurrency(null, \"x\")", Kind::Raised, "TypeError #2007"},
        {"new " GLOB "CurrencyFormatter(\"en-US\").formattingWithCurrencySymbolIsSafe(\"USD\")", Kind::Returned, "true"},
        {"new " GLOB "CurrencyFormatter(\"en-GB\").formattingWithCurrencySymbolIsSafe(\"USD\")", Kind::Returned, "false"},
        {"new " GLOB "CurrencyFormatter(\"en-US\").formattingWithCurrencySymbolIsSafe(null)", Kind::Raised, "TypeError #2007"},
        {GLOB "NationalDigitsType.ARABIC_INDIC", Kind::Returned, "1632"},
        {GLOB "NationalDigitsType.OSMANYA", Kind::Returned, "66720"},
        {GLOB "NationalDigitsType.FULL_WIDTH", Kind::Returned, "65296"},
    });
}

TEST(FormatterScript, ParsingThroughProbes)
{
    g::ScopedLocalePlatform platform(icuPlatform());
    qorex::tvxprobe::test::expectPlayerOutcomes({
        {"new " GLOB "NumberFormatter(\"en-US\").parse(\"no digits\").value", Kind::Returned, "NaN"},
        {"new " GLOB "NumberFormatter(\"en-US\").parse(\"no digits\").startIndex", Kind::Returned, "2147483647"},
        {"new " GLOB "NumberFormatter(\"en-US\").parse(\"no digits\").endIndex", Kind::Returned, "2147483647"},
        {"new " GLOB "NumberFormatter(\"en-US\")..parse(\"no digits\").lastOperationStatus", Kind::Returned, "parseError"},
        {"new " GLOB "NumberFormatter(\"en-US\").parse(\"xyz 12.5 uvw\").value", Kind::Returned, "12.5"},
        {"new " GLOB "NumberFormatter(\"en-US\").parse(\"xyz 12.5 uvw\").startIndex", Kind::Returned, "4"},
        {"new " GLOB "NumberFormatter(\"en-US\").parse(\"xyz 12.5 uvw\").endIndex", Kind::Returned, "8"},
        {"new " GLOB "NumberFormatter(\"en-US\").parse(null)", Kind::Raised, "TypeError #2007"},
        {"new " GLOB "NumberFormatter(\"en-US\").parseNumber(\"12 apples\")", Kind::Returned, "NaN"},
        {"new " GLOB "NumberFormatter(\"en-US\")..parseNumber(\"12 apples\").lastOperationStatus", Kind::Returned, "parseError"},
        {"new " GLOB "NumberFormatter(\"en-US\").parseNumber(\" 12 \")", Kind::Returned, "12"},
        {"new " GLOB "NumberFormatter(\"en-US\").parseNumber(\"  -1,234.5 \")", Kind::Returned, "-1234.5"},
        {"new " GLOB "NumberFormatter(\"en-US\").parseNumber(\"(42\")", Kind::Returned, "NaN"},
        {"new " GLOB "NumberFormatter(\"en-US\").parseNumber(\"\uFF11\uFF12\uFF13\")", Kind::Returned, "123"},
        {"new " GLOB "NumberFormatter(\"en-US\").parseNumber(\"\u0661\u0662\u0663\")", Kind::Returned, "123"},
        {"new " GLOB "NumberFormatter(\"fr-FR\").parseNumber(\"1 234,5\")", Kind::Returned, "1234.5"},
        {"new " GLOB "NumberFormatter(\"en-US\")..parseNumber(\"\").lastOperationStatus", Kind::Returned, "illegalArgumentError"},
        {"new " GLOB "CurrencyFormatter(\"en-US\").parse(\"$1,234.56\").value", Kind::Returned, "1234.56"},
        {"new " GLOB "CurrencyFormatter(\"en-US\").parse(\"$1,234.56\").currencyString", Kind::Returned, "$"},
        {"new " GLOB "CurrencyFormatter(\"en-US\").parse(\"USD 5\").currencyString", Kind::Returned, "USD"},
        {"new " GLOB "CurrencyFormatter(\"en-US\").parse(\"-$5.00\").value", Kind::Returned, "-5"},
        {"new " GLOB "CurrencyFormatter(\"en-US\").parse(\"($5.00)\").value", Kind::Returned, "NaN"},
        {"new " GLOB "CurrencyFormatter(\"en-US\").parse(\"($5.00)\").currencyString", Kind::Returned, ""},
        {"new " GLOB "CurrencyFormatter(\"en-US\")..parse(\"5 USD\").lastOperationStatus", Kind::Returned, "parseError"},
        {"new " GLOB "CurrencyFormatter(\"en-US\").parse(null)", Kind::Raised, "TypeError #2007"},
        {"new " GLOB "NumberParseResult().value", Kind::Returned, "NaN"},
        {"new " GLOB "NumberParseResult(1.5, 2).endIndex", Kind::Returned, "2147483647"},
        {"new " GLOB "NumberParseResult(1.5, 2).startIndex", Kind::Returned, "2"},
        {"new " GLOB "CurrencyParseResult(5, \"kr\").currencyString", Kind::Returned, "kr"},
        {"new " GLOB "CurrencyParseResult().currencyString", Kind::Returned, ""},
        {"new " GLOB "CurrencyParseResult(1, null)", Kind::Raised, "TypeError #2007"},
    });
}

TEST(FormatterScript, DatesThroughProbes)
{
    g::ScopedLocalePlatform platform(icuPlatform());
    base::test::ScopedTimeZone zone("America/New_York");
    // 2026-12-31 23:30 UTC, 18:30 in New York; 1600-06-01 and 30828-06-01 UTC.
    qorex::tvxprobe::test::expectPlayerOutcomes({
        {"new " GLOB "DateTimeFormatter(\"de-DE\").getMonthNames()", Kind::Returned,
         "Januar,Februar,M\u00E4rz,April,Mai,Juni,Juli,August,September,Oktober,November,Dezember"},
        {"new " GLOB "DateTimeFormatter(\"en-US\").getWeekdayNames()", Kind::Returned,
         "Sunday,Monday,Tuesday,Wednesday,Thursday,Friday,Saturday"},
        {"new " GLOB "DateTimeFormatter(\"en-US\").getFirstWeekday()", Kind::Returned, "0"},
        {"new " GLOB "DateTimeFormatter(\"de-DE\").getFirstWeekday()", Kind::Returned, "1"},
        {"new " GLOB "DateTimeFormatter(\"en-US\").getDateStyle()", Kind::Returned, "long"},
        {"new " GLOB "DateTimeFormatter(\"en-US\").getTimeStyle()", Kind::Returned, "long"},
        {"new " GLOB "DateTimeFormatter(\"en-US\").getDateTimePattern()", Kind::Returned, "MMMM d, y 'at' h:mm:ss\u202Fa z"},
        {"new " GLOB "DateTimeFormatter(\"en-US\").format(new Date(1798759800000))", Kind::Returned,
         "December 31, 2026 at 6:30:00\u202FPM EST"},
        {"new " GLOB "DateTimeFormatter(\"en-US\")..setDateTimePattern(\"yyyy-MM-dd HH:mm\").formatUTC(new Date(1798759800000))",
         Kind::Returned, "2026-12-31 23:30"},
        {"new " GLOB "DateTimeFormatter(\"en-US\")..setDateTimePattern(\"yyyy-MM-dd HH:mm\").format(new Date(1798759800000))",
         Kind::Returned, "2026-12-31 18:30"},
        {"new " GLOB "DateTimeFormatter(\"en-US\")..setDateTimePattern(\"EEEEEE, MMMMMMM d\").getDateTimePattern()",
         Kind::Returned, "EEEE, MMMM d"},
        {"new " GLOB "DateTimeFormatter(\"en-US\")..setDateTimePattern(\"EEEEEE, MMMMMMM d\").lastOperationStatus",
         Kind::Returned, "usingFallbackWarning"},
        {"new " GLOB "DateTimeFormatter(\"en-US\")..setDateTimePattern(\"d\").getDateStyle()", Kind::Returned, "custom"},
        {"new " GLOB "DateTimeFormatter(\"en-US\")..setDateTimePattern(\"d\").getTimeStyle()", Kind::Returned, "custom"},
        {"new " GLOB "DateTimeFormatter(\"en-US\")..setDateTimePattern(\"yyyy-M-d 'T\").getDateTimePattern()",
         Kind::Returned, "yyyy-M-d 'T'"},
        {"new " GLOB "DateTimeFormatter(\"en-US\")..setDateTimePattern(\"bb\").lastOperationStatus", Kind::Returned,
         "patternSyntaxError"},
        {"new " GLOB "DateTimeFormatter(\"en-US\")..setDateTimePattern(\"bb\").getDateTimePattern()", Kind::Returned,
         "MMMM d, y 'at' h:mm:ss\u202Fa z"},
        {"new " GLOB "DateTimeFormatter(\"en-US\").formatUTC(new Date(-11662963200000))", Kind::Returned, ""},
        {"new " GLOB "DateTimeFormatter(\"en-US\")..formatUTC(new Date(-11662963200000)).lastOperationStatus", Kind::Returned,
         "illegalArgumentError"},
        {"new " GLOB "DateTimeFormatter(\"en-US\").formatUTC(new Date(910683648000000))", Kind::Returned, ""},
        // An invalid date reads as year 0.
        {"new " GLOB "DateTimeFormatter(\"en-US\").format(new Date(\"not a date\"))", Kind::Returned, ""},
        {"new " GLOB "DateTimeFormatter(\"en-US\")..format(new Date(\"not a date\")).lastOperationStatus", Kind::Returned,
         "illegalArgumentError"},
        {"new " GLOB "DateTimeFormatter(\"en-US\").format(null)", Kind::Raised, "TypeError #2007"},
        {"new " GLOB "DateTimeFormatter(null)", Kind::Raised, "TypeError #2007"},
        // A probe's string literal is made at run time: not the core's constant.
        {"new " GLOB "DateTimeFormatter(\"en-US\", \"long\")", Kind::Raised, "ArgumentError #2008"},
        {"new " GLOB "DateTimeFormatter(\"en-US\").getMonthNames(\"full\")", Kind::Raised, "ArgumentError #2008"},
        {"new " GLOB "DateTimeFormatter(\"en-US\").setDateTimePattern(null)", Kind::Raised, "TypeError #2007"},
        {GLOB "DateTimeStyle.CUSTOM", Kind::Returned, "custom"},
        {GLOB "DateTimeNameStyle.LONG_ABBREVIATION", Kind::Returned, "longAbbreviation"},
        {GLOB "DateTimeNameContext.STANDALONE", Kind::Returned, "standalone"},
    });
}

TEST(FormatterScript, AvailableLocalesOfTheFormatters)
{
    g::ScopedLocalePlatform platform(std::make_shared<g::FixedLocalePlatform>(
        std::vector<std::string> {"en", "en_US", "de_DE", "th_TH"}, "en_US"));
    qorex::tvxprobe::test::expectPlayerOutcomes({
        {GLOB "NumberFormatter.getAvailableLocaleIDNames().join(\",\")", Kind::Returned, "en-US,de-DE,th-TH"},
        {GLOB "CurrencyFormatter.getAvailableLocaleIDNames().join(\",\")", Kind::Returned, "en-US,de-DE,th-TH"},
        {GLOB "DateTimeFormatter.getAvailableLocaleIDNames().join(\",\")", Kind::Returned, "en-US,de-DE,th-TH"},
        {"new " GLOB "DateTimeFormatter(\"th-TH@calendar=buddhist\").actualLocaleIDName", Kind::Returned,
         "th-TH@calendar=buddhist"},
        // The fields are Gregorian; the formatter writes the requested calendar's year.
        {"new " GLOB "DateTimeFormatter(\"de-DE@calendar=buddhist\")..setDateTimePattern(\"d/M/yyyy\").formatUTC(new Date(1798759800000))",
         Kind::Returned, "31/12/2569"},
        {"new " GLOB "DateTimeFormatter(\"th-TH@calendar=gregorian\")..setDateTimePattern(\"d/M/yyyy\").formatUTC(new Date(1798759800000))",
         Kind::Returned, "31/12/2026"},
        {"new " GLOB "DateTimeFormatter(\"th-TH\")..setDateTimePattern(\"d/M/yyyy\").formatUTC(new Date(1798759800000))",
         Kind::Returned, "31/12/2569"},
    });
}

// Arguments that must be the core's constants, and property settings.
class FormatterScriptTest : public ::testing::Test {
protected:
    g::ScopedLocalePlatform m_platform {icuPlatform()};
    PlayerFixture m_fixture;
    BoundPlayer m_bound {m_fixture};
};

TEST_F(FormatterScriptTest, StylesNameStylesAndContextsAreTheConstants)
{
    m_bound.enter([&] {
        Script s(m_bound);
        Atom f = s.make(classes::DateTimeFormatter::id, {s.text("en-US"), s.constant("medium"), s.constant("none")});
        EXPECT_EQ(s.asText(s.call(f, "getDateStyle")), "medium");
        EXPECT_EQ(s.asText(s.call(f, "getTimeStyle")), "none");
        EXPECT_EQ(s.asText(s.call(f, "getDateTimePattern")), "MMM d, y");
        s.call(f, "setDateTimePattern", {s.text("d MMM")});
        s.call(f, "setDateTimeStyles", {s.constant("custom"), s.constant("long")});
        EXPECT_EQ(s.read(f, "lastOperationStatus"), "illegalArgumentError");
        EXPECT_EQ(s.asText(s.call(f, "getDateStyle")), "custom");
        EXPECT_EQ(s.asText(s.call(f, "getDateTimePattern")), "d MMM");
        s.call(f, "setDateTimeStyles", {s.constant("short"), s.constant("none")});
        EXPECT_EQ(s.read(f, "lastOperationStatus"), "noError");
        EXPECT_EQ(s.asText(s.call(f, "getDateTimePattern")), "M/d/yy");

        EXPECT_EQ(s.elements(s.call(f, "getMonthNames", {s.constant("shortAbbreviation"), s.constant("format")})),
                  (std::vector<std::string> {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}));
        EXPECT_EQ(s.elements(s.call(f, "getWeekdayNames", {s.constant("longAbbreviation"), s.constant("standalone")})),
                  (std::vector<std::string> {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}));
        EXPECT_EQ(s.elements(s.call(f, "getWeekdayNames", {s.constant("shortAbbreviation"), s.constant("format")})),
                  (std::vector<std::string> {"S", "M", "T", "W", "T", "F", "S"}));
        Atom german = s.make(classes::DateTimeFormatter::id, {s.text("de-DE")});
        EXPECT_EQ(s.elements(s.call(german, "getMonthNames", {s.constant("full"), s.constant("format")}))[2], "M\u00E4rz");
        Thrown context = m_bound.raisedBy([&] { s.call(f, "getMonthNames", {s.constant("full"), s.constant("long")}); });
        EXPECT_EQ(context.id, 2008);
        Thrown style = m_bound.raisedBy([&] { s.call(f, "getWeekdayNames", {s.constant("none"), s.constant("format")}); });
        EXPECT_EQ(style.id, 2008);
        Thrown styles = m_bound.raisedBy([&] { s.call(f, "setDateTimeStyles", {s.constant("long"), s.text("long")}); });
        EXPECT_EQ(styles.id, 2008);
        // "custom" is a name of the table, but the record refuses to open with it.
        Thrown custom = m_bound.raisedBy([&] {
            s.make(classes::DateTimeFormatter::id, {s.text("en-US"), s.constant("custom"), s.constant("long")});
        });
        EXPECT_EQ(custom.id, 2007);
    });
}

TEST_F(FormatterScriptTest, PropertiesSetTheRecord)
{
    m_bound.enter([&] {
        Script s(m_bound);
        Atom f = s.make(classes::NumberFormatter::id, {s.text("en-US")});
        Atom nan = s.number(std::numeric_limits<double>::quiet_NaN());
        s.set(f, "negativeNumberFormat", s.number(5));
        EXPECT_EQ(s.read(f, "lastOperationStatus"), "invalidAttrValue");
        EXPECT_EQ(s.asText(s.call(f, "formatNumber", {nan})), "NaN");
        EXPECT_EQ(s.read(f, "lastOperationStatus"), "invalidAttrValue");
        s.set(f, "digitsType", s.number(0x966));
        EXPECT_EQ(s.asText(s.call(f, "formatNumber", {s.number(10)})), "\u0967\u0966");
        s.set(f, "digitsType", s.number(0x110000));
        EXPECT_EQ(s.read(f, "lastOperationStatus"), "invalidAttrValue");
        EXPECT_EQ(s.read(f, "digitsType"), "2406");
        s.set(f, "digitsType", s.number(0x30));
        s.set(f, "groupingPattern", s.text("3;2;*"));
        EXPECT_EQ(s.asText(s.call(f, "formatNumber", {s.number(1234567)})), "12,34,567");
        s.set(f, "groupingPattern", s.text("33"));
        EXPECT_EQ(s.read(f, "lastOperationStatus"), "illegalArgumentError");
        EXPECT_EQ(s.read(f, "groupingPattern"), "3;2;*");
        s.set(f, "fractionalDigits", s.number(2));
        s.set(f, "trailingZeros", kTrueAtom);
        EXPECT_EQ(s.asText(s.call(f, "formatNumber", {s.number(1)})), "1.00");
        s.set(f, "leadingZero", kFalseAtom);
        s.set(f, "trailingZeros", kFalseAtom);
        EXPECT_EQ(s.asText(s.call(f, "formatNumber", {s.number(0.5)})), ".5");
        s.set(f, "decimalSeparator", s.text(","));
        s.set(f, "groupingSeparator", s.text("."));
        EXPECT_EQ(s.asText(s.call(f, "formatNumber", {s.number(1234.5)})), "1.234,5");
        EXPECT_EQ(s.asText(s.call(f, "parseNumber", {s.text("1.234,5")})), "1234.5");
        Thrown nullValue = m_bound.raisedBy([&] { s.set(f, "negativeSymbol", kNullStringAtom); });
        EXPECT_EQ(nullValue.id, 2007);
        Atom indian = s.make(classes::NumberFormatter::id, {s.text("en-IN")});
        s.set(indian, "negativeNumberFormat", s.number(0));
        EXPECT_EQ(s.read(indian, "lastOperationStatus"), "unsupportedError");

        Atom usd = s.make(classes::CurrencyFormatter::id, {s.text("en-US")});
        EXPECT_EQ(s.asText(s.call(usd, "format", {s.number(1234.5), kTrueAtom})), "$1,234.50");
        EXPECT_EQ(s.asText(s.call(usd, "format", {s.number(1234.5)})), "USD\u00A01,234.50");
        EXPECT_EQ(s.asText(s.call(usd, "format", {s.number(1234.5), kTrueAtom})), "$1,234.50");
        s.set(usd, "negativeCurrencyFormat", s.number(14));
        EXPECT_EQ(s.asText(s.call(usd, "format", {s.number(-3), kTrueAtom})), "($ 3.00)");
        EXPECT_EQ(s.asText(s.call(usd, "format", {s.number(-3)})), "(USD 3.00)");
        s.set(usd, "decimalSeparator", s.text("_"));
        EXPECT_EQ(s.asText(s.call(usd, "format", {s.number(2.5)})), "USD\u00A02_50");
        EXPECT_EQ(s.read(usd, "decimalSeparator"), "_");
    });
}

// Texts longer than the first buffers (32, 128 and 1024 units) come
// through the grown ones whole.
TEST_F(FormatterScriptTest, LongTextsGrowTheirBuffers)
{
    m_bound.enter([&] {
        Script s(m_bound);
        const std::string literal(200, 'x');
        Atom dates = s.make(classes::DateTimeFormatter::id, {s.text("en-US")});
        s.call(dates, "setDateTimePattern", {s.text(("'" + literal + "' yyyy").c_str())});
        EXPECT_EQ(s.read(dates, "lastOperationStatus"), "noError");
        EXPECT_EQ(s.asText(s.call(dates, "getDateTimePattern")), "'" + literal + "' yyyy");
        ClassClosure* dateClass = m_bound.toplevel()->getBuiltinClass(BuiltinClassId::Date);
        Atom argv[2] = {dateClass->atom(), s.number(1798759800000.0)};
        Atom date = dateClass->construct(1, argv);
        EXPECT_EQ(s.asText(s.call(dates, "formatUTC", {date})), literal + " 2026");

        Atom usd = s.make(classes::CurrencyFormatter::id, {s.text("en-US")});
        const std::string symbol(100, 'S');
        s.call(usd, "setCurrency", {s.text("EUR"), s.text(symbol.c_str())});
        EXPECT_EQ(s.read(usd, "currencySymbol"), symbol);

        Atom numbers = s.make(classes::NumberFormatter::id, {s.text("en-US")});
        s.set(numbers, "fractionalDigits", s.number(999));
        s.set(numbers, "trailingZeros", kTrueAtom);
        s.set(numbers, "digitsType", s.number(0x104A0));
        std::string osmanya = "\U000104A1.";
        for (int32_t i = 0; i < 999; ++i)
            osmanya += "\U000104A0";
        EXPECT_EQ(s.asText(s.call(numbers, "formatNumber", {s.number(1)})), osmanya);
        EXPECT_EQ(s.read(numbers, "lastOperationStatus"), "noError");
    });
}

} // namespace
} // namespace coreplayer::test
