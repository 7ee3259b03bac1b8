// The global functions, the class alias registry and the native-wrapper table.

#include "tests/vm/core/toplevel/WidgetToplevel.h"

#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"

#include <cmath>

namespace qorex::test {
namespace {

using ToplevelGlobalsTest = WidgetToplevelTest;

// Tests the Toplevel's global functions, mostly by running tables of inputs against expected
// results, then its class alias registry and its table of native wrappers. The tests call into the
// fixture's m_toplevel. Calls that must fail are handed as callables to expectScriptError together
// with the error class, its number and the expected arguments. The helper here builds strings from
// explicit UTF-16 units, so a case can hold a lone surrogate or a character outside ASCII exactly
// as written.
String* units(OxmCore* core, std::u16string_view text) { return core->strings().newStringUTF16(text.data(), int32_t(text.size())); }

TEST_P(ToplevelGlobalsTest, UriFunctions)
{
    // The values index names[] below, so both lists must keep the same order: EncodeComponent is 3
    // and names[3] is "encodeURIComponent".
    enum Fn { Decode, DecodeComponent, Encode, EncodeComponent };
    struct Case {
        Fn fn;
        std::u16string_view in;
        std::u16string_view out;   // empty with 'invalid'
        bool invalid = false;
    };
    // decodeURI leaves an escaped reserved character as it was written: in "%41%2f" the %41
    // becomes "A", but %2f stays, lower-case digit included. The component form decodes those too,
    // so "%3B" gives ";". The last three cases are unpaired surrogates: a low one alone, a high
    // one followed by "x", and a high one at the end of the text.
    const Case cases[] = {
        {Decode, u"a%3Bb", u"a%3Bb"},
        {DecodeComponent, u"a%3Bb", u"a;b"},
        {Decode, u"%41%2f", u"A%2f"},
        {DecodeComponent, u"%e2%98%ba", u"\u263A"},
        {DecodeComponent, u"%F0%9F%98%80", u"\U0001F600"},
        {Decode, u"%", u"", true},
        {Decode, u"%4", u"", true},
        {Decode, u"%E0%A4", u"", true},
        {Decode, u"%C0%80", u"", true},          // overlong
        {Decode, u"%80", u"", true},             // a continuation byte as lead
        {Decode, u"%F8%88%80%80%80", u"", true}, // more than four leading ones
        {Decode, u"%C3%28", u"", true},          // not a continuation byte
        {Decode, u"%G1", u"", true},
        {EncodeComponent, u"a b/c", u"a%20b%2Fc"},
        {Encode, u"a b/c", u"a%20b/c"},
        {Encode, u"#;?~!'()*-._", u"#;?~!'()*-._"},
        {EncodeComponent, u"#;", u"%23%3B"},
        {Encode, u"\u263A", u"%E2%98%BA"},
        {Encode, u"\U0001F600", u"%F0%9F%98%80"},
        {Encode, u"\xDC00", u"", true},
        {EncodeComponent, u"\xD800x", u"", true},
        {EncodeComponent, u"\xD800", u"", true},
    };
    const char* names[] = {"decodeURI", "decodeURIComponent", "encodeURI", "encodeURIComponent"};
    for (const Case& c : cases) {
        String* in = units(core(), c.in);
        // Wrapped in a lambda so that the same call can either be run for its result or be passed
        // unevaluated to expectScriptError.
        auto run = [&] {
            switch (c.fn) {
            case Decode: return m_toplevel->decodeURI(in);
            case DecodeComponent: return m_toplevel->decodeURIComponent(in);
            case Encode: return m_toplevel->encodeURI(in);
            case EncodeComponent: return m_toplevel->encodeURIComponent(in);
            }
            // Not reached for the four enumerators; it gives the lambda a return value on the path
            // after the switch.
            return in;
        };
        if (c.invalid) {
            // The error's argument is the name of the function that was called, so each of the
            // four must report itself.
            expectScriptError(core(), run, BuiltinClassId::URIError, 1052, {names[c.fn]});
        } else {
            // Compares text; comparing the two pointers would test identity instead.
            EXPECT_TRUE(String::equals(run(), units(core(), c.out))) << names[c.fn] << " " << utf8Of(in);
        }
    }
    // A missing argument is the text "null".
    EXPECT_EQ(utf8Of(m_toplevel->encodeURIComponent(nullptr)), "null");
}

TEST_P(ToplevelGlobalsTest, EscapeAndUnescape)
{
    // One table type serves both directions: escape turns plain into escaped, unescape turns
    // escaped into plain. In the second table the first column is therefore the expected result.
    struct Case {
        std::u16string_view plain;
        std::u16string_view escaped;
    };
    // Works on UTF-16 units, not UTF-8 bytes: 0xE9 fits two digits and gives "%E9", while 0x263A
    // needs the four-digit form "%u263A". encodeURI writes that same character as "%E2%98%BA".
    const Case escapes[] = {{u"a b@", u"a%20b@"}, {u"\u263A", u"%u263A"}, {u"*+-./_\xE9~", u"*+-./_%E9%7E"}};
    for (const Case& c : escapes)
        EXPECT_TRUE(String::equals(m_toplevel->escape(units(core(), c.plain)), units(core(), c.escaped))) << utf8Of(units(core(), c.plain));
    // A malformed escape is copied through and raises nothing. "%u12zz" lacks four hex digits
    // after the u and stays, while "%12zz" is a complete two-digit escape, giving unit 0x12 and
    // then "zz". U+0130 has the low byte 0x30, the code of "0", so a digit test that looked at one
    // byte only would wrongly accept it.
    const Case unescapes[] = {
        {u"\u263A%zz", u"%u263A%zz"}, {u"a b", u"a%20b"}, {u"%", u"%"},     {u"%4", u"%4"},
        {u"%u12", u"%u12"},          {u"%u12zz", u"%u12zz"}, {u"\x12zz", u"%12zz"}, {u"%uZZZZ", u"%uZZZZ"},
        {u"%\u0130\u0130", u"%\u0130\u0130"},   // only ASCII digits count
    };
    for (const Case& c : unescapes)
        EXPECT_TRUE(String::equals(m_toplevel->unescape(units(core(), c.escaped)), units(core(), c.plain))) << utf8Of(units(core(), c.escaped));
}

TEST_P(ToplevelGlobalsTest, NumberFunctions)
{
    struct IntCase {
        const char* text;
        int32_t radix;
        double value;   // NaN: none
    };
    // Radix 0 lets the text decide: "0x1F" is read as hexadecimal, 31, and "  42px" as decimal up
    // to the "p". Radix 1 is below the smallest valid one, 2, and "0x" has no digits left after
    // its prefix, so both give NaN. "777" in radix 8 is 7*64 + 7*8 + 7 = 511.
    const IntCase ints[] = {{"  42px", 0, 42}, {"0x1F", 0, 31}, {"-17", 10, -17}, {"z", 36, 35}, {"12", 1, NAN},
                            {"", 0, NAN},      {"0x", 16, NAN}, {"777", 8, 511}};
    for (const IntCase& c : ints) {
        double got = m_toplevel->parseInt(string(c.text), c.radix);
        // NaN is unequal to itself, so an equality check could never pass for these rows.
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(got)) << c.text;
        else
            EXPECT_EQ(got, c.value) << c.text;
    }
    // Leading space is skipped and parsing stops at the first character that doesn't fit: 3.25e1
    // is 32.5, and the "x" is ignored.
    EXPECT_EQ(m_toplevel->parseFloat(string(" 3.25e1x")), 32.5);
    EXPECT_EQ(m_toplevel->parseFloat(string("-Infinity")), -INFINITY);
    EXPECT_TRUE(std::isnan(m_toplevel->parseFloat(string("x1"))));
    EXPECT_TRUE(std::isnan(m_toplevel->parseFloat(nullptr)));
    EXPECT_TRUE(Toplevel::isNaN(NAN));
    EXPECT_FALSE(Toplevel::isNaN(INFINITY));
    EXPECT_FALSE(Toplevel::isFinite(-INFINITY));
    EXPECT_TRUE(Toplevel::isFinite(-0.0));
    // A dot is accepted inside a name, but a digit can't start one.
    EXPECT_TRUE(m_toplevel->isXMLName(str("a.b")));
    EXPECT_FALSE(m_toplevel->isXMLName(str("1a")));
    // The default record has every bit the three fixes name; other numbers are no fix.
    EXPECT_TRUE(m_toplevel->bugzilla(504525));
    EXPECT_TRUE(m_toplevel->bugzilla(661330));
    EXPECT_FALSE(m_toplevel->bugzilla(1));
}

TEST_P(ToplevelGlobalsTest, ClassAliases)
{
    ClassClosure* widget = widgetClass();
    m_toplevel->registerClassAlias(string("W"), widget);
    EXPECT_EQ(m_toplevel->getClassByAlias(core()->strings().newStringLatin1("W")), widget);
    EXPECT_EQ(m_toplevel->classForAlias(string("W")), widget);
    EXPECT_EQ(utf8Of(m_toplevel->getAliasFromTraits(widget->ivtable()->traits())), "W");
    // A class without an alias reads as empty text; it is no error.
    EXPECT_EQ(utf8Of(m_toplevel->getAliasFromTraits(gadgetClass()->ivtable()->traits())), "");
    // Registering a used alias again replaces its class, so "W" now leads to the gadget class.
    m_toplevel->registerClassAlias(string("W"), gadgetClass());
    EXPECT_EQ(m_toplevel->getClassByAlias(string("W")), gadgetClass());
    // The lookups differ on an unknown alias: lookupAlias with false returns undefined,
    // classForAlias falls back to Object, and getClassByAlias, checked further down, raises 1014.
    EXPECT_EQ(m_toplevel->lookupAlias(string("none"), false), kUndefinedAtom);
    EXPECT_EQ(m_toplevel->classForAlias(string("none")), builtinClass(BuiltinClassId::Object));

    expectScriptError(core(), [&] { m_toplevel->registerClassAlias(string("W"), nullptr); }, BuiltinClassId::TypeError, 2007,
                      {"classObject"});
    expectScriptError(core(), [&] { m_toplevel->registerClassAlias(nullptr, widget); }, BuiltinClassId::TypeError, 2007,
                      {"aliasName"});
    // An empty alias is told apart from a null one: ArgumentError 2085 here, TypeError 2007 for
    // null. getClassByAlias makes the same distinction.
    expectScriptError(core(), [&] { m_toplevel->registerClassAlias(core()->strings().emptyString(), widget); },
                      BuiltinClassId::ArgumentError, 2085, {"aliasName"});
    expectScriptError(core(), [&] { m_toplevel->getClassByAlias(string("none")); }, BuiltinClassId::ReferenceError, 1014,
                      {"none"});
    expectScriptError(core(), [&] { m_toplevel->getClassByAlias(core()->strings().emptyString()); }, BuiltinClassId::ArgumentError,
                      2085, {"aliasName"});
    expectScriptError(core(), [&] { m_toplevel->getClassByAlias(nullptr); }, BuiltinClassId::TypeError, 2007, {"aliasName"});
}

TEST_P(ToplevelGlobalsTest, NativeWrappersAreOnePerObjectAndHeldWeakly)
{
    // Only the addresses matter, as two distinct keys for the table.
    static int nativeA = 0, nativeB = 0;
    OxmObject* first = newObject();
    // This slot lies in the array the fixture registers as a GC root, so it keeps the wrapper
    // alive until it is cleared below. Slots 0 and 1 hold the fixture's own objects.
    m_rooted[11] = first;
    m_toplevel->registerNativeWrapper(&nativeA, first);
    // The key already has a live wrapper, so this second registration must not replace it.
    m_toplevel->registerNativeWrapper(&nativeA, newObject());
    EXPECT_EQ(m_toplevel->findNativeWrapper(&nativeA), first);
    EXPECT_EQ(m_toplevel->findNativeWrapper(&nativeB), nullptr);
    // A wrapper nothing else holds is collected and forgotten.
    m_toplevel->registerNativeWrapper(&nativeB, newObject());
    // Both known references to the first wrapper must go before the collection; the table's own
    // weak one doesn't keep it alive.
    m_rooted[11] = nullptr;
    first = nullptr;
    // Skipping the stack scan matters: a stale copy of a pointer left on the stack could otherwise
    // keep a wrapper alive and make the checks below fail at random.
    gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    EXPECT_EQ(m_toplevel->findNativeWrapper(&nativeB), nullptr);
    EXPECT_EQ(m_toplevel->findNativeWrapper(&nativeA), nullptr);
}

QX_CORE_TEST_MODES(ToplevelGlobalsTest);

} // namespace
} // namespace qorex::test
