// Locale resolution over a fixed list of platform locales (and, where said,
// ICU's own): match scores, the actual record of a request with its
// warnings and calendar keywords, the pair of requested and actual records,
// the enumeration of self-resolving locales, the preference ordering, and
// collation and case mapping over the resolved records.

#include "services/globalization/LocaleCollation.h"
#include "services/globalization/LocalePlatform.h"
#include "services/globalization/LocaleResolution.h"
#include "tests/gc/GCTestSupport.h"

#include <gtest/gtest.h>
#include <unicode/ucol.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace services::globalization {
namespace {

// The order matters, because the enumeration follows it. "en" and "de" stand beside forms with a
// region so that scoring has to choose, and some requested languages, such as "sr", are left out
// so that they reach the default.
const std::vector<std::string> kFixedLocales = {"en", "en_US", "en_GB", "fr_FR", "fr_CA", "de", "de_DE", "ja_JP",
                                                "zh_Hant_TW", "zh_Hans_CN", "ar_EG", "tr_TR"};

class LocaleResolutionTest : public ::testing::Test {
protected:
    // Declared before the platform so that it is built first and destroyed last.
    KKgc::test::ScopedHeap m_heap;
    // Installs the fixed list for the length of one test; "en_US" is its current locale, which
    // requests without a match fall back to.
    ScopedLocalePlatform m_platform {std::make_shared<FixedLocalePlatform>(kFixedLocales, "en_US")};
};

// Takes over a record that a call has already returned. It does not check a status and it accepts
// null.
struct Owned {
    LocaleObject* record = nullptr;
    explicit Owned(LocaleObject* r) : record(r) { }
    ~Owned() { LocaleObject::release(record); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    // A null record reads as "<null>", so a comparison fails with a readable message and does not
    // dereference null.
    std::string name() const { return record ? record->name : "<null>"; }
};

// The caller has to release the result; the tests do so by wrapping it in Owned at once. The
// status is not passed on.
LocaleObject* make(const char* id)
{
    LocaleStatus s;
    return LocaleObject::create(id, &s);
}

TEST_F(LocaleResolutionTest, ScoresAddUpComponentByComponent)
{
    // The full score is 0xC100 + 0x2000 + 0x1000 + 0x400 + 0x800 = 0xFD00. "en-AU" against "en-US"
    // misses the 0x2000 for the region and gets 0xDD00. "zh-TW" against "zh-Hans-CN" also loses
    // 0x4000 because the scripts differ, so its base is 0x8100. A different language gives 0 at
    // once.
    const struct {
        const char* requested;
        const char* candidate;
        // Names the service that asks. It selects the user-interface rules and tells which keyword
        // earns the extra 0x200. A keyword found on both sides adds 2 and one the candidate lacks
        // takes 1 away, so the last row is 0xFD00 - 1 + 2 = 0xFD01.
        const char* keyword;
        uint32_t score;
    } cases[] = {
        // Script and region through the likely values (0xC100 + 0x2000),
        // own region (0x1000), same variants (0x400), default region (0x800).
        {"en", "en-US", kCollationKeyword, 0xFD00},
        {"en", "en", kCollationKeyword, 0xED00},
        {"en", "fr", kCollationKeyword, 0},
        {"en-AU", "en-US", kCollationKeyword, 0xDD00},
        {"zh-TW", "zh-Hans-CN", kCollationKeyword, 0x8100 + 0x1000 + 0x400 + 0x800},
        // User-interface mode: both regions own or both likely.
        {"fr-CA", "fr-CA", kUserInterfaceKeyword, 0xED00},
        {"en", "en-GB", kUserInterfaceKeyword, 0xC500},
        // The service keyword, and the agreement of every keyword.
        {"de@calendar=buddhist", "de-DE@calendar=buddhist", kCalendarKeyword, 0xFD00 + 0x200 + 2},
        {"de@calendar=buddhist", "de-DE", kCalendarKeyword, 0xFD00 - 1},
        {"de@calendar=buddhist;numbers=latn", "de-DE@numbers=latn", kCalendarKeyword, 0xFD00 - 1 + 1 + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.requested) + " / " + c.candidate + " / " + c.keyword);
        LocaleStatus s = -1;
        EXPECT_EQ(localeIdMatchScore(c.requested, c.candidate, c.keyword, &s), c.score);
        EXPECT_EQ(s, status::kNoError);
    }
    LocaleStatus s = -1;
    // Two null identifiers count as identical, while two null records on the next line are an
    // illegal argument and score 0.
    EXPECT_EQ(localeIdMatchScore(nullptr, nullptr, kCollationKeyword, &s), kScoreIdentical);
    EXPECT_EQ(localeMatchScore(nullptr, nullptr, kCollationKeyword, &s), 0u);
    EXPECT_EQ(s, status::kIllegalArgument);
}

TEST_F(LocaleResolutionTest, RequestsResolveToTheBestAvailableLocale)
{
    // "de" goes to "de-DE" although the list has a plain "de", since a candidate in the default
    // region scores 0xFD00 against 0xED00. "en-AU" finds its language but not its region and gets
    // the fallback warning. "xx-YY" finds no language and gets the current locale with the default
    // warning.
    const struct {
        const char* requested;
        const char* keyword;
        // "i-default" and the empty identifier also give the current locale, but without a
        // warning. When an unknown calendar is dropped, its separator goes too: "collation=unihan"
        // stays alone whether it stood before or after the calendar.
        const char* actual;
        LocaleStatus status;
    } cases[] = {
        {"en", kCollationKeyword, "en-US", status::kNoError},
        {"EN_us", kCollationKeyword, "en-US", status::kNoError},
        {"en-AU", kCollationKeyword, "en-US", status::kUsingFallbackWarning},
        {"fr", kCollationKeyword, "fr-FR", status::kNoError},
        {"zh-TW", kCollationKeyword, "zh-Hant-TW", status::kNoError},
        {"zh_Hant", kCollationKeyword, "zh-Hant-TW", status::kNoError},
        {"i-default", kCollationKeyword, "en-US", status::kNoError},
        {"I-DEFAULT", kCollationKeyword, "en-US", status::kNoError},
        {"", kCollationKeyword, "en-US", status::kNoError},
        {"xx-YY", kCollationKeyword, "en-US", status::kUsingDefaultWarning},
        {"sr-Latn-RS", kCollationKeyword, "en-US", status::kUsingDefaultWarning},
        // Keywords: the calendar's platform name, or none without such a calendar.
        {"de@calendar=thai-buddhist", kCalendarKeyword, "de-DE@calendar=buddhist", status::kNoError},
        {"de@calendar=arabic;numbers=latn", kCalendarKeyword, "de-DE@calendar=islamic;numbers=latn", status::kNoError},
        {"de@calendar=civil-arabic", kCalendarKeyword, "de-DE@calendar=islamic-civil", status::kNoError},
        {"ja_JP@calendar=japanese", kCalendarKeyword, "ja-JP@calendar=japanese", status::kNoError},
        {"ja_JP@calendar=nonexistent", kCalendarKeyword, "ja-JP", status::kNoError},
        {"ja_JP@calendar=nonexistent;collation=unihan", kCalendarKeyword, "ja-JP@collation=unihan", status::kNoError},
        {"ja_JP@collation=unihan;calendar=nonexistent", kCalendarKeyword, "ja-JP@collation=unihan", status::kNoError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requested);
        // Filled by init and emptied by clear at the end of each pass; the pair has no reader
        // before init has succeeded.
        LocaleServiceLocales pair;
        Owned requested(make(c.requested));
        LocaleStatus s = -1;
        ASSERT_TRUE(LocaleServiceLocales::init(&pair, requested.record, c.keyword, &s));
        EXPECT_STREQ(pair.actual->name, c.actual);
        // The requested record keeps its own normalised name, even where the actual one is a
        // fallback.
        EXPECT_STREQ(pair.requested->name, requested.record->name);
        EXPECT_EQ(s, c.status);
        // A keyword request gets a platform locale of its own name.
        if (std::strchr(c.actual, '@')) {
            // An assertion, because the next line reads the identifier through this pointer.
            ASSERT_NE(pair.actual->platformLocale, nullptr);
            EXPECT_NE(std::strchr(platformLocaleIdentifier(pair.actual->platformLocale), '@'), nullptr);
        }
        // The record returned here is released by Owned, apart from the pair's own two. It is
        // destroyed after clear has run, so it must not depend on the pair.
        Owned copy(LocaleServiceLocales::getLocale(&pair, LocaleServiceLocales::kRequested, &s));
        EXPECT_EQ(copy.name(), requested.name());
        // 3 selects neither the requested nor the actual record.
        LocaleServiceLocales::getLocale(&pair, 3, &s);
        EXPECT_EQ(s, status::kIllegalArgument);
        LocaleServiceLocales::clear(&pair);
    }
}

TEST_F(LocaleResolutionTest, TheCurrentLocaleHasNoPlatformLocaleForCollation)
{
    LocaleStatus s = -1;
    Owned forCollation(createCurrentLocale(kCollationKeyword, &s));
    EXPECT_EQ(forCollation.name(), "en-US");
    // The keyword decides this: the same current locale has a platform locale when it is made for
    // the calendar.
    EXPECT_EQ(forCollation.record->platformLocale, nullptr);
    Owned forCalendar(createCurrentLocale(kCalendarKeyword, &s));
    ASSERT_NE(forCalendar.record->platformLocale, nullptr);
    // The platform identifier keeps its "_", while the record's name uses "-".
    EXPECT_STREQ(platformLocaleIdentifier(forCalendar.record->platformLocale), "en_US");
    // A request with no record stands for "i-default".
    LocaleServiceLocales pair;
    // Null is accepted as the request, and the call succeeds; null as the pair to fill, further
    // down, makes init return false.
    ASSERT_TRUE(LocaleServiceLocales::init(&pair, nullptr, kCollationKeyword, &s));
    EXPECT_STREQ(pair.requested->name, "i-default");
    EXPECT_STREQ(pair.actual->name, "en-US");
    LocaleServiceLocales::clear(&pair);
    EXPECT_FALSE(LocaleServiceLocales::init(nullptr, nullptr, kCollationKeyword, &s));
    EXPECT_EQ(s, status::kIllegalArgument);
}

TEST_F(LocaleResolutionTest, TheEnumerationListsTheLocalesThatResolveToThemselves)
{
    LocaleStatus s = -1;
    LocaleIdEnumerator* names = LocaleIdEnumerator::open(kCollationKeyword, &s);
    ASSERT_NE(names, nullptr);
    // The enumerator opens in front of the first entry, so next has to be called before current
    // gives a record.
    EXPECT_EQ(LocaleIdEnumerator::current(names, &s), nullptr);
    EXPECT_EQ(s, status::kIllegalArgument);
    std::vector<std::string> listed;
    while (LocaleIdEnumerator::next(names, &s)) {
        // Each call to current hands over a record that the caller releases, here at the end of
        // each pass.
        Owned entry(LocaleIdEnumerator::current(names, &s));
        listed.push_back(entry.name());
    }
    // Reaching the end is reported through the status as well as the result, so callers must not
    // take this code for a failure of the enumeration.
    EXPECT_EQ(s, status::kIndexOutOfBounds);
    // Calling next again after the end stays false and does not start over.
    EXPECT_FALSE(LocaleIdEnumerator::next(names, &s));
    LocaleIdEnumerator::close(names);
    // "en" and "de" resolve to their default-region locales.
    const std::vector<std::string> expected = {"en-US", "en-GB", "fr-FR", "fr-CA", "de-DE", "ja-JP",
                                               "zh-Hant-TW", "zh-Hans-CN", "ar-EG", "tr-TR"};
    // Twelve identifiers less the two that resolve elsewhere leave ten. The comparison also checks
    // that they come in the platform list's order.
    EXPECT_EQ(listed, expected);
}

TEST_F(LocaleResolutionTest, PreferenceOrderingMovesTheBestMatchesToTheFront)
{
    const struct {
        // Wishes, most wanted first. In the first row "fr-CA" brings its exact match and then
        // "fr-FR" to the front, and "en" then brings "en-GB".
        std::vector<const char*> want;
        std::vector<const char*> have;
        const char* keyword;
        std::vector<std::string> ordered;
        // How many entries at the front matched a wish. The rest follow behind them: "de" is
        // fourth in the first row and not counted. With no match or no wishes the list stays as it
        // was and the count is 0.
        int32_t count;
    } cases[] = {
        {{"fr-CA", "en"}, {"en-GB", "fr-FR", "de", "fr-CA"}, kUserInterfaceKeyword, {"fr-CA", "fr-FR", "en-GB", "de"}, 3},
        {{"de"}, {"fr"}, kUserInterfaceKeyword, {"fr"}, 0},
        {{}, {"fr"}, kUserInterfaceKeyword, {"fr"}, 0},
        {{"fr"}, {}, kUserInterfaceKeyword, {}, 0},
        // One group (en-GB scores above 0xBFFF against en): en's entries,
        // then en-GB's, pass by pass.
        {{"en", "en-GB"}, {"de", "en-GB", "en-US", "en"}, kCollationKeyword, {"en-US", "en", "en-GB", "de"}, 3},
    };
    for (const auto& c : cases) {
        // Working copies: the call reorders the array it is given, and the table is const.
        std::vector<const char*> want = c.want;
        std::vector<const char*> have = c.have;
        // The call gets no lengths, so a null pointer has to end both arrays, empty ones included.
        want.push_back(nullptr);
        have.push_back(nullptr);
        LocaleStatus s = -1;
        EXPECT_EQ(orderPreferredLocales(want.data(), have.data(), c.keyword, &s), c.count);
        // Leaves out the terminator and turns the pointers into strings, so that the comparison is
        // by content and not by address.
        std::vector<std::string> ordered(have.begin(), have.end() - 1);
        EXPECT_EQ(ordered, c.ordered);
    }
}

TEST_F(LocaleResolutionTest, CollationFlagsMakeThePlatformOptions)
{
    using namespace collation;
    namespace o = compareoptions;
    // The flags pass through two steps: first to platform options, then from those to ICU
    // attributes. The flags for symbols and kana type have no option, so they are already lost
    // after the first step and the strength stays tertiary.
    const struct {
        int32_t flags;
        int32_t options;
        int32_t strength;
        // Lowering the strength also drops case differences, so the case level brings them back
        // when only diacritics or width are ignored. With kIgnoreCase in the set it stays off.
        bool caseLevel;
    } cases[] = {
        {0, o::kLocalized, UCOL_TERTIARY, false},
        {kIgnoreCase, o::kLocalized | o::kCaseInsensitive, UCOL_SECONDARY, false},
        {kIgnoreDiacritics, o::kLocalized | o::kDiacriticInsensitive, UCOL_PRIMARY, true},
        {kIgnoreCharacterWidth, o::kLocalized | o::kWidthInsensitive, UCOL_SECONDARY, true},
        {kIgnoreCase | kIgnoreDiacritics, o::kLocalized | o::kCaseInsensitive | o::kDiacriticInsensitive, UCOL_PRIMARY, false},
        {kIgnoreSymbols | kIgnoreKanaType, o::kLocalized, UCOL_TERTIARY, false},
        {kNumericComparison, o::kLocalized | o::kNumerically, UCOL_TERTIARY, false},
        {31, o::kLocalized | o::kCaseInsensitive | o::kDiacriticInsensitive | o::kWidthInsensitive, UCOL_PRIMARY, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compareOptionsFor(c.flags), c.options) << c.flags;
        // Takes the options just computed for the flags, not the flags themselves, so the row
        // checks both steps together.
        const IcuCollationAttributes a = icuAttributesFor(c.options);
        EXPECT_EQ(a.strength, c.strength) << c.flags;
        EXPECT_EQ(a.caseLevel, c.caseLevel) << c.flags;
        EXPECT_EQ(a.numeric, (c.flags & kNumericComparison) != 0) << c.flags;
    }
}

TEST_F(LocaleResolutionTest, CollatorAttributesAndComparisons)
{
    using namespace collation;
    Owned requested(make("fr-FR"));
    LocaleStatus s = -1;
    LocaleCollator* collator = LocaleCollator::open(requested.record, &s);
    ASSERT_NE(collator, nullptr);
    EXPECT_EQ(s, status::kNoError);
    // An exact match carries the platform's own locale, unlike the current locale made for
    // collation in the test above.
    EXPECT_STREQ(platformLocaleIdentifier(collator->locales.actual->platformLocale), "fr_FR");
    // Bad flags change nothing; symbols and kana type are kept but unsupported.
    LocaleCollator::setAttribute(collator, 3, true, &s);
    EXPECT_EQ(s, status::kIllegalArgument);
    LocaleCollator::setAttribute(collator, 64, true, &s);
    EXPECT_EQ(s, status::kIllegalArgument);
    EXPECT_EQ(collator->flags, 0);
    for (int32_t flag : {kIgnoreSymbols, kIgnoreKanaType}) {
        LocaleCollator::setAttribute(collator, flag, true, &s);
        EXPECT_EQ(s, status::kUnsupported);
        // The flag is stored although setAttribute reported kUnsupported, so that status does not
        // mean that nothing changed.
        EXPECT_EQ(LocaleCollator::getAttribute(collator, flag, &s), 1);
        EXPECT_EQ(s, status::kNoError);
    }
    LocaleCollator::setMode(collator, kMatchingMode, &s);
    EXPECT_EQ(s, status::kNoError);
    // Matching mode turns on the five low bits together: 1 + 2 + 4 + 8 + 16 = 31. Symbols and kana
    // type are among them, yet the mode reports no error for them.
    EXPECT_EQ(collator->flags, 31);
    // The stored options have to follow every change of the flags, or comparisons would go on
    // using the old ones.
    EXPECT_EQ(*collator->compareOptions, compareOptionsFor(31));
    LocaleCollator::setMode(collator, 2, &s);
    EXPECT_EQ(s, status::kIllegalArgument);
    LocaleCollator::setMode(collator, kSortingMode, &s);
    EXPECT_EQ(collator->flags, 0);

    const struct {
        const char16_t* a;
        // A length of -1 means the string runs to its terminator. Otherwise the length limits it:
        // "abc" and "abd" are equal at length 2. A NUL inside the length also ends the string, so
        // "a\0z" and "a\0b" both compare as "a".
        int32_t lengthA;
        const char16_t* b;
        int32_t lengthB;
        // "file10" sorts before "file9" by characters, since 1 comes before 9, and after it with
        // kNumericComparison, since 10 is greater than 9. With kIgnoreCharacterWidth the wide
        // small a equals "a", but the wide capital still differs by case.
        int32_t flags;
        int32_t result;
    } cases[] = {
        {u"", 0, u"a", 1, 0, -1},
        {u"a", 1, u"", 0, 0, 1},
        {u"", 0, u"", 0, 0, 0},
        {u"a\0z", 3, u"a\0b", 3, 0, 0},
        {u"a\0z", 3, u"", -1, 0, 1},
        {u"abc", 2, u"abd", 2, 0, 0},
        {u"resume", -1, u"Résumé", -1, 0, -1},
        {u"resume", -1, u"Résumé", -1, 31, 0},
        {u"resume", -1, u"résumé", -1, kIgnoreDiacritics, 0},
        {u"resume", -1, u"Resume", -1, kIgnoreDiacritics, -1},
        {u"a", -1, u"A", -1, kIgnoreCase, 0},
        {u"a", -1, u"\uFF41", -1, kIgnoreCharacterWidth, 0},
        {u"a", -1, u"\uFF21", -1, kIgnoreCharacterWidth, -1},
        {u"file10", -1, u"file9", -1, 0, -1},
        {u"file10", -1, u"file9", -1, kNumericComparison, 1},
    };
    for (const auto& c : cases) {
        // Sets or clears every flag up to kNumericComparison, so that no row inherits flags from
        // the one before. Setting only the row's own flags would leave earlier ones on.
        for (int32_t flag = 1; flag <= kNumericComparison; flag <<= 1)
            LocaleCollator::setAttribute(collator, flag, (c.flags & flag) != 0, &s);
        EXPECT_EQ(localeCompareStrings(collator, c.a, c.lengthA, c.b, c.lengthB, &s), c.result)
            << std::u16string(c.a).size() << " flags " << c.flags;
        EXPECT_EQ(s, status::kNoError);
    }
    // A null string is refused even with length 0, while an empty string of length 0 is a valid
    // operand.
    localeCompareStrings(collator, nullptr, 0, u"a", 1, &s);
    EXPECT_EQ(s, status::kIllegalArgument);
    LocaleCollator::close(collator);
}

TEST_F(LocaleResolutionTest, CaseMappingFollowsTheActualLocale)
{
    // The mapped text may be longer than the source: "straße" has 6 units and "STRASSE" 7, and
    // U+0130 becomes two units under the root rules. Turkish keeps the dotted and the dotless i
    // apart in both directions.
    const struct {
        const char* requested;
        const char16_t* source;
        bool toLower;
        const char16_t* mapped;
    } cases[] = {
        {"de-DE", u"straße", false, u"STRASSE"},
        {"tr-TR", u"i", false, u"\u0130"},
        {"tr-TR", u"\u0130I", true, u"i\u0131"},
        {"i-default", u"i", false, u"I"},
        {"i-default", u"\u0130", true, u"i\u0307"},
        // The current locale: root rules, whatever the current locale is.
        {"xx", u"i", false, u"I"},
        {"de-DE", u"", false, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requested);
        Owned requested(make(c.requested));
        LocaleStatus s = -1;
        LocaleCaseMapper* mapper = LocaleCaseMapper::open(requested.record, &s);
        ASSERT_NE(mapper, nullptr);
        // A null buffer with capacity 0 asks for the size needed, terminator included: 8 for
        // "STRASSE" and 1 for the empty source.
        const int32_t size = localeChangeCase(mapper, nullptr, 0, c.source, -1, &s, c.toLower);
        EXPECT_EQ(size, int32_t(std::u16string(c.mapped).size() + 1));
        // Exactly the size reported and filled with "#", so the terminator found later has to come
        // from the mapping.
        std::u16string out(size_t(size), u'#');
        EXPECT_EQ(localeChangeCase(mapper, out.data(), size, c.source, -1, &s, c.toLower), size);
        EXPECT_EQ(s, status::kNoError);
        // Reading through c_str stops at the terminator, which is itself one of the units counted
        // in out.
        EXPECT_EQ(std::u16string(out.c_str()), c.mapped);
        LocaleCaseMapper::close(mapper);
    }
    // Buffers and arguments.
    Owned requested(make("de-DE"));
    LocaleStatus s = -1;
    LocaleCaseMapper* mapper = LocaleCaseMapper::open(requested.record, &s);
    char16_t small[4] = {u'#', u'#', u'#', u'#'};
    // "STRASSE" needs 8 units and is offered 3 of the array's 4, so the last one can show a write
    // past the capacity.
    EXPECT_EQ(localeChangeCase(mapper, small, 3, u"straße", -1, &s, false), 0);
    EXPECT_EQ(s, status::kBufferOverflow);
    // On overflow the result is emptied, not cut short.
    EXPECT_EQ(small[0], 0);
    EXPECT_EQ(small[3], u'#');
    // A negative capacity is a number overflow here, whereas LocaleObject::getComponent reports a
    // buffer overflow for it.
    EXPECT_EQ(localeChangeCase(mapper, small, -1, u"a", -1, &s, false), 0);
    EXPECT_EQ(s, status::kNumberOverflow);
    // A null buffer is allowed only together with capacity 0, as in the size query above.
    EXPECT_EQ(localeChangeCase(mapper, nullptr, 2, u"a", -1, &s, false), 0);
    EXPECT_EQ(s, status::kIllegalArgument);
    EXPECT_EQ(localeChangeCase(mapper, small, 4, nullptr, -1, &s, false), 0);
    EXPECT_EQ(s, status::kIllegalArgument);
    // The source ends at a NUL inside its length.
    EXPECT_EQ(localeChangeCase(mapper, small, 4, u"ab\0c", 4, &s, false), 3);
    EXPECT_EQ(std::u16string(small), u"AB");
    LocaleCaseMapper::close(mapper);
}

// ICU's own list: every platform identifier is cached, its name the
// identifier with "-" for "_" (ICU's identifiers are already in canonical case).
TEST(LocaleResolutionIcuTest, TheCacheHoldsEveryIcuLocale)
{
    // There is no fixture here, so the test sets up its own heap, again before the platform.
    KKgc::test::ScopedHeap heap;
    ScopedLocalePlatform platform(std::make_shared<IcuLocalePlatform>("en_US"));
    // Asks a separate platform object for the list, so the expected values do not come from the
    // cache under test.
    const std::vector<std::string> identifiers = IcuLocalePlatform("en_US").availableLocaleIdentifiers();
    // The platform has to be installed by now, because the cache is filled from its list.
    std::shared_ptr<const AvailableLocales> cache = loadAvailableLocaleIds();
    // An assertion, because the loop uses the same index for both lists; the cache has to keep the
    // platform's order and drop nothing.
    ASSERT_EQ(cache->count(), identifiers.size());
    // Keeps the loop from passing on an empty or very short list.
    ASSERT_GT(identifiers.size(), 500u);
    for (size_t i = 0; i < identifiers.size(); ++i) {
        std::string expected = identifiers[i];
        for (char& c : expected)
            if (c == '_')
                c = '-';
        EXPECT_EQ(cache->at(i)->name, expected);
        // The cached record still leads back to the platform's own spelling with "_", although its
        // name has been rewritten.
        EXPECT_STREQ(platformLocaleIdentifier(cache->at(i)->platformLocale), identifiers[i].c_str());
    }
}

} // namespace
} // namespace services::globalization
