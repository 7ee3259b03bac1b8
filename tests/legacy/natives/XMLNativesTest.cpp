// The XML and XMLNode classes as script code reaches them by name: the
// constructors, the node and document methods with their refusals, the
// native properties through the prototype chain, ids by version, the tree
// moves that would make a cycle, namespaces, and the trees on a collector
// that frees them.

#include "tests/legacy/natives/LegacyWorld.h"

#include "gc/collector/GCInternal.h"
#include "legacy/natives/XMLNatives.h"
#include "legacy/natives/XMLNode.h"
#include "legacy/natives/XMLTree.h"
#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/ScriptObjectRoot.h"
#include "legacy/objects/XmlPayloads.h"
#include "tests/gc/collector/CollectorTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace legacy::test {
namespace {

struct XMLWorld : World {
    explicit XMLWorld(int32_t version = 10)
        : World(version)
    {
        reportErrors();
    }
    XMLWorld(KKgc::GC& collector, int32_t version)
        : World(collector, version)
    {
        reportErrors();
    }
    void reportErrors()
    {
        for (const LibraryError& e : errors)
            ADD_FAILURE() << "line " << e.line << ": " << e.message;
    }

    ScriptAtom s(const char* text) { return heap.string(text); }
    ScriptAtom n(double value) { return heap.number(value); }
    ScriptObject* xml(const char* text) { return make("XML", { s(text) }); }
    ScriptAtom get(ScriptObject* self, const char* name) { return self->getMember(name); }
    ScriptObject* node(ScriptObject* self, const char* name) { return get(self, name).objectValue(); }
    std::string str(ScriptObject* self) { return text(method(self, "toString")); }
};

TEST(XMLNatives, ConstructorsMethodsAndThePropertiesThroughThePrototypes)
{
    XMLWorld w;
    ScriptObject* doc = w.xml(R"(<?xml version="1.0"?><a id="1" b="2"><c>t</c>x</a>)");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->kind(), kXmlDocumentKind);
    EXPECT_EQ(w.get(doc, "status").numberValue(), 0);
    EXPECT_EQ(w.text(w.get(doc, "xmlDecl")), R"(<?xml version="1.0"?>)");
    EXPECT_TRUE(w.get(doc, "docTypeDecl").isUndefined());
    EXPECT_EQ(w.str(doc), R"(<?xml version="1.0"?><a id="1" b="2"><c>t</c>x</a>)");
    // The node properties reach the document through its prototype, a node.
    EXPECT_EQ(w.get(doc, "nodeType").numberValue(), 1);
    EXPECT_TRUE(w.get(doc, "nodeName").isNull());
    ScriptObject* a = w.node(doc, "firstChild");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->kind(), kXmlNodeKind);
    EXPECT_EQ(w.node(doc, "lastChild"), a);
    EXPECT_EQ(w.text(w.get(a, "nodeName")), "a");
    EXPECT_TRUE(w.get(a, "nodeValue").isNull());
    EXPECT_EQ(w.node(a, "parentNode"), doc);
    EXPECT_TRUE(w.get(doc, "parentNode").isNull());
    EXPECT_EQ(w.text(w.get(w.node(a, "attributes"), "b")), "2");
    // One script object a node, whichever way it is reached.
    ScriptObject* childNodes = w.node(a, "childNodes");
    ASSERT_NE(childNodes, nullptr);
    EXPECT_EQ(childNodes->getLength(), 2u);
    ScriptObject* c = childNodes->getElement(0).objectValue();
    EXPECT_EQ(c, w.node(a, "firstChild"));
    ScriptObject* x = w.node(c, "nextSibling");
    EXPECT_EQ(x, w.node(a, "lastChild"));
    EXPECT_EQ(w.get(x, "nodeType").numberValue(), 3);
    EXPECT_EQ(w.text(w.get(x, "nodeValue")), "x");
    EXPECT_TRUE(w.get(x, "nodeName").isNull());
    EXPECT_TRUE(w.get(x, "nextSibling").isNull());
    EXPECT_EQ(w.node(x, "previousSibling"), c);
    EXPECT_TRUE(w.method(a, "hasChildNodes").booleanValue());
    EXPECT_FALSE(w.method(x, "hasChildNodes").booleanValue());
    // A node's text alone, without the declaration.
    EXPECT_EQ(w.str(a), R"(<a id="1" b="2"><c>t</c>x</a>)");

    // createElement, createTextNode, appendChild; childNodes follows.
    ScriptObject* d = w.method(doc, "createElement", { w.s("d") }).objectValue();
    ScriptObject* t = w.method(doc, "createTextNode", { w.s("<&>") }).objectValue();
    ASSERT_TRUE(d && t);
    w.method(d, "appendChild", { ScriptAtom::object(t) });
    w.method(a, "appendChild", { ScriptAtom::object(d) });
    EXPECT_EQ(childNodes->getLength(), 3u);
    EXPECT_EQ(childNodes->getElement(2).objectValue(), d);
    EXPECT_EQ(w.str(a), R"(<a id="1" b="2"><c>t</c>x<d>&lt;&amp;&gt;</d></a>)");
    // insertBefore leaves a child of this parent where it is, and moves a
    // node from another parent.
    w.method(a, "insertBefore", { ScriptAtom::object(d), ScriptAtom::object(c) });
    EXPECT_EQ(w.node(a, "lastChild"), d);
    ScriptObject* e = w.method(doc, "createElement", { w.s("e") }).objectValue();
    w.method(d, "appendChild", { ScriptAtom::object(e) });
    w.method(a, "insertBefore", { ScriptAtom::object(e), ScriptAtom::object(c) });
    EXPECT_EQ(w.str(a), R"(<a id="1" b="2"><e /><c>t</c>x<d>&lt;&amp;&gt;</d></a>)");
    EXPECT_EQ(w.node(a, "firstChild"), e);
    EXPECT_EQ(w.node(c, "previousSibling"), e);
    EXPECT_EQ(w.str(d), "<d>&lt;&amp;&gt;</d>");
    // removeNode.
    w.method(c, "removeNode");
    EXPECT_TRUE(w.get(c, "parentNode").isNull());
    EXPECT_TRUE(w.get(c, "nextSibling").isNull());
    EXPECT_EQ(w.node(e, "nextSibling"), x);
    EXPECT_EQ(w.node(x, "previousSibling"), e);
    EXPECT_EQ(childNodes->getLength(), 3u);
    EXPECT_EQ(w.str(a), R"(<a id="1" b="2"><e />x<d>&lt;&amp;&gt;</d></a>)");

    // cloneNode: shallow keeps the attributes (copied), deep the children.
    ScriptObject* shallow = w.method(a, "cloneNode", { ScriptAtom::boolean(false) }).objectValue();
    ScriptObject* deep = w.method(a, "cloneNode", { ScriptAtom::boolean(true) }).objectValue();
    ASSERT_TRUE(shallow && deep);
    EXPECT_EQ(w.str(shallow), R"(<a id="1" b="2" />)");
    EXPECT_EQ(w.str(deep), w.str(a));
    EXPECT_TRUE(w.get(deep, "parentNode").isNull());
    w.node(shallow, "attributes")->setMemberByName("b", w.s("changed"));
    EXPECT_EQ(w.text(w.get(w.node(a, "attributes"), "b")), "2");

    // parseXML replaces the tree and the declarations; the old nodes are
    // left detached.
    w.method(doc, "parseXML", { w.s("<new/>") });
    EXPECT_EQ(w.str(doc), "<new />");
    EXPECT_TRUE(w.get(a, "parentNode").isNull());
    EXPECT_EQ(w.text(w.get(w.node(doc, "firstChild"), "nodeName")), "new");
}

