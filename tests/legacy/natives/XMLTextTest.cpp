// Legacy XML documents read from text and written back, on the node
// records alone: the statuses of the parse, what the text of a tree is
// (attribute order, " />", escaping, declarations, white space), version
// 5's placeholders, and documents nested a million deep, parsed, written
// and copied without recursion.

#include "legacy/natives/Utf16Text.h"
#include "legacy/natives/XMLNode.h"
#include "legacy/natives/XMLText.h"
#include "legacy/natives/XMLTree.h"
#include "legacy/objects/ScriptHeap.h"

#include <gtest/gtest.h>

#include <string>

namespace legacy::test {
namespace {

struct Parsed {
    int32_t status;
    std::string text;
};

Parsed parseAndWrite(ScriptHeap& heap, const std::string& source, int32_t version = 10, bool ignoreWhite = false)
{
    heap.setContentVersion(version);
    TV2XMLDocument* document = TV2XMLDocument::make(heap);
    document->ignoreWhiteState = ignoreWhite ? TV2XMLDocument::kIgnoreWhite : TV2XMLDocument::kKeepWhite;
    xmltext::parse(heap, document, utf16Of(source));
    return { document->status, utf8Of(xmltext::documentToString(heap, document)) };
}

TEST(XMLText, StatusAndTextOfParsedDocuments)
{
    struct Case {
        const char* source;
        int32_t status;
        const char* text;
        int32_t version = 10;
        bool ignoreWhite = false;
    } cases[] = {
        // Attributes come out in document order; childless elements as " />".
        { R"(<a x="1" y="2"><b>t</b><c/></a>)", 0, R"(<a x="1" y="2"><b>t</b><c /></a>)" },
        { R"(<a y='2' x='1' z=""/>)", 0, R"(<a y="2" x="1" z="" />)" },
        // Values are written escaped: references decoded on the way in come
        // back as references, a CDATA section comes back escaped.
        { "<a>x &amp; y &lt;z&gt; &#65;</a>", 0, "<a>x &amp; y &lt;z&gt; A</a>" },
        { "<a><![CDATA[<b>&'\"]]></a>", 0, "<a>&lt;b&gt;&amp;&apos;&quot;</a>" },
        { "<a>it's \"so\"</a>", 0, "<a>it&apos;s &quot;so&quot;</a>" },
        { R"(<a t="&lt;&quot;&amp;x"/>)", 0, R"(<a t="&lt;&quot;&amp;x" />)" },
        // Declarations and DOCTYPE lead the document's text; two declarations
        // are joined.
        { R"(<?xml version="1.0"?><!DOCTYPE a [<!ENTITY e "x">]><a/>)", 0, R"(<?xml version="1.0"?><!DOCTYPE a [<!ENTITY e "x">]><a />)" },
        { "<?xml a?><?xml b?><r/>", 0, "<?xml a?><?xml b?><r />" },
        // Comments leave nothing.
        { "<a><!-- c --><b/></a>", 0, "<a><b /></a>" },
        // White space between tags stays unless ignoreWhite drops it.
        { "<a> <b/>\n</a>", 0, "<a> <b />\n</a>" },
        { "<a> <b/>\n</a>", 0, "<a><b /></a>", 10, true },
        { "<a> x <b/></a>", 0, "<a> x <b /></a>", 10, true },
        // Missing and unmatched end tags; the nodes read before stay.
        { "<a><b></a>", -9, "<a><b /></a>" },
        { "<a><b/></c>", -10, "<a><b /></a>" },
        { "</a>", -10, "" },
        { "<a>", -9, "<a />" },
        { "<a><b>text", -9, "<a><b>text</b></a>" },
        { "<a/>  \n", 0, "<a />  \n" },
        { "<a/>  \n", 0, "<a />", 10, true },
        // Tokenizer errors are the status as they are.
        { "<a x=1/>", -6, "" },
        { "<a x='1/>", -8, "" },
        { "<a><![CDATA[x", -2, "<a />" },
        { "<?xml x", -3, "" },
        { "<a><!-- x", -5, "<a />" },
        { "", 0, "" },
        // Names are compared as they are written.
        { "<A></a>", -10, "<A />" },
        { "<a:b></a:b>", 0, "<a:b />" },
        // A document's text is its nodes' text: text alone is a document.
        { "just text", 0, "just text" },
    };
    ScriptHeap heap;
    for (const Case& c : cases) {
        const Parsed parsed = parseAndWrite(heap, c.source, c.version, c.ignoreWhite);
        EXPECT_EQ(parsed.status, c.status) << c.source;
        EXPECT_EQ(parsed.text, c.text) << c.source;
    }
}

TEST(XMLText, ANodesTextIsASliceOfTheSourceAndValuesDecodeOnFirstRead)
{
    ScriptHeap heap;
    TV2XMLDocument* document = TV2XMLDocument::make(heap);
    const std::u16string source = u"<root><item>a &amp; b</item><item>plain</item></root>";
    xmltext::parse(heap, document, source);
    ASSERT_EQ(document->status, 0);
    TV2XMLNode* root = document->firstChild();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name(), u"root");
    TV2XMLNode* first = root->firstChild()->firstChild();
    TV2XMLNode* second = root->lastChild()->firstChild();
    // Both texts point into the one source.
    EXPECT_EQ(first->text().string, second->text().string);
    EXPECT_EQ(*first->text().string, source);
    EXPECT_EQ(first->textKind(), TV2XMLNode::kEncodedValue);
    EXPECT_EQ(second->textKind(), TV2XMLNode::kValue);
    EXPECT_EQ(first->value(10), u"a & b");
    EXPECT_EQ(first->textKind(), TV2XMLNode::kValue);
    EXPECT_FALSE(first->name());
    // Siblings and parents.
    EXPECT_EQ(root->firstChild()->nextSibling(), root->lastChild());
    EXPECT_EQ(root->lastChild()->previousSibling(), root->firstChild());
    EXPECT_EQ(root->firstChild()->previousSibling(), nullptr);
    EXPECT_EQ(root->parent(), document);

