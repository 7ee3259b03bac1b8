// The XML class: settings, the ToXML conversion, calling and constructing.

#include "tests/vm/builtins/xml/XMLTestSupport.h"

namespace qorex::test {
namespace {

class XMLClassTest : public XMLTest { };

TEST_P(XMLClassTest, SettingsStartAtTheirDefaultsAndChangeOneByOne)
{
    XMLClass* cls = xmlClass();
    // Taken by value, so s stays a picture of the defaults while the setters below change the
    // class.
    XMLSettings s = cls->settings();
    EXPECT_TRUE(s.ignoreComments && s.ignoreProcessingInstructions && s.ignoreWhitespace && s.prettyPrinting);
    EXPECT_EQ(s.prettyIndent, 2);
    // A negative indent is stored as given, neither refused nor clamped to 0.
    cls->set_prettyIndent(-5);
    EXPECT_EQ(cls->get_prettyIndent(), -5);
    cls->set_ignoreComments(false);
    EXPECT_FALSE(cls->get_ignoreComments());
    EXPECT_TRUE(cls->get_ignoreProcessingInstructions());
    cls->set_prettyPrinting(false);
    EXPECT_FALSE(cls->settings().prettyPrinting);
    EXPECT_TRUE(cls->settings().ignoreWhitespace);
    cls->set_ignoreWhitespace(false);
    cls->set_ignoreProcessingInstructions(false);
    EXPECT_FALSE(cls->get_ignoreWhitespace() || cls->get_ignoreProcessingInstructions());
}

TEST_P(XMLClassTest, ConversionOfTextChoosesTheNode)
{
    struct Case {
        const char* source;
        const char* kind;
        const char* written;
    };
    // Expected results under the default settings: white space around the element and the comment
    // before it leave no node, so one element remains. CDATA counts as text in its kind but keeps
    // its markers when written.
    const Case cases[] = {
        {"", "text", ""},
        {"hello", "text", "hello"},
        {"  <a>x</a>  ", "element", "<a>x</a>"},
        {"<!-- c --><a/>", "element", "<a/>"},
        {"<![CDATA[x]]>", "text", "<![CDATA[x]]>"},
    };
    for (const Case& c : cases) {
        XMLObject* x = xml(c.source);
        EXPECT_EQ(utf8Of(x->nodeKind()), c.kind) << c.source;
        EXPECT_EQ(text(x), c.written) << c.source;
        EXPECT_EQ(x->node()->getParent(), nullptr) << c.source;
    }
    // Each source has two top-level nodes, and text beside an element counts as one. A conversion
    // to a single XML value accepts only one.
    for (const char* bad : {"<a/><b/>", "text<a/>", "<a/>text"})
        expectScriptError(core(), [&] { xml(bad); }, BuiltinClassId::TypeError, 1088);
}

TEST_P(XMLClassTest, ConversionOfOtherValues)
{
    expectScriptError(core(), [&] { xmlClass()->toXML(kNullObjectAtom); }, BuiltinClassId::TypeError, 1009);
    expectScriptError(core(), [&] { xmlClass()->toXML(kUndefinedAtom); }, BuiltinClassId::TypeError, 1010);
    XMLObject* x = xml("<a/>");
    EXPECT_EQ(xmlClass()->toXML(x->atom()), x);
    XMLListObject* one = list("<a>1</a>");
    // Nodes are compared rather than objects: the list's only item must be used as it is, not
    // copied.
    EXPECT_EQ(xmlClass()->toXML(one->atom())->node(), one->nodeAt(0));
    // A list needs exactly one item. The empty list fails just like a list of two, whereas the
    // empty string above converts to an empty text node.
    expectScriptError(core(), [&] { xmlClass()->toXML(list("")->atom()); }, BuiltinClassId::TypeError, 1088);
    expectScriptError(core(), [&] { xmlClass()->toXML(list("<a/><b/>")->atom()); }, BuiltinClassId::TypeError, 1088);
    EXPECT_EQ(text(xmlClass()->toXML(makeIntegerAtom(7))), "7");
}

TEST_P(XMLClassTest, CallingConvertsAndConstructingCopies)
{
    // Calling the class is more lenient than toXML, which raises 1009 and 1010 for null and
    // undefined: here both give an empty text node.
    for (Atom empty : {kUndefinedAtom, kNullObjectAtom, str("")}) {
        Atom argv[2] = {kUndefinedAtom, empty};
        XMLObject* called = XMLObject::fromAtom(xmlClass()->call(1, argv));
        ASSERT_NE(called, nullptr);
        EXPECT_EQ(utf8Of(called->nodeKind()), "text");
        EXPECT_EQ(text(called), "");
    }
    Atom none[1] = {kUndefinedAtom};
    EXPECT_EQ(text(XMLObject::fromAtom(xmlClass()->call(0, none))), "");

    XMLObject* x = xml("<a><b/></a>");
    Atom argv[2] = {kUndefinedAtom, x->atom()};
    EXPECT_EQ(xmlClass()->call(1, argv), x->atom());
    // Construction makes a deep copy, equal in content but on a separate node, while the call
    // above hands back the same atom.
    XMLObject* made = XMLObject::fromAtom(xmlClass()->construct(1, argv));
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->node(), x->node());
    EXPECT_TRUE(made->node()->deepEquals(core(), x->node()));
}

TEST_P(XMLClassTest, ParsingFollowsTheSettings)
{
    EXPECT_EQ(xml("<a><!--c--><b/></a>")->node()->childCount(), 1u);
    xmlClass()->set_ignoreComments(false);
    EXPECT_EQ(xml("<a><!--c--><b/></a>")->node()->childCount(), 2u);
    // Comments have stayed switched on since the step above, but this source has none: the three
    // children are the space, b and the second space.
    xmlClass()->set_ignoreWhitespace(false);
    EXPECT_EQ(xml("<a> <b/> </a>")->node()->childCount(), 3u);
}

TEST_P(XMLClassTest, ObjectsSurviveCollectionWhileHeld)
{
    XMLObject* x = xml("<a><b>1</b><c/></a>");
    XMLListObject* children = x->children();
    // x and children are held only by local pointers. Parsing new XML before each collection gives
    // the memory of anything freed too early a chance to be reused, which would show in the texts
    // below.
    for (int i = 0; i < 3; ++i) {
        xml("<garbage><x/></garbage>");
        gc()->collect();
    }
    // Pretty printing is on by default, while the text expected next has no line breaks or
    // indentation.
    flat();
    EXPECT_EQ(text(x), "<a><b>1</b><c/></a>");
    EXPECT_EQ(items(children), "<b>1</b>|<c/>");
}

QX_CORE_TEST_MODES(XMLClassTest);

} // namespace
} // namespace qorex::test