TEST(XMLNatives, NodeConstructorAndItsArguments)
{
    XMLWorld w;
    ScriptObject* element = w.make("XMLNode", { w.n(1), w.s("e") });
    ScriptObject* text = w.make("XMLNode", { w.n(3), w.s("a\"b") });
    ScriptObject* other = w.make("XMLNode", { w.s("7"), w.n(12) });
    ASSERT_TRUE(element && text && other);
    EXPECT_EQ(w.str(element), "<e />");
    EXPECT_EQ(w.str(text), "a&quot;b");
    EXPECT_EQ(w.get(other, "nodeType").numberValue(), 7);
    EXPECT_EQ(w.text(w.get(other, "nodeValue")), "12");
    EXPECT_EQ(w.str(other), "12");
    // Fewer than two arguments, or an undefined one: the object stays plain.
    for (const std::vector<ScriptAtom>& args : { std::vector<ScriptAtom> {}, std::vector { w.n(1) }, std::vector { w.n(1), ScriptAtom() },
             std::vector { ScriptAtom(), w.s("e") } }) {
        ScriptObject* refused = w.make("XMLNode", args);
        ASSERT_NE(refused, nullptr);
        EXPECT_EQ(refused->kind(), ScriptObject::kPlainKind) << args.size();
    }
    // `new XML()` without text is an empty document; with undefined too.
    EXPECT_EQ(w.str(w.make("XML")), "");
    EXPECT_EQ(w.str(w.make("XML", { ScriptAtom() })), "");
    EXPECT_EQ(w.str(w.xml("<a>")), "<a />");
    EXPECT_EQ(w.get(w.xml("<a>"), "status").numberValue(), -9);
}

