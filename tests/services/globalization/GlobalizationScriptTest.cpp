// zolvo.globalization as script code sees it: LocaleID, Collator and
// StringTools through the bound classes (probe expressions, an assembled
// block whose string literals are the movie's own constants, and calls on
// the typed layer), over a fixed list of platform locales and over ICU's.
// CLDR's collation conformance lines and python3's case mapping are the
// outside oracles.

#include "scriptblocks/player/ids/CollatorIds.h"
#include "scriptblocks/player/ids/LocaleIDIds.h"
#include "scriptblocks/player/ids/StringToolsIds.h"
#include "services/globalization/LocalePlatform.h"
#include "services/globalization/LocaleResolution.h"
#include "tests/services/globalization/ScriptCalls.h"
#include "tests/player/vm/BoundPlayerProgram.h"
#include "tests/tools/tvxprobe/ProbeCases.h"
#include "vm/builtins/vector/VectorClass.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/strings/StringCopies.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using namespace qorex;
using Kind = qorex::tvxrun::Outcome::Kind;
namespace classes = qorex::scriptblocks::player::classes;
namespace g = services::globalization;

// Twelve entries in underscore form, and their order matters: getAvailableLocaleIDNames is
// expected to give them back hyphenated in this same order. The bare "en" and "de" drop out there
// because en_US and de_DE stand beside them, which leaves the ten names that the joined string and
// the length probe check. Adding or moving an entry changes both of those expectations.
const std::vector<std::string> kFixedLocales = {"en", "en_US", "en_GB", "fr_FR", "fr_CA", "de", "de_DE", "ja_JP",
                                                "zh_Hant_TW", "zh_Hans_CN", "ar_EG", "tr_TR"};

// "en_US" is the platform's default here. It is what "i-default", an empty name and an unmatched
// "xx-YY" come out as in the service tests, hyphenated to "en-US".
std::shared_ptr<const g::LocalePlatform> fixedPlatform()
{
    return std::make_shared<g::FixedLocalePlatform>(kFixedLocales, "en_US");
}

// Parsing changes only the spelling: "en_us" becomes "en-US" and "xx-YY" stays as it is, both with
// noError. The probes with two dots expect the status left by the call itself. For getScript that
// differs from the status after construction: "Latn" does not occur in "en_us", so the call
// answers but leaves usingFallbackWarning, while the same ID just built reads noError.
TEST(GlobalizationScript, LocaleIdParsesWithoutResolving)
{
    // Held in a named local so that the fixed list stays in place until the last probe has run; a
    // temporary would be destroyed at the end of its own statement.
    g::ScopedLocalePlatform platform(fixedPlatform());
    qorex::tvxprobe::test::expectPlayerOutcomes({
        {"new zolvo.globalization.LocaleID(\"en_us\").name", Kind::Returned, "en-US"},
        {"new zolvo.globalization.LocaleID(\"en_us\").getLanguage()", Kind::Returned, "en"},
        {"new zolvo.globalization.LocaleID(\"en_us\").getRegion()", Kind::Returned, "US"},
        {"new zolvo.globalization.LocaleID(\"en_us\")..getRegion().lastOperationStatus", Kind::Returned, "noError"},
        {"new zolvo.globalization.LocaleID(\"en_us\").getScript()", Kind::Returned, "Latn"},
        {"new zolvo.globalization.LocaleID(\"en_us\")..getScript().lastOperationStatus", Kind::Returned, "usingFallbackWarning"},
        {"new zolvo.globalization.LocaleID(\"en_us\").lastOperationStatus", Kind::Returned, "noError"},
        {"new zolvo.globalization.LocaleID(\"sl_it_rozaj_biske\").getVariant()", Kind::Returned, "ROZAJ-BISKE"},
        // Not resolved: a language no platform has keeps its name.
        {"new zolvo.globalization.LocaleID(\"xx-YY\").name", Kind::Returned, "xx-YY"},
        {"new zolvo.globalization.LocaleID(\"xx-YY\").lastOperationStatus", Kind::Returned, "noError"},
        {"new zolvo.globalization.LocaleID(\"ar-EG\").isRightToLeft()", Kind::Returned, "true"},
        {"new zolvo.globalization.LocaleID(\"he\").isRightToLeft()", Kind::Returned, "true"},
        {"new zolvo.globalization.LocaleID(\"mn-Mong\").isRightToLeft()", Kind::Returned, "false"},
        {"new zolvo.globalization.LocaleID(\"en\").isRightToLeft()", Kind::Returned, "false"},
        // The direction's own status is always noError.
        {"new zolvo.globalization.LocaleID(\"mn\")..isRightToLeft().lastOperationStatus", Kind::Returned, "noError"},
        {"new zolvo.globalization.LocaleID(\"zh-Hant-TW@collation=stroke\").getKeysAndValues().collation", Kind::Returned, "stroke"},
        {"new zolvo.globalization.LocaleID(\"en@calendar\").getKeysAndValues().calendar", Kind::Returned, ""},
        {"new zolvo.globalization.LocaleID(\"en@calendar\")..getKeysAndValues().lastOperationStatus", Kind::Returned, "unexpectedToken"},
        {"new zolvo.globalization.LocaleID(null)", Kind::Raised, "TypeError #2007"},
        {"zolvo.globalization.LocaleID.DEFAULT", Kind::Returned, "i-default"},
        {"zolvo.globalization.LastOperationStatus.USING_DEFAULT_WARNING", Kind::Returned, "usingDefaultWarning"},
        {"zolvo.globalization.CollatorMode.MATCHING", Kind::Returned, "matching"},
    });
}

