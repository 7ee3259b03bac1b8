// The E4X forms of property names: index names, ToXMLName, ToAttributeName
// and the URI-based name match.

#include "tests/vm/builtins/xml/XMLTestSupport.h"
#include "vm/builtins/xml/XMLNames.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"

namespace qorex::test {
namespace {

class XMLNamesTest : public XMLTest {
protected:
    // "@" for an attribute, the local name or "*", "::" and the URI or "*".
    std::string describe(const Multiname& m)
    {
        std::string out = m.isAttribute() ? "@" : "";
        out += m.name() ? utf8Of(m.name()) : "*";
        // A missing first namespace is written as "<set>" unless the name matches any namespace,
        // so an unexpected form shows up as a text mismatch instead of a null access.
        Namespace* ns = m.getNamespace(0);
        return out + "::" + (m.isAnyNamespace() ? "*" : ns ? utf8Of(ns->uri()) : "<set>");
    }
    Namespace* ns(const char* uri) { return core()->namespaces().newNamespaceForURI(core()->strings().internStringUTF8(uri), NamespaceKind::Public); }
};

TEST_P(XMLNamesTest, IndexNamesAreCanonicalNonNegativeIntegers)
{
    // Starts at a value that no case expects, so a success that failed to store its index would be
    // noticed.
    uint32_t index = 99;
    EXPECT_TRUE(xmlIndexName(makeIntegerAtom(3), &index));
    EXPECT_EQ(index, 3u);
    EXPECT_TRUE(xmlIndexName(str("12"), &index));
    EXPECT_EQ(index, 12u);
    // Only the form in which an index would itself be written counts: "01" is an ordinary name,
    // because 1 is written "1".
    for (Atom name : {makeIntegerAtom(-1), str("01"), str("1.5"), str("x"), kUndefinedAtom})
        EXPECT_FALSE(xmlIndexName(name, &index));
}

TEST_P(XMLNamesTest, ToXMLNameOfEachKindOfValue)
{
    struct Case {
        const char* name;
        const char* xmlName;
        const char* attributeName;
    };
    // toXMLName takes a leading "@" as the mark of an attribute and removes it. toAttributeName
    // sets the flag itself and leaves the text alone, so "@b" becomes an attribute whose local
    // name is still "@b". For the same reason "@*" is no wildcard there.
    const Case cases[] = {
        {"b", "b::", "@b::"},
        {"@b", "@b::", "@@b::"},
        {"*", "*::*", "@*::*"},
        {"@*", "@*::*", "@@*::"},
    };
    for (const Case& c : cases) {
        // Both conversions write into the same Multiname, so the second has to replace whatever
        // the first one left, including its flags.
        Multiname m;
        toXMLName(core(), str(c.name), m);
        EXPECT_EQ(describe(m), c.xmlName) << c.name;
        toAttributeName(core(), str(c.name), m);
        EXPECT_EQ(describe(m), c.attributeName) << c.name;
    }
    Multiname m;
    toXMLName(core(), ns("urn:u")->toAtom(), m);
    // A namespace is used for its text: the URI becomes the local name, and the name itself is in
    // no namespace.
    EXPECT_EQ(describe(m), "urn:u::");
    QNameObject* q = QNameObject::createInNamespace(qnameClass(), ns("urn:q"), str("n"), false);
    toXMLName(core(), q->atom(), m);
    EXPECT_EQ(describe(m), "n::urn:q");
    toAttributeName(core(), q->atom(), m);
    EXPECT_EQ(describe(m), "@n::urn:q");
    expectScriptError(core(), [&] { toXMLName(core(), kUndefinedAtom, m); }, BuiltinClassId::TypeError, 1010);
    // Null raises 1010 here too, unlike the conversions to XML and XMLList, which answer null with
    // 1009.
    expectScriptError(core(), [&] { toAttributeName(core(), kNullObjectAtom, m); }, BuiltinClassId::TypeError, 1010);
}

TEST_P(XMLNamesTest, NamesMatchByURIWhateverTheNamespaceObject)
{
    String* b = core()->strings().internStringLatin1("b");
    Multiname name(ns("urn:u"), b);
    EXPECT_TRUE(xmlNameMatches(Multiname(ns("urn:u"), b), name));
    EXPECT_FALSE(xmlNameMatches(Multiname(ns("urn:v"), b), name));
    EXPECT_FALSE(xmlNameMatches(Multiname(ns("urn:u"), core()->strings().internStringLatin1("c")), name));
    // A Multiname as first built matches every name and namespace, but not every kind: once it is
    // marked as an attribute, it no longer matches an element name.
    Multiname any;
    EXPECT_TRUE(xmlNameMatches(any, name));
    any.setAttribute(true);
    EXPECT_FALSE(xmlNameMatches(any, name));
    // A null local name is a wildcard for the name only; the URI must still agree.
    Multiname anyInU(ns("urn:u"), nullptr);
    EXPECT_TRUE(xmlNameMatches(anyInU, name));
    EXPECT_FALSE(xmlNameMatches(anyInU, Multiname(ns("urn:v"), b)));
}

QX_CORE_TEST_MODES(XMLNamesTest);

} // namespace
} // namespace qorex::test