TEST(XMLNatives, WrongReceiversAndMissingArgumentsChangeNothing)
{
    XMLWorld w;
    ScriptObject* doc = w.xml("<a><b/></a>");
    ScriptObject* a = w.node(doc, "firstChild");
    ScriptObject* b = w.node(a, "firstChild");
    ScriptObject* plain = w.heap.makeObject();
    ScriptObject* nodeProto = w.node(w.heap.global()->getMember("XMLNode").objectValue(), "prototype");
    ScriptObject* xmlProto = w.node(w.heap.global()->getMember("XML").objectValue(), "prototype");
    auto callOn = [&](ScriptObject* proto, const char* method, ScriptObject* self, std::vector<ScriptAtom> args) {
        ScriptAtom result;
        EXPECT_TRUE(callFunction(w.node(proto, method), self, args, result)) << method;
        return result;
    };
    // Node methods on a plain object, document methods on a node.
    EXPECT_TRUE(callOn(nodeProto, "toString", plain, {}).isUndefined());
    EXPECT_TRUE(callOn(nodeProto, "hasChildNodes", plain, {}).isUndefined());
    EXPECT_TRUE(callOn(nodeProto, "appendChild", plain, { ScriptAtom::object(b) }).isUndefined());
    EXPECT_TRUE(callOn(xmlProto, "createElement", a, { w.s("x") }).isUndefined());
    EXPECT_TRUE(callOn(xmlProto, "parseXML", a, { w.s("<x/>") }).isUndefined());
    // Missing arguments, and arguments that are not nodes.
    EXPECT_TRUE(w.method(doc, "createElement").isUndefined());
    w.method(doc, "parseXML", { ScriptAtom() });
    w.method(a, "appendChild", { ScriptAtom::object(plain) });
    w.method(a, "appendChild", { w.s("<c/>") });
    w.method(a, "insertBefore", { ScriptAtom::object(b) });
    EXPECT_EQ(w.str(doc), "<a><b /></a>");
    // insertBefore: a null "before" does nothing, an undefined or non-node
    // one appends.
    ScriptObject* c = w.make("XMLNode", { w.n(1), w.s("c") });
    w.method(a, "insertBefore", { ScriptAtom::object(c), ScriptAtom::null() });
    EXPECT_EQ(w.str(doc), "<a><b /></a>");
    w.method(a, "insertBefore", { ScriptAtom::object(c), ScriptAtom() });
    EXPECT_EQ(w.str(doc), "<a><b /><c /></a>");
    ScriptObject* d = w.make("XMLNode", { w.n(1), w.s("d") });
    w.method(a, "insertBefore", { ScriptAtom::object(d), w.n(0) });
    EXPECT_EQ(w.str(doc), "<a><b /><c /><d /></a>");
    // Properties without a setter ignore writes; setters ignore undefined.
    a->setMemberByName("nodeType", w.n(3));
    a->setMemberByName("firstChild", ScriptAtom::null());
    a->setMemberByName("nodeName", ScriptAtom());
    EXPECT_EQ(w.get(a, "nodeType").numberValue(), 1);
    EXPECT_EQ(w.node(a, "firstChild"), b);
    EXPECT_EQ(w.text(w.get(a, "nodeName")), "a");
    // The load-variables constructor takes only plain objects.
    ScriptObject* loader = w.heap.makeObject();
    ScriptAtom ignored;
    ScriptAtom make13;
    ASSERT_TRUE(makeNativeFunction(w.heap, w.natives.table(), XMLNatives::kClassId, XMLNatives::kLoadVariablesConstructor, false, make13));
    callFunction(make13.objectValue(), loader, {}, ignored);
    EXPECT_EQ(loader->kind(), XMLNatives::kLoadVariablesKind);
    callFunction(make13.objectValue(), a, {}, ignored);
    EXPECT_EQ(a->kind(), kXmlNodeKind);
}