// The rows cover three outcomes of resolution. "en" gives en-US with noError, "en-AU" finds no
// entry of its own and reports usingFallbackWarning, and "xx-YY" matches no language and takes the
// default with usingDefaultWarning. "i-default" also lands on en-US, but as a request for the
// default, so "I-DEFAULT" reports noError in any letter case. The requested name keeps what was
// asked for, with "en_GB" hyphenated to "en-GB".
TEST(GlobalizationScript, ServicesResolveTheirLocale)
{
    g::ScopedLocalePlatform platform(fixedPlatform());
    // Non-ASCII letters are spelled as UTF-8 bytes. The literal for "straße" is split before its
    // last "e" because a hex escape takes every hex digit that follows: joined up, the escape
    // would swallow the "e" and no longer fit in a char.
    qorex::tvxprobe::test::expectPlayerOutcomes({
        {"new zolvo.globalization.Collator(\"en\").actualLocaleIDName", Kind::Returned, "en-US"},
        {"new zolvo.globalization.Collator(\"en\").requestedLocaleIDName", Kind::Returned, "en"},
        {"new zolvo.globalization.Collator(\"en_GB\").requestedLocaleIDName", Kind::Returned, "en-GB"},
        {"new zolvo.globalization.Collator(\"en\").lastOperationStatus", Kind::Returned, "noError"},
        {"new zolvo.globalization.Collator(\"en-AU\").lastOperationStatus", Kind::Returned, "usingFallbackWarning"},
        {"new zolvo.globalization.Collator(\"xx-YY\").actualLocaleIDName", Kind::Returned, "en-US"},
        {"new zolvo.globalization.Collator(\"xx-YY\").lastOperationStatus", Kind::Returned, "usingDefaultWarning"},
        {"new zolvo.globalization.Collator(\"i-default\").actualLocaleIDName", Kind::Returned, "en-US"},
        {"new zolvo.globalization.Collator(\"i-default\").requestedLocaleIDName", Kind::Returned, "i-default"},
        {"new zolvo.globalization.StringTools(\"I-DEFAULT\").lastOperationStatus", Kind::Returned, "noError"},
        {"new zolvo.globalization.StringTools(\"\").actualLocaleIDName", Kind::Returned, "en-US"},
        {"new zolvo.globalization.StringTools(\"tr\").actualLocaleIDName", Kind::Returned, "tr-TR"},
        {"new zolvo.globalization.Collator(null)", Kind::Raised, "TypeError #2007"},
        {"new zolvo.globalization.StringTools(null)", Kind::Raised, "TypeError #2007"},
        {"zolvo.globalization.Collator.getAvailableLocaleIDNames().join(\",\")", Kind::Returned,
         "en-US,en-GB,fr-FR,fr-CA,de-DE,ja-JP,zh-Hant-TW,zh-Hans-CN,ar-EG,tr-TR"},
        {"zolvo.globalization.StringTools.getAvailableLocaleIDNames().length", Kind::Returned, "10"},
        // Comparisons: empty texts first; the sorting default tells accents apart.
        {"new zolvo.globalization.Collator(\"en\").compare(\"\", \"a\")", Kind::Returned, "-1"},
        {"new zolvo.globalization.Collator(\"en\").compare(\"a\", \"\")", Kind::Returned, "1"},
        {"new zolvo.globalization.Collator(\"en\").compare(\"\", \"\")", Kind::Returned, "0"},
        {"new zolvo.globalization.Collator(\"en\").equals(\"resume\", \"R\xC3\xA9sum\xC3\xA9\")", Kind::Returned, "false"},
        {"new zolvo.globalization.Collator(\"en\").compare(null, \"a\")", Kind::Raised, "TypeError #2007"},
        {"new zolvo.globalization.Collator(\"en\").equals(\"a\", null)", Kind::Raised, "TypeError #2007"},
        // Case mapping.
        {"new zolvo.globalization.StringTools(\"de-DE\").toUpperCase(\"stra\xC3\x9F" "e\")", Kind::Returned, "STRASSE"},
        {"new zolvo.globalization.StringTools(\"tr-TR\").toUpperCase(\"i\")", Kind::Returned, "\u0130"},
        {"new zolvo.globalization.StringTools(\"i-default\").toUpperCase(\"i\")", Kind::Returned, "I"},
        {"new zolvo.globalization.StringTools(\"tr-TR\").toLowerCase(\"I\")", Kind::Returned, "\u0131"},
        {"new zolvo.globalization.StringTools(\"de-DE\").toUpperCase(\"\")", Kind::Returned, ""},
        {"new zolvo.globalization.StringTools(\"xx\").toUpperCase(\"i\")", Kind::Returned, "I"},
        {"new zolvo.globalization.StringTools(\"de-DE\").toUpperCase(null)", Kind::Raised, "TypeError #2007"},
        {"new zolvo.globalization.StringTools(\"de-DE\")..toUpperCase(\"x\").lastOperationStatus", Kind::Returned, "noError"},
    });
}


