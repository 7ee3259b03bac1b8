// XMLList values: conversion, items and target, the list rules of names
// and indexes, and the natives of the script class XMLList.

#include "tests/vm/builtins/xml/XMLTestSupport.h"
#include "vm/core/names/Multiname.h"

namespace qorex::test {
namespace {

class XMLListObjectTest : public XMLTest {
protected:
    void SetUp() override
    {
        XMLTest::SetUp();
        // The expected texts in this suite write nested elements without indentation, so this has
        // to follow the base SetUp in every test.
        flat();
    }
    // Reads a property that is itself a list, as in o.name. A name that matches nothing gives an
    // empty list, not null.
    XMLListObject* get(OxmObject* o, const char* name) { return XMLListObject::fromAtom(o->getAtomProperty(interned(name))); }
};

TEST_P(XMLListObjectTest, ConversionOfTextGivesTheTopLevelNodes)
{
    struct Case {
        const char* source;
        const char* items;
    };
    // Unlike conversion to XML, several top-level nodes are fine here and become separate items.
    // The nameless <> tags only group: they are dropped and their children become the items.
    const Case cases[] = {
        {"", ""},
        {"<a/><b>1</b>", "<a/>|<b>1</b>"},
        {"<><a/><b/></>", "<a/>|<b/>"},
        {"text", "text"},
    };
    for (const Case& c : cases) {
        XMLListObject* l = list(c.source);
        EXPECT_EQ(items(l), c.items) << c.source;
        for (uint32_t i = 0; i < l->count(); ++i)
            EXPECT_EQ(l->nodeAt(i)->getParent(), nullptr) << c.source;
        // A list made from text has no target, so it has no parent object in which an assignment
        // could create nodes.
        EXPECT_EQ(l->targetObject(), kNullObjectAtom);
    }
    expectScriptError(core(), [&] { listClass()->toXMLList(kNullObjectAtom); }, BuiltinClassId::TypeError, 1009);
    expectScriptError(core(), [&] { listClass()->toXMLList(kUndefinedAtom); }, BuiltinClassId::TypeError, 1010);
}

TEST_P(XMLListObjectTest, ConversionOfXMLTargetsItsParentAndName)
{
    XMLObject* x = xml("<a><b/></a>");
    XMLObject* b = x->children()->_getAt(0);
    XMLListObject* l = listClass()->toXMLList(b->atom());
    EXPECT_EQ(l->count(), 1u);
    // The list remembers where its item came from: the parent a as target object and b as target
    // property.
    EXPECT_EQ(XMLObject::fromAtom(l->targetObject())->node(), x->node());
    EXPECT_EQ(utf8Of(l->targetProperty().name()), "b");
    EXPECT_EQ(listClass()->toXMLList(l->atom()), l);
}

TEST_P(XMLListObjectTest, CallingAnswersAListAndConstructingMakesANewOne)
{
    XMLListObject* l = list("<a/><b/>");
    Atom argv[2] = {kUndefinedAtom, l->atom()};
    EXPECT_EQ(listClass()->call(1, argv), l->atom());
    XMLListObject* made = XMLListObject::fromAtom(listClass()->construct(1, argv));
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, l);
    // The new list shares its nodes with the old one. That differs from constructing XML, which
    // copies the tree.
    EXPECT_EQ(made->nodeAt(0), l->nodeAt(0));
    EXPECT_EQ(made->nodeAt(1), l->nodeAt(1));
    // Calling with null gives an empty list, although toXMLList raises an error for the same
    // value.
    Atom none[2] = {kUndefinedAtom, kNullObjectAtom};
    EXPECT_EQ(XMLListObject::fromAtom(listClass()->call(1, none))->count(), 0u);
}

TEST_P(XMLListObjectTest, ItemsAreWrappedOnceOnDemand)
{
    XMLObject* x = xml("<a><b/><c/></a>");
    XMLListObject* l = x->children();
    XMLObject* first = l->_getAt(0);
    // The same object must come back on a second read; a wrapper made anew each time would break
    // identity comparisons in scripts.
    EXPECT_EQ(l->_getAt(0), first);
    EXPECT_EQ(l->getUintProperty(1), l->_getAt(1)->atom());
    EXPECT_EQ(l->_getAt(2), nullptr);
    EXPECT_EQ(l->getUintProperty(2), kUndefinedAtom);
    // Enumeration indexes are one higher than item indexes: with two items, 0 leads to 1 and 2
    // leads back to 0, the end. Index 2 therefore has the name "1", and index 1 the value of item
    // 0.
    EXPECT_EQ(l->nextNameIndex(0), 1);
    EXPECT_EQ(l->nextNameIndex(2), 0);
    EXPECT_EQ(text(l->nextName(2)), "1");
    EXPECT_EQ(l->nextValue(1), first->atom());
    EXPECT_TRUE(l->propertyIsEnumerable(str("1")));
    EXPECT_FALSE(l->propertyIsEnumerable(str("2")));
    EXPECT_FALSE(l->propertyIsEnumerable(str("-1")));
}

TEST_P(XMLListObjectTest, NamesAreReadOnEveryElementItem)
{
    // Three items: an element, a text and another element. The text item has no properties, so it
    // adds nothing to the name lookups below.
    XMLListObject* l = list("<a><b>1</b></a>text<a><b>2</b><c k='v'/></a>");
    EXPECT_EQ(items(get(l, "b")), "<b>1</b>|<b>2</b>");
    // Only the attributes of the items themselves count. k sits on c, one level down, so just the
    // search through descendants finds it.
    EXPECT_EQ(items(l->attributes()), "");
    EXPECT_EQ(items(l->descendants(interned("@k"))), "v");
    EXPECT_EQ(items(l->children()), "<b>1</b>|<b>2</b>|<c k=\"v\"/>");
    EXPECT_EQ(items(l->elements(interned("c"))), "<c k=\"v\"/>");
    // The index applies to each item in turn, not to the list: the first child of each a is
    // chosen.
    EXPECT_EQ(items(l->child(str("0"))), "<b>1</b>|<b>2</b>");
    EXPECT_EQ(items(l->text()), "");
    EXPECT_TRUE(l->hasAtomProperty(interned("c")));
    // A numeric name asks about the list's own items instead, here 0 to 2.
    EXPECT_TRUE(l->hasAtomProperty(makeIntegerAtom(2)));
    EXPECT_FALSE(l->hasAtomProperty(makeIntegerAtom(3)));
    // Deletes b from both a elements, while the items themselves stay in the list.
    l->deleteAtomProperty(interned("b"));
    EXPECT_EQ(text(l), "<a/>\ntext\n<a><c k=\"v\"/></a>");
}

TEST_P(XMLListObjectTest, AssigningThroughAnEmptyListCreatesTheNode)
{
    XMLObject* x = xml("<a/>");
    XMLListObject* missing = get(x, "b");
    EXPECT_EQ(missing->count(), 0u);
    // The empty list still knows its target, x and the name b. Assigning c through it first
    // creates b in x, then c inside it, and the list then holds the new b.
    missing->setAtomProperty(interned("c"), str("v"));
    EXPECT_EQ(text(x), "<a><b><c>v</c></b></a>");
    EXPECT_EQ(missing->count(), 1u);

    XMLObject* y = xml("<a><b/></a>");
    XMLListObject* none = get(y, "z");
    // Index 0 equals the length of the empty list, so this appends an element named z, the list's
    // target property, after the existing b.
    none->setUintProperty(0, str("t"));
    EXPECT_EQ(text(y), "<a><b/><z>t</z></a>");
    EXPECT_EQ(text(none), "<z>t</z>");
}

TEST_P(XMLListObjectTest, AssigningByNameNeedsAtMostOneItem)
{
    XMLListObject* two = list("<a/><a/>");
    // With two items it would be unclear which one to change, so the assignment is refused. With a
    // single item it goes to that item.
    expectScriptError(core(), [&] { two->setAtomProperty(interned("b"), str("v")); }, BuiltinClassId::TypeError, 1089);
    XMLListObject* one = list("<a/>");
    one->setAtomProperty(interned("b"), str("v"));
    EXPECT_EQ(text(one), "<a><b>v</b></a>");
}

TEST_P(XMLListObjectTest, AssigningByIndex)
{
    XMLObject* x = xml("<a><b>1</b><b>2</b></a>");
    XMLListObject* bs = get(x, "b");
    // A string replaces the content of the item and keeps its element b; an XML value, as in the
    // next assignment, replaces the whole node.
    bs->setUintProperty(1, str("two"));
    EXPECT_EQ(text(x), "<a><b>1</b><b>two</b></a>");
    bs->setUintProperty(0, xml("<n/>")->atom());
    EXPECT_EQ(text(x), "<a><n/><b>two</b></a>");
    EXPECT_EQ(text(bs), "<n/>\n<b>two</b>");
    // An index past the end appends without leaving a gap: with two items, index 5 creates the
    // third one. The name b comes from the list's target property.
    bs->setUintProperty(5, str("three"));
    EXPECT_EQ(text(x), "<a><n/><b>two</b><b>three</b></a>");
    // Assigning a list puts all its items in place of one: 3 items, less the one replaced, plus p
    // and q, make 4. Tree and list have to change together.
    bs->setUintProperty(0, list("<p/><q/>")->atom());
    EXPECT_EQ(text(x), "<a><p/><q/><b>two</b><b>three</b></a>");
    EXPECT_EQ(bs->count(), 4u);

    // x has no attribute k yet, so this is an empty list whose target is that attribute; assigning
    // index 0 creates it on x.
    XMLListObject* attributes = x->attribute(str("k"));
    attributes->setUintProperty(0, str("v"));
    EXPECT_EQ(text(x), "<a k=\"v\"><p/><q/><b>two</b><b>three</b></a>");
}

TEST_P(XMLListObjectTest, DeletingByIndexDetachesTheNode)
{
    XMLObject* x = xml("<a k='1'><b/><c/></a>");
    XMLListObject* children = x->children();
    EXPECT_TRUE(children->delUintProperty(0));
    // Deleting past the end succeeds and changes nothing: the list keeps its one item.
    EXPECT_TRUE(children->delUintProperty(7));
    EXPECT_EQ(text(x), "<a k=\"1\"><c/></a>");
    EXPECT_EQ(children->count(), 1u);
    XMLListObject* attributes = x->attributes();
    // Deleting from an attribute list also takes the attribute off the element, not just out of
    // the list.
    attributes->delUintProperty(0);
    EXPECT_EQ(text(x), "<a><c/></a>");
}

TEST_P(XMLListObjectTest, OneItemMethodsNameThemselvesInTheError)
{
    XMLListObject* two = list("<a/><b/>");
    expectScriptError(core(), [&] { two->name(); }, BuiltinClassId::TypeError, 1086, {"name"});
    // The error must give the script's name of the method, "namespace", not the C++ name with its
    // leading underscore.
    expectScriptError(core(), [&] { two->_namespace(kNullObjectAtom, false); }, BuiltinClassId::TypeError, 1086,
                      {"namespace"});
    // An empty list is refused like a list of two: these methods need exactly one item.
    expectScriptError(core(), [&] { list("")->childIndex(); }, BuiltinClassId::TypeError, 1086, {"childIndex"});
    XMLListObject* one = list("<a/>");
    EXPECT_EQ(utf8Of(QNameObject::fromAtom(one->name())->qualifiedText()), "a");
    // Passed on to the single item, whose node is renamed in place, so the list's text changes
    // with it.
    one->setLocalName(str("z"));
    EXPECT_EQ(utf8Of(one->nodeKind()), "element");
    EXPECT_EQ(text(one), "<z/>");
}

TEST_P(XMLListObjectTest, ParentIsSharedOrUndefined)
{
    XMLObject* x = xml("<a><b/><c/></a>");
    EXPECT_EQ(XMLObject::fromAtom(x->children()->parent())->node(), x->node());
    XMLListObject* mixed = x->children();
    // The appended element has no parent, unlike b and c. One item that differs is enough to make
    // the answer undefined.
    mixed->append(xml("<other/>")->atom());
    EXPECT_EQ(mixed->parent(), kUndefinedAtom);
    EXPECT_EQ(list("")->parent(), kUndefinedAtom);
    EXPECT_EQ(list("<a/>")->parent(), kUndefinedAtom);
}

TEST_P(XMLListObjectTest, NormalizeMergesAdjacentTextItemsAndKeepsWhitespace)
{
    // Set before the items are parsed, since the " " item has to survive as text.
    xmlClass()->set_ignoreWhitespace(false);
    XMLListObject* l = list("");
    for (const char* t : {"a", "b", " ", ""})
        l->append(xml(t)->atom());
    l->append(xml("<e><x/></e>")->atom());
    l->append(xml("")->atom());
    // The first four items merge into "ab ", with the empty one adding nothing. The element ends
    // that run, and the empty text after it is removed, which leaves two items.
    l->normalize();
    EXPECT_EQ(items(l), "ab |<e><x/></e>");
}

TEST_P(XMLListObjectTest, ContentTestsAndEquality)
{
    EXPECT_FALSE(list("")->hasComplexContent());
    EXPECT_TRUE(list("")->hasSimpleContent());
    EXPECT_TRUE(list("<a><b/></a>")->hasComplexContent());
    EXPECT_TRUE(list("<a>t</a>")->hasSimpleContent());
    EXPECT_TRUE(list("<a/>t")->hasComplexContent());
    EXPECT_FALSE(list("<a/>t")->hasSimpleContent());
    // An empty list equals undefined, and a list with simple content is compared by its text, so
    // <a>5</a> equals "5". Longer lists are compared item by item, and their lengths must agree.
    EXPECT_TRUE(list("")->equalsValue(kUndefinedAtom));
    EXPECT_TRUE(list("<a>5</a>")->equalsValue(str("5")));
    EXPECT_TRUE(list("<a/><b/>")->equalsValue(list("<a/><b/>")->atom()));
    EXPECT_FALSE(list("<a/><b/>")->equalsValue(list("<a/>")->atom()));
    EXPECT_TRUE(list("<a/><b>1</b>")->contains(xml("<b>1</b>")->atom()));
    EXPECT_FALSE(list("<a/>")->contains(xml("<b/>")->atom()));
    XMLListObject* l = list("<a><b/></a>");
    XMLListObject* copy = l->copy();
    EXPECT_NE(copy->nodeAt(0), l->nodeAt(0));
    EXPECT_TRUE(copy->nodeAt(0)->deepEquals(core(), l->nodeAt(0)));
}

TEST_P(XMLListObjectTest, ItemsSurviveCollectionBareAndWrapped)
{
    XMLListObject* l = xml("<a><b>1</b><c>2</c></a>")->children();
    // Wraps only the second item, so that the collections below meet one item held as a bare node
    // and one held through its object.
    l->_getAt(1);
    for (int i = 0; i < 3; ++i) {
        list("<garbage/><more/>");
        gc()->collect();
    }
    EXPECT_EQ(items(l), "<b>1</b>|<c>2</c>");
}

QX_CORE_TEST_MODES(XMLListObjectTest);

} // namespace
} // namespace qorex::test
