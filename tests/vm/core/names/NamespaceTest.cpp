/*
 * Covers single namespaces and the sets that group them: how they compare, what they report about
 * kind and prefix, how their properties are enumerated, and how a set packs its count and prints.
 * Namespaces come from the fixture helper unless a test needs a real prefix, which the helper
 * never sets. The last test drops every path to the objects except one root, then prints the set
 * to show that its members and their URIs are still intact.
 */
#include "tests/vm/core/names/NamesTestSupport.h"

#include "gc/roots/GCRoot.h"

namespace qorex::test {
namespace {

class NamespaceTest : public NamesTest { };

TEST_P(NamespaceTest, EqualityByUriKindAndVersionExceptPrivate)
{
    struct Case {
        const char* uriA; NamespaceKind kindA; int32_t versionA;
        const char* uriB; NamespaceKind kindB; int32_t versionB;
        bool equal;
    };
    // URI, kind and version must all agree, so version 3 differs from version 10 here. Two private
    // namespaces with the same URI stay unequal because a private one equals just itself.
    const Case cases[] = {
        { "u", NamespaceKind::Public, 3, "u", NamespaceKind::Public, 3, true },
        { "u", NamespaceKind::Public, 3, "u", NamespaceKind::Public, 10, false },
        { "u", NamespaceKind::Public, 0, "u", NamespaceKind::Internal, 0, false },
        { "u", NamespaceKind::Public, 0, "v", NamespaceKind::Public, 0, false },
        { "u", NamespaceKind::Private, 0, "u", NamespaceKind::Private, 0, false },
        { "u", NamespaceKind::Protected, 0, "u", NamespaceKind::Protected, 0, true },
    };
    for (const Case& c : cases) {
        Namespace* a = ns(c.uriA, c.kindA, c.versionA);
        Namespace* b = ns(c.uriB, c.kindB, c.versionB);
        EXPECT_EQ(a->equals(b), c.equal) << c.uriA << " " << int(c.kindA) << " vs " << c.uriB << " " << int(c.kindB);
        // Equality must hold in both directions, and an object equals itself whatever its kind,
        // Private included.
        EXPECT_EQ(b->equals(a), c.equal);
        EXPECT_TRUE(a->equals(a));
    }
}

TEST_P(NamespaceTest, PublicAndPrefixQueries)
{
    // Being public takes both the Public kind and an empty URI; either one alone is not enough.
    EXPECT_TRUE(ns("")->isPublic());
    EXPECT_FALSE(ns("u")->isPublic());
    EXPECT_FALSE(ns("", NamespaceKind::Internal)->isPublic());
    EXPECT_FALSE(ns("")->hasPrefix());   // the empty prefix
    EXPECT_FALSE(ns("u")->hasPrefix());  // undefined
    Namespace* withPrefix = Namespace::create(gc(), str("p")->toAtom(), str("u"), NamespaceKind::Public, 0);
    EXPECT_TRUE(withPrefix->hasPrefix());
    EXPECT_EQ(withPrefix->uri(), str("u"));
    EXPECT_EQ(withPrefix->kind(), NamespaceKind::Public);
    // The URI and kind share one word, and the bits under kKindMask carry the kind, which is 0 for
    // Public.
    EXPECT_EQ(withPrefix->uriAndKind() & Namespace::kKindMask, 0u);
    EXPECT_EQ(ns("u", NamespaceKind::StaticProtected)->kind(), NamespaceKind::StaticProtected);
}

TEST_P(NamespaceTest, EnumeratesUriThenPrefix)
{
    Namespace* n = Namespace::create(gc(), str("p")->toAtom(), str("http://x"), NamespaceKind::Public, 0);
    std::string names;
    int32_t index = 0;
    // The index runs 0, 1, 2 and back to 0, so 0 is both the start and the end, and the properties
    // sit at 1 and 2.
    while ((index = Namespace::nextNameIndex(index)) != 0) {
        // nameAt returns a tagged value, so the string pointer is taken out of it before the
        // comparison with the interned "uri".
        names += atomPointer<String>(n->nameAt(core(), index)) == str("uri") ? "uri," : "prefix,";
        EXPECT_NE(n->valueAt(index), kUndefinedAtom);
    }
    EXPECT_EQ(names, "uri,prefix,");
    EXPECT_EQ(n->valueAt(1), str("http://x")->toAtom());
    EXPECT_EQ(n->valueAt(2), str("p")->toAtom());
    // Outside 1 and 2 the calls still answer: nameAt gives the null string for 3 and valueAt gives
    // undefined for 0.
    EXPECT_EQ(n->nameAt(core(), 3), kNullStringAtom);
    EXPECT_EQ(n->valueAt(0), kUndefinedAtom);
}

TEST_P(NamespaceTest, SetCountWordAndPrinting)
{
    NamespaceSet* single = NamespaceSet::createSingle(gc(), ns("u"));
    // The word keeps the count above its lowest bit, and that bit records a public member: one
    // namespace gives 2, and one public namespace gives 3.
    EXPECT_EQ(single->countWord(), 2u);
    EXPECT_EQ(NamespaceSet::createSingle(gc(), ns(""))->countWord(), 3u);

    NamespaceSet* two = NamespaceSet::create(gc(), 2);
    // The set is created before its members are known, so setNamespace has to record that a public
    // one was stored.
    two->setNamespace(gc(), 0, ns(""));
    two->setNamespace(gc(), 1, ns("u"));
    EXPECT_EQ(two->count(), 2);
    EXPECT_TRUE(two->containsPublic());
    StringBuffer buffer(core());
    two->print(buffer);
    EXPECT_STREQ(buffer.c_str(), "{public,u}");
}

TEST_P(NamespaceTest, SurvivesCollectionWhileHeld)
{
    NamespaceSet* set = NamespaceSet::create(gc(), 3);
    // The root follows the variable set, so it must exist before the collections run.
    KKgc::GCRoot root(gc(), &set, sizeof(set));
    for (int i = 0; i < 3; ++i)
        set->setNamespace(gc(), i, ns(("uri" + std::to_string(i)).c_str()));
    // Without the stack: only the root keeps the set, the set its members.
    gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    StringBuffer buffer(core());
    // Printing reads each member and its URI, so a namespace or string lost in a collection would
    // show in the text.
    set->print(buffer);
    EXPECT_STREQ(buffer.c_str(), "{uri0,uri1,uri2}");
}

QX_CORE_TEST_MODES(NamespaceTest);

} // namespace
} // namespace qorex::test