TEST(XMLNatives, MovesThatWouldMakeACycleOrMoveNothingAreIgnored)
{
    XMLWorld w;
    ScriptObject* doc = w.xml("<r><a><b><c/></b></a><x/><y/></r>");
    ScriptObject* r = w.node(doc, "firstChild");
    ScriptObject* a = w.node(r, "firstChild");
    ScriptObject* b = w.node(a, "firstChild");
    ScriptObject* c = w.node(b, "firstChild");
    ScriptObject* x = w.node(a, "nextSibling");
    ScriptObject* y = w.node(r, "lastChild");
    const std::string before = w.str(doc);
    // Into its own descendant, or itself; before a child of a descendant.
    w.method(b, "appendChild", { ScriptAtom::object(a) });
    w.method(a, "appendChild", { ScriptAtom::object(a) });
    w.method(c, "appendChild", { ScriptAtom::object(r) });
    w.method(b, "insertBefore", { ScriptAtom::object(a), ScriptAtom::object(c) });
    // The last child appended again, an earlier child appended again: each
    // stays where it is; a "before" that is not this parent's child.
    w.method(r, "appendChild", { ScriptAtom::object(y) });
    w.method(r, "appendChild", { ScriptAtom::object(x) });
    w.method(r, "insertBefore", { ScriptAtom::object(c), ScriptAtom::object(b) });
    w.method(r, "insertBefore", { ScriptAtom::object(y), ScriptAtom::object(a) });
    EXPECT_EQ(w.str(doc), before);
    EXPECT_EQ(w.node(x, "previousSibling"), a);
    EXPECT_EQ(w.node(x, "nextSibling"), y);
    // A real move up the tree is fine.
    w.method(r, "insertBefore", { ScriptAtom::object(c), ScriptAtom::object(x) });
    EXPECT_EQ(w.str(doc), "<r><a><b /></a><c /><x /><y /></r>");
}

