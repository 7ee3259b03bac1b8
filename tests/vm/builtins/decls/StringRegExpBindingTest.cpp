// String and RegExp bound in the real builtin block: construction, the
// natives and the compiled methods and prototype functions, reached
// through the VM's call paths.

#include "tests/vm/support/BuiltinCore.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/core/arrays/ArrayObject.h"

#include <string>
#include <vector>

namespace qorex::test {
namespace {

// Checks String and RegExp as scripts meet them, from construction and flags through exec, match,
// replace and split to the checks on a receiver. Arguments go in as atoms, and results come back
// as texts, integers or lists of texts through the fixture's helpers. Many functions are reached
// in two ways: callMethod() calls by name on the value, while callPrototype() reads the function
// from the prototype object and passes the receiver as this, so a number or null can stand there
// too. Expected script errors are raised inside a lambda and checked by class and number.
class StringRegExpBindingTest : public BuiltinCoreTest {
protected:
    // Null flags mean a call with one argument, which differs from passing an empty flags string:
    // only then are slashes and flags read out of the source, as in the "/b/i" case below.
    Atom regexp(const char* source, const char* flags = nullptr)
    {
        return flags ? construct(BuiltinClassId::RegExp, {str(source), str(flags)})
                     : construct(BuiltinClassId::RegExp, {str(source)});
    }
    std::string text(Atom value) { return utf8Of(core()->atomToString(value)); }
    // receiver.name(args) where 'name' is a prototype function: read, then called with receiver as this.
    Atom callPrototype(BuiltinClassId cls, const char* name, Atom receiver, std::initializer_list<Atom> args = {})
    {
        Atom function = get(builtinClass(cls)->prototype()->atom(), name);
        EXPECT_TRUE(isObjectAtom(function)) << name;
        // The receiver takes slot 0 and the arguments follow, hence the extra element. args may
        // hold at most kMaxArguments values, and the count given to call() leaves the receiver
        // out.
        Atom argv[kMaxArguments + 1] = {receiver};
        std::copy(args.begin(), args.end(), argv + 1);
        return atomPointer<OxmObject>(function)->call(int32_t(args.size()), argv);
    }
    // An Array's elements as texts; undefined as "<undefined>".
    std::vector<std::string> elements(Atom array)
    {
        EXPECT_TRUE(isObjectAtom(array));
        auto* a = atomPointer<OxmObject>(array);
        std::vector<std::string> out;
        for (uint32_t i = 0; i < a->getLengthProperty(); ++i) {
            Atom e = a->getUintProperty(i);
            out.push_back(e == kUndefinedAtom ? "<undefined>" : text(e));
        }
        return out;
    }
    int32_t intOf(Atom value) { return core()->atomToInt32(value); }
};

using Texts = std::vector<std::string>;

TEST_P(StringRegExpBindingTest, RegExpTextShowsSourceAndFlagsInOrder)
{
    // The order given does not matter, a repeated flag counts once and unknown letters are
    // dropped: xsmig shows as gimsx, ggg as g and qz as no flags.
    const std::pair<const char*, const char*> withFlags[] = {
        {"gimsxq", "/a/gimsx"}, {"xsmig", "/a/gimsx"}, {"ggg", "/a/g"}, {"", "/a/"}, {"qz", "/a/"},
    };
    for (auto [flags, shown] : withFlags)
        EXPECT_EQ(text(callPrototype(BuiltinClassId::RegExp, "toString", regexp("a", flags))), shown) << flags;
    // No flags string: a source with slashes carries its own, and keeps them in its text.
    Atom slashed = regexp("/b/i");
    EXPECT_EQ(get(slashed, "ignoreCase"), kTrueAtom);
    EXPECT_EQ(text(get(slashed, "source")), "/b/i");
    // With no arguments the source is empty and matches at once, so exec on "xy" reports index 0.
    Atom empty = construct(BuiltinClassId::RegExp, {});
    EXPECT_EQ(text(callPrototype(BuiltinClassId::RegExp, "toString", empty)), "//");
    EXPECT_EQ(intOf(get(callMethod(empty, "exec", {str("xy")}), "index")), 0);
    // The class prototype is itself a RegExp of "(?:)".
    Atom prototype = builtinClass(BuiltinClassId::RegExp)->prototype()->atom();
    EXPECT_EQ(text(callPrototype(BuiltinClassId::RegExp, "toString", prototype)), "/(?:)/");
    // A receiver that is not a RegExp is refused and not converted, in contrast to most of
    // String's prototype functions.
    expectScriptError(core(), [&] { callPrototype(BuiltinClassId::RegExp, "toString", str("a")); },
                      BuiltinClassId::TypeError, 1034);
    expectScriptError(core(), [&] { callPrototype(BuiltinClassId::RegExp, "test", makeIntegerAtom(1)); },
                      BuiltinClassId::TypeError, 1034);
}

TEST_P(StringRegExpBindingTest, RegExpFromRegExp)
{
    Atom original = regexp("a+", "g");
    // Moves lastIndex to 3, the end of "aa" in "baa". If it were still 0, the check on the copy
    // below could not tell a fresh lastIndex from a copied one.
    callMethod(original, "exec", {str("baa")});
    EXPECT_EQ(intOf(get(original, "lastIndex")), 3);
    // Flags may not be given along with a RegExp, even when they are the ones it already has.
    expectScriptError(core(), [&] { construct(BuiltinClassId::RegExp, {original, str("g")}); },
                      BuiltinClassId::TypeError, 1100);
    Atom copy = construct(BuiltinClassId::RegExp, {original});
    // Constructing from a RegExp makes a new object with the same source and flags, which starts
    // with its own lastIndex.
    EXPECT_NE(copy, original);
    EXPECT_EQ(text(get(copy, "source")), "a+");
    EXPECT_EQ(get(copy, "global"), kTrueAtom);
    EXPECT_EQ(intOf(get(copy, "lastIndex")), 0);
    ClassClosure* cls = builtinClass(BuiltinClassId::RegExp);
    // Called as a function and not constructed: a RegExp alone, or with undefined flags, comes
    // back as the same object. Slot 0 holds the receiver, so the counts passed are 1 and 2.
    Atom alone[2] = {cls->atom(), original};
    EXPECT_EQ(cls->call(1, alone), original);
    Atom withUndefined[3] = {cls->atom(), original, kUndefinedAtom};
    EXPECT_EQ(cls->call(2, withUndefined), original);
}

TEST_P(StringRegExpBindingTest, BrokenPatternNeverMatches)
{
    // The group is never closed. Construction still succeeds and keeps the source; after that exec
    // gives null, test false and search -1, even on subjects that contain the character.
    Atom broken = regexp("(");
    EXPECT_EQ(text(get(broken, "source")), "(");
    EXPECT_EQ(callMethod(broken, "exec", {str("(((")}), kNullObjectAtom);
    EXPECT_EQ(callMethod(broken, "test", {str("(")}), kFalseAtom);
    EXPECT_EQ(intOf(callMethod(str("a(b"), "search", {broken})), -1);
}

TEST_P(StringRegExpBindingTest, GlobalExecWalksTheSubject)
{
    Atom re = regexp("X", "g");
    std::vector<int32_t> indexes;
    // The position lives in the RegExp and not in the subject, so a new "aXbXc" can be passed each
    // time. The limit of 5 ends the loop if lastIndex ever stops moving.
    for (Atom m; (m = callMethod(re, "exec", {str("aXbXc")})) != kNullObjectAtom && indexes.size() < 5;) {
        indexes.push_back(intOf(get(m, "index")));
        EXPECT_EQ(text(get(m, "input")), "aXbXc");
    }
    EXPECT_EQ(indexes, (std::vector<int32_t>{1, 3}));
    // The search that found nothing and ended the loop has also put lastIndex back to 0.
    EXPECT_EQ(intOf(get(re, "lastIndex")), 0);
    // Start positions before and after the text both give no match and reset lastIndex, although
    // the subject does contain an X.
    for (int32_t start : {-5, 99}) {
        set(re, "lastIndex", makeIntegerAtom(start));
        EXPECT_EQ(callMethod(re, "exec", {str("aXbXc")}), kNullObjectAtom) << start;
        EXPECT_EQ(intOf(get(re, "lastIndex")), 0) << start;
    }
    // test advances lastIndex as exec does; a non-ASCII subject counts UTF-16 units.
    EXPECT_EQ(callPrototype(BuiltinClassId::RegExp, "test", re, {str("\xC3\xA9\xE2\x82\xAC" "X")}), kTrueAtom);
    // Starting from 0, two units lie before the X, so the match ends at 2 + 1 = 3. Counted in
    // UTF-8 bytes it would be 2 + 3 + 1 = 6.
    EXPECT_EQ(intOf(get(re, "lastIndex")), 3);
}

TEST_P(StringRegExpBindingTest, MatchArrayCarriesGroupsAndNames)
{
    // The match is "bb" at index 1. Element 0 is the whole match, element 1 the named group and
    // element 2 the optional group, which took no part.
    Atom m = callMethod(regexp("(?P<word>b+)(z)?"), "exec", {str("abbc")});
    EXPECT_EQ(elements(m), (Texts{"bb", "bb", "<undefined>"}));
    EXPECT_EQ(intOf(get(m, "index")), 1);
    EXPECT_EQ(text(get(m, "word")), "bb");
    Atom unset = callMethod(regexp("(?P<w>x)?y"), "exec", {str("y")});
    EXPECT_EQ(elements(unset), (Texts{"y", "<undefined>"}));
    // An unset group is undefined as an element but reads as an empty text under its name.
    EXPECT_EQ(text(get(unset, "w")), "");
}

TEST_P(StringRegExpBindingTest, ReplacementTokens)
{
    // (a)(z)? on "xay": group 1 is "a", group 2 unset.
    const std::pair<const char*, const char*> cases[] = {
        {"$$", "x$y"}, {"[$&]", "x[a]y"}, {"$`", "xxy"}, {"$'", "xyy"}, {"$1", "xay"},
        {"$10", "xa0y"}, {"$0", "x$0y"}, {"$2", "xy"}, {"$", "x$y"}, {"$q", "x$qy"},
    };
    // The match is the "a" at index 1, with "x" before it and "y" after it. $10 has no tenth group
    // to name, so it reads as $1 and a 0 and gives "xa0y". $0, $q and a lone $ are no tokens and
    // stay as they are.
    for (auto [replacement, result] : cases)
        EXPECT_EQ(text(callMethod(str("xay"), "replace", {regexp("(a)(z)?"), str(replacement)})), result) << replacement;
    EXPECT_EQ(text(callMethod(str("aXbXc"), "replace", {regexp("X", "g"), str("-")})), "a-b-c");
    // A plain-text pattern: the first occurrence only, its replacement taken literally.
    EXPECT_EQ(text(callMethod(str("a.b.c"), "replace", {str("."), str("$&")})), "a$&b.c");
    // Without an occurrence the subject comes back unchanged.
    EXPECT_EQ(text(callPrototype(BuiltinClassId::String, "replace", str("abc"), {str("z"), str("y")})), "abc");
}

// The replacement function gets the match's UTF-16 index (here read back
// through String.fromCharCode, called with the match, its index and the subject).
TEST_P(StringRegExpBindingTest, ReplacementFunctionGetsUtf16Index)
{
    // fromCharCode turns each argument into one code unit, so the arguments passed to a
    // replacement function can be read back from the resulting text.
    Atom fromCharCode = get(builtinClass(BuiltinClassId::String)->atom(), "fromCharCode");
    ASSERT_TRUE(isObjectAtom(fromCharCode));
    for (Atom pattern : {regexp("X", "g"), str("X")}) {
        // "éXb€X": the X's are at UTF-16 indexes 1 and 4 (bytes 2 and 6).
        Atom out = callMethod(str("\xC3\xA9X" "b\xE2\x82\xAC" "X"), "replace", {pattern, fromCharCode});
        String* s = core()->atomToString(out);
        // Each replaced X becomes three units, for the match, the index and the subject. The text
        // pattern replaces one X and gives 7 units, the global RegExp replaces both and gives 9;
        // the reads below fit in either.
        ASSERT_GE(s->length(), 5);
        EXPECT_EQ(s->codeUnitAt(1), 0);   // ToInt32 of "X"
        EXPECT_EQ(s->codeUnitAt(2), 1);   // the index
    }
    Atom all = callMethod(str("\xC3\xA9X" "b\xE2\x82\xAC" "X"), "replace", {regexp("X", "g"), fromCharCode});
    String* s = core()->atomToString(all);
    // One unit for "é", three for the first X, two for "b€" and three for the second X make 9. The
    // second group starts at unit 6, so unit 7 holds its index, which counts in the original
    // subject and not in the growing result.
    ASSERT_EQ(s->length(), 9);
    EXPECT_EQ(s->codeUnitAt(7), 4);
}

TEST_P(StringRegExpBindingTest, Split)
{
    struct Case {
        const char* subject;
        Atom delimiter;
        // Undefined stands for a call without a limit: the loop below then leaves the argument
        // out. A null limit is passed and, in the "a,b" row, does not cut anything off, whereas 0
        // gives no pieces.
        Atom limit;
        Texts pieces;
    };
    // The empty RegExp splits between the characters, while x*, which also matches an empty text,
    // leaves "abc" whole. Captured delimiters become pieces and count toward the limit: with a
    // limit of 2, "a" and the comma are all that is returned.
    const Case cases[] = {
        {"a,b,", str(","), kUndefinedAtom, {"a", "b", ""}},
        {"abc", str(""), makeIntegerAtom(2), {"a", "b"}},
        {"abc", str(","), makeIntegerAtom(0), {}},
        {"", str(","), kUndefinedAtom, {""}},
        {"a,b", str(","), kNullObjectAtom, {"a", "b"}},
        {"a1b2c", regexp("\\d"), kUndefinedAtom, {"a", "b", "c"}},
        {"abc", regexp(""), kUndefinedAtom, {"a", "b", "c"}},
        {"abc", regexp("x*"), kUndefinedAtom, {"abc"}},
        {"a,b,c", regexp("(,)"), makeIntegerAtom(2), {"a", ","}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subject);
        Atom pieces = c.limit == kUndefinedAtom ? callMethod(str(c.subject), "split", {c.delimiter})
                                                : callMethod(str(c.subject), "split", {c.delimiter, c.limit});
        EXPECT_EQ(elements(pieces), c.pieces);
        // The prototype function has to give the same pieces as the method, with and without a
        // limit.
        Atom viaPrototype = c.limit == kUndefinedAtom
                                ? callPrototype(BuiltinClassId::String, "split", str(c.subject), {c.delimiter})
                                : callPrototype(BuiltinClassId::String, "split", str(c.subject), {c.delimiter, c.limit});
        EXPECT_EQ(elements(viaPrototype), c.pieces);
    }
}

TEST_P(StringRegExpBindingTest, MatchAndSearch)
{
    EXPECT_EQ(elements(callMethod(str("aXbX"), "match", {regexp("X", "g")})), (Texts{"X", "X"}));
    // match compiles the text as a pattern, so the dot stands for any character and "b." finds
    // "bX" at index 2. Without the global flag the result also carries the index.
    Atom first = callMethod(str("aXbX"), "match", {str("b.")});
    EXPECT_EQ(elements(first), (Texts{"bX"}));
    EXPECT_EQ(intOf(get(first, "index")), 2);
    EXPECT_EQ(callMethod(str("abc"), "match", {str("z")}), kNullObjectAtom);
    // A text pattern is not read for slashes and flags.
    EXPECT_EQ(intOf(callMethod(str("A/a/i"), "search", {str("/a/i")})), 1);
    // The number is converted to "123" before the search, which puts the 3 at index 2.
    EXPECT_EQ(intOf(callPrototype(BuiltinClassId::String, "search", makeIntegerAtom(123), {str("3")})), 2);
    // Global match of an empty-only pattern: nothing, and lastIndex moves past the old one.
    Atom empty = regexp("(?:)", "g");
    EXPECT_EQ(elements(callMethod(str("ab"), "match", {empty})), Texts{});
    EXPECT_EQ(intOf(get(empty, "lastIndex")), 1);
}

TEST_P(StringRegExpBindingTest, PrototypeFunctionsConvertTheReceiver)
{
    EXPECT_EQ(intOf(callPrototype(BuiltinClassId::String, "indexOf", makeIntegerAtom(1234), {str("3")})), 2);
    // The receiver becomes the text "false", whose "s" is at index 3.
    EXPECT_EQ(intOf(callPrototype(BuiltinClassId::String, "indexOf", kFalseAtom, {str("s")})), 3);
    // concat turns each argument into text, so null and undefined appear as words and are not
    // skipped. The method call further down must agree.
    EXPECT_EQ(text(callPrototype(BuiltinClassId::String, "concat", str("a"), {makeIntegerAtom(1), kNullObjectAtom, kUndefinedAtom})),
              "a1nullundefined");
    EXPECT_EQ(text(callMethod(str("a"), "concat", {makeIntegerAtom(1), kNullObjectAtom, kUndefinedAtom})), "a1nullundefined");
    EXPECT_EQ(text(callPrototype(BuiltinClassId::String, "charAt", makeIntegerAtom(42), {makeIntegerAtom(1)})), "2");
    EXPECT_EQ(text(callPrototype(BuiltinClassId::String, "substr", str("hello"), {makeIntegerAtom(1), makeIntegerAtom(3)})), "ell");
    // A negative start counts from the end: 5 - 3 = 2, which leaves "llo".
    EXPECT_EQ(text(callPrototype(BuiltinClassId::String, "slice", str("hello"), {makeIntegerAtom(-3)})), "llo");
    EXPECT_EQ(text(callPrototype(BuiltinClassId::String, "toUpperCase", kTrueAtom)), "TRUE");
    Atom prototype = builtinClass(BuiltinClassId::String)->prototype()->atom();
    // Compares the atoms themselves, so both names must hold the same function object and not just
    // behave alike.
    EXPECT_EQ(get(prototype, "toLocaleLowerCase"), get(prototype, "toLowerCase"));
    EXPECT_EQ(get(prototype, "toLocaleUpperCase"), get(prototype, "toUpperCase"));
    EXPECT_EQ(text(callMethod(str("AbC"), "toLocaleLowerCase", {})), "abc");
    EXPECT_EQ(intOf(get(str("abc"), "length")), 3);
}

TEST_P(StringRegExpBindingTest, GuardedReceivers)
{
    Atom prototype = builtinClass(BuiltinClassId::String)->prototype()->atom();
    // String.prototype is accepted as a receiver by both functions and reads as an empty text.
    EXPECT_EQ(text(callPrototype(BuiltinClassId::String, "toString", prototype)), "");
    EXPECT_EQ(text(callPrototype(BuiltinClassId::String, "valueOf", prototype)), "");
    EXPECT_EQ(callPrototype(BuiltinClassId::String, "valueOf", str("v")), str("v"));
    // toString and valueOf do not convert their receiver. A number or null raises TypeError 1004,
    // and the error names the function that was called.
    expectScriptError(core(), [&] { callPrototype(BuiltinClassId::String, "toString", num(1.5)); },
                      BuiltinClassId::TypeError, 1004, {"String.prototype.toString"});
    expectScriptError(core(), [&] { callPrototype(BuiltinClassId::String, "valueOf", kNullObjectAtom); },
                      BuiltinClassId::TypeError, 1004, {"String.prototype.valueOf"});
}

TEST_P(StringRegExpBindingTest, ClassFromCharCodeAndConstruction)
{
    Atom cls = builtinClass(BuiltinClassId::String)->atom();
    Atom fromCharCode = get(cls, "fromCharCode");
    // Slot 0 is the receiver and is not counted, so call(0, none) passes no character codes and
    // gives an empty text. In the next call the count is 2 for an array of three.
    Atom none[1] = {kUndefinedAtom};
    EXPECT_EQ(text(atomPointer<OxmObject>(fromCharCode)->call(0, none)), "");
    Atom two[3] = {kUndefinedAtom, makeIntegerAtom(104), makeIntegerAtom(105)};
    EXPECT_EQ(text(atomPointer<OxmObject>(fromCharCode)->call(2, two)), "hi");
    EXPECT_EQ(text(callStatic(BuiltinClassId::String, "fromCharCode", {makeIntegerAtom(104), makeIntegerAtom(105)})), "hi");
    EXPECT_EQ(text(construct(BuiltinClassId::String, {makeIntegerAtom(7)})), "7");
    // With no argument at all the new String is empty and not the word "undefined".
    EXPECT_EQ(text(construct(BuiltinClassId::String, {})), "");
}

QX_CORE_TEST_MODES(StringRegExpBindingTest);

} // namespace
} // namespace qorex::test
