// Construction of RegExps: flag letters from the flags text or from a
// source written with slashes, the text form, copies of another RegExp,
// sources that do not compile, and survival across collections.

#include "tests/vm/builtins/regexp/RegExpTestSupport.h"

#include "gc/collector/GC.h"
#include "tests/gc/rc/RCTestSupport.h"

namespace qorex::test {
namespace {

using RegExpConstruction = RegExpTest;

TEST_P(RegExpConstruction, FlagsAndText)
{
    struct Case {
        const char* source;
        const char* flags;   // null: none given
        const char* text;
        bool global, ignoreCase, multiline, dotall, extended;
    };
    // The text form lists flags in the fixed order g, i, m, s, x, whatever order they were given
    // in: "xsmig" reads back as "gimsx". Repeated letters count once, and letters outside these
    // five are dropped without an error.
    const Case cases[] = {
        { "a", "gimsxq", "/a/gimsx", true, true, true, true, true },
        { "a", "xsmig", "/a/gimsx", true, true, true, true, true },
        { "a", "ggii", "/a/gi", true, true, false, false, false },
        { "a", "yuz", "/a/", false, false, false, false, false },
        { "a", "", "/a/", false, false, false, false, false },
        { "", nullptr, "//", false, false, false, false, false },
        { "(?:)", "", "/(?:)/", false, false, false, false, false },
        // The slash form carries its flags when no flags text is given; the
        // source keeps its slashes.
        { "/ab/gm", nullptr, "//ab/gm/gm", true, false, true, false, false },
        { "/a\\/b/i", nullptr, "//a\\/b/i/i", false, true, false, false, false },
        { "/ab/gm", "", "//ab/gm/", false, false, false, false, false },
        { "a/b", nullptr, "/a/b/", false, false, false, false, false },
    };
    for (const Case& c : cases) {
        RegExpPattern* p = regexp(c.source, c.flags);
        SCOPED_TRACE(c.source);
        // The text is a slash, the source, a slash and the flags. For "/ab/gm" without flags that
        // is "/" + "/ab/gm" + "/" + "gm". An empty flags text is not the same as none: it turns
        // the flags in the source off.
        EXPECT_EQ(utf8Of(p->toText(core())), c.text);
        EXPECT_EQ(utf8Of(p->source()), c.source);
        EXPECT_EQ(p->global(), c.global);
        EXPECT_EQ(p->ignoreCase(), c.ignoreCase);
        EXPECT_EQ(p->multiline(), c.multiline);
        EXPECT_EQ(p->dotall(), c.dotall);
        EXPECT_EQ(p->extended(), c.extended);
        EXPECT_EQ(p->lastIndex(), 0);
    }
}

TEST_P(RegExpConstruction, NamedGroupsAreDeclaredWithPLessThan)
{
    EXPECT_TRUE(regexp("(?P<year>\\d+)")->hasNamedGroups());
    // PCRE accepts this spelling as a named group too, yet it does not count here.
    EXPECT_FALSE(regexp("(?<year>\\d+)")->hasNamedGroups());
    // This source doesn't compile, so the answer comes from the source text and not from the
    // compiled pattern.
    EXPECT_TRUE(regexp("(?P<")->hasNamedGroups());   // three units after the "(" suffice
    EXPECT_FALSE(regexp("x(?P")->hasNamedGroups());
}

TEST_P(RegExpConstruction, CopySharesThePatternAndRejectsFlags)
{
    RegExpPattern* original = regexp("b(c)", "gi");
    // lastIndex belongs to one object: the copy must start at 0, not at 7.
    original->setLastIndex(7);
    RegExpPattern* copy = RegExpPattern::createFrom(core(), original, kUndefinedAtom);
    EXPECT_EQ(copy->source(), original->source());
    EXPECT_EQ(copy->options(), original->options());
    EXPECT_TRUE(copy->global());
    EXPECT_EQ(copy->groupCount(), 1);
    EXPECT_EQ(copy->lastIndex(), 0);
    // The capitals match only if the copy took over ignoreCase.
    RegExpSubject subject(core(), text("aBC"));
    RegExpMatch match;
    ASSERT_TRUE(copy->exec(subject, match));
    EXPECT_EQ(match.index(), 1);

    // Only undefined means that no flags were given. Null and the empty string count as flags and
    // raise the error as well.
    for (Atom flags : { text("g")->toAtom(), kNullObjectAtom, text("")->toAtom() })
        expectScriptError(core(), [&] { RegExpPattern::createFrom(core(), original, flags); },
                          BuiltinClassId::TypeError, 1100);
}

TEST_P(RegExpConstruction, SourceThatDoesNotCompileNeverMatches)
{
    // In order: an open group, a stray parenthesis, a reversed range, a repeat of nothing, a name
    // used twice and a lone backslash. None of them raises an error; the result is a pattern
    // object that matches nothing.
    for (const char* source : { "(", "a)", "[z-a]", "*", "(?P<n>a)(?P<n>b)", "\\" }) {
        SCOPED_TRACE(source);
        RegExpPattern* p = regexp(source, "g");
        EXPECT_FALSE(p->isCompiled());
        EXPECT_EQ(utf8Of(p->source()), source);
        // The subject contains the source itself, so a search for it as plain text would be
        // noticed.
        RegExpSubject subject(core(), text(std::string(source) + "abc"));
        RegExpMatch match;
        EXPECT_FALSE(p->exec(subject, match));
        EXPECT_EQ(p->lastIndex(), 0);
        EXPECT_EQ(p->search(subject), -1);
        EXPECT_EQ(matchAll(p, "abc"), Texts {});
        // With no match, split returns the subject as its single piece and replace returns it
        // unchanged.
        EXPECT_EQ(split(p, "a(b"), Texts { "a(b" });
        EXPECT_EQ(replace(p, "a(b", "x"), "a(b");
    }
}

TEST_P(RegExpConstruction, SurvivesCollectionsHeldOnlyByRootMemory)
{
    // The collections below skip the stack, so this slot is what has to keep the pattern and
    // everything it uses alive.
    auto** slot = static_cast<RegExpPattern**>(gc()->allocRootMemory(sizeof(RegExpPattern*)));
    KKgc::test::runHidden([&] {
        *slot = regexp("(\\w+)@(\\w+)", "g");
        return uintptr_t(0);
    });
    for (int i = 0; i < 3; ++i) {
        gc()->collect(KKgc::CollectOptions::kSkipStackScan);
        // New strings after each collection can take over memory that was freed by mistake, which
        // would then show up as wrong text below.
        for (int j = 0; j < 200; ++j)
            text("garbage " + std::to_string(j));
    }
    RegExpPattern* p = *slot;
    EXPECT_EQ(utf8Of(p->source()), "(\\w+)@(\\w+)");
    EXPECT_EQ(replace(p, "me@host, you@there", "$2.$1"), "host.me, there.you");
    // Freed last, because p relies on this root during the checks above.
    gc()->freeRootMemory(slot);
}

QX_CORE_TEST_MODES(RegExpConstruction);

} // namespace
} // namespace qorex::test
