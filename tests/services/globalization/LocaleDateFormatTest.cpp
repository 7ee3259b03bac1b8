// The date format record over ICU's locales: styles, custom patterns and
// their checks, formatting of date fields with the year limits, first
// weekdays, and the month and weekday names against CLDR 41's own XML
// (unicode-cldr-core, unpacked by scripts/setup).

#include "services/globalization/LocaleDateFormat.h"
#include "services/globalization/LocalePlatform.h"
#include "tests/base/vmpi/ScopedTimeZone.h"
#include "tests/gc/GCTestSupport.h"
#include "tests/services/globalization/Utf16Texts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <tuple>
#include <sstream>
#include <string>
#include <vector>

namespace services::globalization {
namespace {

using test::utf8;

namespace df = dateformat;

// Members are built in declaration order and destroyed in reverse, so the heap exists before the
// platform is created and is still there when the platform goes away. Keep the two in this order.
class LocaleDateFormatTest : public ::testing::Test {
protected:
    KKgc::test::ScopedHeap m_heap;
    ScopedLocalePlatform m_platform {std::make_shared<IcuLocalePlatform>("en_US")};
};

// Owns one open record for a scope. The status from opening is dropped, so a test that needs to
// know about a failure has to check the record for null.
struct Format {
    LocaleDateFormat* record = nullptr;
    Format(const char* locale, int32_t date = df::kLong, int32_t time = df::kLong)
    {
        LocaleStatus s;
        LocaleObject* requested = LocaleObject::create(locale, &s);
        record = LocaleDateFormat::open(date, time, requested, &s);
        // The requested locale object is released as soon as the record is open, whether or not
        // opening worked; the record is then the one thing left for the destructor to close.
        LocaleObject::release(requested);
    }
    ~Format() { LocaleDateFormat::close(record); }
    // A copy would hold the same pointer, and the record would be closed twice.
    Format(const Format&) = delete;
    Format& operator=(const Format&) = delete;
};


// Reads back the stored pattern. A positive status counts as failure; zero and the negative
// warnings do not. The 300 units leave room for the longest pattern stored below, 255 units and a
// terminator.
std::string pattern(LocaleDateFormat* f)
{
    char16_t buffer[300];
    LocaleStatus s;
    LocaleDateFormat::getPattern(f, buffer, 300, &s);
    return s > 0 ? "<failed>" : utf8(buffer);
}

// Hands the status to the caller instead of judging it, so that rejected fields can be tested too.
// The buffer is read after a failure as well: the rows that expect an empty text rely on format
// leaving a terminator in its first unit.
std::string formatted(LocaleDateFormat* f, const DateFields& fields, LocaleStatus* s)
{
    char16_t buffer[300];
    LocaleDateFormat::format(f, fields, buffer, 300, s);
    return utf8(buffer);
}

TEST_F(LocaleDateFormatTest, CustomPatternsAreCheckedCutAndClosed)
{
    const std::string longest(255, 'd');
    // Letter runs that are too long are shortened with a warning: six E become four, seven y
    // become five, three H become two. Five E stay as they are, and quoted letters are not
    // counted. A length of 255 units is accepted and 256 is refused. Closing an open quote costs
    // one unit, so 254 units grow to 255, while 255 would need 256 and overflow.
    const struct {
        std::string pattern;
        LocaleStatus status;
        std::string stored;   // with a positive status other than 13 the previous pattern stays
    } cases[] = {
        {"EEEEEE, MMMMMMM d", status::kUsingFallbackWarning, "EEEE, MMMM d"},
        {"EEEEE yyyyy", status::kNoError, "EEEEE yyyyy"},
        {"yyyyyyy-ddd HHH", status::kUsingFallbackWarning, "yyyyy-dd HH"},
        {"yyyy-M-d 'T", status::kUsingFallbackWarning, "yyyy-M-d 'T'"},
        {"'bb' h:mm a", status::kNoError, "'bb' h:mm a"},
        {"h 'o''clock' a", status::kNoError, "h 'o''clock' a"},
        {"'EEEEEEE'", status::kNoError, "'EEEEEEE'"},
        {"bb", status::kPatternSyntaxError, "d MMM"},
        {"yyyy-MM-dd x", status::kPatternSyntaxError, "d MMM"},
        {std::string(256, 'd'), status::kPatternSyntaxError, "d MMM"},
        // Cut to "dd": nothing opens a quote.
        {longest, status::kUsingFallbackWarning, "dd"},
        // 254 units and an open quote at the end: closed.
        {std::string(253, '-') + "'", status::kUsingFallbackWarning, std::string(253, '-') + "''"},
        // The whole buffer and an open quote: emptied.
        {std::string(254, '-') + "'", status::kBufferOverflow, ""},
        // Letters outside ASCII are text.
        {"\xE9 d", status::kNoError, "\xC3\xA9 d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern.substr(0, 40));
        // A new record for each row keeps one row's pattern or status from reaching the next.
        Format f("en-US");
        LocaleStatus s;
        // Gives the record a known custom pattern first, so the rows that are refused can show
        // that it survived. The length of -1 stands for a text that ends at its terminator.
        LocaleDateFormat::applyPattern(f.record, u"d MMM", -1, &s);
        ASSERT_EQ(s, status::kNoError);
        std::vector<char16_t> text;
        // Goes through unsigned char because a plain char may be signed: 0xE9 would then widen to
        // 0xFFE9 instead of U+00E9, and the last row would test another letter.
        for (char ch : c.pattern)
            text.push_back(char16_t(static_cast<unsigned char>(ch)));
        text.push_back(0);
        // The terminator was counted by size(), so it is taken off again; the length passed is
        // that of the pattern alone.
        LocaleDateFormat::applyPattern(f.record, text.data(), int32_t(text.size() - 1), &s);
        EXPECT_EQ(s, c.status);
        EXPECT_EQ(pattern(f.record), c.stored);
        // Holds for the refused rows too, since the first applyPattern call already made the style
        // custom and a refusal does not take that back.
        EXPECT_EQ(f.record->dateStyle, df::kCustom);
    }
}

TEST_F(LocaleDateFormatTest, StylesAndTheirPatterns)
{
    LocaleStatus s;
    // Custom is not a style to ask for: open and setStyles both refuse it, and the record gets
    // there through applyPattern.
    EXPECT_EQ(LocaleDateFormat::open(df::kCustom, df::kLong, nullptr, &s), nullptr);
    EXPECT_EQ(s, status::kIllegalArgument);
    Format f("en-US", df::kShort, df::kNone);
    ASSERT_NE(f.record, nullptr);
    EXPECT_EQ(pattern(f.record), "M/d/yy");
    LocaleDateFormat::setStyles(f.record, df::kCustom, df::kLong, &s);
    EXPECT_EQ(s, status::kIllegalArgument);
    // The refused setStyles call must leave the earlier style in place, not a half-applied pair.
    EXPECT_EQ(LocaleDateFormat::getAttribute(f.record, df::kDateStyleAttribute, &s), df::kShort);
    LocaleDateFormat::applyPattern(f.record, u"yyyy", -1, &s);
    // A custom pattern covers date and time together, so the time style turns custom as well,
    // although the record was opened with no time part.
    EXPECT_EQ(LocaleDateFormat::getAttribute(f.record, df::kTimeStyleAttribute, &s), df::kCustom);
    // Choosing styles again leaves the custom state and brings back the locale's own pattern in
    // place of "yyyy".
    LocaleDateFormat::setStyles(f.record, df::kMedium, df::kNone, &s);
    EXPECT_EQ(s, status::kNoError);
    EXPECT_EQ(pattern(f.record), "MMM d, y");
    // Neither a date nor a time: nothing to write.
    LocaleDateFormat::setStyles(f.record, df::kNone, df::kNone, &s);
    EXPECT_EQ(pattern(f.record), "");
    EXPECT_EQ(formatted(f.record, DateFields {2026, 12, 31, 12, 0, 0, true}, &s), "");
    EXPECT_EQ(s, status::kNoError);
    LocaleDateFormat::setStyles(f.record, df::kNone, df::kShort, &s);
    // The gap before PM is U+202F, a narrow no-break space; comparing with an ordinary space would
    // fail.
    EXPECT_EQ(formatted(f.record, DateFields {2026, 12, 31, 12, 0, 0, true}, &s), "12:00\u202FPM");
    Format german("de-DE", df::kLong, df::kLong);
    EXPECT_EQ(pattern(german.record), "d. MMMM y 'um' HH:mm:ss z");
}

TEST_F(LocaleDateFormatTest, FieldsFormatInTheirZoneWithinTheYearLimits)
{
    // Fixes the local zone for the rows whose last field is false. Without it their zone names
    // would depend on the machine that runs the test.
    base::test::ScopedTimeZone zone("America/New_York");
    Format f("en-US");
    LocaleStatus s;
    LocaleDateFormat::applyPattern(f.record, u"yyyy-MM-dd HH:mm:ss zzzz", -1, &s);
    // The last field picks the zone: true prints UTC, false the local zone, where December gives
    // standard time and July daylight time. The hours come out as they went in, with no shift
    // between zones. Years 1601 and 30827 are the outermost ones accepted; their neighbours 1600
    // and 30828 fail with an empty text.
    const struct {
        DateFields fields;
        LocaleStatus status;
        const char* text;
    } cases[] = {
        {{2026, 12, 31, 23, 30, 0, true}, status::kNoError, "2026-12-31 23:30:00 Coordinated Universal Time"},
        {{2026, 12, 31, 18, 30, 0, false}, status::kNoError, "2026-12-31 18:30:00 Eastern Standard Time"},
        {{2026, 7, 4, 12, 0, 5, false}, status::kNoError, "2026-07-04 12:00:05 Eastern Daylight Time"},
        {{1601, 1, 1, 0, 0, 0, true}, status::kNoError, "1601-01-01 00:00:00 Coordinated Universal Time"},
        {{30827, 12, 31, 23, 59, 59, true}, status::kNoError, "30827-12-31 23:59:59 Coordinated Universal Time"},
        {{1600, 12, 31, 0, 0, 0, true}, status::kIllegalArgument, ""},
        {{30828, 1, 1, 0, 0, 0, true}, status::kIllegalArgument, ""},
        {{0, 1, 1, 0, 0, 0, false}, status::kIllegalArgument, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatted(f.record, c.fields, &s), c.text);
        EXPECT_EQ(s, c.status);
    }
    char16_t small[4];
    // Four units cannot hold the text, so the call reports an overflow and returns 0 instead of a
    // shortened length.
    EXPECT_EQ(LocaleDateFormat::format(f.record, cases[0].fields, small, 4, &s), 0);
    EXPECT_EQ(s, status::kBufferOverflow);
    // With no buffer and no capacity the call returns the size needed, terminator included: 19
    // units of date and time, a space, 26 of zone name and 1 more make 47.
    EXPECT_EQ(LocaleDateFormat::format(f.record, cases[0].fields, nullptr, 0, &s), 47);
}

TEST_F(LocaleDateFormatTest, FirstWeekdayAndNameCounts)
{
    // Weekdays count from 0 for Sunday, so Monday is 1 and Saturday is 6.
    const struct {
        const char* locale;
        int32_t firstWeekday;
    } cases[] = {{"en-US", 0}, {"de-DE", 1}, {"ar-EG", 6}, {"fr-FR", 1}};
    for (const auto& c : cases) {
        Format f(c.locale);
        LocaleStatus s;
        EXPECT_EQ(LocaleDateFormat::getFirstWeekday(f.record, &s), c.firstWeekday) << c.locale;
        // The same value is reachable by the getter and as an attribute, and the two must agree.
        EXPECT_EQ(LocaleDateFormat::getAttribute(f.record, df::kFirstWeekdayAttribute, &s), c.firstWeekday);
        EXPECT_EQ(LocaleDateFormat::countNames(f.record, df::kMonths, &s), 12);
        EXPECT_EQ(LocaleDateFormat::countNames(f.record, df::kWeekdays, &s), 7);
        EXPECT_EQ(LocaleDateFormat::countNames(f.record, df::kNarrowStandaloneWeekdays, &s), 7);
        LocaleDateFormat::countNames(f.record, 7, &s);
        EXPECT_EQ(s, status::kIllegalArgument);
        char16_t name[64];
        // Valid weekday indexes run from 0 to 6, so 7 is the first one out of bounds. A list kind
        // that does not exist, as above, gives a different status.
        LocaleDateFormat::getName(f.record, df::kWeekdays, 7, name, 64, &s);
        EXPECT_EQ(s, status::kIndexOutOfBounds);
    }
}

// ---- CLDR's names ----

const std::string kCldrMain = QX_CLDR_MAIN_DIR;

// A file that cannot be opened gives an empty string, not an error. That emptiness passes through
// section() and is caught by loaded().
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text between the first 'open' at or after 'from' and its 'close'.
std::string section(const std::string& text, const std::string& open, const std::string& close)
{
    const size_t start = text.find(open);
    if (start == std::string::npos)
        return {};
    const size_t end = text.find(close, start);
    // The result still begins with the opening marker itself. If the closing marker is missing,
    // the rest of the text is returned.
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// One name list of a CLDR locale chain, following aliases and inheritance.
class CldrNames {
public:
    // The chain runs from the most specific file to root, and m_calendars keeps that order because
    // names() lets earlier entries win. A file without a gregorian calendar adds an empty entry,
    // in which nothing is found.
    explicit CldrNames(const std::vector<std::string>& chain)
    {
        for (const std::string& file : chain) {
            std::string text = readFile(kCldrMain + "/" + file + ".xml");
            m_calendars.push_back(section(text, "<calendar type=\"gregorian\">", "</calendar>"));
        }
    }
    // Looks at the last entry, which is root in the chains used here, because a more specific file
    // may have no calendar of its own.
    bool loaded() const { return !m_calendars.empty() && !m_calendars.back().empty(); }

    // 'element' "month" or "day", 'context' "format" or "stand-alone", 'width' "wide", ...
    std::vector<std::string> names(const std::string& element, std::string context, std::string width) const
    {
        // The keys set the order of the result and must match the record's indexes: January first
        // for months, Sunday first for days.
        const std::vector<std::string> keys = element == "month"
                                                  ? std::vector<std::string> {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}
                                                  : std::vector<std::string> {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
        std::map<std::string, std::string> found;
        // Each pass walks the whole chain for one context and width. An alias changes these and
        // starts another pass from the most specific file, so a language's own names go before
        // root's. The limit of four passes ends the search even if aliases point at each other.
        for (int32_t hops = 0; hops < 4 && found.size() < keys.size(); ++hops) {
            bool aliased = false;
            for (const std::string& calendar : m_calendars) {
                // Narrowed in three steps, list, context, then width, because the same width type
                // can occur under both contexts.
                const std::string group = section(calendar, "<" + element + "s>", "</" + element + "s>");
                const std::string inContext = section(group, "<" + element + "Context type=\"" + context + "\">",
                                                      "</" + element + "Context>");
                const std::string block = section(inContext, "<" + element + "Width type=\"" + width + "\">",
                                                  "</" + element + "Width>");
                std::smatch alias;
                static const std::regex aliasPath("path=\"([^\"]*)\"");
                if (std::regex_search(block, alias, aliasPath)) {
                    std::smatch part;
                    // Kept in a named string because the matches hold iterators into it; a
                    // temporary would be gone before they are read.
                    const std::string path = alias[1];
                    static const std::regex contextPart("Context\\[@type='([^']*)'\\]");
                    static const std::regex widthPart("Width\\[@type='([^']*)'\\]");
                    // A path may name a context, a width or both. The part it leaves out keeps its
                    // current value.
                    if (std::regex_search(path, part, contextPart))
                        context = part[1];
                    if (std::regex_search(path, part, widthPart))
                        width = part[1];
                    aliased = true;
                    break;
                }
                // Matches elements whose sole attribute is the type; an entry with further
                // attributes is passed over.
                const std::regex entry("<" + element + " type=\"([^\"]*)\">([^<]*)</" + element + ">");
                // emplace does not replace a key that is already there, so a name from a more
                // specific file, or from before an alias, stays.
                for (auto it = std::sregex_iterator(block.begin(), block.end(), entry); it != std::sregex_iterator(); ++it)
                    found.emplace((*it)[1], (*it)[2]);
            }
            if (!aliased)
                break;
        }
        // One entry for each key, found or not. A gap shows up as "<missing>" in the comparison
        // and does not shift the names after it.
        std::vector<std::string> out;
        for (const std::string& key : keys)
            out.push_back(found.count(key) ? found.at(key) : "<missing>");
        return out;
    }

private:
    std::vector<std::string> m_calendars;
};

// Collects the record's names in index order, with "<failed>" in place of one that could not be
// read, so the positions still line up with CLDR's.
std::vector<std::string> layerNames(LocaleDateFormat* f, int32_t kind)
{
    std::vector<std::string> out;
    LocaleStatus s;
    const int32_t count = LocaleDateFormat::countNames(f, kind, &s);
    for (int32_t i = 0; i < count; ++i) {
        char16_t name[64];
        LocaleDateFormat::getName(f, kind, i, name, 64, &s);
        out.push_back(s > 0 ? "<failed>" : utf8(name));
    }
    return out;
}

TEST_F(LocaleDateFormatTest, NamesMatchCldr)
{
    struct Locale {
        const char* id;
        std::vector<std::string> chain;
    };
    const Locale locales[] = {
        {"de-DE", {"de_DE", "de", "root"}},
        {"fr-FR", {"fr_FR", "fr", "root"}},
        {"ja-JP", {"ja_JP", "ja", "root"}},
        {"ar-EG", {"ar_EG", "ar", "root"}},
    };
    const struct {
        int32_t kind;
        const char* element;
        const char* context;
        const char* width;
    } lists[] = {
        {df::kMonths, "month", "format", "wide"},
        {df::kStandaloneMonths, "month", "stand-alone", "wide"},
        {df::kShortMonths, "month", "format", "abbreviated"},
        {df::kWeekdays, "day", "format", "wide"},
        {df::kShortWeekdays, "day", "format", "abbreviated"},
        {df::kNarrowStandaloneWeekdays, "day", "stand-alone", "narrow"},
    };
    // Entries whose text ICU 72's newer data changed (locale, list kind,
    // index): none of these four locales' gregorian names differ from
    // CLDR 41's; a change in a later ICU is listed here by name.
    const std::set<std::tuple<std::string, int32_t, int32_t>> changed = {};
    int32_t compared = 0;
    for (const Locale& locale : locales) {
        CldrNames cldr(locale.chain);
        ASSERT_TRUE(cldr.loaded()) << "run scripts/setup: unicode-cldr-core is not unpacked under .cache/debs";
        Format f(locale.id);
        for (const auto& list : lists) {
            SCOPED_TRACE(std::string(locale.id) + " " + list.element + " " + list.context + " " + list.width);
            const std::vector<std::string> expected = cldr.names(list.element, list.context, list.width);
            const std::vector<std::string> actual = layerNames(f.record, list.kind);
            // Must stop the test on a mismatch, since the loop below indexes both lists with one
            // counter.
            ASSERT_EQ(actual.size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i) {
                if (changed.count({locale.id, list.kind, int32_t(i)}))
                    continue;
                EXPECT_EQ(actual[i], expected[i]) << "entry " << i;
                ++compared;
            }
        }
    }
    // Four locales with three lists of 12 months and three of 7 days give 228 comparisons. An
    // entry in 'changed' that matches no name is noticed here, because the count is then too high.
    EXPECT_EQ(compared, 4 * (3 * 12 + 3 * 7) - int32_t(changed.size()));
}

} // namespace
} // namespace services::globalization
