// XML values: reading, assigning, deleting and searching names, and the
// natives of the script class XML.

#include "tests/vm/builtins/xml/XMLTestSupport.h"
#include "vm/builtins/e4x/E4XNamespaces.h"
#include "vm/builtins/xml/XMLNames.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/coreservices/CoreXmlText.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"

namespace qorex::test {
namespace {

class XMLObjectTest : public XMLTest {
protected:
    // The result is a list even when nothing matches: a missing name gives an empty list, not
    // undefined.
    XMLListObject* get(XMLObject* x, const char* name) { return XMLListObject::fromAtom(x->getAtomProperty(interned(name))); }
    void put(XMLObject* x, const char* name, Atom value) { x->setAtomProperty(interned(name), value); }
};

TEST_P(XMLObjectTest, WritesThePrettyFormAndOneLineWithoutIndent)
{
    XMLObject* x = xml("<a><b>x</b><c/></a>");
    EXPECT_EQ(text(x), "<a>\n  <b>x</b>\n  <c/>\n</a>");
    // A negative indent puts the whole document on one line although pretty printing is still on.
    xmlClass()->set_prettyIndent(-1);
    EXPECT_EQ(text(x), "<a><b>x</b><c/></a>");
    // toString depends on the content: an element with child elements is written as markup, one
    // with text alone gives just that text.
    EXPECT_EQ(utf8Of(xml("<a><b>x</b></a>")->toString()), "<a><b>x</b></a>");
    EXPECT_EQ(utf8Of(xml("<a>simple</a>")->toString()), "simple");
}

TEST_P(XMLObjectTest, TheCoresXMLTextReachesXMLValues)
{
    flat();
    XMLObject* x = xml("<a><b>x</b></a>");
    EXPECT_EQ(utf8Of(core()->xmlText().toXMLString(x->atom())), "<a><b>x</b></a>");
    // List items stay on separate lines even after flat(), which affects the writing inside an
    // element.
    EXPECT_EQ(utf8Of(core()->xmlText().toXMLString(list("<a/><b/>")->atom())), "<a/>\n<b/>");
    // A plain string isn't parsed as markup; its special characters are escaped.
    EXPECT_EQ(utf8Of(core()->xmlText().toXMLString(str("a<b"))), "a&lt;b");
}

TEST_P(XMLObjectTest, IndexesNameTheObjectItselfOnly)
{
    XMLObject* x = xml("<a><b/></a>");
    // An XML value acts like a list of one item, so index 0 is the value itself, not its first
    // child. Integer and string forms of the index behave alike.
    EXPECT_EQ(x->getAtomProperty(makeIntegerAtom(0)), x->atom());
    EXPECT_EQ(x->getAtomProperty(str("0")), x->atom());
    EXPECT_EQ(x->getUintProperty(1), kUndefinedAtom);
    EXPECT_TRUE(x->hasAtomProperty(makeIntegerAtom(0)));
    EXPECT_FALSE(x->hasUintProperty(1));
    // Assignment is refused for index 0 as well as for 1, although reading 0 succeeds.
    for (Atom index : {makeIntegerAtom(0), str("1")})
        expectScriptError(core(), [&] { x->setAtomProperty(index, makeIntegerAtom(1)); }, BuiltinClassId::TypeError, 1087);
    expectScriptError(core(), [&] { x->setUintProperty(0, makeIntegerAtom(1)); }, BuiltinClassId::TypeError, 1087);
    // Deleting an index reports success but removes nothing, which is why the child count is still
    // 1.
    EXPECT_TRUE(x->delUintProperty(0));
    EXPECT_EQ(x->node()->childCount(), 1u);
    EXPECT_TRUE(x->propertyIsEnumerable(str("0")));
    EXPECT_FALSE(x->propertyIsEnumerable(str("b")));
    // Enumeration positions are one above the index: 0 moves to 1, which stands for the name "0",
    // and 1 moves to 0, which ends the walk.
    EXPECT_EQ(x->nextNameIndex(0), 1);
    EXPECT_EQ(x->nextNameIndex(1), 0);
    EXPECT_EQ(text(x->nextName(1)), "0");
    EXPECT_EQ(x->nextValue(1), x->atom());
}

TEST_P(XMLObjectTest, ReadingNamesListsMatchingChildrenAndAttributes)
{
    flat();
    // The comment doesn't show up under "*" because comments are dropped by default; the test that
    // keeps them has to switch that off first.
    XMLObject* x = xml("<a k='1' m='2'><b>1</b>t<c/><b>2</b><!--n--></a>");
    struct Case {
        const char* name;
        const char* items;
    };
    const Case cases[] = {
        {"b", "<b>1</b>|<b>2</b>"},
        {"*", "<b>1</b>|t|<c/>|<b>2</b>"},
        {"@k", "1"},
        {"@*", "1|2"},
        {"none", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(items(get(x, c.name)), c.items) << c.name;
    XMLListObject* bs = get(x, "b");
    // The list remembers the object and name it was read from, unlike the list that descendants()
    // returns.
    EXPECT_EQ(bs->targetObject(), x->atom());
    EXPECT_EQ(utf8Of(bs->targetProperty().name()), "b");
    EXPECT_TRUE(x->hasAtomProperty(interned("c")));
    EXPECT_TRUE(x->hasAtomProperty(interned("@m")));
    EXPECT_FALSE(x->hasAtomProperty(interned("@z")));
    // elements() leaves out the text node "t", which reading the property "*" includes.
    EXPECT_EQ(items(x->elements(interned("*"))), "<b>1</b>|<c/>|<b>2</b>");
    EXPECT_EQ(items(x->text()), "t");
    // A numeric string picks a child by position, text included: b is 0, t is 1 and c is 2. A
    // position past the end gives an empty list.
    EXPECT_EQ(items(x->child(str("2"))), "<c/>");
    EXPECT_EQ(items(x->child(str("9"))), "");
    EXPECT_EQ(items(x->attribute(str("m"))), "2");
    EXPECT_EQ(items(x->attributes()), "1|2");
}

TEST_P(XMLObjectTest, DescendantsComeInDocumentOrder)
{
    flat();
    XMLObject* x = xml("<a><b id='1'><b id='2'/></b><c><b id='3'/></c></a>");
    // getDescendants needs a resolved Multiname, so the string is converted first; descendants()
    // takes the name as an atom.
    Multiname b;
    toXMLName(core(), interned("b"), b);
    // An element comes before the matches nested in it, so the order is 1, 2, 3, and the inner b
    // appears both inside its parent and as an item of its own.
    EXPECT_EQ(items(XMLListObject::fromAtom(x->getDescendants(b))), "<b id=\"1\"><b id=\"2\"/></b>|<b id=\"2\"/>|<b id=\"3\"/>");
    EXPECT_EQ(items(x->descendants(interned("@id"))), "1|2|3");
    // The root isn't its own descendant: three b elements and one c make 4.
    EXPECT_EQ(x->descendants(interned("*"))->count(), 4u);
    EXPECT_EQ(x->descendants(interned("b"))->targetObject(), kNullObjectAtom);
}

TEST_P(XMLObjectTest, AssigningToNames)
{
    flat();
    struct Case {
        const char* source;
        const char* name;
        const char* value;
        const char* result;
    };
    const Case cases[] = {
        // A missing child is appended as an element with the text.
        {"<a><b>1</b></a>", "c", "x", "<a><b>1</b><c>x</c></a>"},
        // Several children of the name: the first takes the value, the others go.
        {"<a><b>1</b><c/><b>2</b></a>", "b", "y", "<a><b>y</b><c/></a>"},
        // An empty string leaves the matched element empty.
        {"<a><b>1</b></a>", "b", "", "<a><b/></a>"},
        // Not an XML name: nothing changes.
        {"<a/>", "1x", "v", "<a/>"},
        {"<a k='1'/>", "@k", "2", "<a k=\"2\"/>"},
        {"<a/>", "@k", "v", "<a k=\"v\"/>"},
        // The any-name replaces all children.
        {"<a><b/><c/></a>", "*", "t", "<a>t</a>"},
    };
    for (const Case& c : cases) {
        XMLObject* x = xml(c.source);
        // The value goes in as a plain string, so it becomes text or an attribute value and is
        // never parsed as markup.
        put(x, c.name, str(c.value));
        EXPECT_EQ(text(x), c.result) << c.source << " " << c.name;
    }
    XMLObject* x = xml("<a><b/></a>");
    // An XML value takes the place of the matched element, name included, so b becomes z. A string
    // would have kept b and replaced its content.
    put(x, "b", xml("<z>1</z>")->atom());
    EXPECT_EQ(text(x), "<a><z>1</z></a>");
    // A list assigned to an attribute is flattened to the text of its items with a space between
    // them: 1 and 2 give "1 2".
    put(x, "@k", list("<p>1</p><q>2</q>")->atom());
    EXPECT_EQ(utf8Of(x->node()->attributeAt(0)->getValue()), "1 2");
    // A text node can't hold children, so the assignment is ignored without an error.
    XMLObject* t = xml("text");
    put(t, "b", str("v"));
    EXPECT_EQ(text(t), "text");
}

TEST_P(XMLObjectTest, DeletingNames)
{
    flat();
    XMLObject* x = xml("<a k='1' m='2'><b/><c/><b/></a>");
    EXPECT_TRUE(x->deleteAtomProperty(interned("b")));
    EXPECT_TRUE(x->deleteAtomProperty(interned("@k")));
    // Index 0 answers true but deletes nothing, so what is left is the result of the two deletions
    // by name: m and c.
    EXPECT_TRUE(x->deleteAtomProperty(makeIntegerAtom(0)));
    EXPECT_EQ(text(x), "<a m=\"2\"><c/></a>");
}

TEST_P(XMLObjectTest, ChildInsertion)
{
    flat();
    XMLObject* x = xml("<a><b/></a>");
    x->appendChild(xml("<c/>")->atom());
    x->prependChild(xml("<z/>")->atom());
    EXPECT_EQ(text(x), "<a><z/><b/><c/></a>");
    // Kept as the anchor for the insertions below; the anchor has to be the node that really sits
    // in x.
    XMLObject* b = XMLObject::fromAtom(get(x, "b")->_getAt(0)->atom());
    EXPECT_EQ(x->insertChildAfter(b->atom(), xml("<after/>")->atom()), x->atom());
    EXPECT_EQ(x->insertChildBefore(b->atom(), xml("<before/>")->atom()), x->atom());
    // A null anchor means the far side: before null appends at the end, after null inserts at the
    // start. With the two prepended and appended elements and the four insertions, b ends up among
    // 7 children.
    EXPECT_EQ(x->insertChildBefore(kNullObjectAtom, xml("<end/>")->atom()), x->atom());
    EXPECT_EQ(x->insertChildAfter(kNullObjectAtom, xml("<start/>")->atom()), x->atom());
    EXPECT_EQ(text(x), "<a><start/><z/><before/><b/><after/><c/><end/></a>");
    // The anchor is matched by identity, not by content: this b looks the same but isn't a child
    // of x, so the result is undefined and the count stays 7.
    EXPECT_EQ(x->insertChildAfter(xml("<b/>")->atom(), xml("<no/>")->atom()), kUndefinedAtom);
    EXPECT_EQ(x->node()->childCount(), 7u);
    // A text node can't take children, so even a null anchor gives undefined.
    EXPECT_EQ(xml("t")->insertChildAfter(kNullObjectAtom, xml("<no/>")->atom()), kUndefinedAtom);
    // x is the parent of b, so the append would make the tree contain itself; it raises an error
    // instead.
    expectScriptError(core(), [&] { b->appendChild(x->atom()); }, BuiltinClassId::TypeError, 1118);
    x->setChildren(str("only"));
    EXPECT_EQ(text(x), "<a>only</a>");
}

TEST_P(XMLObjectTest, AddedStringsAreTextUnderTheDefaultCompatibility)
{
    flat();
    XMLObject* x = xml("<a/>");
    // A string is stored as a text node and its brackets are escaped on writing. Passing
    // xml("<c/>") here would add an element.
    x->appendChild(str("<c/>"));
    EXPECT_EQ(text(x), "<a>&lt;c/&gt;</a>");
    EXPECT_EQ(utf8Of(x->children()->_getAt(0)->nodeKind()), "text");
}

TEST_P(XMLObjectTest, NormalizeMergesTextAndDropsWhitespace)
{
    flat();
    XMLObject* x = xml("<a><b/></a>");
    // Appending doesn't merge neighbouring text, so x has three children before normalize: b,
    // "one" and "two".
    x->appendChild(xml("one")->atom());
    x->appendChild(xml("two")->atom());
    XMLObject* b = XMLObject::fromAtom(get(x, "b")->_getAt(0)->atom());
    // One whitespace node and one empty node go into b to show that normalize also works on nested
    // elements and removes both kinds.
    b->appendChild(xml(" ")->atom());
    b->appendChild(xml("")->atom());
    EXPECT_EQ(x->node()->childCount(), 3u);
    EXPECT_EQ(b->node()->childCount(), 2u);
    x->normalize();
    EXPECT_EQ(text(x), "<a><b/>onetwo</a>");
    // "one" and "two" have become one node, which with b makes 2.
    EXPECT_EQ(x->node()->childCount(), 2u);
}

TEST_P(XMLObjectTest, NodeQueries)
{
    XMLObject* x = xml("<a><b>t</b><?p data?><!--c--></a>");
    XMLObject* b = XMLObject::fromAtom(get(x, "b")->_getAt(0)->atom());
    EXPECT_EQ(b->childIndex(), 0);
    // A root has no position, so the index is -1, and its parent is undefined rather than null.
    EXPECT_EQ(x->childIndex(), -1);
    EXPECT_EQ(XMLObject::fromAtom(b->parent())->node(), x->node());
    EXPECT_EQ(x->parent(), kUndefinedAtom);
    EXPECT_TRUE(x->hasComplexContent());
    EXPECT_TRUE(b->hasSimpleContent());
    EXPECT_TRUE(x->contains(x->atom()));
    // Containment uses XML equality, so a separately parsed tree of the same shape counts. A
    // string with the same markup doesn't, because x has complex content.
    EXPECT_TRUE(x->contains(xml("<a><b>t</b></a>")->atom()));
    EXPECT_FALSE(x->contains(str("<a><b>t</b></a>")));
    XMLObject* copy = x->copy();
    // The copy has nodes of its own; it equals the source by structure, not by identity.
    EXPECT_NE(copy->node(), x->node());
    EXPECT_TRUE(copy->node()->deepEquals(core(), x->node()));
    EXPECT_EQ(utf8Of(b->nodeKind()), "element");
    EXPECT_EQ(text(b->localName()), "b");
    // Text nodes have no name, and both name queries answer null instead of an empty string.
    EXPECT_EQ(xml("t")->localName(), kNullObjectAtom);
    EXPECT_EQ(xml("t")->name(), kNullObjectAtom);
}

TEST_P(XMLObjectTest, CommentsAndProcessingInstructionsWhenKept)
{
    // Both switches act while text is parsed, so they have to be set before xml() runs; nodes
    // dropped then can't be brought back.
    xmlClass()->set_ignoreComments(false);
    xmlClass()->set_ignoreProcessingInstructions(false);
    flat();
    XMLObject* x = xml("<a><?p one?><?q two?><!--c--><b/></a>");
    EXPECT_EQ(items(x->comments()), "<!--c-->");
    EXPECT_EQ(items(x->processingInstructions(interned("*"))), "<?p one?>|<?q two?>");
    // The name is matched against the target of the instruction, with "*" matching both. An
    // attribute name matches none of them.
    EXPECT_EQ(items(x->processingInstructions(interned("q"))), "<?q two?>");
    EXPECT_EQ(items(x->processingInstructions(interned("@q"))), "");
}

TEST_P(XMLObjectTest, NamesAndNamespaces)
{
    flat();
    XMLObject* x = xml("<p:a xmlns:p='urn:p' xmlns='urn:d' k='1'><b/></p:a>");
    QNameObject* q = QNameObject::fromAtom(x->name());
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(utf8Of(q->qualifiedText()), "urn:p::a");
    Atom p = x->_namespace(str("p"), true);
    ASSERT_TRUE(isNamespaceAtom(p));
    EXPECT_EQ(utf8Of(atomPointer<Namespace>(p)->uri()), "urn:p");
    // An unknown prefix gives undefined rather than an error.
    EXPECT_EQ(x->_namespace(str("none"), true), kUndefinedAtom);
    // With false as second argument no prefix is looked up, and the element's own namespace comes
    // back.
    EXPECT_EQ(utf8Of(atomPointer<Namespace>(x->_namespace(kNullObjectAtom, false))->uri()), "urn:p");
    EXPECT_EQ(x->inScopeNamespaces()->getLength(), 2u);
    EXPECT_EQ(x->namespaceDeclarations()->getLength(), 2u);
    XMLObject* b = XMLObject::fromAtom(x->children()->_getAt(0)->atom());
    // b declares nothing itself but still sees the two namespaces of its parent, so the two counts
    // differ.
    EXPECT_EQ(b->namespaceDeclarations()->getLength(), 0u);
    EXPECT_EQ(b->inScopeNamespaces()->getLength(), 2u);

    x->setLocalName(str("renamed"));
    EXPECT_EQ(text(x->localName()), "renamed");
    // A name can't start with a digit; the error carries the refused text.
    expectScriptError(core(), [&] { x->setLocalName(str("1bad")); }, BuiltinClassId::TypeError, 1117, {"1bad"});
    b->setName(str("c"));
    EXPECT_EQ(text(b->localName()), "c");
    // Only the namespace changes: the local name c, set just before, is kept.
    b->setNamespace(p);
    EXPECT_EQ(utf8Of(QNameObject::fromAtom(b->name())->qualifiedText()), "urn:p::c");
    // A namespace without a prefix declares nothing; one with a prefix is declared.
    x->addNamespace(str("urn:extra"));
    // Still the two declarations from the source text, p and the default one.
    EXPECT_EQ(x->node()->namespaceCount(), 2u);
    x->addNamespace(newE4XNamespace(core(), interned("e"), core()->strings().internStringLatin1("urn:extra"))->toAtom());
    EXPECT_EQ(x->node()->namespaceCount(), 3u);
    XMLObject* plain = xml("<a xmlns:u='urn:u'><b/></a>");
    // The namespace is given by its URI alone, without the prefix u. No name in this tree uses it,
    // so its declaration can go.
    plain->removeNamespace(str("urn:u"));
    EXPECT_EQ(text(plain), "<a><b/></a>");
}

TEST_P(XMLObjectTest, SetNotificationTakesOnlyFunctions)
{
    XMLObject* x = xml("<a/>");
    EXPECT_EQ(x->notification(), kNullObjectAtom);
    expectScriptError(core(), [&] { x->setNotification(str("f")); }, BuiltinClassId::ArgumentError, 1508, {"f"});
    // An ordinary object is refused like a string; the value has to be a function.
    expectScriptError(core(), [&] { x->setNotification(newObject()->atom()); }, BuiltinClassId::ArgumentError, 1508);
    FunctionObject* f = newFunction([](MethodEnv*, int32_t, Atom*) { return kUndefinedAtom; }, kUndefinedAtom);
    EXPECT_EQ(x->setNotification(f->atom()), kUndefinedAtom);
    EXPECT_EQ(x->notification(), f->atom());
    // Null is accepted besides functions and takes the function away again.
    x->setNotification(kNullObjectAtom);
    EXPECT_EQ(x->notification(), kNullObjectAtom);
}

TEST_P(XMLObjectTest, CallingANameWithoutAMethodUsesTheStringOfSimpleContent)
{
    ClassClosure* stringClass = m_toplevel->getBuiltinClass(BuiltinClassId::String);
    // The prototype is made only when the class has none yet, so an existing one isn't replaced.
    if (!stringClass->prototype())
        stringClass->setPrototype(newObject());
    OxmObject* stringPrototype = m_toplevel->toPrototype(str("s"));
    // The receiver in argv[0] is cast to a string unchecked, so the call works only if the
    // element's text has been put there in place of the element.
    FunctionObject* length = newFunction(
        [](MethodEnv*, int32_t, Atom* argv) { return makeIntegerAtom(atomPointer<String>(argv[0])->length()); },
        kUndefinedAtom);
    setPublicProperty(stringPrototype, "size", length->atom());
    Multiname size(core()->namespaces().getPublicNamespace(0), core()->strings().internStringLatin1("size"));
    // The argument count is 0, but the array still needs one entry, because the receiver's slot
    // isn't counted.
    Atom argv[1] = {kUndefinedAtom};
    // The element has no method of this name, so its simple content "four" becomes the receiver
    // and the result is 4.
    EXPECT_EQ(xml("<a>four</a>")->callProperty(size, 0, argv), makeIntegerAtom(4));
    // Complex content has no string to fall back on, so the same call raises an error.
    expectScriptError(core(), [&] { xml("<a><b/></a>")->callProperty(size, 0, argv); }, BuiltinClassId::TypeError, 1006,
                      {"value"});
}

QX_CORE_TEST_MODES(XMLObjectTest);

} // namespace
} // namespace qorex::test
