/*
 * Parses small XML texts into E4X trees and checks node kinds, names, values, parents and
 * namespaces, or the class, number and arguments of the script error raised. Most tests go through
 * the fixture's parse helper, whose settings decide which nodes are kept and whose last argument
 * decides whether the top level is one root or the children of a wrapper. The tests that need a
 * particular compatibility record fill in the parse options and call the tree builder directly.
 * Line layout in expected XML comes from the serializer's default settings, not from the source
 * text.
 */
#include "tests/vm/builtins/e4x/E4XTestSupport.h"

#include "vm/builtins/e4x/E4XScanner.h"
#include "vm/builtins/e4x/ElementE4XNode.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/Namespace.h"

#include <string_view>
#include <vector>

namespace qorex::test {
namespace {

class E4XParserTest : public E4XTest {
protected:
    // With the three ignore settings off, comments, processing instructions and blank text become
    // nodes, so child counts differ from those of a default parse.
    XMLSettings keepAll()
    {
        XMLSettings settings;
        settings.ignoreComments = false;
        settings.ignoreProcessingInstructions = false;
        settings.ignoreWhitespace = false;
        return settings;
    }
};

TEST_P(E4XParserTest, BuildsElementsTextAndAttributes)
{
    E4XNode* root = parse("<a x='1'><b>x</b><c/></a>");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->getKind(), E4XNode::kElement);
    EXPECT_EQ(utf8Of(root->localName()), "a");
    ASSERT_EQ(root->attributeCount(), 1u);
    EXPECT_EQ(utf8Of(root->attributeAt(0)->localName()), "x");
    EXPECT_EQ(utf8Of(root->attributeAt(0)->getValue()), "1");
    EXPECT_EQ(root->attributeAt(0)->getParent(), root);
    ASSERT_EQ(root->childCount(), 2u);
    E4XNode* b = root->childAt(0);
    EXPECT_EQ(b->getParent(), root);
    EXPECT_EQ(utf8Of(b->childAt(0)->getValue()), "x");
    EXPECT_EQ(root->childAt(1)->childCount(), 0u);
    // The tree is held only through locals here. Writing it after a full collection reads every
    // name and value again, so one freed too early would show up.
    gc()->collect();
    EXPECT_EQ(xml(root), "<a x=\"1\">\n  <b>x</b>\n  <c/>\n</a>");
}

TEST_P(E4XParserTest, WhitespaceIsDroppedOrKeptByTheSetting)
{
    E4XNode* trimmed = parse("<a>\n  <b>  x y  </b>\n</a>");
    // The blank text on both sides of <b> makes no node, which leaves one child. Text with content
    // loses its outer blanks but keeps the inner one: "  x y  " becomes "x y".
    ASSERT_EQ(trimmed->childCount(), 1u);
    EXPECT_EQ(utf8Of(trimmed->childAt(0)->childAt(0)->getValue()), "x y");

    E4XNode* kept = parse("<a>\n  <b>  x y  </b>\n</a>", keepAll());
    // The children are the blank text before <b>, <b> itself and the line break after it.
    ASSERT_EQ(kept->childCount(), 3u);
    EXPECT_EQ(utf8Of(kept->childAt(0)->getValue()), "\n  ");
    EXPECT_EQ(utf8Of(kept->childAt(1)->childAt(0)->getValue()), "  x y  ");
}

TEST_P(E4XParserTest, DecodesCharacterAndEntityReferences)
{
    struct Case { const char* text; std::u16string_view decoded; };
    // A reference that is not recognized stays in the text as written. That covers the unknown
    // name copy, a capital X as hex marker, missing or wrong digits, and numbers above 0xFFFF:
    // 65535 in hex decodes to one unit, while 65536 stays text in both notations.
    const Case cases[] = {
        { "&#65;&#x41;&nbsp;&copy;&#X41;", u"AA\u00A0&copy;&#X41;" },
        { "&amp;&quot;&apos;&lt;&gt;", u"&\"'<>" },
        { "&#65536;&#x10000;&#xFFFF;", u"&#65536;&#x10000;\uFFFF" },
        { "a & b", u"a & b" },
        { "&#x;&#;&#6a;&toolong;", u"&#x;&#;&#6a;&toolong;" },
    };
    for (const Case& c : cases) {
        std::string text = std::string("<a>") + c.text + "</a>";
        E4XNode* a = parse(text.c_str());
        // The comparison is made on strings built from UTF-16; the UTF-8 form serves the failure
        // message only.
        String* expected = core()->strings().newStringUTF16(c.decoded.data(), int32_t(c.decoded.size()));
        EXPECT_TRUE(String::equals(a->childAt(0)->getValue(), expected)) << c.text << " gave " << utf8Of(a->childAt(0)->getValue());
    }
    // References are decoded in attribute values, but CDATA sections and comments keep theirs
    // unchanged.
    E4XNode* a = parse("<a t='&lt;&#x3E;'><![CDATA[&amp;]]><!--&amp;--></a>", keepAll());
    EXPECT_EQ(utf8Of(a->attributeAt(0)->getValue()), "<>");
    EXPECT_EQ(utf8Of(a->childAt(0)->getValue()), "&amp;");
    EXPECT_EQ(utf8Of(a->childAt(1)->getValue()), "&amp;");
}

TEST_P(E4XParserTest, CommentsProcessingInstructionsAndDeclarations)
{
    // The quoted entity value and the inner declarations contain '>' characters, so the DOCTYPE
    // must not end at the first one.
    const char* text = "<?xml version=\"1.0\"?><!DOCTYPE a [<!ELEMENT a ANY><!ENTITY e \"<x>\">]>"
                       "<a><!-- c --><?target   some data?><b/></a>";
    E4XNode* skipped = parse(text);
    ASSERT_EQ(skipped->childCount(), 1u);
    EXPECT_EQ(utf8Of(skipped->childAt(0)->localName()), "b");

    E4XNode* kept = parse(text, keepAll());
    // The XML declaration and the DOCTYPE yield no node even when everything is kept: the root is
    // still <a>, with the comment, the instruction and <b> below it.
    ASSERT_EQ(kept->childCount(), 3u);
    EXPECT_EQ(kept->childAt(0)->getKind(), E4XNode::kComment);
    EXPECT_EQ(utf8Of(kept->childAt(0)->getValue()), " c ");
    E4XNode* pi = kept->childAt(1);
    EXPECT_EQ(pi->getKind(), E4XNode::kProcessingInstruction);
    EXPECT_EQ(utf8Of(pi->localName()), "target");
    // The blanks between target and data belong to neither.
    EXPECT_EQ(utf8Of(pi->getValue()), "some data");
}

TEST_P(E4XParserTest, ScannerFailuresRaiseTheirTypeErrors)
{
    struct Case { const char* text; int32_t id; };
    // Each unterminated construct has its own error number, while a malformed tag gives 1090. In
    // the DOCTYPE case the bracket is closed and only the final '>' is absent. A raw '<' inside an
    // attribute value gives the same 1095 as a value that never ends.
    const Case cases[] = {
        { "<a><![CDATA[x</a>", 1091 },
        { "<?xml version='1.0'", 1092 },
        { "<!DOCTYPE a [<!ELEMENT a ANY>]", 1093 },
        { "<a><!-- x</a>", 1094 },
        { "<a", 1090 },
        { "<a b>", 1090 },
        { "<a b=1/>", 1090 },
        { "<>", 1090 },
        { "<a b='x<y'/>", 1095 },
        { "<a b='x", 1095 },
        { "<a><?pi x</a>", 1097 },
    };
    for (const Case& c : cases)
        expectScriptError(core(), [&] { parse(c.text); }, BuiltinClassId::TypeError, c.id) << c.text;
}

TEST_P(E4XParserTest, StructuralErrors)
{
    // The arguments of 1085 name the element still open, not the end tag that was found: </b>
    // inside <a> reports "a", and </a> inside <b> reports "b".
    expectScriptError(core(), [&] { parse("<a></b>", XMLSettings(), true); }, BuiltinClassId::TypeError, 1085, {"a", "a"});
    expectScriptError(core(), [&] { parse("<a><b></a>", XMLSettings(), true); }, BuiltinClassId::TypeError, 1085, {"b", "b"});
    expectScriptError(core(), [&] { parse("<a>", XMLSettings(), true); }, BuiltinClassId::TypeError, 1085, {"a", "a"});
    // Once <a/> is complete only the wrapper is open, and an end tag in the text cannot close it.
    expectScriptError(core(), [&] { parse("<a/></a>", XMLSettings(), true); }, BuiltinClassId::TypeError, 1088);
    expectScriptError(core(), [&] { parse("<a x='1' x='2'/>"); }, BuiltinClassId::TypeError, 1104, {"x", "a"});
    // Attributes are duplicates when URI and local name agree, whatever their prefixes. Both
    // declarations stand after the attributes that use them, so prefixes can be resolved only when
    // the whole tag has been read.
    expectScriptError(core(), [&] { parse("<a p:x='1' q:x='2' xmlns:p='u' xmlns:q='u'/>"); }, BuiltinClassId::TypeError,
                      1104, {"x", "a"});
    expectScriptError(core(), [&] { parse("<p:a/>"); }, BuiltinClassId::TypeError, 1083, {"p", "a"});
    // An empty part on either side of the colon is an error that reports the name as written.
    expectScriptError(core(), [&] { parse("<:a/>"); }, BuiltinClassId::TypeError, 1084, {":a"});
    expectScriptError(core(), [&] { parse("<a xmlns:='u'/>"); }, BuiltinClassId::TypeError, 1084, {"xmlns:"});
}

TEST_P(E4XParserTest, NothingButWhitespaceMayFollowTheRoot)
{
    // Without a wrapper the first node is the root, text included, so in "text<a/>" it is the
    // element that comes too late. A lone end tag gives the same error.
    const char* refused[] = { "<a/></a>", "<a/><b/>", "<a></a>text", "text<a/>", "<a/><!--c-->", "</a>" };
    XMLSettings settings = keepAll();
    for (const char* text : refused)
        expectScriptError(core(), [&] { parse(text, settings); }, BuiltinClassId::TypeError, 1088) << text;
    // Trailing blanks are accepted even while whitespace is kept, and they do not become children
    // of the root.
    E4XNode* root = parse("<a/>\n  ", settings);
    EXPECT_EQ(root->childCount(), 0u);
    expectScriptError(core(), [&] { parse("<a><b/>"); }, BuiltinClassId::TypeError, 1085, {"a", "a"});
}

TEST_P(E4XParserTest, WrapperHoldsEveryTopLevelNode)
{
    E4XNode* wrapper = parse("<a/>text<b/>", XMLSettings(), true);
    EXPECT_EQ(utf8Of(wrapper->localName()), "parent");
    ASSERT_EQ(wrapper->childCount(), 3u);
    EXPECT_EQ(utf8Of(wrapper->childAt(1)->getValue()), "text");
    EXPECT_EQ(wrapper->childAt(2)->getParent(), wrapper);
}

TEST_P(E4XParserTest, NamespaceDeclarationsAndPrefixes)
{
    E4XNode* a = parse("<a xmlns='urn:d' xmlns:p='urn:p' XMLNS:Q='urn:q' xmlns:e='' p:x='1' y='2'><p:b/><xml:c/></a>");
    auto* element = static_cast<ElementE4XNode*>(a);
    // The three are the default, p and Q. The declaration keyword matches in capitals too, while
    // the prefix keeps its case. Declaring a prefix with an empty URI adds neither a namespace nor
    // an attribute.
    ASSERT_EQ(element->namespaceCount(), 3u);
    EXPECT_EQ(utf8Of(element->namespaceAt(2)->uri()), "urn:q");
    EXPECT_EQ(utf8Of(atomPointer<String>(element->namespaceAt(2)->prefix())), "Q");
    EXPECT_EQ(utf8Of(a->nameNamespace()->uri()), "urn:d");
    ASSERT_EQ(a->attributeCount(), 2u);
    EXPECT_EQ(utf8Of(a->attributeAt(0)->nameNamespace()->uri()), "urn:p");
    // The default namespace applies to elements only, so an attribute without a prefix has none.
    EXPECT_EQ(a->attributeAt(1)->nameNamespace(), nullptr);
    EXPECT_EQ(utf8Of(a->childAt(0)->nameNamespace()->uri()), "urn:p");
    // The xml prefix is bound without any declaration.
    EXPECT_EQ(utf8Of(a->childAt(1)->nameNamespace()->uri()), "http://www.w3.org/XML/1998/namespace");
}

TEST_P(E4XParserTest, APrefixResolvesToTheInnermostDeclarationInForce)
{
    // The namespace URI of the element at 'path' (child indexes from the root), "" for none.
    struct Case { const char* text; std::vector<uint32_t> path; const char* uri; };
    const Case cases[] = {
        { "<a xmlns:p='outer'><b xmlns:p='inner'><p:c/></b></a>", {0, 0}, "inner" },
        // The inner declaration ends with its element, also an empty one.
        { "<a xmlns:p='outer'><b xmlns:p='inner'/><p:c/></a>", {1}, "outer" },
        { "<a xmlns:p='outer'><b xmlns:p='inner'></b><p:c/></a>", {1}, "outer" },
        { "<a xmlns='d1'><b xmlns='d2'/><c/></a>", {1}, "d1" },
        { "<a xmlns='d1'><b xmlns=''><c/></b></a>", {0, 0}, "" },
        // A prefix declared deep and far up is found through undeclaring levels.
        { "<a xmlns:p='top'><b><c><d><p:e/></d></c></b></a>", {0, 0, 0, 0}, "top" },
        { "<a xmlns:p='u1' xmlns:p='u1'><p:b/></a>", {0}, "u1" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        E4XNode* node = parse(c.text);
        for (uint32_t index : c.path)
            node = node->childAt(index);
        Namespace* ns = node->nameNamespace();
        // A null namespace and one with an empty URI both compare as "", so the case with xmlns=''
        // accepts either.
        EXPECT_EQ(ns ? utf8Of(ns->uri()) : std::string(), c.uri);
    }
    // Out of its element a prefix is unbound again.
    expectScriptError(core(), [&] { parse("<a><b xmlns:p='u'/><p:c/></a>"); }, BuiltinClassId::TypeError, 1083,
                      {"p", "c"});
}

TEST_P(E4XParserTest, RedeclaredPrefixKeepsTheLastUnlessTheURIIsTheSame)
{
    auto* differ = static_cast<ElementE4XNode*>(parse("<a xmlns:p='u1' xmlns:p='u2'/>"));
    // A different URI replaces the earlier declaration in place of adding a second one, whereas an
    // identical repetition is stored twice.
    ASSERT_EQ(differ->namespaceCount(), 1u);
    EXPECT_EQ(utf8Of(differ->namespaceAt(0)->uri()), "u2");
    auto* same = static_cast<ElementE4XNode*>(parse("<a xmlns:p='u1' xmlns:p='u1'/>"));
    EXPECT_EQ(same->namespaceCount(), 2u);
    auto* defaultEmpty = static_cast<ElementE4XNode*>(parse("<a xmlns=''/>"));
    // Unlike a prefix, the default namespace may be declared empty, and that declaration is
    // recorded.
    ASSERT_EQ(defaultEmpty->namespaceCount(), 1u);
    EXPECT_TRUE(defaultEmpty->namespaceAt(0)->uri()->isEmpty());
    EXPECT_EQ(defaultEmpty->attributeCount(), 0u);
}

TEST_P(E4XParserTest, TextAfterNulIsIgnoredUnlessTheRecordKeepsIt)
{
    // The length is passed explicitly because the text contains a NUL: four units for <a/>, the
    // NUL and three for <b> make 8.
    const char16_t units[] = u"<a/>\0<b>";
    String* text = core()->strings().newStringUTF16(units, 8);
    E4XParseOptions options;
    options.compatibility = CompatibilityRecord();
    E4XNode* root = parseE4XTree(core(), text, options);
    EXPECT_EQ(utf8Of(root->localName()), "a");

    // Now <b> is read as well and counts as content after the root.
    options.compatibility.low = E4XScanner::kKeepTextAfterNul;
    expectScriptError(core(), [&] { parseE4XTree(core(), text, options); }, BuiltinClassId::TypeError, 1088);
}

TEST_P(E4XParserTest, MismatchedEndTagsByTheRecord)
{
    struct Case { const char* text; bool strict; bool accepted; };
    // Strict matching compares the namespace as well as the name. Without it an element written
    // with a prefix accepts any of these end tags, even </b>, but a plain <a> still refuses </b>.
    const Case cases[] = {
        { "<p:a xmlns:p='u'></p:a>", true, true },
        { "<p:a xmlns:p='u'></p:a>", false, true },
        { "<p:a xmlns:p='u'></a>", true, false },
        { "<p:a xmlns:p='u'></a>", false, true },
        { "<p:a xmlns:p='u'></b>", true, false },
        { "<p:a xmlns:p='u'></b>", false, true },
        { "<a></b>", false, false },
    };
    for (const Case& c : cases) {
        E4XParseOptions options;
        options.compatibility.low = c.strict ? uint16_t(E4XParseOptions::kStrictEndTagNamespace) : 0;
        options.defaultNamespace = core()->namespaces().defaultXmlNamespace();
        auto parseIt = [&] { parseE4XTree(core(), str(c.text), options); };
        if (c.accepted)
            EXPECT_NO_THROW(parseIt()) << c.text << " strict " << c.strict;
        else
            expectScriptError(core(), parseIt, BuiltinClassId::TypeError, 1085) << c.text << " strict " << c.strict;
    }
}

TEST_P(E4XParserTest, DeepNestingParsesWithinAStackBudgetThatWritingItExceeds)
{
    std::string deep;
    for (uint32_t i = 0; i < kDeeperThanTheBudget; ++i)
        deep += "<a>";
    for (uint32_t i = 0; i < kDeeperThanTheBudget; ++i)
        deep += "</a>";
    // The budget counts from this frame and lasts until the end of the test, so it covers both
    // parses and the write between them. The parser must therefore not use native stack for each
    // open element, while the writer's recursion runs into the limit and raises 1023.
    ScopedStackBudget budget(core(), kTestStackBudget);
    E4XNode* root = parse(deep.c_str());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->childAt(0)->childAt(0)->getKind(), E4XNode::kElement);
    expectScriptError(core(), [&] { xml(root); }, BuiltinClassId::Error, 1023);
    // Three characters per start tag, so the first 12000 characters are exactly the 4000 start
    // tags. Their missing ends must give the ordinary 1085, not the stack error.
    std::string unclosed(deep, 0, 3 * kDeeperThanTheBudget);
    expectScriptError(core(), [&] { parse(unclosed.c_str()); }, BuiltinClassId::TypeError, 1085);
}

// Parameterized tests run only through an instantiation, so without this line none of the bodies
// above would execute.
QX_CORE_TEST_MODES(E4XParserTest);

} // namespace
} // namespace qorex::test
