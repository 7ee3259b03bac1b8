// JSON's class methods and Dictionary's constructor bound in the real
// builtin block.

#include "tests/vm/support/BuiltinCore.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/builtins/dictionary/DictionaryObject.h"

namespace qorex::test {
namespace {

using JSONBindingTest = BuiltinCoreTest;

// The document goes through parse and its value straight into stringify, so the expected text is
// the writer's own form: outer and inner blanks are gone, the escape for A comes back as the plain
// letter, and the newline stays escaped.
TEST_P(JSONBindingTest, ParseThenStringifyRoundTrips)
{
    Atom json = builtinClass(BuiltinClassId::JSON)->atom();
    const std::pair<const char*, const char*> cases[] = {
        {"{\"a\":[1,2.5,\"x\"]}", "{\"a\":[1,2.5,\"x\"]}"},
        {" [true, null, {}] ", "[true,null,{}]"},
        {"\"\\u0041\\n\"", "\"A\\n\""},
        {"-0", "0"},
    };
    for (auto [text, written] : cases) {
        Atom value = call(json, "parse", {str(text)});
        EXPECT_EQ(utf8Of(core()->atomToString(call(json, "stringify", {value}))), written) << text;
    }
    Atom nested = call(json, "parse", {str("{\"k\":[1]}")});
    // A null replacer filters nothing, and the 2 is the indent per level: "k" sits one level deep
    // after two spaces, the 1 two levels deep after four.
    EXPECT_EQ(utf8Of(core()->atomToString(call(json, "stringify", {nested, kNullObjectAtom, makeIntegerAtom(2)}))),
              "{\n  \"k\": [\n    1\n  ]\n}");
    // A replacer Array names the properties written, in its order.
    Atom pair = call(json, "parse", {str("{\"a\":1,\"b\":2}")});
    Atom names = call(json, "parse", {str("[\"b\"]")});
    EXPECT_EQ(utf8Of(core()->atomToString(call(json, "stringify", {pair, names}))), "{\"b\":2}");
}

TEST_P(JSONBindingTest, BadInputAndConstructionRaise)
{
    Atom json = builtinClass(BuiltinClassId::JSON)->atom();
    // Each text breaks strict JSON in one way: no value, an unclosed object, a trailing comma,
    // single quotes, an exponent without digits.
    for (const char* bad : {"", "{", "[1,]", "{'a':1}", "1e"}) {
        SCOPED_TRACE(bad);
        expectScriptError(core(), [&] { call(json, "parse", {str(bad)}); }, BuiltinClassId::SyntaxError, 1132);
    }
    // Null is refused rather than turned into the text "null", which would parse.
    expectScriptError(core(), [&] { call(json, "parse", {kNullObjectAtom}); }, BuiltinClassId::SyntaxError, 1132);
    // The value 1 could be written; the error comes from the replacer, since 5 is neither a
    // function nor an Array.
    expectScriptError(core(), [&] { call(json, "stringify", {makeIntegerAtom(1), makeIntegerAtom(5)}); },
                      BuiltinClassId::TypeError, 1131);
    expectScriptError(core(), [&] { construct(BuiltinClassId::JSON, {}); }, BuiltinClassId::ArgumentError, 2012);
}

using DictionaryBindingTest = BuiltinCoreTest;

// Object keys are kept by identity, not by their string form.
TEST_P(DictionaryBindingTest, ObjectKeysAreDistinct)
{
    for (bool weak : {false, true}) {
        SCOPED_TRACE(weak);
        Atom made = construct(BuiltinClassId::Dictionary, {weak ? kTrueAtom : kFalseAtom});
        // ASSERT leaves the test on failure, so the unchecked cast below is reached only with a
        // real Dictionary.
        ASSERT_TRUE(builtinClass(BuiltinClassId::Dictionary)->isType(made));
        auto* dictionary = static_cast<DictionaryObject*>(atomPointer<OxmObject>(made));
        EXPECT_EQ(dictionary->hasWeakKeys(), weak);
        Atom k1 = construct(BuiltinClassId::Object, {});
        Atom k2 = construct(BuiltinClassId::Object, {});
        dictionary->setAtomProperty(k1, str("one"));
        dictionary->setAtomProperty(k2, str("two"));
        // This is the text both objects convert to. Were keys converted, all three writes would
        // share one slot and every read below would give "text".
        dictionary->setAtomProperty(str("[object Object]"), str("text"));
        EXPECT_EQ(utf8Of(core()->atomToString(dictionary->getAtomProperty(k1))), "one");
        EXPECT_EQ(utf8Of(core()->atomToString(dictionary->getAtomProperty(k2))), "two");
        EXPECT_TRUE(dictionary->deleteAtomProperty(k1));
        EXPECT_FALSE(dictionary->hasAtomProperty(k1));
        EXPECT_TRUE(dictionary->hasAtomProperty(k2));
        EXPECT_EQ(utf8Of(core()->atomToString(dictionary->getAtomProperty(str("[object Object]")))), "text");
    }
    // weakKeys defaults to false.
    auto* plain = static_cast<DictionaryObject*>(atomPointer<OxmObject>(construct(BuiltinClassId::Dictionary, {})));
    EXPECT_FALSE(plain->hasWeakKeys());
}

QX_CORE_TEST_MODES(JSONBindingTest);
QX_CORE_TEST_MODES(DictionaryBindingTest);

} // namespace
} // namespace qorex::test