TEST(XMLNatives, IdsGoToTheDocumentBeforeVersionEightAndToIdMapFrom)
{
    for (const int32_t version : { 6, 7, 8, 10 }) {
        XMLWorld w(version);
        ScriptObject* doc = w.xml(R"(<a id="top"><b id="inner"/><c id=""/></a>)");
        ScriptObject* a = w.node(doc, "firstChild");
        ScriptObject* b = w.node(a, "firstChild");
        ScriptObject* holder = version >= 8 ? w.node(doc, "idMap") : doc;
        ASSERT_NE(holder, nullptr) << version;
        EXPECT_EQ(w.node(holder, "top"), a) << version;
        EXPECT_EQ(w.node(holder, "inner"), b) << version;
        EXPECT_EQ(doc->findVariable("top") != nullptr, version < 8) << version;
        EXPECT_EQ(holder->findVariable(""), nullptr) << version;
    }
    // From version 8 an idMap that is not an object is replaced.
    XMLWorld w(8);
    ScriptObject* doc = w.make("XML");
    doc->setMemberByName("idMap", w.n(4));
    w.method(doc, "parseXML", { w.s(R"(<a id="k"/>)") });
    ASSERT_NE(w.node(doc, "idMap"), nullptr);
    EXPECT_EQ(w.node(w.node(doc, "idMap"), "k"), w.node(doc, "firstChild"));
}