// The modes as a movie's code passes them: its literals are its pool's
// interned constants, a concatenation is a string made at run time.
const char* const kModeProgram = R"(
.method matching
    .param *
.method concatenated
    .param *
.method sortingByDefault
    .param *
.method nullMode
    .param *
.method init
.body init max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    returnvoid
.body matching max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.globalization"), "Collator")
    getlocal1
    pushstring "matching"
    constructprop qname(package("zolvo.globalization"), "Collator"), 2
    returnvalue
.body concatenated max_stack=4 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.globalization"), "Collator")
    getlocal1
    pushstring "match"
    pushstring "ing"
    add
    constructprop qname(package("zolvo.globalization"), "Collator"), 2
    returnvalue
.body sortingByDefault max_stack=2 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.globalization"), "Collator")
    getlocal1
    constructprop qname(package("zolvo.globalization"), "Collator"), 1
    returnvalue
.body nullMode max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.globalization"), "Collator")
    getlocal1
    pushnull
    constructprop qname(package("zolvo.globalization"), "Collator"), 2
    returnvalue
.script init
    .trait method "matching" matching
    .trait method "concatenated" concatenated
    .trait method "sortingByDefault" sortingByDefault
    .trait method "nullMode" nullMode
)";

// A mode counts by the identity of its string, not by its characters. The pool's "matching" is
// accepted, while "match" + "ing" joined at run time has equal text and still raises 1508. A null
// mode is told apart from a wrong one by its own error, 2007.
TEST(GlobalizationScript, ModesAreTheCoresConstantsByIdentity)
{
    g::ScopedLocalePlatform platform(fixedPlatform());
    // The player is built on the fixture by reference, so the fixture is declared first; locals
    // are destroyed in reverse order, and the player therefore goes before what it stands on.
    PlayerFixture fixture;
    BoundPlayer bound(fixture);
    bound.enter([&] {
        // The four methods called below come from this program, so it has to load first. A failing
        // ASSERT inside the lambda returns from the lambda alone, which is enough here because all
        // the calls that depend on the load are inside it too.
        ASSERT_TRUE(bound.load(kModeProgram, true));
        Script s(bound);
        const Atom resume = s.text("resume");
        const Atom accented = s.text("R\xC3\xA9sum\xC3\xA9");
        // "fr" goes in as the method's local 1 and resolves to fr-FR from the fixed list. Matching
        // mode starts with case and accents ignored, so "resume" equals "Résumé"; numeric
        // comparison stays off until it is set.
        Atom matching = bound.call("matching", {s.text("fr")});
        EXPECT_EQ(s.call(matching, "equals", {resume, accented}), kTrueAtom);
        EXPECT_EQ(s.read(matching, "ignoreCase"), "true");
        EXPECT_EQ(s.read(matching, "numericComparison"), "false");
        // Resolution and mode statuses merged (the mode's are not reported).
        EXPECT_EQ(s.read(matching, "lastOperationStatus"), "noError");
        // The other side of the merged status: the mode is still accepted, yet the locale's
        // warning shows through, so the noError above comes from "fr" resolving cleanly and is not
        // a fixed answer.
        EXPECT_EQ(s.read(bound.call("matching", {s.text("xx-YY")}), "lastOperationStatus"), "usingDefaultWarning");
        // Built with the locale alone. The omitted mode means sorting, where the same pair of
        // words that matched above is unequal.
        Atom sorting = bound.call("sortingByDefault", {s.text("fr")});
        EXPECT_EQ(s.call(sorting, "equals", {resume, accented}), kFalseAtom);
        EXPECT_EQ(s.read(sorting, "ignoreDiacritics"), "false");

        Thrown concatenated = bound.callRaising("concatenated", {s.text("fr")});
        EXPECT_TRUE(concatenated.raised);
        EXPECT_EQ(concatenated.id, 1508);
        Thrown none = bound.callRaising("nullMode", {s.text("fr")});
        EXPECT_EQ(none.id, 2007);
    });
}

