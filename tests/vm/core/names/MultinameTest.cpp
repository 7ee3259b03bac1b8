/*
 * Checks names that pair a local name with one namespace, a set of namespaces, or neither.
 * Printing and matching are tested on names built on the stack from the fixture's strings and
 * namespaces. The copy test stores a name inside a collected object instead, where the holder must
 * trace the parts and release them when it dies. It replaces the stored name twice, so both
 * changes of shape, from single namespace to set and back, run with collections in between.
 */
#include "tests/vm/core/names/NamesTestSupport.h"

#include "gc/roots/GCRoot.h"
#include "vm/core/coreservices/CoreStrings.h"

namespace qorex::test {
namespace {

class MultinameTest : public NamesTest {
protected:
    // The set holds a public namespace and "u", which lets tests tell a set containing public from
    // a single namespace.
    NamespaceSet* publicAndU()
    {
        NamespaceSet* set = NamespaceSet::create(gc(), 2);
        set->setNamespace(gc(), 0, ns(""));
        set->setNamespace(gc(), 1, ns("u"));
        return set;
    }
};

TEST_P(MultinameTest, PrintsEachShapeInEachMode)
{
    // The cast picks the constructor; a bare nullptr would fit both the namespace and the
    // namespace set overload.
    Multiname anyNs(static_cast<Namespace*>(nullptr), str("x"));
    anyNs.setAttribute(true);
    Multiname runtimeBoth;
    runtimeBoth.setFlags(Multiname::kRuntimeNamespace | Multiname::kRuntimeName | Multiname::kQualified);
    Multiname qualifiedPublic(ns(""), str("x"), true);
    Multiname qualifiedU(ns("u"), str("x"), true);
    qualifiedU.setAttribute(true);
    Multiname setOfOne(NamespaceSet::createSingle(gc(), ns("u")), str("x"));
    Multiname setOfTwo(publicAndU(), str("x"));
    Multiname setAnyName(publicAndU(), nullptr);
    setAnyName.setAttribute(true);

    struct Case { const Multiname* name; int mode; const char* text; };
    // Mode 0 prints the full name, mode 2 just the namespaces. Mode 1 leaves out a set that
    // contains public, so {public,u}::x becomes x, yet a set of one still prints u::x. The
    // attribute sign comes first before a wildcard or a set, but after a single qualified
    // namespace, as in u::@x. Parts supplied at run time print as [], and a null name prints as *.
    const Case cases[] = {
        { &anyNs, 0, "@*::x" },
        { &anyNs, 1, "@*::x" },
        { &runtimeBoth, 0, "[]::[]" },
        { &qualifiedPublic, 0, "x" },
        { &qualifiedU, 0, "u::@x" },
        { &setOfOne, 1, "u::x" },
        { &setOfTwo, 0, "{public,u}::x" },
        { &setOfTwo, 1, "x" },
        { &setOfTwo, 2, "public,u" },
        { &setAnyName, 0, "@{public,u}::*" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(printed(*c.name, c.mode), c.text) << "mode " << c.mode;
}

TEST_P(MultinameTest, MatchesIgnoresVersionsButNotUriKindOrAttribute)
{
    String* x = str("x");
    Multiname q3(ns("", NamespaceKind::Public, 3), x, true);
    Multiname public10(ns("", NamespaceKind::Public, 10), x, true);
    Multiname internal(ns("", NamespaceKind::Internal), x, true);
    Multiname otherName(ns(""), str("y"), true);
    Multiname any;
    Multiname anyNsX(static_cast<Namespace*>(nullptr), x);
    Multiname inSet(publicAndU(), x);
    Multiname attribute(ns(""), x, true);
    attribute.setAttribute(true);

    struct Case { const Multiname* name; const Multiname* q; bool matches; };
    // The version is ignored, so public at 10 matches q3 at 3, and so does the unversioned public
    // member of the set. A default-built name matches anything, including a null q. Once a local
    // name is given, null no longer matches. An attribute name does not match a plain one.
    const Case cases[] = {
        { &public10, &q3, true },
        { &internal, &q3, false },
        { &otherName, &q3, false },
        { &any, &q3, true },
        { &any, nullptr, true },
        { &anyNsX, &q3, true },
        { &anyNsX, nullptr, false },
        { &inSet, &q3, true },
        { &attribute, &q3, false },
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].name->matches(cases[i].q), cases[i].matches) << "case " << i;
}

TEST_P(MultinameTest, GetNamespaceOfSingleAndSet)
{
    Namespace* u = ns("u");
    Multiname single(u, str("x"), true);
    EXPECT_EQ(single.getNamespace(0), u);
    EXPECT_EQ(single.namespaceSet(), nullptr);
    Multiname inSet(publicAndU(), str("x"));
    EXPECT_EQ(inSet.namespaceCount(), 2);
    EXPECT_EQ(inSet.getNamespace(1)->uri(), str("u"));
    // An index past the end gives null, and a name that holds a set has no single namespace even
    // though its members can be read by index.
    EXPECT_EQ(inSet.getNamespace(2), nullptr);
    EXPECT_EQ(inSet.singleNamespace(), nullptr);
}

// A collected holder of one multiname, traced exactly.
class MultinameHolder final : public KKgc::GCTraceableObject {
public:
    // Gives up what copyFrom took, so the parts do not stay counted after the holder is finalized.
    ~MultinameHolder() override { name.release(); }
    bool gcTrace(KKgc::GC* gc, size_t) override
    {
        gc->markPointer(name.name());
        // The name has either a set or a single namespace, and the one in use must be marked. The
        // cast gives both branches of the conditional a common type.
        gc->markPointer(name.hasNamespaceSet() ? static_cast<const void*>(name.namespaceSet()) : name.singleNamespace());
        return false;
    }
    Multiname name;
};

TEST_P(MultinameTest, CopyFromHoldsPartsAcrossCollectionsAndSetChanges)
{
    // The flags ask for finalization, so that the destructor runs, and for exact tracing through
    // gcTrace.
    MultinameHolder* holder = new (gc(), KKgc::GC::kZero | KKgc::GC::kFinalize | KKgc::GC::kContainsPointers | KKgc::GC::kExactlyTraced) MultinameHolder;
    KKgc::GCRoot root(gc(), &holder, sizeof(holder));
    {
        // The source lives in its own block, so by the time of the collection the holder's copy is
        // the one that must keep the parts. The string comes from newStringLatin1 instead of the
        // interning helper.
        Multiname single(ns("first"), core()->strings().newStringLatin1("x1"), true);
        holder->name.copyFrom(gc(), holder, single);
    }
    // One reference remains once the source is gone: the holder's own.
    EXPECT_EQ(holder->name.singleNamespace()->refCount(), 1u);
    gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    EXPECT_EQ(printed(holder->name, 0), "first::x1");
    {
        Multiname inSet(publicAndU(), core()->strings().newStringLatin1("x2"));
        // Copying over a filled name has to let go of the single namespace and take the set; the
        // third copy does the reverse.
        holder->name.copyFrom(gc(), holder, inSet);
    }
    gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    EXPECT_EQ(printed(holder->name, 0), "{public,u}::x2");
    {
        Multiname back(ns("third"), str("x3"), true);
        holder->name.copyFrom(gc(), holder, back);
    }
    gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    EXPECT_EQ(printed(holder->name, 0), "third::x3");
}

TEST_P(MultinameTest, QualifiedNamePairPrintsUriOnlyForNonEmptyPublic)
{
    struct Case { const char* uri; NamespaceKind kind; const char* text; };
    // The URI is printed for a public namespace that has one; for the private namespace it is left
    // out and just f appears.
    const Case cases[] = {
        { "", NamespaceKind::Public, "f" },
        { "pkg", NamespaceKind::Public, "pkg::f" },
        { "pkg", NamespaceKind::Private, "f" },
    };
    for (const Case& c : cases) {
        StringBuffer buffer(core());
        printQualifiedName(buffer, ns(c.uri, c.kind), str("f"));
        EXPECT_STREQ(buffer.c_str(), c.text);
    }
}

QX_CORE_TEST_MODES(MultinameTest);

} // namespace
} // namespace qorex::test
