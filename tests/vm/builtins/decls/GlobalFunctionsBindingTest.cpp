// The global functions of the library's script, called by name on its
// global object as script code calls them.

#include "tests/vm/support/BuiltinCore.h"
#include "tests/vm/support/ScriptErrorExpect.h"

#include <cmath>
#include <string>

namespace qorex::test {
namespace {

// Calls the URI, escape, number and name functions as methods of the library's global object, so
// they are found by name as in a script. callGlobal passes the arguments as they stand, and an
// empty list leaves the declared defaults in force. text turns an answer into UTF-8 for
// comparison.
class GlobalFunctionsBindingTest : public BuiltinCoreTest {
protected:
    Atom global() { return m_runtime->global()->atom(); }
    Atom callGlobal(const char* name, std::initializer_list<Atom> args) { return callMethod(global(), name, args); }
    std::string text(Atom value) { return utf8Of(core()->atomToString(value)); }
};

TEST_P(GlobalFunctionsBindingTest, TextFunctions)
{
    struct Case {
        const char* function;
        const char* argument;
        const char* result;
    };
    // The pairs show where the functions differ: encodeURI leaves the slash alone and decodeURI
    // leaves %2F encoded, while the Component forms convert both. escape writes the accented
    // letter as its character code E9, not as UTF-8 bytes, and keeps the plus sign.
    const Case cases[] = {
        {"encodeURIComponent", "a b/c", "a%20b%2Fc"}, {"encodeURI", "a b/c", "a%20b/c"},
        {"decodeURIComponent", "a%20b%2Fc", "a b/c"}, {"decodeURI", "a%20b%2Fc", "a b%2Fc"},
        {"escape", "a b+\xC3\xA9", "a%20b+%E9"}, {"unescape", "%41%u20AC", "A\xE2\x82\xAC"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(callGlobal(c.function, {str(c.argument)})), c.result) << c.function << " " << c.argument;
    // E0 opens a three-byte sequence, and its third escape is cut short.
    expectScriptError(core(), [&] { callGlobal("decodeURI", {str("%E0%A4%A")}); }, BuiltinClassId::URIError, 1052);
}

TEST_P(GlobalFunctionsBindingTest, NumberFunctionsAndDefaults)
{
    EXPECT_EQ(core()->atomToNumber(callGlobal("parseInt", {str("0x1f")})), 31);
    // In base 36 the letters follow the digits, from a as 10 to z as 35.
    EXPECT_EQ(core()->atomToNumber(callGlobal("parseInt", {str("z"), makeIntegerAtom(36)})), 35);
    // Parsing stops at the x, and 3.5e2 is 350.
    EXPECT_EQ(core()->atomToNumber(callGlobal("parseFloat", {str("3.5e2x")})), 350);
    // Missing arguments take the declared defaults: "NaN" and NaN.
    EXPECT_TRUE(std::isnan(core()->atomToNumber(callGlobal("parseInt", {}))));
    EXPECT_EQ(callGlobal("isNaN", {}), kTrueAtom);
    // The argument is converted to a number first, so the text "12" is not NaN.
    EXPECT_EQ(callGlobal("isNaN", {str("12")}), kFalseAtom);
    EXPECT_EQ(callGlobal("isFinite", {num(1.0 / 0.0)}), kFalseAtom);
    EXPECT_EQ(callGlobal("isFinite", {makeIntegerAtom(3)}), kTrueAtom);
    // A hyphen and a dot may stand inside a name, but a digit may not begin one.
    EXPECT_EQ(callGlobal("isXMLName", {str("a-b.c")}), kTrueAtom);
    EXPECT_EQ(callGlobal("isXMLName", {str("1a")}), kFalseAtom);
}

QX_CORE_TEST_MODES(GlobalFunctionsBindingTest);

} // namespace
} // namespace qorex::test