TEST(GlobalizationScript, CollatorSettingsAndTheirStatuses)
{
    g::ScopedLocalePlatform platform(fixedPlatform());
    PlayerFixture fixture;
    BoundPlayer bound(fixture);
    bound.enter([&] {
        Script s(bound);
        Atom c = s.make(classes::Collator::id, {s.text("en-US")});
        const Atom file9 = s.text("file9");
        const Atom file10 = s.text("file10");
        // Without numeric comparison the texts part at the fifth character, and "9" sorts after
        // "1", hence 1. With it on, the digits are read as the numbers 9 and 10 and the answer
        // turns to -1. The setting stays on for this collator through the rest of the test.
        EXPECT_EQ(s.asText(s.call(c, "compare", {file9, file10})), "1");
        s.set(c, "numericComparison", kTrueAtom);
        EXPECT_EQ(s.read(c, "lastOperationStatus"), "noError");
        EXPECT_EQ(s.asText(s.call(c, "compare", {file9, file10})), "-1");

        // A text ends at a NUL unit.
        EXPECT_EQ(s.asText(s.call(c, "compare", {s.text16(std::u16string(u"a\0z", 3)), s.text16(u"a")})), "0");
        // The length of 2 has to be given: built from the pointer alone, the u16string would
        // itself stop at the NUL and the test would pass an empty text instead of one with a NUL
        // inside. Cut at its first unit, the text compares as empty and sorts before "a".
        EXPECT_EQ(s.asText(s.call(c, "compare", {s.text16(std::u16string(u"\0z", 2)), s.text16(u"a")})), "-1");
        Atom upper = s.make(classes::StringTools::id, {s.text("de-DE")});
        // Case mapping cuts its input the same way: of the five units only the two before the NUL
        // are mapped, and the result does not carry the rest along.
        EXPECT_EQ(s.asText(s.call(upper, "toUpperCase", {s.text16(std::u16string(u"ab\0cd", 5))})), "AB");

        // Unsupported settings are kept; reading a setting keeps the status.
        for (const char* unsupported : {"ignoreKanaType", "ignoreSymbols"}) {
            SCOPED_TRACE(unsupported);
            // The order of these steps matters. The set leaves unsupportedError, and the four
            // reads in between must not disturb it, which is why the status is read a second time
            // after them. On the second pass the first unsupported setting is still true.
            s.set(c, unsupported, kTrueAtom);
            EXPECT_EQ(s.read(c, "lastOperationStatus"), "unsupportedError");
            EXPECT_EQ(s.read(c, unsupported), "true");
            EXPECT_EQ(s.read(c, "ignoreCase"), "false");
            EXPECT_EQ(s.read(c, "actualLocaleIDName"), "en-US");
            EXPECT_EQ(s.read(c, "lastOperationStatus"), "unsupportedError");
            // The result is dropped; the call is made for its status. A comparison replaces the
            // earlier unsupportedError with noError even though the unsupported setting is still
            // kept as true.
            s.call(c, "compare", {file9, file10});
            EXPECT_EQ(s.read(c, "lastOperationStatus"), "noError");
        }

        // Each pair differs in just the one respect its setting covers: letter case, accents, or
        // width, where U+FF41 is the fullwidth form of "a". The pair is therefore unequal by
        // default and becomes equal through that setting alone.
        const struct {
            const char* setting;
            const char16_t* a;
            const char16_t* b;
        } equalOnlyWith[] = {
            {"ignoreCase", u"a", u"A"},
            {"ignoreDiacritics", u"resume", u"r\u00e9sum\u00e9"},
            {"ignoreCharacterWidth", u"a", u"\uFF41"},
        };
        for (const auto& e : equalOnlyWith) {
            SCOPED_TRACE(e.setting);
            // A new collator for each row, so that a setting from an earlier row, or those already
            // made on the collator above, cannot be what makes the pair equal.
            Atom fresh = s.make(classes::Collator::id, {s.text("en-US")});
            EXPECT_EQ(s.call(fresh, "equals", {s.text16(e.a), s.text16(e.b)}), kFalseAtom);
            s.set(fresh, e.setting, kTrueAtom);
            EXPECT_EQ(s.read(fresh, e.setting), "true");
            EXPECT_EQ(s.call(fresh, "equals", {s.text16(e.a), s.text16(e.b)}), kTrueAtom);
            // Switching the setting back off must make the pair unequal again. This catches a
            // comparison that goes on using the state built for the earlier value.
            s.set(fresh, e.setting, kFalseAtom);
            EXPECT_EQ(s.call(fresh, "equals", {s.text16(e.a), s.text16(e.b)}), kFalseAtom);
        }
    });
}