    // Reparsing detaches the old children.
    xmltext::parse(heap, document, u"<other/>");
    EXPECT_EQ(root->parent(), nullptr);
    EXPECT_EQ(document->children().size(), 1u);
    EXPECT_EQ(document->firstChild()->name(), u"other");
}

TEST(XMLText, VersionFiveKeepsInvisiblePlaceholdersForDeclarations)
{
    ScriptHeap heap;
    for (const int32_t version : { 5, 6 }) {
        heap.setContentVersion(version);
        TV2XMLDocument* document = TV2XMLDocument::make(heap);
        xmltext::parse(heap, document, u"<?xml a?><!DOCTYPE d><x/><?xml b?><y/>");
        ASSERT_EQ(document->status, 0) << version;
        EXPECT_EQ(utf8Of(*document->xmlDeclaration), "<?xml a?><?xml b?>");
        EXPECT_EQ(utf8Of(*document->doctype), "<!DOCTYPE d>");
        EXPECT_EQ(utf8Of(xmltext::documentToString(heap, document)), "<?xml a?><?xml b?><!DOCTYPE d><x /><y />") << version;
        const auto children = document->children();
        if (version == 6) {
            ASSERT_EQ(children.size(), 2u);
            EXPECT_EQ(children[0]->nextSibling(), children[1]);
            continue;
        }
        ASSERT_EQ(children.size(), 5u);
        EXPECT_EQ(children[0]->type(), TV2XMLNode::kDeclarationPlaceholder);
        EXPECT_EQ(children[1]->type(), TV2XMLNode::kDoctypePlaceholder);
        EXPECT_EQ(children[3]->type(), TV2XMLNode::kDeclarationPlaceholder);
        // The placeholders are nobody's siblings: x and y link past them.
        TV2XMLNode* x = children[2];
        TV2XMLNode* y = children[4];
        EXPECT_EQ(x->previousSibling(), nullptr);
        EXPECT_EQ(x->nextSibling(), y);
        EXPECT_EQ(y->previousSibling(), x);
        EXPECT_EQ(children[3]->nextSibling(), nullptr);
        EXPECT_EQ(children[3]->previousSibling(), nullptr);
    }
}

TEST(XMLText, AMillionLevelsParseWriteAndCopy)
{
    constexpr size_t kDepth = 1'000'000;
    std::u16string source;
    source.reserve(kDepth * 7);
    for (size_t i = 0; i < kDepth; ++i)
        source += u"<a>";
    for (size_t i = 0; i < kDepth; ++i)
        source += u"</a>";
    std::u16string expected;
    expected.reserve(kDepth * 7);
    for (size_t i = 1; i < kDepth; ++i)
        expected += u"<a>";
    expected += u"<a />";
    for (size_t i = 1; i < kDepth; ++i)
        expected += u"</a>";

    ScriptHeap heap;
    TV2XMLDocument* document = TV2XMLDocument::make(heap);
    xmltext::parse(heap, document, source);
    ASSERT_EQ(document->status, 0);
    EXPECT_TRUE(xmltext::serialize(heap, document) == expected);
    TV2XMLNode* copy = xmltree::cloneNode(heap, document->firstChild(), true);
    EXPECT_EQ(copy->parent(), nullptr);
    EXPECT_TRUE(xmltext::serialize(heap, copy) == expected);
    // The deepest node of the copy, found by walking down.
    size_t depth = 1;
    for (TV2XMLNode* node = copy; node->firstChild(); node = node->firstChild())
        ++depth;
    EXPECT_EQ(depth, kDepth);
    // One element short of its end tags.
    source.resize(source.size() - 4);
    xmltext::parse(heap, document, source);
    EXPECT_EQ(document->status, xmltext::kMissingEndTag);
}

} // namespace
} // namespace legacy::test
