// Replacing: the replacement-token table, global and single replacement,
// empty matches, and replacement callbacks (byte positions, script errors
// raised by the callback).

#include "tests/vm/builtins/regexp/RegExpTestSupport.h"

#include "vm/core/coreservices/CoreErrors.h"
#include <string>

namespace qorex::test {
namespace {

using RegExpReplace = RegExpTest;

// After "$", two digits are taken if they name an existing group, otherwise one digit is tried,
// and if that fails too the token stays as written. With three groups, "$03" is group 3, "$10" is
// group 1 followed by "0", and "$4" and "$00" remain.
TEST_P(RegExpReplace, ReplacementTokens)
{
    struct Case {
        const char* replacement;
        const char* result;   // of /(b)(c)?(d)?/ on "abd"
    };
    // Groups: 1 "b", 2 unset, 3 "d"; the match "bd" lies between "a" and "".
    const Case cases[] = {
        { "[$$]", "a[$]" },
        { "[$&]", "a[bd]" },
        { "[$`]", "a[a]" },
        { "[$']", "a[]" },
        { "[$1]", "a[b]" },
        { "[$2]", "a[]" },          // unset group
        { "[$3]", "a[d]" },
        { "[$0]", "a[$0]" },
        { "[$4]", "a[$4]" },        // above the group count
        { "[$10]", "a[b0]" },       // 10 is no group: $1 and a 0
        { "[$03]", "a[d]" },
        { "[$00]", "a[$00]" },
        { "[$x]", "a[$x]" },
        { "[$]", "a[$]" },
        { "$", "a$" },
        { "\xE2\x82\xAC$1\xC3\xA9", "a\xE2\x82\xAC" "b\xC3\xA9" },
    };
    RegExpPattern* p = regexp("(b)(c)?(d)?");
    for (const Case& c : cases)
        EXPECT_EQ(replace(p, "abd", c.replacement), c.result) << c.replacement;

    std::string many = "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)";
    RegExpPattern* eleven = regexp(many);
    // With eleven groups "$10" and "$11" are groups of their own. "$12" falls back to group 1 and
    // a "2", and "$011" reads "01" as group 1 and leaves a "1".
    EXPECT_EQ(replace(eleven, "abcdefghijk", "$10-$11-$12-$011"), "j-k-a2-a1");

    RegExpPattern* tail = regexp("c");
    // The inserted text repeats what surrounds the match: "ab" + "[ab|de]" + "de".
    EXPECT_EQ(replace(tail, "abcde", "[$`|$']"), "ab[ab|de]de");
}

TEST_P(RegExpReplace, GlobalAndEmptyMatches)
{
    struct Case {
        const char* source;
        const char* flags;
        const char* subject;
        const char* replacement;
        const char* result;
    };
    // An empty match inserts the text and then one whole character is copied, which may be several
    // bytes. For "b*" on "abba": empty at 0, "bb" at 1, empty at 3 right after it, and empty at
    // the end, hence "-a--a-".
    const Case cases[] = {
        { "o", "", "foo", "0", "f0o" },
        { "o", "g", "foo", "0", "f00" },
        { "x*", "g", "abc", "-", "-a-b-c-" },
        { "x*", "", "abc", "-", "-abc" },
        { "$", "g", "ab", "!", "ab!" },
        { "", "g", "\xC3\xA9\xE2\x82\xAC", ".", ".\xC3\xA9.\xE2\x82\xAC." },
        { "b*", "g", "abba", "-", "-a--a-" },
        { "a", "g", "", "-", "" },
        { "", "g", "", "-", "-" },
        { "q", "g", "abc", "-", "abc" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(replace(regexp(c.source, c.flags), c.subject, c.replacement), c.result)
            << c.source << " /" << c.flags << " on " << c.subject;
}

TEST_P(RegExpReplace, CallbackSeesMatchGroupsAndBytePosition)
{
    RegExpPattern* p = regexp("(\xE2\x82\xAC)(x)?", "g");
    // The second match starts at byte 5, after 1 + 3 + 1 bytes, but at UTF-16 index 3. The
    // callback records both, as "@5/3".
    RegExpSubject subject(core(), text("a\xE2\x82\xAC" "b\xE2\x82\xAC" "x"));
    std::vector<std::string> calls;
    String* result = p->replaceWithFunction(subject, [&](const RegExpMatch& m) {
        calls.push_back(utf8Of(m.groupText(0)) + "|" + utf8Of(m.groupTextOrEmpty(1)) + "|"
                        + utf8Of(m.groupTextOrEmpty(2)) + "@" + std::to_string(m.start()) + "/"
                        + std::to_string(m.index()));
        // The size is read after the push, so numbering starts at 1.
        return text("<" + std::to_string(calls.size()) + ">");
    });
    EXPECT_EQ(utf8Of(result), "a<1>b<2>");
    EXPECT_EQ(calls, (Texts { "\xE2\x82\xAC|\xE2\x82\xAC|@1/1", "\xE2\x82\xAC" "x|\xE2\x82\xAC|x@5/3" }));

    // An empty match at the end calls the function as a text replacement inserts.
    RegExpPattern* end = regexp("$");
    RegExpSubject abc(core(), text("abc"));
    int count = 0;
    String* appended = end->replaceWithFunction(abc, [&](const RegExpMatch&) {
        // Counts the calls, to show that the empty match at the end is reported exactly once.
        ++count;
        return text("!");
    });
    EXPECT_EQ(utf8Of(appended), "abc!");
    EXPECT_EQ(count, 1);
}

TEST_P(RegExpReplace, CallbackErrorPassesThrough)
{
    RegExpPattern* p = regexp("b", "g");
    RegExpSubject subject(core(), text("abcb"));
    int calls = 0;
    expectScriptError(core(), [&] {
        p->replaceWithFunction(subject, [&](const RegExpMatch&) -> String* {
            // The error comes from the second "b", after one replacement has already been made.
            // The count of 2 checked below shows that the callback isn't called again.
            if (++calls == 2)
                CoreErrors::of(core()).throwErrorV(BuiltinClassId::RangeError, 1125);
            return text("x");
        });
    }, BuiltinClassId::RangeError, 1125);
    EXPECT_EQ(calls, 2);
    // The pattern is usable afterwards.
    EXPECT_EQ(replace(p, "abcb", "-"), "a-c-");
}

QX_CORE_TEST_MODES(RegExpReplace);

} // namespace
} // namespace qorex::test
