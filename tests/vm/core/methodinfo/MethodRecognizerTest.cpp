// Method recognizers of the verbose-only rules.

#include "tests/vm/core/traits/TypeTestSupport.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/MethodRecognizer.h"
#include "vm/core/printer/ValuePrinter.h"

namespace qorex::test {
namespace {

using MethodRecognizerTest = TypeTest;
using TB = TypeBlockBuilder;

TEST_P(MethodRecognizerTest, NamesPatternsAndRanges)
{
    TypeBlockBuilder b;
    auto& p = b.pool();
    b.method();   // ids from 1: a bound of 0 is open
    // The cases rely on foo and bar having consecutive ids: next is computed from foo's number
    // alone and has to name bar.
    uint32_t foo = b.method(), bar = b.method();
    b.addClass({p.internPackageQName("a.b", "C"), p.internPackageQName("", "Object"), kInstanceSealed, {},
                {TB::trait(p.internPackageQName("", "foo"), TraitKind::Method, foo),
                 TB::trait(p.internPackageQName("", "bar"), TraitKind::Method, bar)}});
    PoolObject* pool = parse(b.finish());
    MethodInfo* fooMethod = pool->getMethodInfo(foo);
    MethodInfo* barMethod = pool->getMethodInfo(bar);
    // Numbers in the rule text count from the pool's id base, with a negative base taken as 0.
    // With a base of 0 and foo at id 1, n is "1" and next is "2".
    int32_t fooNumber = std::max(pool->methodIdBase(), 0) + int32_t(foo);
    std::string n = std::to_string(fooNumber), next = std::to_string(fooNumber + 1);

    struct Case {
        std::string text;
        bool foo;
        bool bar;
        const char* description;
    };
    // Digits and a dash make a range, percent signs enclose a regular expression, and other text
    // is an exact method name. With foo at 1 and bar at 2, "-1" has an open lower bound and stops
    // before bar. The expression ar$ is searched for in the full name, so it finds a.b::C/bar. The
    // unparsable "(" still gives a recognizer, one that matches neither method.
    const Case cases[] = {
        {n + "-" + next, true, true, nullptr},
        {n, true, true, nullptr},                     // N at the end: N and above
        {next, false, true, nullptr},
        {"-" + n, true, false, nullptr},
        {"a.b::C/foo", true, false, "methods with a name that exactly matches 'a.b::C/foo'"},
        {"%^a.b::C/%", true, true, "methods with names matching '^a.b::C/'"},
        {"%ar$%", false, true, nullptr},
        {"%(%", false, false, nullptr},
    };
    for (const Case& c : cases) {
        // parse moves position forward, so each case needs its own start at 0.
        size_t position = 0;
        auto r = MethodRecognizer::parse(c.text, position, ',');
        ASSERT_NE(r, nullptr) << c.text;
        EXPECT_EQ(r->matches(fooMethod), c.foo) << c.text;
        EXPECT_EQ(r->matches(barMethod), c.bar) << c.text;
        if (c.description) {
            StringBuffer text(core());
            r->print(text);
            EXPECT_EQ(utf8Of(text.toString()), c.description);
        }
    }

    // N before a separator is exactly N; the position stops at the separator.
    std::string exact = n + ",x";
    size_t position = 0;
    auto r = MethodRecognizer::parse(exact, position, ',');
    EXPECT_EQ(position, n.size());
    EXPECT_TRUE(r->matches(fooMethod));
    EXPECT_FALSE(r->matches(barMethod));
    StringBuffer range(core());
    r->print(range);
    EXPECT_EQ(utf8Of(range.toString()), "methods processed in the range " + n + "-" + n);

    // The previous parse left position at n.size(), so it goes back to 0 before a new text is
    // read.
    position = 0;
    auto broken = MethodRecognizer::parse(std::string("%(%"), position, ',');
    StringBuffer error(core());
    broken->print(error);
    // rfind with a start of 0 can match only at the beginning, which makes this a prefix check.
    // The detail that follows the prefix is not compared.
    EXPECT_EQ(utf8Of(error.toString()).rfind("methods with names matching '*** REGULAR EXPRESSION PARSE ERROR *** : ", 0), 0u);

    // Two rules joined by a comma: a quoted exact name and a range one number wide. Both select
    // bar and neither selects foo. Constructing the rules also writes their descriptions to the
    // console, which the last check searches.
    VerboseOnlyRules rules("\"a.b::C/bar\"," + next + "-" + next, core()->console());
    EXPECT_TRUE(rules.matches(barMethod));
    EXPECT_FALSE(rules.matches(fooMethod));
    EXPECT_NE(console().find("verbose only for methods with a name that exactly matches 'a.b::C/bar'\n"), std::string::npos)
        << console();
}

QX_CORE_TEST_MODES(MethodRecognizerTest);

} // namespace
} // namespace qorex::test