TEST(XMLNatives, NamesValuesAndNamespaces)
{
    XMLWorld w;
    ScriptObject* doc = w.xml(R"(<r xmlns="urn:default" xmlns:p="urn:p"><p:a><q:b xmlns:q="urn:q"/><z:c/><plain/></p:a></r>)");
    ScriptObject* r = w.node(doc, "firstChild");
    ScriptObject* pa = w.node(r, "firstChild");
    ScriptObject* qb = w.node(pa, "firstChild");
    ScriptObject* zc = w.node(qb, "nextSibling");
    ScriptObject* plain = w.node(pa, "lastChild");
    struct Case {
        ScriptObject* node;
        const char* prefix;
        const char* localName;
        const char* uri;
    } cases[] = {
        { pa, "p", "a", "urn:p" },
        { qb, "q", "b", "urn:q" },
        { plain, "", "plain", "urn:default" },
        // A prefix nothing declares: the property is the empty string.
        { zc, "z", "c", "" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(w.text(w.get(c.node, "prefix")), c.prefix);
        EXPECT_EQ(w.text(w.get(c.node, "localName")), c.localName);
        EXPECT_EQ(w.text(w.get(c.node, "namespaceURI")), c.uri) << c.localName;
    }
    // The methods: null for an undeclared prefix, a URI nobody declares,
    // or no argument; the empty prefix for a default declaration.
    EXPECT_TRUE(w.method(zc, "getNamespaceForPrefix", { w.s("z") }).isNull());
    EXPECT_TRUE(w.method(zc, "getNamespaceForPrefix").isNull());
    EXPECT_EQ(w.text(w.method(qb, "getNamespaceForPrefix", { w.s("q") })), "urn:q");
    EXPECT_EQ(w.text(w.method(qb, "getNamespaceForPrefix", { w.s("p") })), "urn:p");
    EXPECT_TRUE(w.method(pa, "getNamespaceForPrefix", { w.s("q") }).isNull());
    EXPECT_EQ(w.text(w.method(qb, "getPrefixForNamespace", { w.s("urn:p") })), "p");
    EXPECT_EQ(w.text(w.method(qb, "getPrefixForNamespace", { w.s("urn:default") })), "");
    EXPECT_TRUE(w.method(qb, "getPrefixForNamespace", { w.s("urn:none") }).isNull());
    // Text nodes have no name parts.
    ScriptObject* text = w.method(doc, "createTextNode", { w.s("t") }).objectValue();
    EXPECT_TRUE(w.get(text, "prefix").isNull());
    EXPECT_TRUE(w.get(text, "namespaceURI").isNull());

    // A new name clears the cached parts; a value removes the name, and a
    // nameless element writes only its children.
    pa->setMemberByName("nodeName", w.s("other:name"));
    EXPECT_EQ(w.text(w.get(pa, "prefix")), "other");
    EXPECT_EQ(w.text(w.get(pa, "localName")), "name");
    EXPECT_EQ(w.text(w.get(pa, "namespaceURI")), "");
    pa->setMemberByName("nodeValue", w.s("v"));
    EXPECT_TRUE(w.get(pa, "nodeName").isNull());
    EXPECT_EQ(w.text(w.get(pa, "nodeValue")), "v");
    EXPECT_EQ(w.str(pa), R"(<q:b xmlns:q="urn:q" /><z:c /><plain />)");
    // Attributes replaced by a copy of the object given.
    ScriptObject* given = w.heap.makeObject();
    given->setMemberByName("k", w.s("1"));
    r->setMemberByName("attributes", ScriptAtom::object(given));
    EXPECT_NE(w.node(r, "attributes"), given);
    given->setMemberByName("k", w.s("2"));
    EXPECT_EQ(w.text(w.get(w.node(r, "attributes"), "k")), "1");
}

TEST(XMLNatives, DocumentProperties)
{
    XMLWorld w;
    ScriptObject* doc = w.xml("<a> <b/> </a>");
    EXPECT_EQ(w.text(w.get(doc, "contentType")), "application/x-www-form-urlencoded");
    doc->setMemberByName("contentType", w.s("text/xml"));
    EXPECT_EQ(w.text(w.get(doc, "contentType")), "text/xml");
    EXPECT_TRUE(w.get(doc, "loaded").isUndefined());
    doc->setMemberByName("loaded", w.n(1));
    EXPECT_EQ(w.get(doc, "loaded"), ScriptAtom::boolean(true));
    doc->setMemberByName("status", w.n(-3.7));
    EXPECT_EQ(w.get(doc, "status").numberValue(), -3);
    doc->setMemberByName("docTypeDecl", w.s("<!DOCTYPE x>"));
    doc->setMemberByName("xmlDecl", w.s("<?xml?>"));
    EXPECT_EQ(w.str(doc), "<?xml?><!DOCTYPE x><a> <b /> </a>");
    // ignoreWhite: false until set, then what was set, for the next parse.
    EXPECT_EQ(w.get(doc, "ignoreWhite"), ScriptAtom::boolean(false));
    doc->setMemberByName("ignoreWhite", w.s("yes"));
    EXPECT_EQ(w.get(doc, "ignoreWhite"), ScriptAtom::boolean(true));
    w.method(doc, "parseXML", { w.s("<a> <b/> </a>") });
    EXPECT_EQ(w.str(w.node(doc, "firstChild")), "<a><b /></a>");
    // A parse replaces the declarations, keeps the settings.
    EXPECT_TRUE(w.get(doc, "xmlDecl").isUndefined());
    EXPECT_EQ(w.text(w.get(doc, "contentType")), "text/xml");
    // Document properties on a node answer nothing.
    ScriptObject* a = w.node(doc, "firstChild");
    EXPECT_TRUE(w.get(a, "status").isUndefined());
}

// "XML.prototype.ignoreWhite = true" before or after the first document,
// and the prototype's content type from version 6.
TEST(XMLNatives, SettingsOnThePrototypeReachDocumentsWithoutTheirOwn)
{
    for (const bool documentFirst : { false, true }) {
        XMLWorld w;
        ScriptObject* proto = w.node(w.heap.global()->getMember("XML").objectValue(), "prototype");
        if (documentFirst)
            w.xml("<x/>");
        proto->setMemberByName("ignoreWhite", ScriptAtom::boolean(true));
        EXPECT_EQ(w.get(proto, "ignoreWhite"), ScriptAtom::boolean(true)) << documentFirst;
        ScriptObject* doc = w.xml("<a> <b/> </a>");
        EXPECT_EQ(w.str(doc), "<a><b /></a>") << documentFirst;
        EXPECT_EQ(w.get(doc, "ignoreWhite"), ScriptAtom::boolean(true));
        // A document's own setting wins.
        doc->setMemberByName("ignoreWhite", ScriptAtom::boolean(false));
        w.method(doc, "parseXML", { w.s("<a> <b/> </a>") });
        EXPECT_EQ(w.str(doc), "<a> <b /> </a>");
    }
    for (const int32_t version : { 5, 6 }) {
        XMLWorld w(version);
        ScriptObject* proto = w.node(w.heap.global()->getMember("XML").objectValue(), "prototype");
        ScriptObject* doc = w.xml("<a/>");
        proto->setMemberByName("contentType", w.s("text/xml"));
        EXPECT_EQ(w.text(w.get(doc, "contentType")), version >= 6 ? "text/xml" : "application/x-www-form-urlencoded") << version;
    }
}

TEST(XMLNatives, VersionFivePlaceholdersAreChildrenWithoutObjectsElsewhere)
{
    for (const int32_t version : { 5, 6 }) {
        XMLWorld w(version);
        ScriptObject* doc = w.xml("<?xml v?><a/>");
        ScriptObject* childNodes = w.node(doc, "childNodes");
        ASSERT_NE(childNodes, nullptr);
        EXPECT_EQ(w.str(doc), "<?xml v?><a />") << version;
        if (version == 5) {
            // The placeholder is a child with an object of its own, but no
            // one's sibling, and undefined in childNodes.
            EXPECT_EQ(childNodes->getLength(), 2u);
            EXPECT_TRUE(childNodes->getElement(0).isUndefined());
            EXPECT_EQ(childNodes->getElement(1).objectValue(), w.node(doc, "lastChild"));
            ScriptObject* placeholder = w.node(doc, "firstChild");
            ASSERT_NE(placeholder, nullptr);
            EXPECT_EQ(w.get(placeholder, "nodeType").numberValue(), 4);
            EXPECT_TRUE(w.get(w.node(doc, "lastChild"), "previousSibling").isNull());
        } else {
            EXPECT_EQ(childNodes->getLength(), 1u);
        }
    }
}

// Roots the text node of a new document; the document's handle.
__attribute__((noinline)) ScriptObjectHandle* rootTheDeepestText(XMLWorld& w, ScriptObjectRoot& leaf)
{
    ScriptObject* doc = w.xml("<a><b><c>deep</c></b><d/></a>");
    ScriptObject* c = w.node(w.node(w.node(doc, "firstChild"), "firstChild"), "firstChild");
    leaf = w.node(c, "firstChild");
    return doc->getHandle();
}

// A document on a collector: what script holds keeps the tree it is in,
// and a tree nobody holds goes at a collection.
TEST(XMLNatives, TreesLiveWhileAnyNodeIsHeldAndGoWhenNoneIs)
{
    for (const uint32_t mode : { KKgc::GCConfig::kModeIncremental, KKgc::GCConfig::kModeGreedy }) {
        KKgc::GCConfig config;
        config.mode = mode;
        KKgc::test::TestCollector collector(config);
        XMLWorld w(*collector.get(), 10);
        ScriptObjectRoot leaf;
        ScriptObjectHandle* documentHandle = rootTheDeepestText(w, leaf);
        KKgc::test::clearStackBelow();
        collector->collect(KKgc::CollectOptions::kSkipStackScan);
        // The text node held: its parents up to the document stay.
        ASSERT_NE(documentHandle->object, nullptr) << mode;
        ScriptObject* up = leaf.get();
        for (int i = 0; i < 4; ++i)
            up = w.node(up, "parentNode");
        EXPECT_EQ(up, documentHandle->object);
        EXPECT_EQ(w.str(up), "<a><b><c>deep</c></b><d /></a>");
        leaf = ScriptObjectRoot();
        up = nullptr;
        KKgc::test::clearStackBelow();
        collector->collect(KKgc::CollectOptions::kSkipStackScan);
        EXPECT_EQ(documentHandle->object, nullptr) << mode;
    }
}

} // namespace
} // namespace legacy::test