// The result follows the order of the wanted list, and each wanted language brings its relatives
// from the second list. In the first case "fr-CA" takes fr-CA and then fr-FR, "en" takes en-GB,
// and "de" was not asked for and drops out. In the fourth, en-GB stands early among the available
// names but comes last, after the two that go with the first wish, "en". No common language, or an
// empty wish list, gives an empty result.
TEST(GlobalizationScript, DeterminePreferredLocales)
{
    g::ScopedLocalePlatform platform(fixedPlatform());
    PlayerFixture fixture;
    BoundPlayer bound(fixture);
    bound.enter([&] {
        Script s(bound);
        // determinePreferredLocales is a static method, so it is called on the class object and no
        // LocaleID is built.
        const Atom cls = s.classObject(classes::LocaleID::id);
        const struct {
            std::vector<const char*> want;
            std::vector<const char*> have;
            const char* keyword;   // null: the default
            std::vector<std::string> result;
        } cases[] = {
            {{"fr-CA", "en"}, {"en-GB", "fr-FR", "de", "fr-CA"}, nullptr, {"fr-CA", "fr-FR", "en-GB"}},
            {{"de"}, {"fr"}, nullptr, {}},
            {{}, {"fr"}, nullptr, {}},
            {{"en", "en-GB"}, {"de", "en-GB", "en-US", "en"}, "collation", {"en-US", "en", "en-GB"}},
            // A null element reads "null", a language no one has.
            {{nullptr, "de"}, {"de-AT", "null"}, nullptr, {"null", "de-AT"}},
        };
        for (const auto& c : cases) {
            // The keyword is left out of the argument list when the case has none. Passing null in
            // its place would not select the default, since an explicit null keyword raises 2007,
            // as the last check below shows.
            std::vector<Atom> args {s.strings(c.want), s.strings(c.have)};
            if (c.keyword)
                args.push_back(s.text(c.keyword));
            EXPECT_EQ(s.elements(s.call(cls, "determinePreferredLocales", args)), c.result);
        }
        // A valid list fills the other places, so the null under test is the one argument that can
        // raise. The keyword's null is the string null, the lists' is the object null.
        const Atom some = s.strings({"en"});
        EXPECT_EQ(bound.raisedBy([&] { s.call(cls, "determinePreferredLocales", {kNullObjectAtom, some}); }).id, 2007);
        EXPECT_EQ(bound.raisedBy([&] { s.call(cls, "determinePreferredLocales", {some, kNullObjectAtom}); }).id, 2007);
        EXPECT_EQ(bound.raisedBy([&] { s.call(cls, "determinePreferredLocales", {some, some, kNullStringAtom}); }).id, 2007);
    });
}

