// The XML classes' part of a Toplevel: abstract equality of the core over
// XML, XMLList and QName values, concatenation, QName names, and the core's
// toXMLString through the XML environment hooks.

#include "tests/vm/builtins/xml/XMLTestSupport.h"

#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/coreservices/CoreXmlText.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"

namespace qorex::test {
namespace {

class XMLToplevelSupportTest : public XMLTest {
protected:
    // Makes a real QName object through the class, from a public namespace and a local name. Both
    // texts are interned before they go into the Multiname.
    Atom qname(const char* uri, const char* local)
    {
        Namespace* ns = core()->namespaces().newNamespaceForURI(core()->strings().internStringUTF8(uri), NamespaceKind::Public);
        return qnameClass()->newQName(Multiname(ns, core()->strings().internStringUTF8(local)))->atom();
    }
    // The core answers with an atom, not a bool, so the result is compared with the true atom.
    bool equal(Atom a, Atom b) { return core()->equals(a, b) == kTrueAtom; }
};

TEST_P(XMLToplevelSupportTest, AbstractEqualityFollowsTheE4XRules)
{
    struct Case {
        const char* left;
        const char* right;   // nullptr: compared with the string "x"
        bool equal;
    };
    const Case cases[] = {
        {"<a><b>x</b></a>", "<a><b>x</b></a>", true},    // trees compared deeply
        {"<a><b>x</b></a>", "<a><b>y</b></a>", false},
        {"<a>x</a>", nullptr, true},                      // simple content against a string
        {"<a><b>x</b></a>", nullptr, false},              // complex content never equals a string
    };
    for (const Case& c : cases) {
        // Each side is parsed separately, so trees that compare equal do so by content and not
        // because they share a node.
        Atom left = xml(c.left)->atom();
        Atom right = c.right ? xml(c.right)->atom() : str("x");
        EXPECT_EQ(equal(left, right), c.equal) << c.left;
        // The operands have different types in the string cases, so the swapped order shows that
        // the rule doesn't depend on which side the XML is on.
        EXPECT_EQ(equal(right, left), c.equal) << c.left << " (swapped)";
    }
}

TEST_P(XMLToplevelSupportTest, ListsCompareByTheirItems)
{
    // An empty list counts as equal to undefined, in both orders.
    EXPECT_TRUE(equal(list("")->atom(), kUndefinedAtom));
    EXPECT_TRUE(equal(kUndefinedAtom, list("")->atom()));
    // A list of one item compares like that item, whose simple content is "x".
    EXPECT_TRUE(equal(list("<a>x</a>")->atom(), str("x")));
    EXPECT_TRUE(equal(list("<a/><b/>")->atom(), list("<a/><b/>")->atom()));
    EXPECT_FALSE(equal(list("<a/><b/>")->atom(), list("<a/><c/>")->atom()));
    // The first items match, but the lengths 2 and 1 differ, so the lists aren't equal.
    EXPECT_FALSE(equal(list("<a/><b/>")->atom(), list("<a/>")->atom()));
}

TEST_P(XMLToplevelSupportTest, QNamesAreEqualByURIAndLocalName)
{
    EXPECT_TRUE(equal(qname("u", "n"), qname("u", "n")));
    // The same local name under another URI is a different name; the next line varies the local
    // name instead.
    EXPECT_FALSE(equal(qname("u", "n"), qname("v", "n")));
    EXPECT_FALSE(equal(qname("u", "n"), qname("u", "m")));
}

TEST_P(XMLToplevelSupportTest, ConcatenationListsBothSidesInOrder)
{
    flat();
    // A single XML value counts as one item and a list adds its items, not itself, so one and two
    // make a flat list of three.
    Atom joined = m_toplevel->xmlSupport()->concatenate(xml("<a/>")->atom(), list("<b/><c/>")->atom());
    XMLListObject* result = XMLListObject::fromAtom(joined);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(items(result), "<a/>|<b/>|<c/>");
}

TEST_P(XMLToplevelSupportTest, AttributeQNamesKeepTheNameAndTheFlag)
{
    XmlSupport* support = m_toplevel->xmlSupport();
    Atom fromString = support->newAttributeQName(str("id"));
    EXPECT_TRUE(support->isAttributeQName(fromString));
    EXPECT_EQ(text(QNameObject::fromAtom(fromString)->get_localName()->toAtom()), "id");
    // Built from a QName, the attribute name keeps that QName's URI and gains the attribute flag,
    // which the Multiname then carries.
    Atom fromQName = support->newAttributeQName(qname("u", "n"));
    Multiname name;
    ASSERT_TRUE(support->qnameMultiname(fromQName, &name));
    EXPECT_TRUE(name.isAttribute());
    EXPECT_EQ(text(name.singleNamespace()->uri()->toAtom()), "u");
    // The flag belongs to names made by newAttributeQName; an ordinary QName doesn't have it.
    EXPECT_FALSE(support->isAttributeQName(qname("u", "n")));
    // A string isn't a QName, and the false result tells the caller that no name was delivered.
    EXPECT_FALSE(support->qnameMultiname(str("n"), &name));
}

TEST_P(XMLToplevelSupportTest, TheCoreWritesXMLValuesThroughTheHooks)
{
    // The core writes with the XML class's default settings, two spaces for each level.
    EXPECT_EQ(text(core()->xmlText().toXMLString(xml("<a><b>x</b><c/></a>")->atom())->toAtom()),
              "<a>\n  <b>x</b>\n  <c/>\n</a>");
    // Changing the class changes the core's next result, so the settings are read at each write
    // and not fixed when the hooks are installed.
    xmlClass()->set_prettyIndent(-1);
    EXPECT_EQ(text(core()->xmlText().toXMLString(xml("<a><b>x</b><c/></a>")->atom())->toAtom()), "<a><b>x</b><c/></a>");
}

QX_CORE_TEST_MODES(XMLToplevelSupportTest);

} // namespace
} // namespace qorex::test
