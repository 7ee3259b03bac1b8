// Printable types, methods, multinames and values; XML names, ToXMLString
// and the escaping of element and attribute text.

#include "tests/vm/core/tvx/ParserTestSupport.h"
#include "tests/vm/core/tvx/RichBlock.h"
#include "vm/core/coreservices/CoreDiagnostics.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/coreservices/CoreXmlText.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/traits/Traits.h"

#include <string>

namespace qorex::test {
namespace {

// The length is passed on explicitly, so text holding a NUL is compared whole, and the bytes are
// copied out before the StringUtf8Copy goes out of scope.
std::string utf8(String* s)
{
    StringUtf8Copy copy(s);
    return std::string(copy.data(), size_t(copy.length()));
}

using DiagnosticTextTest = ParserTest;

TEST_P(DiagnosticTextTest, TypesMethodsMultinamesAndValues)
{
    parseObjectLibrary();
    PoolObject* pool = parse(makeRichBlock().block);
    Traits* classB = pool->getClassTraits(RichBlock::kClassB);
    EXPECT_EQ(utf8(core()->diagnostics().formatTraits(nullptr)), "*");
    EXPECT_EQ(utf8(core()->diagnostics().formatTraits(classB)), "class pkg.B");
    EXPECT_EQ(utf8(core()->diagnostics().formatTraits(classB->instanceTraits())), "pkg.B");
    Traits* script = pool->getScriptTraits(0);
    EXPECT_EQ(utf8(core()->diagnostics().formatTraits(script)), "global");   // empty namespace: no prefix

    // The trait's name goes before the method's own.
    EXPECT_EQ(utf8(core()->diagnostics().formatMethodName(pool->getMethodInfo(RichBlock::kMethodA))), "pkg::run");
    // A method without a name gives the empty string, just as a null method does, so the result
    // alone can't tell the two apart.
    EXPECT_EQ(utf8(core()->diagnostics().formatMethodName(pool->getMethodInfo(RichBlock::kScriptInit))), "");
    EXPECT_EQ(utf8(core()->diagnostics().formatMethodName(nullptr)), "");

    Multiname name;
    // Only the index is taken from this second makeRichBlock(), so it must number its names
    // exactly as the block parsed above did.
    pool->parseMultiname(makeRichBlock().nameA, name);
    EXPECT_EQ(utf8(core()->diagnostics().formatMultiname(&name)), "pkg::A");
    EXPECT_EQ(utf8(core()->diagnostics().formatMultiname(nullptr)), "");

    EXPECT_EQ(utf8(core()->diagnostics().formatAtom(core()->strings().newStringLatin1("s")->toAtom())), "\"s\"");
    EXPECT_EQ(utf8(core()->diagnostics().formatAtom(core()->intToAtom(-3))), "-3");
    EXPECT_EQ(utf8(core()->diagnostics().formatAtom(kUndefinedAtom)), "undefined");
}

TEST_P(DiagnosticTextTest, XMLNamesOnAtoms)
{
    struct Case {
        Atom value;
        bool isName;
    };
    auto text = [&](const char* s) { return core()->strings().newStringLatin1(s)->toAtom(); };
    // A hyphen may follow the first character but not start a name. Null and undefined are refused
    // although their printed text would be a well-formed name, while other values are judged by
    // their text: 5 fails on its leading digit.
    const Case cases[] = {
        { text("a-b"), true }, { text("_x.1"), true }, { text("-ab"), false }, { text("a:b"), false },
        { text(""), false },   { kNullObjectAtom, false }, { kNullStringAtom, false }, { kUndefinedAtom, false },
        { core()->intToAtom(5), false }, { kTrueAtom, true },   // ToString: "true"
    };
    for (const Case& c : cases)
        EXPECT_EQ(core()->xmlText().isXMLName(c.value), c.isName) << utf8(core()->atomToString(c.value));
    const char16_t greek[] = { 0x3B1, '1', 0 };
    EXPECT_TRUE(core()->xmlText().isXMLName(core()->strings().newStringUTF16(greek)->toAtom()));
}

TEST_P(DiagnosticTextTest, ToXMLStringAndEscaping)
{
    // Text containing a NUL must pass its length, as "a\0b" does with 3; with the default the
    // string would end at the NUL.
    auto text = [&](const char* s, int32_t n = -1) { return core()->strings().newStringLatin1(s, n); };
    struct Case {
        Atom value;
        const char* xml;
    };
    // Strings are trimmed at both ends as well as escaped, so one made of whitespace alone ends up
    // empty. Both null atoms give the same text.
    const Case cases[] = {
        { text("  a<b  ")->toAtom(), "a&lt;b" },
        { text("\t\r\n ")->toAtom(), "" },
        { text("x&y>z")->toAtom(), "x&amp;y&gt;z" },
        { text("a\0b", 3)->toAtom(), "a&#x0;b" },
        { kUndefinedAtom, "undefined" },
        { kNullObjectAtom, "null" },
        { kNullStringAtom, "null" },
        { core()->intToAtom(5), "5" },
        { core()->doubleToAtom(0.5), "0.5" },
        { kFalseAtom, "false" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8(core()->xmlText().toXMLString(c.value)), c.xml);

    // The flag decides whether outer whitespace is trimmed; the escaping is the same either way.
    EXPECT_EQ(utf8(core()->xmlText().escapeElementValue(text(" <a> "), false)), " &lt;a&gt; ");
    EXPECT_EQ(utf8(core()->xmlText().escapeElementValue(text(" <a> "), true)), "&lt;a&gt;");
    EXPECT_EQ(utf8(core()->xmlText().escapeAttributeValue(text("\n\"")->toAtom())), "&#xA;&quot;");
    // Unlike element text, attribute text keeps > as it is. Tab, newline and carriage return
    // become character references, because an XML reader would otherwise normalise them to spaces.
    EXPECT_EQ(utf8(core()->xmlText().escapeAttributeValue(text("\t\r&<>'")->toAtom())), "&#x9;&#xD;&amp;&lt;>'");
    EXPECT_EQ(utf8(core()->xmlText().escapeAttributeValue(core()->intToAtom(3))), "3");
}

QX_CORE_TEST_MODES(DiagnosticTextTest);

} // namespace
} // namespace qorex::test
