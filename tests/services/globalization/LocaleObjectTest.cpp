// Locale records: how identifiers are tokenised, normalised and split, the
// likely script and region, keywords, directions, the status rules and the
// copies into callers' buffers.

#include "services/globalization/LocaleObject.h"
#include "services/globalization/LocaleStatus.h"
#include "tests/gc/GCTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace services::globalization {
namespace {

// A record's component as text, and the status reading it gave.
struct Read {
    std::string text;
    LocaleStatus status;
};

// Reads one component and keeps the status beside the text, so a test can check either. The status
// starts at -1, which is neither success nor one of the error codes.
Read component(const LocaleObject* record, LocaleComponent which)
{
    // Large enough for the longest name kept in these tests: 199 characters and the terminator
    // take 200 of the 256 bytes.
    char buffer[256];
    LocaleStatus s = -1;
    LocaleObject::getComponent(record, int32_t(which), buffer, sizeof buffer, &s);
    // Errors are positive and warnings negative, so text that comes with a warning is still
    // returned. On an error the buffer is not read; the marker takes its place and matches none of
    // the expected strings.
    return {s > 0 ? std::string("<error>") : std::string(buffer), s};
}

// Owns one record for a scope, so a failed expectation or an early return from a test still
// releases it.
class Record {
public:
    // Creation has to end in kNoError, so a warning also fails the test. EXPECT is used because
    // ASSERT returns from the function, which a constructor does not allow.
    explicit Record(const char* id)
    {
        LocaleStatus s = -1;
        m_record = LocaleObject::create(id, &s);
        EXPECT_EQ(s, status::kNoError);
    }
    ~Record() { LocaleObject::release(m_record); }
    // Two copies would hold the same pointer and release it twice.
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    // The pointer is only lent: it stays valid as long as this object lives and must not be
    // released by the caller.
    const LocaleObject* get() const { return m_record; }
    std::string text(LocaleComponent which) const { return component(m_record, which).text; }

private:
    LocaleObject* m_record = nullptr;
};

// GoogleTest builds a new fixture for each test, so each has its own heap. The records are locals
// of the test body and are therefore released before the heap goes away.
class LocaleObjectTest : public ::testing::Test {
    KKgc::test::ScopedHeap m_heap;
};

TEST_F(LocaleObjectTest, ParsingNormalisesAndSplitsIdentifiers)
{
    // Separators "_" and "-" are both read, and the name is put together again with "-". In
    // "EN-latn-us-posix" the language becomes "en", the script "Latn", the region "US" and the
    // variant "POSIX". Several variants form one component: "ROZAJ-BISKE".
    const struct {
        const char* id;
        const char* name;
        const char* language;
        const char* script;
        const char* region;
        const char* variants;
        // The likely values are held apart from the identifier's own and do not show in the name:
        // "en-GB" keeps GB as its region while its likely region is US. A script of its own does
        // steer the likely region: "zh-Hant" gives TW, but "zh-TW" gives CN.
        const char* likelyScript;
        const char* likelyRegion;
    } cases[] = {
        {"en_us", "en-US", "en", "", "US", "", "Latn", "US"},
        {"zh_Hant", "zh-Hant", "zh", "Hant", "", "", "Hant", "TW"},
        // The region's script, while the likely region comes from the
        // language's row (there is no script of the identifier's own).
        {"zh-TW", "zh-TW", "zh", "", "TW", "", "Hant", "CN"},
        {"en-GB", "en-GB", "en", "", "GB", "", "Latn", "US"},
        {"EN-latn-us-posix", "en-Latn-US-POSIX", "en", "Latn", "US", "POSIX", "Latn", "US"},
        {"es_419", "es-419", "es", "", "419", "", "Latn", "ES"},
        {"sl_it_rozaj_biske", "sl-IT-ROZAJ-BISKE", "sl", "", "IT", "ROZAJ-BISKE", "Latn", "SI"},
        {"mn-Mong", "mn-Mong", "mn", "Mong", "", "", "Mong", "CN"},
        // With a region, the likely script is the region's or the
        // language's, whatever the identifier's own script is.
        {"sr-Latn-RS@collation=phonebook;calendar=islamic-civil", "sr-Latn-RS@collation=phonebook;calendar=islamic-civil",
         "sr", "Latn", "RS", "", "Cyrl", "RS"},
        // Grandfathered forms fail on their first token: the whole
        // identifier, lower-cased, is the language.
        {"i-default", "i-default", "i-default", "", "", "", "", ""},
        {"I-Default", "i-default", "i-default", "", "", "", "", ""},
        {"x", "x", "x", "", "", "", "", ""},
        // A region in the first place (the region rule allows state 0).
        {"-en", "-EN", "", "", "EN", "", "", "EN"},
        // Four digits are no variant: the state is 3, so the whole
        // identifier becomes the language; the region read before stays.
        {"de-DE-1901", "de-de-1901", "de-de-1901", "", "de", "", "", "de"},
        {"xx-YY", "xx-YY", "xx", "", "YY", "", "", "YY"},
        {"", "", "", "", "", "", "", ""},
        // A language the table lacks has no likely subtags.
        {"abcdefgh", "abcdefgh", "abcdefgh", "", "", "", "", ""},
    };
    for (const auto& c : cases) {
        // Adds the identifier to each failure message, since the expectations below are shared by
        // the whole table.
        SCOPED_TRACE(c.id);
        Record r(c.id);
        EXPECT_EQ(r.text(LocaleComponent::Name), c.name);
        EXPECT_EQ(r.text(LocaleComponent::Language), c.language);
        EXPECT_EQ(r.text(LocaleComponent::Script), c.script);
        EXPECT_EQ(r.text(LocaleComponent::Region), c.region);
        EXPECT_EQ(r.text(LocaleComponent::Variants), c.variants);
        EXPECT_EQ(r.text(LocaleComponent::LikelyScript), c.likelyScript);
        EXPECT_EQ(r.text(LocaleComponent::LikelyRegion), c.likelyRegion);
    }
}

TEST_F(LocaleObjectTest, LongAndMissingIdentifiers)
{
    // The limit lies between these two lengths: 199 characters are kept and 200 are not.
    const std::string fits(199, 'Q');
    const std::string tooLong(200, 'q');
    Record kept(fits.c_str());
    // The run of letters is no valid language token, so the whole identifier is lower-cased, as
    // with the grandfathered forms above.
    EXPECT_EQ(kept.text(LocaleComponent::Name), std::string(199, 'q'));
    // An identifier that is too long is not reported: the constructor still sees kNoError, and the
    // only sign is the empty name.
    Record dropped(tooLong.c_str());
    EXPECT_EQ(dropped.text(LocaleComponent::Name), "");
    // Null and the empty string differ: null stands for "i-default", while "" gives a record with
    // an empty name.
    Record none(nullptr);
    EXPECT_EQ(none.text(LocaleComponent::Name), "i-default");
    // A null status pointer: nothing is made.
    EXPECT_EQ(LocaleObject::create("en", nullptr), nullptr);
}

TEST_F(LocaleObjectTest, ScriptAndRegionFallBackToTheLikelyOnesWithAWarning)
{
    const struct {
        const char* id;
        // Chooses the getter under test: getRegion when true, getScript when false.
        bool region;
        const char* text;
        LocaleStatus status;
    } cases[] = {
        {"en", false, "Latn", status::kUsingFallbackWarning},
        {"en-Latn", false, "Latn", status::kNoError},
        {"en_us", true, "US", status::kNoError},
        {"en", true, "US", status::kUsingFallbackWarning},
        // The warning even when the likely value is empty.
        {"i-default", false, "", status::kUsingFallbackWarning},
        {"xx", true, "", status::kUsingFallbackWarning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Record r(c.id);
        char buffer[16];
        // A start value that no row expects, so a getter that leaves the status alone fails even
        // where kNoError is wanted.
        LocaleStatus s = 99;
        if (c.region)
            LocaleObject::getRegion(r.get(), buffer, sizeof buffer, &s);
        else
            LocaleObject::getScript(r.get(), buffer, sizeof buffer, &s);
        EXPECT_STREQ(buffer, c.text);
        EXPECT_EQ(s, c.status);
    }
}

TEST_F(LocaleObjectTest, KeywordsNamesAndValues)
{
    Record sr("sr-Latn-RS@collation=phonebook;calendar=islamic-civil");
    LocaleStatus s = -1;
    EXPECT_EQ(LocaleObject::countKeywords(sr.get(), &s), 2);
    char buffer[64];
    const struct {
        // Keywords are numbered from 0 in the order the identifier writes them; they are not
        // sorted, so "collation" stays before "calendar".
        int32_t index;
        const char* name;
        const char* value;
    } keywords[] = {{0, "collation", "phonebook"}, {1, "calendar", "islamic-civil"}};
    for (const auto& k : keywords) {
        // The result counts the terminator: "collation" has 9 characters and returns 10,
        // "islamic-civil" has 13 and returns 14.
        EXPECT_EQ(LocaleObject::getKeywordName(sr.get(), k.index, buffer, sizeof buffer, &s), int32_t(std::strlen(k.name) + 1));
        EXPECT_STREQ(buffer, k.name);
        EXPECT_EQ(LocaleObject::getKeywordValue(sr.get(), k.name, buffer, sizeof buffer, &s), int32_t(std::strlen(k.value) + 1));
        EXPECT_STREQ(buffer, k.value);
        EXPECT_EQ(s, status::kNoError);
    }
    // With two keywords, index 2 is the first one past the end.
    LocaleObject::getKeywordName(sr.get(), 2, buffer, sizeof buffer, &s);
    EXPECT_EQ(s, status::kIndexOutOfBounds);
    // A name that is not present gives the same status as a bad index.
    LocaleObject::getKeywordValue(sr.get(), "numbers", buffer, sizeof buffer, &s);
    EXPECT_EQ(s, status::kIndexOutOfBounds);
    // Names are lower-cased; values keep their case.
    Record mixed("de_DE@Calendar=Gregorian,Numbers=Latn");
    // A comma also separates keywords on input, but the normalised name joins them with ";".
    EXPECT_EQ(mixed.text(LocaleComponent::Name), "de-DE@calendar=Gregorian;numbers=Latn");
    EXPECT_EQ(LocaleObject::countKeywords(mixed.get(), &s), 2);
    LocaleObject::getKeywordValue(mixed.get(), "numbers", buffer, sizeof buffer, &s);
    EXPECT_STREQ(buffer, "Latn");
    // A keyword without a value.
    Record bare("en@calendar");
    // The keyword counts even without "=" and a value; the lack shows only when the value is asked
    // for.
    EXPECT_EQ(LocaleObject::countKeywords(bare.get(), &s), 1);
    EXPECT_EQ(LocaleObject::getKeywordValue(bare.get(), "calendar", buffer, sizeof buffer, &s), 0);
    EXPECT_EQ(s, status::kUnexpectedToken);
    // A value too long for the buffer: 0 and no status.
    EXPECT_EQ(LocaleObject::getKeywordValue(sr.get(), "calendar", buffer, 5, &s), 0);
    // The lookup before this one left kUnexpectedToken in the status, so kNoError here shows that
    // each lookup sets it afresh. "islamic-civil" needs 14 bytes and got 5, so a caller can tell
    // the failure only by the result 0.
    EXPECT_EQ(s, status::kNoError);
    // The buffer is emptied and does not hold the first part of the value.
    EXPECT_STREQ(buffer, "");
    Record none("en-US");
    EXPECT_EQ(LocaleObject::countKeywords(none.get(), &s), 0);
}

TEST_F(LocaleObjectTest, CopiesIntoBuffersNeverWritePastTheCapacity)
{
    Record r("en-US");
    const struct {
        int32_t capacity;
        // "en-US" takes 5 characters and the terminator, hence 6. Capacity 5 would hold the
        // letters but not the terminator and so overflows.
        int32_t result;
        LocaleStatus status;
        const char* text;
    } cases[] = {
        {0, 6, status::kNoError, "#"},   // the size needed, nothing written
        {1, 0, status::kBufferOverflow, ""},
        {5, 0, status::kBufferOverflow, ""},
        {6, 6, status::kNoError, "en-US"},
        {7, 6, status::kNoError, "en-US"},
        {-3, 0, status::kBufferOverflow, "#"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capacity);
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        // Ends the filler after one character, so an untouched buffer reads as "#" and one that
        // was emptied reads as "".
        buffer[1] = 0;
        LocaleStatus s = -1;
        EXPECT_EQ(LocaleObject::getComponent(r.get(), int32_t(LocaleComponent::Name), buffer, c.capacity, &s), c.result);
        EXPECT_EQ(s, c.status);
        EXPECT_STREQ(buffer, c.text);
        // Bytes 0 and 1 are left out because byte 1 holds the test's own terminator. For capacity
        // 6 the check covers bytes 6 to 15, for capacity -3 bytes 2 to 15.
        for (int32_t i = std::max(c.capacity, 2); i < int32_t(sizeof buffer); ++i)
            EXPECT_EQ(buffer[i], '#') << i;
    }
    // Null records and components out of range.
    char buffer[8];
    LocaleStatus s = -1;
    LocaleObject::getComponent(nullptr, 0, buffer, sizeof buffer, &s);
    EXPECT_EQ(s, status::kIllegalArgument);
    // 7 and -1 lie just outside the component range at either end.
    LocaleObject::getComponent(r.get(), 7, buffer, sizeof buffer, &s);
    EXPECT_EQ(s, status::kIllegalArgument);
    LocaleObject::getComponent(r.get(), -1, buffer, sizeof buffer, &s);
    EXPECT_EQ(s, status::kIllegalArgument);
    LocaleObject::getCFLocale(nullptr, &s);
    EXPECT_EQ(s, status::kIllegalArgument);
}

TEST_F(LocaleObjectTest, CopiesAreIndependent)
{
    LocaleStatus s = -1;
    Record r("zh_Hant_TW@collation=stroke");
    LocaleObject* copied = LocaleObject::copy(r.get(), &s);
    // An assertion, because the lines below need a real record.
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, r.get());
    EXPECT_EQ(component(copied, LocaleComponent::Name).text, "zh-Hant-TW@collation=stroke");
    EXPECT_EQ(LocaleObject::countKeywords(copied, &s), 1);
    // The copy has its own release, separate from the one in r's destructor.
    LocaleObject::release(copied);
    // Copying null does not give null: it makes a new "i-default" record that has to be released
    // like any other.
    LocaleObject* fresh = LocaleObject::copy(nullptr, &s);
    EXPECT_EQ(component(fresh, LocaleComponent::Name).text, "i-default");
    LocaleObject::release(fresh);
    // Release has to accept null, which lets owners call it without a check.
    LocaleObject::release(nullptr);
}

TEST_F(LocaleObjectTest, DirectionsFollowTheScript)
{
    // Language alone does not decide. "mn" runs left to right, but its script Mong or the region
    // CN turns it top to bottom, and "az-Arab" runs right to left because of its own script.
    const struct {
        const char* id;
        int32_t direction;
    } cases[] = {
        {"ar", kRightToLeft}, {"he-IL", kRightToLeft}, {"ur", kRightToLeft}, {"ar-EG", kRightToLeft},
        {"syr", kRightToLeft}, {"dv", kRightToLeft}, {"mn-Mong", kTopToBottom}, {"mn", kLeftToRight},
        {"mn-CN", kTopToBottom}, {"en", kLeftToRight}, {"az-Arab", kRightToLeft}, {"i-default", kLeftToRight},
    };
    for (const auto& c : cases) {
        Record r(c.id);
        LocaleStatus s = 99;
        EXPECT_EQ(localeCharDirection(r.get(), &s), c.direction) << c.id;
        EXPECT_EQ(s, status::kNoError) << c.id;
    }
    LocaleStatus s = 99;
    // Without a record the direction falls back to left to right, the same as for "i-default".
    EXPECT_EQ(localeCharDirection(nullptr, &s), kLeftToRight);
}

TEST(LocaleStatusTest, MergingKeepsErrorsOverWarnings)
{
    // An error beats a warning and a warning beats 0, whichever came first. Within one kind the
    // greater number stays: -126 over -127, and 13 over 6 in both orders. So a later success never
    // clears an earlier warning.
    const struct {
        LocaleStatus before;
        LocaleStatus code;
        LocaleStatus after;
    } cases[] = {
        {0, 0, 0}, {0, -127, -127}, {-127, 0, -127}, {-127, -126, -126}, {-126, -127, -126},
        {2, -127, 2}, {-126, 13, 13}, {13, 6, 13}, {6, 13, 13},
    };
    for (const auto& c : cases) {
        LocaleStatus s = c.before;
        mergeLocaleStatus(&s, c.code);
        EXPECT_EQ(s, c.after) << c.before << " + " << c.code;
    }
}

TEST(LocaleStatusTest, EveryCodeHasItsName)
{
    // The last three rows have no name of their own: 1 is a gap in the numbering, 15 lies past the
    // last error, and -1 is a negative number that is not one of the two warnings.
    const struct {
        LocaleStatus code;
        const char* name;
    } cases[] = {
        {0, "noError"}, {-127, "usingFallbackWarning"}, {-126, "usingDefaultWarning"}, {2, "unexpectedToken"},
        {3, "patternSyntaxError"}, {4, "parseError"}, {5, "invalidAttrValue"}, {6, "illegalArgumentError"},
        {7, "numberOverflowError"}, {8, "invalidCharFound"}, {9, "truncatedCharFound"}, {10, "indexOutOfBoundsError"},
        {11, "platformAPIFailed"}, {12, "unsupportedError"}, {13, "bufferOverflowError"}, {14, "memoryAllocationError"},
        {1, "errorCodeUnknown"}, {15, "errorCodeUnknown"}, {-1, "errorCodeUnknown"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(localeStatusName(c.code), c.name) << c.code;
}

} // namespace
} // namespace services::globalization