namespace legacy::test {
namespace {

// Builds, at version 5 then 6, a tree whose sibling links skip a
// placeholder differently, and takes out the element one link still names
// (through the records, so that the element has no script object to keep
// it); 'kept' holds the node with that link.
__attribute__((noinline)) void leaveAStaleLink(XMLWorld& w, ScriptObjectRoot& kept)
{
    ScriptHeap& heap = w.heap;
    heap.setContentVersion(5);
    ScriptObject* doc = w.xml("<r><e/><?xml p?><c/></r>");
    TV2XMLNode* r = xmlNodeOf(doc)->firstChild();
    ASSERT_EQ(r->children().size(), 3u);
    TV2XMLNode* e = r->children()[0];
    TV2XMLNode* placeholder = r->children()[1];
    TV2XMLNode* c = r->children()[2];
    ASSERT_EQ(c->previousSibling(), e);
    kept = xmltree::scriptObject(heap, c);
    // At version 6 the placeholder is a sibling: n links to e and to it,
    // and e's removal relinks n, not c.
    heap.setContentVersion(6);
    TV2XMLNode* n = TV2XMLNode::make(heap, TV2XMLNode::kElement);
    n->setName(u"n");
    xmltree::insertBefore(heap, r, n, placeholder);
    EXPECT_EQ(n->previousSibling(), e);
    xmltree::removeFromParent(heap, e);
    EXPECT_EQ(n->previousSibling(), nullptr);
    EXPECT_EQ(e->scriptObjectIfMade(), nullptr);
}

// Content of different versions can leave a sibling link naming a node
// that has left the tree: the link keeps it.
TEST(XMLNatives, ALinkLeftByContentOfAnotherVersionKeepsWhatItNames)
{
    KKgc::GCConfig config;
    config.mode = KKgc::GCConfig::kModeGreedy;
    KKgc::test::TestCollector collector(config);
    XMLWorld w(*collector.get(), 5);
    ScriptObjectRoot kept;
    leaveAStaleLink(w, kept);
    KKgc::test::clearStackBelow();
    collector->collect(KKgc::CollectOptions::kSkipStackScan);
    ScriptObject* stale = w.node(kept, "previousSibling");
    ASSERT_NE(stale, nullptr);
    EXPECT_EQ(w.text(w.get(stale, "nodeName")), "e");
    EXPECT_TRUE(w.get(stale, "parentNode").isNull());
}

} // namespace
} // namespace legacy::test

