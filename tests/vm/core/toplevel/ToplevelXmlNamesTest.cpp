// The Toplevel's E4X name conversions: atoms to E4X names (toXMLName) and
// multinames of code to their E4X form (resolveXMLName).

#include "tests/vm/core/toplevel/WidgetToplevel.h"

#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/names/NamespaceSet.h"

namespace qorex::test {
namespace {

class ToplevelXmlNamesTest : public WidgetToplevelTest {
protected:
    Namespace* uriNamespace(const char* uri)
    {
        return Namespace::create(core()->gc(), kUndefinedAtom, string(uri), NamespaceKind::Public, 0);
    }
    // "@name" for an attribute, "*" for the any-name.
    std::string nameText(const Multiname& m)
    {
        std::string text = m.name() ? utf8Of(m.name()) : "*";
        return m.isAttribute() ? "@" + text : text;
    }
    // The URIs of the namespaces, joined by ",", or "any".
    std::string namespacesText(const Multiname& m)
    {
        if (m.isAnyNamespace())
            return "any";
        std::string text;
        for (int32_t i = 0; i < m.namespaceCount(); ++i)
            text += (i ? "," : "") + utf8Of(m.getNamespace(i)->uri());
        return text;
    }
};

TEST_P(ToplevelXmlNamesTest, AtomsBecomeNamesInThePublicNamespace)
{
    struct Case {
        Atom value;
        const char* name;
    };
    const Case cases[] = {
        {str("a"), "a"},
        {str("@b"), "@b"},
        {str("*"), "*"},
        {str("@*"), "@*"},
        {str("@"), "@"},
        {str("a@b"), "a@b"},
        {makeIntegerAtom(5), "5"},
        {kTrueAtom, "true"},
        {uriNamespace("urn:x")->toAtom(), "urn:x"},
    };
    Namespace* expectedNs = core()->namespaces().getPublicNamespace(core()->currentApiVersion());
    for (const Case& c : cases) {
        Multiname out;
        m_toplevel->toXMLName(c.value, out);
        EXPECT_EQ(nameText(out), c.name) << c.name;
        EXPECT_FALSE(out.hasNamespaceSet()) << c.name;
        EXPECT_EQ(out.getNamespace(0), expectedNs) << c.name;
    }
}

TEST_P(ToplevelXmlNamesTest, NullAndUndefinedAreNoNames)
{
    Multiname out;
    for (Atom value : {kNullObjectAtom, kUndefinedAtom})
        expectScriptError(core(), [&] { m_toplevel->toXMLName(value, out); }, BuiltinClassId::TypeError, 1010);
    // Objects may be QNames, which only the XML classes know.
    expectScriptError(core(), [&] { m_toplevel->toXMLName(newWidget()->atom(), out); }, BuiltinClassId::VerifyError,
                      1107);
}

TEST_P(ToplevelXmlNamesTest, CodeNamesGainTheDefaultNamespace)
{
    // Without frames the default XML namespace is the public one (URI "").
    Namespace* dxns = m_toplevel->defaultXmlNamespaceOrThrow();
    Namespace* other = uriNamespace("urn:a");
    auto set = [&](std::initializer_list<Namespace*> members) {
        NamespaceSet* s = NamespaceSet::create(core()->gc(), int32_t(members.size()));
        int32_t i = 0;
        for (Namespace* ns : members)
            s->setNamespace(core()->gc(), i++, ns);
        return s;
    };
    auto named = [&](Namespace* ns, const char* name, bool attribute = false) {
        Multiname m(ns, string(name));
        m.setAttribute(attribute);
        return m;
    };
    Multiname anyNamespace;
    anyNamespace.setName(string("n"));
    struct Case {
        const char* what;
        Multiname in;
        const char* name;
        const char* namespaces;
        bool isSet;
    };
    const Case cases[] = {
        {"qualified: kept", Multiname(other, string("q"), true), "q", "urn:a", false},
        {"another namespace: joined by the default", named(other, "n"), "n", "urn:a,", true},
        {"the default alone: collapses", Multiname(set({dxns}), string("n")), "n", "", false},
        {"a set holding the default: unchanged", Multiname(set({other, dxns}), string("n")), "n", "urn:a,", true},
        {"a set without it: extended", Multiname(set({other}), string("n")), "n", "urn:a,", true},
        {"no namespace: none", anyNamespace, "n", "any", false},
        {"@ on a plain name: attribute", named(other, "@x"), "@x", "urn:a,", true},
        {"@*: any attribute", named(dxns, "@*"), "@*", "", false},
        {"*: any name", named(dxns, "*"), "*", "", false},
        {"an attribute keeps its @", named(dxns, "@x", true), "@@x", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Multiname out;
        m_toplevel->resolveXMLName(c.in, out);
        EXPECT_EQ(nameText(out), c.name);
        EXPECT_EQ(namespacesText(out), c.namespaces);
        EXPECT_EQ(out.hasNamespaceSet(), c.isSet);
        EXPECT_EQ(out.isQualified(), c.in.isQualified());
    }
}

QX_CORE_TEST_MODES(ToplevelXmlNamesTest);

} // namespace
} // namespace qorex::test