// The list of available locales is held for the whole process: building a service loads it, and
// tearing the player and its fixture down drops it again.
TEST(GlobalizationScript, TheCacheGoesWithTheProcessGlobals)
{
    g::ScopedLocalePlatform platform(fixedPlatform());
    // Checked first because the state is shared with the other tests in this process; if one of
    // them had left the list loaded, the check after the construction would prove nothing.
    ASSERT_FALSE(g::availableLocalesLoaded());
    {
        // This inner block sets the moment of teardown. The list is still loaded after enter
        // returns, while the fixture lives, and must be gone once the block closes.
        PlayerFixture fixture;
        BoundPlayer bound(fixture);
        bound.enter([&] {
            Script s(bound);
            s.make(classes::Collator::id, {s.text("en")});
        });
        EXPECT_TRUE(g::availableLocalesLoaded());
    }
    EXPECT_FALSE(g::availableLocalesLoaded());
}

// The code points of a CollationTest line ("0061 0308;..." or "0061 0308").
std::u16string collationLine(const std::string& line)
{
    std::u16string units;
    // With no ";" in the line, find gives npos and substr then takes the whole line, so both forms
    // go through the same code.
    std::istringstream fields(line.substr(0, line.find(';')));
    std::string hex;
    while (fields >> hex) {
        const unsigned long cp = std::stoul(hex, nullptr, 16);
        // Code points above U+FFFF become a surrogate pair. For U+101FD the offset is 0x1FD: its
        // upper bits are 0, giving D800, and its lower ten bits give DDFD. A surrogate listed on
        // its own in the data falls to the other branch and stays a single unit.
        if (cp >= 0x10000) {
            units.push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
            units.push_back(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            units.push_back(char16_t(cp));
        }
    }
    return units;
}

std::string hexLine(const std::u16string& units)
{
    std::string out;
    // Room for a space, four hex digits and the terminator; a 16-bit unit cannot print wider than
    // FFFF. Units are printed, not code points, so a supplementary character shows up as its two
    // surrogates.
    char unit[8];
    for (char16_t u : units) {
        std::snprintf(unit, sizeof unit, "%s%04X", out.empty() ? "" : " ", unsigned(u));
        out += unit;
    }
    return out;
}

// The code points whose root order ICU 72's CLDR (42, on Unicode 15)
// changed from CLDR 41's test data: lines that hold one are skipped.
constexpr char32_t kCldrDrift[] = {0x0F82, 0x0F83, 0x1D89, 0xF909, 0x101FD, 0x2B739};

bool holdsDrift(const std::u16string& units)
{
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t cp = units[i];
        // Joins a surrogate pair so it can be found in the list: D86D DF39 gives 0x10000 + (0x6D
        // << 10) + 0x339 = 0x2B739. The bound on i + 1 is tested before the next unit is read, and
        // an unpaired surrogate is looked up as itself. The low half is consumed by the ++i in the
        // next statement, so the loop does not visit it again.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (char32_t(units[++i]) - 0xDC00);
        if (std::find(std::begin(kCldrDrift), std::end(kCldrDrift), cp) != std::end(kCldrDrift))
            return true;
    }
    return false;
}

