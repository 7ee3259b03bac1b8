#include "tests/vm/builtins/e4x/E4XTestSupport.h"

#include "vm/builtins/e4x/E4XNameRecord.h"
#include "vm/builtins/e4x/E4XNamespaces.h"
#include "vm/builtins/e4x/E4XNodeLists.h"
#include "vm/builtins/e4x/E4XValueNodes.h"
#include "vm/builtins/e4x/ElementE4XNode.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"

namespace qorex::test {
namespace {

class E4XNodeTest : public E4XTest {
protected:
    ElementE4XNode* element(const char* name)
    {
        ElementE4XNode* e = ElementE4XNode::create(core(), nullptr);
        e->storeName(core(), str(name), nullptr);
        return e;
    }
    E4XNode* text(const char* value) { return TextE4XNode::create(core(), nullptr, str(value)); }
};

TEST_P(E4XNodeTest, KindsValuesAndKindNames)
{
    struct Case { E4XNode* node; uint32_t kind; const char* kindName; };
    const Case cases[] = {
        { AttributeE4XNode::create(core(), nullptr, str("v")), E4XNode::kAttribute, "attribute" },
        { TextE4XNode::create(core(), nullptr, str("v")), E4XNode::kText, "text" },
        { CDATAE4XNode::create(core(), nullptr, str("v")), E4XNode::kCDATA, "text" },
        { CommentE4XNode::create(core(), nullptr, str("v")), E4XNode::kComment, "comment" },
        { PIE4XNode::create(core(), nullptr, str("v")), E4XNode::kProcessingInstruction, "processing-instruction" },
        { ElementE4XNode::create(core(), nullptr), E4XNode::kElement, "element" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.node->getKind(), c.kind);
        EXPECT_EQ(utf8Of(c.node->kindName(core())), c.kindName);
        EXPECT_EQ(c.node->getValue() != nullptr, c.kind != E4XNode::kElement) << c.kindName;
        Multiname name;
        EXPECT_FALSE(c.node->fetchName(name, core()->namespaces().getPublicNamespace(0)));
    }
}

TEST_P(E4XNodeTest, OneChildIsInlineUntilASecondComes)
{
    ElementE4XNode* a = element("a");
    E4XNode* first = text("1");
    a->appendNode(first);
    EXPECT_EQ(a->childCount(), 1u);
    EXPECT_EQ(a->childAt(0), first);
    EXPECT_EQ(a->childAt(1), nullptr);
    E4XNode* second = element("b");
    a->appendNode(second);
    gc()->collect();
    ASSERT_EQ(a->childCount(), 2u);
    EXPECT_EQ(a->childAt(0), first);
    EXPECT_EQ(a->childAt(1), second);
    EXPECT_EQ(second->getParent(), a);
    EXPECT_EQ(second->childIndex(), 1);
    a->detachChildAt(0);
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(first->childIndex(), -1);
    EXPECT_EQ(a->childAt(0), second);
}

TEST_P(E4XNodeTest, NamesInThePublicNamespaceStayBareOthersGoIntoARecord)
{
    E4XNode* node = element("a");
    EXPECT_EQ(node->nameRecord(), nullptr);
    EXPECT_TRUE(node->localName()->isInterned());
    Namespace* uri = newE4XNamespace(core(), kUndefinedAtom, str("urn:x"));
    node->storeName(core(), str("b"), uri);
    ASSERT_NE(node->nameRecord(), nullptr);
    Multiname name;
    ASSERT_TRUE(node->fetchName(name, core()->namespaces().getPublicNamespace(0)));
    EXPECT_EQ(utf8Of(name.name()), "b");
    EXPECT_EQ(name.getNamespace(0), uri);

    node->setNotification(core(), kTrueAtom, core()->namespaces().getPublicNamespace(0));
    node->storeName(core(), str("c"), nullptr);
    EXPECT_EQ(node->getNotification(), kTrueAtom);
    EXPECT_EQ(utf8Of(node->localName()), "c");
    node->storeName(core(), nullptr, nullptr);
    EXPECT_EQ(node->localName(), nullptr);
}

TEST_P(E4XNodeTest, DeclaredNamespaceIndexAndInScopeNamespaces)
{
    E4XNode* root = parse("<a xmlns:p='u1' xmlns='u2' xmlns:q='u2'><b xmlns:p='u3' xmlns:r='u4'/></a>");
    auto* a = static_cast<ElementE4XNode*>(root);
    struct Case { const char* prefix; const char* uri; int32_t index; };
    const Case cases[] = {
        { nullptr, "u1", 0 }, { "p", "u1", 0 }, { nullptr, "u2", 1 }, { "q", "u2", -1 }, { "p", "u2", -1 }, { "r", "u3", -1 },
    };
    for (const Case& c : cases) {
        Atom prefix = c.prefix ? interned(c.prefix)->toAtom() : kUndefinedAtom;
        EXPECT_EQ(a->declaredNamespaceIndex(newE4XNamespace(core(), prefix, str(c.uri))), c.index) << c.prefix << " " << c.uri;
    }
    E4XNamespaceList* list = E4XNamespaceList::create(gc(), 4);
    static_cast<ElementE4XNode*>(a->childAt(0))->collectInScopeNamespaces(list);
    std::string seen;
    for (uint32_t i = 0; i < list->items().length(); ++i)
        seen += utf8Of(atomPointer<String>(list->items().get(i)->prefix())) + "=" + utf8Of(list->items().get(i)->uri()) + " ";
    EXPECT_EQ(seen, "p=u3 r=u4 =u2 q=u2 ");
}

TEST_P(E4XNodeTest, ContentTests)
{
    E4XNode* root = parse("<r><a>x</a><b><c/></b><d/></r>");
    EXPECT_TRUE(root->childAt(0)->hasSimpleContent());
    EXPECT_FALSE(root->childAt(0)->hasComplexContent());
    EXPECT_FALSE(root->childAt(1)->hasSimpleContent());
    EXPECT_TRUE(root->childAt(1)->hasComplexContent());
    EXPECT_TRUE(root->childAt(2)->hasSimpleContent());
    EXPECT_FALSE(CommentE4XNode::create(core(), nullptr, str("c"))->hasSimpleContent());
}

TEST_P(E4XNodeTest, DeepCopyLeavesOutIgnoredKinds)
{
    XMLSettings keep;
    keep.ignoreComments = false;
    keep.ignoreProcessingInstructions = false;
    E4XNode* root = parse("<a xmlns:p='u' p:x='1'><!--c--><b>t</b><?pi v?></a>", keep);
    E4XNode* full = root->deepCopy(core(), keep);
    EXPECT_EQ(full->getParent(), nullptr);
    EXPECT_EQ(full->attributeAt(0)->getParent(), full);
    EXPECT_EQ(full->childAt(1)->getParent(), full);
    EXPECT_NE(full->childAt(1), root->childAt(1));
    EXPECT_TRUE(full->deepEquals(core(), root));
    EXPECT_EQ(xml(full, keep), xml(root, keep));

    XMLSettings ignore;
    E4XNode* trimmed = root->deepCopy(core(), ignore);
    ASSERT_EQ(trimmed->childCount(), 1u);
    EXPECT_EQ(utf8Of(trimmed->childAt(0)->localName()), "b");
    EXPECT_EQ(root->childCount(), 3u);
}

TEST_P(E4XNodeTest, EqualityIgnoresAttributeOrderNotChildOrder)
{
    struct Case { const char* a; const char* b; bool equal; };
    const Case cases[] = {
        { "<a x='1' y='2'><b/><c/></a>", "<a y='2' x='1'><b/><c/></a>", true },
        { "<a><b/><c/></a>", "<a><c/><b/></a>", false },
        { "<a x='1'/>", "<a x='2'/>", false },
        { "<a>t</a>", "<a>u</a>", false },
        { "<a xmlns='urn:1'/>", "<a xmlns='urn:2'/>", false },
        { "<p:a xmlns:p='urn:1'/>", "<q:a xmlns:q='urn:1'/>", true },
        { "<a/>", "<a></a>", true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.a)->deepEquals(core(), parse(c.b)), c.equal) << c.a << " / " << c.b;
}

TEST_P(E4XNodeTest, InsertingAnAncestorIsRefusedAndChangesNothing)
{
    E4XNode* root = parse("<a><b><c/></b></a>");
    auto* c = static_cast<ElementE4XNode*>(root->childAt(0)->childAt(0));
    auto* b = static_cast<ElementE4XNode*>(root->childAt(0));
    E4XNode* ancestors[] = { text("t"), root };
    expectScriptError(core(), [&] { c->insertChild(core(), 0, root); }, BuiltinClassId::TypeError, 1118);
    expectScriptError(core(), [&] { c->insertChildren(core(), 0, ancestors, 2); }, BuiltinClassId::TypeError, 1118);
    expectScriptError(core(), [&] { b->replaceChild(core(), 0, b); }, BuiltinClassId::TypeError, 1118);
    expectScriptError(core(), [&] { c->replaceChildWithList(core(), 5, ancestors, 2); }, BuiltinClassId::TypeError, 1118);
    EXPECT_EQ(c->childCount(), 0u);
    EXPECT_EQ(b->childCount(), 1u);
    EXPECT_EQ(xml(root), "<a>\n  <b>\n    <c/>\n  </b>\n</a>");
    // Text and comments cannot make a cycle.
    c->insertText(core(), 0, str("ok"));
    EXPECT_EQ(xml(root, [] { XMLSettings s; s.prettyIndent = -1; return s; }()), "<a><b><c>ok</c></b></a>");
}

TEST_P(E4XNodeTest, InsertAndReplaceChildren)
{
    auto* a = static_cast<ElementE4XNode*>(parse("<a><x/><y/></a>"));
    E4XNode* old = a->replaceChild(core(), 0, element("p"));
    EXPECT_EQ(utf8Of(old->localName()), "x");
    EXPECT_EQ(old->getParent(), nullptr);
    EXPECT_EQ(a->replaceChild(core(), 7, element("q")), nullptr);
    E4XNode* items[] = { element("m"), element("n") };
    a->insertChildren(core(), 1, items, 2);
    a->insertText(core(), 99, str("end"));
    E4XNode* attribute = AttributeE4XNode::create(core(), nullptr, str("av"));
    a->replaceChildWithText(core(), 0, str("t"));
    a->insertChild(core(), 0, attribute);
    E4XNode* more[] = { element("r"), element("s") };
    a->replaceChildWithList(core(), 4, more, 2);
    XMLSettings flat;
    flat.prettyIndent = -1;
    EXPECT_EQ(xml(a, flat), "<a>avt<m/><n/><r/><s/><q/>end</a>");
    for (uint32_t i = 0; i < a->childCount(); ++i)
        EXPECT_EQ(a->childAt(i)->getParent(), a) << i;
    a->replaceChild(core(), 1, a->childAt(1));
    EXPECT_EQ(a->childAt(1)->getParent(), a);
}

TEST_P(E4XNodeTest, DisposeUnlinksTheSubtree)
{
    E4XNode* root = parse("<a x='1'><b><c/></b>t</a>");
    E4XNode* b = root->childAt(0);
    E4XNode* c = b->childAt(0);
    size_t before = root->bytesUsed(core());
    EXPECT_GT(before, b->bytesUsed(core()));
    EXPECT_EQ(c->treeBytesUsed(core()), before);
    root->dispose(core());
    EXPECT_EQ(root->childCount(), 0u);
    EXPECT_EQ(b->getParent(), nullptr);
    EXPECT_EQ(b->childCount(), 0u);
    EXPECT_EQ(c->getParent(), nullptr);
    EXPECT_LT(root->bytesUsed(core()), before);
}

TEST_P(E4XNodeTest, TreesSurviveCollectionWhileHeldAndDieAfter)
{
    E4XNode* root = parse("<a xmlns:p='urn:p'><p:b p:x='v'>text</p:b><c/></a>");
    for (int i = 0; i < 3; ++i) {
        parse("<garbage><x y='z'/></garbage>");
        gc()->collect();
    }
    EXPECT_EQ(xml(root), "<a xmlns:p=\"urn:p\">\n  <p:b p:x=\"v\">text</p:b>\n  <c/>\n</a>");
}

TEST_P(E4XNodeTest, WalksOfTreesDeeperThanTheStackRaiseInsteadOfCrashing)
{
    auto chain = [&] {
        ElementE4XNode* top = element("a");
        ElementE4XNode* leaf = top;
        for (uint32_t i = 0; i < kDeeperThanTheBudget; ++i) {
            ElementE4XNode* child = element("a");
            leaf->appendNode(child);
            leaf = child;
        }
        return top;
    };
    ElementE4XNode* root = chain();
    ElementE4XNode* other = chain();
    {
        ScopedStackBudget budget(core(), kTestStackBudget);
        expectScriptError(core(), [&] { e4xToXMLString(core(), root, XMLSettings()); }, BuiltinClassId::Error, 1023);
        expectScriptError(core(), [&] { root->deepCopy(core(), XMLSettings()); }, BuiltinClassId::Error, 1023);
        expectScriptError(core(), [&] { root->deepEquals(core(), other); }, BuiltinClassId::Error, 1023);
        expectScriptError(core(), [&] { root->bytesUsed(core()); }, BuiltinClassId::Error, 1023);
        expectScriptError(core(), [&] { root->dispose(core()); }, BuiltinClassId::Error, 1023);
    }
    // Without the budget the same walks finish.
    EXPECT_TRUE(root->deepEquals(core(), other));
}

QX_CORE_TEST_MODES(E4XNodeTest);

} // namespace
} // namespace qorex::test
