// exec, search, global match, replace (by text and by function) and split
// against node over generated subjects, patterns whose meaning PCRE and
// node share, and replacement texts full of "$" tokens. The rules under
// which results differ on purpose are listed, with the reason, in
// regexp_differences.txt; each has a check here.

#include "tests/vm/builtins/regexp/RegExpTestSupport.h"

#include "tests/vm/core/natives/IntendedDifferences.h"
#include "tests/vm/core/numbers/ExternalTool.h"

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace qorex::test {
namespace {

// Draws random cases from fixed lists, runs each one here and in a node script, and compares the
// two results as text. makeCase() draws a case, run() carries it out and encodes the outcome, and
// the test sends all cases to node in one batch and pairs the answers by position. Because plain
// strings are compared, the encoding in run() and the script's output have to stay in step. A
// difference counts as a mismatch unless the list of intended differences accepts it.
constexpr int kCases = 6000;
constexpr int kGreedyCases = 400;   // collection work on every allocation is slow

struct Case {
    std::string op, pattern, flags, subject, argument;
    // Only the split operation reads it. The default is the largest uint32_t, far more pieces than
    // a subject of 12 characters can give.
    uint32_t limit = 0xFFFFFFFF;
};

const char* const kPatterns[] = {
    "a", "b+", "a|b", "(a)(b)?", "(a|b)+", "[a-c]{2}", "(\\d+)-(\\d+)?", "\xC3\xA9", "\xE2\x82\xAC+", "(.)\\1",
    "a*", "x*", "", ",", "(,)", "\\d", "[^a]", "^a", "a$", "(?:ab)+", "(a)|(b)", "\\bb", ".", "(\xC3\xA9|a)(b)?",
    "(-)(,)?", "b(?=c)", "(?!a).", "[\xC3\xA9\xE2\x82\xAC]", "c|$", "^|b",
};
const char* const kFlags[] = { "", "g", "i", "gi" };
const char* const kAlphabet[] = { "a", "b", "c", "A", "B", "1", "2", "-", ",", " ", "\xC3\xA9", "\xC3\x89", "\xE2\x82\xAC" };
const char* const kReplacements[] = {
    "", "x", "$$", "$&", "$`", "$'", "[$1]", "$2$1", "$3", "$0", "$10", "$01", "$", "a$", "$x", "\xE2\x82\xAC$&\xE2\x82\xAC",
    "<$`|$&|$'>",
};
const char* const kOps[] = { "exec", "search", "match", "replace", "replacefn", "split" };
// The unlimited value stands twice, so a third of the draws set no limit.
const uint32_t kLimits[] = { 0xFFFFFFFF, 0xFFFFFFFF, 0, 1, 2, 3 };

template<class T, size_t N>
const T& pick(std::mt19937& random, const T (&items)[N])
{
    // The distribution includes both ends, hence N - 1.
    return items[std::uniform_int_distribution<size_t>(0, N - 1)(random)];
}

// The order of the draws is part of the test data: with a fixed seed, adding a list entry or
// moving a draw changes the cases that follow.
Case makeCase(std::mt19937& random)
{
    Case c;
    c.op = pick(random, kOps);
    c.pattern = pick(random, kPatterns);
    c.flags = pick(random, kFlags);
    // In JavaScript, match without "g" returns the result of exec instead of all texts, so the
    // flag is forced: "i" becomes "ig", while "gi" stays.
    if (c.op == "match")
        c.flags += c.flags.find('g') == std::string::npos ? "g" : "";
    // Zero characters is a valid draw, so empty subjects occur too.
    for (int n = std::uniform_int_distribution<int>(0, 12)(random); n > 0; --n)
        c.subject += pick(random, kAlphabet);
    c.argument = pick(random, kReplacements);
    c.limit = pick(random, kLimits);
    return c;
}

class RegExpDifferential : public RegExpTest {
protected:
    std::string run(const Case& c)
    {
        RegExpPattern* p = regexp(c.pattern, c.flags.c_str());
        RegExpSubject subject(core(), text(c.subject));
        RegExpMatch match;
        std::string out;
        if (c.op == "exec") {
            if (!p->global()) {
                if (!p->exec(subject, match))
                    return "null";
                return std::to_string(match.index()) + " " + joined(groups(match));
            }
            // Example: /a/g on "aba" gives "0:1 2:3 null:0". The bound of 100 is far above the 12
            // matches a subject can hold, and it ends the loop should lastIndex fail to advance.
            for (int i = 0; i < 100; ++i) {
                if (!p->exec(subject, match))
                    return out + "null:" + std::to_string(p->lastIndex());
                out += std::to_string(match.index()) + ":" + std::to_string(p->lastIndex());
                // JavaScript's exec leaves lastIndex in place after an empty match, so going on
                // would find the same match again.
                if (match.isEmpty())
                    return out;
                out += " ";
            }
            return out;
        }
        if (c.op == "search")
            return std::to_string(p->search(subject));
        if (c.op == "match") {
            TextSink sink;
            p->matchAll(subject, sink);
            return joined(sink.texts);
        }
        if (c.op == "replace")
            return ::qorex::testing::hexBytes(utf8Of(p->replaceWithString(subject, text(c.argument))));
        if (c.op == "replacefn") {
            // The inserted text records what the callback saw: /(a)(b)?/ on "ca" gives
            // "c[a|a|@1]", with the unset second group as empty text. start() counts bytes, not
            // UTF-16 units.
            String* result = p->replaceWithFunction(subject, [&](const RegExpMatch& m) {
                std::string inserted = "[";
                for (int32_t g = 0; g <= m.groupCount(); ++g)
                    inserted += (g ? "|" : "") + utf8Of(m.groupTextOrEmpty(g));
                return text(inserted + "@" + std::to_string(m.start()) + "]");
            });
            return ::qorex::testing::hexBytes(utf8Of(result));
        }
        TextSink sink;
        p->split(subject, c.limit, sink);
        return joined(sink.texts);
    }

    // Whether the pattern matches empty somewhere in the subject.
    bool hasEmptyMatch(const Case& c)
    {
        RegExpPattern* p = regexp(c.pattern, c.flags.c_str());
        RegExpSubject subject(core(), text(c.subject));
        RegExpMatch match;
        // Tries every character start and also the end of the subject, where "$" or "x*" can still
        // match empty. One attempt from 0 is not enough, as the first match may have text and a
        // later one none. Stepping by whole sequences keeps pos off the middle of a UTF-8
        // character.
        for (int32_t pos = 0; pos <= subject.byteLength(); pos += subject.sequenceLengthAt(pos))
            if (p->execAt(subject, pos, match) && match.isEmpty())
                return true;
        return false;
    }

    static std::string joined(const Texts& texts)
    {
        std::string out;
        // "u" is no hex digit, so an undefined group can't be confused with a captured text.
        for (size_t i = 0; i < texts.size(); ++i)
            out += (i ? "," : "") + (texts[i] == kUndefinedText ? std::string("u") : ::qorex::testing::hexBytes(texts[i]));
        return out;
    }
};

TEST_P(RegExpDifferential, AgreesWithNode)
{
    if (!testing::toolAvailable("node"))
        GTEST_SKIP() << "node is not installed";
    // Both rules look at the case alone and ignore the two results. For "x*" on "abc", split here
    // returns the one piece "abc" where node returns three letters, and global match returns
    // nothing where node returns four empty texts.
    IntendedDifferences<Case> differences("regexp_differences.txt", {
        { "split-ends-at-empty-match", [&](const Case& c, const std::string&, const std::string&) {
             return c.op == "split" && hasEmptyMatch(c);
         } },
        { "match-ends-at-empty-match", [&](const Case& c, const std::string&, const std::string&) {
             return c.op == "match" && hasEmptyMatch(c);
         } },
    });
    std::mt19937 random(20261217);
    const int count = GetParam() == KKgc::GCConfig::kModeGreedy ? kGreedyCases : kCases;
    std::vector<Case> cases;
    std::vector<std::string> input;
    for (int i = 0; i < count; ++i) {
        cases.push_back(makeCase(random));
        // Valid only until the next push_back, which may move the elements.
        const Case& c = cases.back();
        // Pattern, subject and argument travel as hex, so their bytes can't disturb the
        // tab-separated line.
        input.push_back(c.op + "\t" + ::qorex::testing::hexBytes(c.pattern) + "\t" + c.flags + "\t" + ::qorex::testing::hexBytes(c.subject) + "\t"
                        + ::qorex::testing::hexBytes(c.argument) + "\t" + std::to_string(c.limit));
    }
    auto lines = testing::runTool("node " + std::string(QX_REGEXP_TEST_DIR) + "/regexp_operations.js", input);
    ASSERT_TRUE(lines);
    // The loop below indexes both lists with the same i, so a short answer must end the test here.
    ASSERT_EQ(lines->size(), cases.size());
    int mismatches = 0;
    // Stops after 20 mismatches; a count of 20 may therefore stand for more.
    for (size_t i = 0; i < cases.size() && mismatches < 20; ++i) {
        const Case& c = cases[i];
        std::string ours = run(c);
        if (!differences.accepts(c, ours, (*lines)[i])) {
            ++mismatches;
            ADD_FAILURE() << c.op << " /" << c.pattern << "/" << c.flags << " on \"" << c.subject << "\" arg \""
                          << c.argument << "\" limit " << c.limit << ": node " << (*lines)[i] << ", ours " << ours;
        }
    }
    EXPECT_EQ(mismatches, 0);
    differences.expectEveryRuleSeen();
}

QX_CORE_TEST_MODES(RegExpDifferential);

} // namespace
} // namespace qorex::test