// The lines of CLDR's root collation order (non-ignorable variant), each
// never after the next for the root Collator ("i-default" with no platform
// locale). Lines holding U+0000 are left out: a comparison ends at a NUL.
TEST(GlobalizationScript, TheRootCollatorKeepsCldrsOrder)
{
    std::ifstream file(QX_CLDR_COLLATION_TEST);
    ASSERT_TRUE(file) << "unicode-cldr-core is unpacked by scripts/setup: " << QX_CLDR_COLLATION_TEST;
    std::vector<std::u16string> lines;
    size_t drifted = 0;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::u16string units = collationLine(line);
        // Leaving a line out is harmless to the check: the file is in order throughout, so the
        // lines on either side of a gap must still be in order with each other.
        if (holdsDrift(units))
            ++drifted;
        else if (units.find(u'\0') == std::u16string::npos)
            lines.push_back(std::move(units));
    }
    // These two bounds guard the filter. Too many skipped lines would mean the drift list hides
    // more than it should, and a short file would let the loop below pass while comparing little;
    // the second is an ASSERT because the rest is then pointless.
    EXPECT_LT(drifted, 100u);
    ASSERT_GT(lines.size(), 100000u);
    g::ScopedLocalePlatform platform(fixedPlatform());
    PlayerFixture fixture;
    BoundPlayer bound(fixture);
    bound.enter([&] {
        Script s(bound);
        Atom root = s.make(classes::Collator::id, {s.text("i-default")});
        size_t outOfOrder = 0;
        for (size_t i = 0; i + 1 < lines.size(); ++i) {
            Atom order = s.call(root, "compare", {s.text16(lines[i]), s.text16(lines[i + 1])});
            // Only 1 is a failure, as neighbours may compare equal. The order test comes first in
            // the condition, so the counter rises for misplaced pairs alone. It goes on counting
            // past 20, where the printing stops, and the final check still reports the full
            // number.
            if (order == makeIntegerAtom(1) && ++outOfOrder <= 20)
                ADD_FAILURE() << hexLine(lines[i]) << " sorts after " << hexLine(lines[i + 1]);
        }
        EXPECT_EQ(outOfOrder, 0u);
    });
}