namespace legacy::test {
namespace {

std::string nested(size_t depth, const char* open, const char* inner, const char* close)
{
    std::string text;
    text.reserve(depth * (std::strlen(open) + std::strlen(close)));
    for (size_t i = 1; i < depth; ++i)
        text += open;
    text += inner;
    for (size_t i = 1; i < depth; ++i)
        text += close;
    return text;
}

__attribute__((noinline)) ScriptObjectHandle* makeDeepDocument(XMLWorld& w, ScriptObjectRoot& root, size_t depth)
{
    root = w.xml(nested(depth, "<a>", "<a></a>", "</a>").c_str());
    return root->getHandle();
}

// A million levels on a collecting heap: marked, kept while held, written,
// then freed by the sweep without a recursion per level.
TEST(XMLNatives, AMillionLevelsOnACollectingHeap)
{
    constexpr size_t kDepth = 1'000'000;
    KKgc::GCConfig config;
    config.mode = KKgc::GCConfig::kModeIncremental;
    KKgc::test::TestCollector collector(config);
    XMLWorld w(*collector.get(), 10);
    ScriptObjectRoot root;
    ScriptObjectHandle* handle = makeDeepDocument(w, root, kDepth);
    KKgc::test::clearStackBelow();
    collector->collect(KKgc::CollectOptions::kSkipStackScan);
    ASSERT_NE(handle->object, nullptr);
    EXPECT_EQ(w.get(root, "status").numberValue(), 0);
    EXPECT_TRUE(w.str(root) == nested(kDepth, "<a>", "<a />", "</a>"));
    root = nullptr;
    KKgc::test::clearStackBelow();
    collector->collect(KKgc::CollectOptions::kSkipStackScan);
    EXPECT_EQ(handle->object, nullptr);
}

} // namespace
} // namespace legacy::test
