/*
 * Writes E4X trees as XML, as plain strings and as debug text, and compares the exact output.
 * Trees come from the parser where source text can express them, and are built node by node where
 * it cannot, as with an empty text node or a namespace nobody declared. Parse settings and write
 * settings are separate arguments, so a test can tell what the parser dropped from what the writer
 * trimmed.
 */
#include "tests/vm/builtins/e4x/E4XTestSupport.h"

#include "vm/builtins/e4x/E4XNamespaces.h"
#include "vm/builtins/e4x/E4XValueNodes.h"
#include "vm/builtins/e4x/ElementE4XNode.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/Namespace.h"

namespace qorex::test {
namespace {

class E4XSerializerTest : public E4XTest {
protected:
    // Whitespace is kept so that the same settings can serve the parse; trimming seen in the
    // output is then the writer's work.
    static XMLSettings indent(int32_t prettyIndent, bool prettyPrinting = true)
    {
        XMLSettings settings;
        settings.prettyIndent = prettyIndent;
        settings.prettyPrinting = prettyPrinting;
        settings.ignoreWhitespace = false;
        return settings;
    }
    // The prefix is left undefined, so the writer has to find one.
    Namespace* ns(const char* uri) { return newE4XNamespace(core(), kUndefinedAtom, str(uri)); }
};

TEST_P(E4XSerializerTest, PrettyFormsFollowTheSettings)
{
    struct Case { int32_t indent; bool pretty; const char* expected; };
    // An indent of 0 still breaks lines, while a negative one turns pretty printing off just as
    // the flag does. An element holding only text stays on one line in every form.
    const Case cases[] = {
        { 2, true, "<a>\n  <b>x</b>\n  <c>\n    <d/>\n  </c>\n</a>" },
        { 4, true, "<a>\n    <b>x</b>\n    <c>\n        <d/>\n    </c>\n</a>" },
        { 0, true, "<a>\n<b>x</b>\n<c>\n<d/>\n</c>\n</a>" },
        { -1, true, "<a><b>x</b><c><d/></c></a>" },
        { 2, false, "<a><b>x</b><c><d/></c></a>" },
    };
    E4XNode* root = parse("<a><b>x</b><c><d/></c></a>");
    for (const Case& c : cases)
        EXPECT_EQ(xml(root, indent(c.indent, c.pretty)), c.expected) << c.indent << " " << c.pretty;
}

TEST_P(E4XSerializerTest, TextIsTrimmedOnlyWhenPretty)
{
    E4XNode* root = parse("<a> x <b/></a>", indent(2));
    // The blanks around x are in the tree, as the unformatted output below shows.
    EXPECT_EQ(xml(root, indent(2)), "<a>\n  x\n  <b/>\n</a>");
    EXPECT_EQ(xml(root, indent(-1)), "<a> x <b/></a>");
    EXPECT_EQ(xml(parse("<a>  y  </a>", indent(2)), indent(2)), "<a>y</a>");
}

TEST_P(E4XSerializerTest, EmptyElementsAndEmptyText)
{
    auto* a = ElementE4XNode::create(core(), nullptr);
    a->storeName(core(), str("a"), nullptr);
    EXPECT_EQ(xml(a), "<a/>");
    // An empty text node still counts as a child, so the element is written with separate start
    // and end tags.
    a->appendNode(TextE4XNode::create(core(), nullptr, core()->strings().emptyString()));
    EXPECT_EQ(xml(a), "<a></a>");
}

TEST_P(E4XSerializerTest, EscapesTextAndAttributeValues)
{
    auto* a = ElementE4XNode::create(core(), nullptr);
    a->storeName(core(), str("a"), nullptr);
    // In attribute values quotes, tabs and line ends are escaped and '>' is not; in text it is the
    // reverse for quotes and '>'.
    auto* attribute = AttributeE4XNode::create(core(), a, str("q\"t\tn\nr\r<&>"));
    attribute->storeName(core(), str("v"), nullptr);
    a->addAttribute(attribute);
    a->appendNode(TextE4XNode::create(core(), nullptr, str("1 < 2 & 3 > \"0\"")));
    EXPECT_EQ(xml(a), "<a v=\"q&quot;t&#x9;n&#xA;r&#xD;&lt;&amp;>\">1 &lt; 2 &amp; 3 &gt; \"0\"</a>");
}

TEST_P(E4XSerializerTest, CommentsCDATAAndProcessingInstructions)
{
    XMLSettings settings;
    settings.ignoreComments = false;
    settings.ignoreProcessingInstructions = false;
    E4XNode* root = parse("<a><!-- c --><![CDATA[<&>]]><?t d?></a>", settings);
    EXPECT_EQ(xml(root, settings), "<a>\n  <!-- c -->\n  <![CDATA[<&>]]>\n  <?t d?>\n</a>");
    // A lone CDATA section stays on its element's line, as lone text does.
    EXPECT_EQ(xml(parse("<a><![CDATA[x]]></a>")), "<a><![CDATA[x]]></a>");
}

TEST_P(E4XSerializerTest, DeclarationsAreWrittenOnceAndRepeatedForAChildAlone)
{
    E4XNode* root = parse("<a xmlns:p='urn:p' xmlns='urn:d'><p:b p:x='1'/><c/></a>");
    EXPECT_EQ(xml(root), "<a xmlns:p=\"urn:p\" xmlns=\"urn:d\">\n  <p:b p:x=\"1\"/>\n  <c/>\n</a>");
    // Written alone, the child has no ancestor in the output to supply its namespaces, so it
    // repeats all those in scope, even the default one it does not use.
    EXPECT_EQ(xml(root->childAt(0)), "<p:b p:x=\"1\" xmlns:p=\"urn:p\" xmlns=\"urn:d\"/>");
}

TEST_P(E4XSerializerTest, UndeclaredNamespacesGetInventedPrefixes)
{
    auto* a = ElementE4XNode::create(core(), nullptr);
    a->storeName(core(), str("a"), ns("urn:a"));
    auto* attribute = AttributeE4XNode::create(core(), a, str("1"));
    attribute->storeName(core(), str("y"), ns("urn:b"));
    a->addAttribute(attribute);
    // The element can take its namespace as the default. An attribute cannot, since without a
    // prefix it would be in no namespace, so a prefix is invented for it.
    EXPECT_EQ(xml(a), "<a aaa:y=\"1\" xmlns=\"urn:a\" xmlns:aaa=\"urn:b\"/>");

    // A default namespace in scope: the attribute's undeclared namespace takes the next free prefix.
    E4XNode* root = parse("<a xmlns='urn:d' xmlns:aaa='urn:x'/>");
    auto* b = AttributeE4XNode::create(core(), root, str("2"));
    b->storeName(core(), str("z"), ns("urn:b"));
    root->addAttribute(b);
    EXPECT_EQ(xml(root), "<a aab:z=\"2\" xmlns=\"urn:d\" xmlns:aaa=\"urn:x\" xmlns:aab=\"urn:b\"/>");
}

TEST_P(E4XSerializerTest, ToStringOfNodesAndLists)
{
    XMLSettings settings;
    E4XNode* root = parse("<r><a>x</a><b><c/></b><d>1<!--n-->2</d></r>", [] {
        XMLSettings s;
        s.ignoreComments = false;
        return s;
    }());
    // Simple content gives the bare text, while an element child makes the result full XML. The
    // comment inside <d> neither counts as complex content nor appears in "12".
    EXPECT_EQ(utf8Of(e4xToString(core(), root->childAt(0), settings)), "x");
    EXPECT_EQ(utf8Of(e4xToString(core(), root->childAt(1), settings)), "<b>\n  <c/>\n</b>");
    EXPECT_EQ(utf8Of(e4xToString(core(), root->childAt(2), settings)), "12");

    const E4XNode* items[] = { root->childAt(0), root->childAt(1) };
    EXPECT_EQ(utf8Of(e4xListToXMLString(core(), items, 2, settings)), "<a>x</a>\n<b>\n  <c/>\n</b>");
    EXPECT_EQ(utf8Of(e4xListToString(core(), items, 2, settings)), "<a>x</a>\n<b>\n  <c/>\n</b>");
    // The comment sits at index 1 of <d>, so "2" is the child at index 2.
    const E4XNode* texts[] = { root->childAt(0)->childAt(0), root->childAt(2)->childAt(2) };
    // Text items are joined without a separator, whereas XML items are separated by line breaks.
    EXPECT_EQ(utf8Of(e4xListToString(core(), texts, 2, settings)), "x2");
    EXPECT_EQ(utf8Of(e4xListToXMLString(core(), items, 0, settings)), "");
}

TEST_P(E4XSerializerTest, DebugTextShowsTheStartTagOnly)
{
    E4XNode* root = parse("<p:a xmlns:p='urn:p' x='1'><b/>t</p:a>");
    EXPECT_EQ(utf8Of(e4xDebugText(core(), root, XMLSettings())), "element <p:a x=\"1\" xmlns:p=\"urn:p\">");
    // The "/>" marks an element without children, and the declaration in scope from the parent is
    // repeated.
    EXPECT_EQ(utf8Of(e4xDebugText(core(), root->childAt(0), XMLSettings())), "element <b xmlns:p=\"urn:p\"/>");
    EXPECT_EQ(utf8Of(e4xDebugText(core(), root->childAt(1), XMLSettings())), "text t");
}

QX_CORE_TEST_MODES(E4XSerializerTest);

} // namespace
} // namespace qorex::test