// ICU's own list: each class lists names that fit the 32-byte read, that
// ICU has, that resolve to themselves without a warning, and no bare
// language whose default-region locale ICU also has.
TEST(GlobalizationScript, AvailableNamesResolveToThemselves)
{
    // ICU's list replaces the fixed one here, so the counts below depend on the ICU the test is
    // linked with and are bounds, not exact numbers.
    g::ScopedLocalePlatform platform(std::make_shared<g::IcuLocalePlatform>("en_US"));
    std::set<std::string> icu;
    for (int32_t i = 0; i < uloc_countAvailable(); ++i) {
        std::string id = uloc_getAvailable(i);
        // ICU separates the parts with underscores and the script classes with hyphens; without
        // this step no name with a region or script would be found in the set.
        for (char& c : id)
            if (c == '_')
                c = '-';
        icu.insert(id);
    }
    PlayerFixture fixture;
    BoundPlayer bound(fixture);
    bound.enter([&] {
        Script s(bound);
        for (uint32_t cls : {classes::Collator::id, classes::StringTools::id}) {
            const std::vector<std::string> names = s.elements(s.call(s.classObject(cls), "getAvailableLocaleIDNames"));
            // The lower bound keeps an empty or cut-down list from passing through the loop
            // unchecked. The list must also be strictly shorter than ICU's, since bare languages
            // such as "en" give way to their regional locale.
            ASSERT_GT(names.size(), 400u);
            EXPECT_LT(names.size(), icu.size());
            for (const std::string& name : names) {
                SCOPED_TRACE(name);
                // At most 31 characters, which leaves one of the 32 bytes for the terminator.
                EXPECT_LT(name.size(), 32u);
                EXPECT_TRUE(icu.count(name));
                Atom service = s.make(cls, {s.text(name.c_str())});
                EXPECT_EQ(s.read(service, "actualLocaleIDName"), name);
                EXPECT_EQ(s.read(service, "lastOperationStatus"), "noError");
                // A name without a hyphen is a bare language, allowed when it has no region or
                // when ICU lacks the locale for that region. If "fr" were listed and gave the
                // region "FR", ICU's own "fr-FR" would make the check fail.
                if (name.find('-') == std::string::npos) {
                    const std::string region = s.asText(s.call(s.make(classes::LocaleID::id, {s.text(name.c_str())}), "getRegion"));
                    EXPECT_TRUE(region.empty() || !icu.count(name + "-" + region)) << region;
                }
            }
        }
    });
}

// python3's str.upper and str.lower (locale-free full case mapping) against
// the root StringTools over Latin, Greek, Cyrillic and Armenian.
TEST(GlobalizationScript, RootCaseMappingAgreesWithPython)
{
    std::u16string all;
    // The range has to match the one in the python command below. It starts above U+0000, where a
    // text would end, and stays below the surrogates, so each unit is one code point. Both sides
    // map it as one string, so a mapping that depends on neighbouring letters sees the same
    // neighbours.
    for (char16_t c = 0x20; c < 0x590; ++c)
        all.push_back(c);
    auto python = [](const char* method) {
        // The script writes encoded bytes to the underlying buffer, so the result is UTF-8
        // whatever encoding python would choose for its text output.
        std::string command = std::string("python3 -c \"import sys; sys.stdout.buffer.write(''.join(map(chr, range(0x20, 0x590))).")
                              + method + "().encode('utf-8'))\"";
        std::string out;
        FILE* pipe = qx::test::openToolOutput(command.c_str(), "r");
        if (!pipe)
            return out;
        char buffer[4096];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        qx::test::closeToolOutput(pipe);
        return out;
    };
    const std::string upper = python("upper");
    const std::string lower = python("lower");
    // When python3 cannot be started or prints nothing, the lambda returns an empty string.
    // Stopping here names that cause, instead of a long mismatch in the comparisons at the end.
    ASSERT_FALSE(upper.empty());
    g::ScopedLocalePlatform platform(fixedPlatform());
    PlayerFixture fixture;
    BoundPlayer bound(fixture);
    bound.enter([&] {
        Script s(bound);
        // "i-default" keeps language rules out of the mapping, as python's methods have none:
        // under tr-TR, "i" would become a dotted capital and the comparison would fail.
        Atom tools = s.make(classes::StringTools::id, {s.text("i-default")});
        EXPECT_EQ(s.asText(s.call(tools, "toUpperCase", {s.text16(all)})), upper);
        EXPECT_EQ(s.asText(s.call(tools, "toLowerCase", {s.text16(all)})), lower);
    });
}

} // namespace
} // namespace coreplayer::test
