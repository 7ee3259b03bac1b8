/*
 * Exercises the core's namespace service and the API version table beneath it. Callers pass a
 * version index, which the table turns into an API version, and the two numbers can differ.
 * Namespaces are interned by URI, kind and version in a table shared by the whole core, so tests
 * that count entries first record the count they start from. Other tests cover the version marker
 * at the end of a name and the URIs that have one namespace per version.
 */
#include "tests/vm/core/names/NamesTestSupport.h"

#include "gc/roots/GCRoot.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/NamespaceTable.h"

#include <string>
#include <string_view>

namespace qorex::test {
namespace {

// A plain TEST, because the lookup needs no core. The same index can mean different versions in
// the two series: index 2 gives 3 in series 0 and 2 in series 1.
TEST(ApiVersionsTest, TableOfBothSeries)
{
    struct Case { int32_t series; int32_t index; int32_t version; };
    const Case cases[] = {
        { 0, 0, 0 }, { 0, 2, 3 }, { 0, 5, 6 }, { 0, 53, 53 }, { 0, 54, 54 },
        { 1, 1, 54 }, { 1, 2, 2 }, { 1, 52, 52 }, { 1, 54, 54 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(apiVersionFor(c.series, c.index), c.version) << c.series << "/" << c.index;
}

class CoreNamespacesTest : public NamesTest {
protected:
    String* utf16(std::u16string_view units) { return core()->strings().newStringUTF16(units.data(), int32_t(units.size())); }
};

TEST_P(CoreNamespacesTest, StripsVersionMarkers)
{
    struct Case { std::u16string_view name; bool stripped; int32_t index; const char* rest; };
    // The marker is the last UTF-16 unit, and its index is its distance from U+E294: U+E2CA is 54
    // above it. U+E293 and U+E2CB lie just outside the range on either side, so those names are
    // left alone, as is a name with no units at all.
    const Case cases[] = {
        { u"foo\uE294", true, 0, "foo" },
        { u"foo\uE2CA", true, 54, "foo" },
        { u"\uE29A", true, 6, "" },
        { u"foo\uE2CB", false, -1, nullptr },
        { u"foo\uE293", false, -1, nullptr },
        { u"", false, -1, nullptr },
    };
    for (const Case& c : cases) {
        String* original = utf16(c.name);
        String* name = original;
        // Starting at -1 shows that a failed strip leaves the index untouched; the name pointer
        // must stay unchanged as well.
        int32_t index = -1;
        EXPECT_EQ(core()->namespaces().stripVersionMarker(&name, &index), c.stripped);
        EXPECT_EQ(index, c.index);
        if (c.stripped) {
            // Pointer equality with str holds only if the shortened name is the interned string.
            EXPECT_EQ(name, str(c.rest));
            EXPECT_TRUE(name->isInterned());
        } else {
            EXPECT_EQ(name, original);
        }
    }
}

TEST_P(CoreNamespacesTest, PublicNamespacesPerVersionIndex)
{
    NamespaceSet* set = core()->namespaces().publicNamespaceSet();
    ASSERT_EQ(set->count(), kApiVersionCount);
    EXPECT_TRUE(set->containsPublic());
    for (int32_t i = 0; i < kApiVersionCount; ++i) {
        Namespace* ns = core()->namespaces().getPublicNamespace(i);
        EXPECT_TRUE(ns->isPublic());
        EXPECT_EQ(ns->apiVersion(), apiVersionFor(0, i));
    }
    // Indexes with one API version share the interned namespace.
    EXPECT_EQ(core()->namespaces().getPublicNamespace(2), core()->namespaces().getPublicNamespace(3));
    EXPECT_NE(core()->namespaces().getPublicNamespace(1), core()->namespaces().getPublicNamespace(2));
    EXPECT_EQ(core()->namespaces().defaultXmlNamespace(), core()->namespaces().getPublicNamespace(0));
}

TEST_P(CoreNamespacesTest, NewNamespacePrefixAndVersion)
{
    // The last argument is a version index, not a version: index 2 becomes API version 3. A
    // namespace with an empty URI gets the empty string as its prefix, any other URI tried here
    // leaves the prefix undefined.
    Namespace* empty = core()->namespaces().newNamespace(str(""), NamespaceKind::Public, 2);
    EXPECT_EQ(empty->prefix(), str("")->toAtom());
    EXPECT_EQ(empty->apiVersion(), 3);
    Namespace* named = core()->namespaces().newNamespace(str("u"), NamespaceKind::Internal, 54);
    EXPECT_EQ(named->prefix(), kUndefinedAtom);
    EXPECT_EQ(named->kind(), NamespaceKind::Internal);
    // Without an explicit index the version depends on the kind: 54 for Public, 0 for Protected.
    EXPECT_EQ(core()->namespaces().newNamespaceForURI(str("u"), NamespaceKind::Public)->apiVersion(), 54);
    EXPECT_EQ(core()->namespaces().newNamespaceForURI(str("u"), NamespaceKind::Protected)->apiVersion(), 0);
}

TEST_P(CoreNamespacesTest, InterningByUriKindAndVersion)
{
    // ns creates a separate object each time and takes the API version directly, so getting the
    // same pointer back below proves that interning merged them.
    Namespace* a = core()->namespaces().internNamespace(ns("u", NamespaceKind::Public, 3));
    EXPECT_EQ(core()->namespaces().internNamespace(ns("u", NamespaceKind::Public, 3)), a);
    EXPECT_NE(core()->namespaces().internNamespace(ns("u", NamespaceKind::Public, 4)), a);
    EXPECT_NE(core()->namespaces().internNamespace(ns("u", NamespaceKind::Internal, 3)), a);
    EXPECT_EQ(core()->namespaces().findInternedNamespace(a->uriAndKind(), 3), a);
    // A find does not create: version 5 was never interned for this URI, so the answer is null.
    EXPECT_EQ(core()->namespaces().findInternedNamespace(a->uriAndKind(), 5), nullptr);
    Namespace* priv = ns("u", NamespaceKind::Private);
    int32_t before = core()->namespaces().namespaceTable().count();
    // A private namespace is equal only to itself, so interning returns it as it is and adds no
    // entry.
    EXPECT_EQ(core()->namespaces().internNamespace(priv), priv);
    EXPECT_EQ(core()->namespaces().namespaceTable().count(), before);
}

TEST_P(CoreNamespacesTest, InternTableGrowsAndDropsUnreachable)
{
    int32_t base = core()->namespaces().namespaceTable().count();
    NamespaceSet* held = NamespaceSet::create(gc(), 1000);
    // The root watches the variable held, so clearing it later releases the set and, with it, the
    // thousand namespaces.
    KKgc::GCRoot root(gc(), &held, sizeof(held));
    for (int i = 0; i < 1000; ++i)
        held->setNamespace(gc(), i, core()->namespaces().internNamespace(ns(("uri" + std::to_string(i)).c_str())));
    // Skipping the stack scan keeps leftover pointers on the stack from holding objects, so what
    // survives here is reachable from roots.
    gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    EXPECT_EQ(core()->namespaces().namespaceTable().count(), base + 1000);
    EXPECT_EQ(core()->namespaces().namespaceTable().capacity(), 2048);
    EXPECT_EQ(core()->namespaces().findInternedNamespace(held->namespaceAt(500)->uriAndKind(), 0), held->namespaceAt(500));
    held = nullptr;
    gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    // The intern table does not keep its entries alive: once the set is gone the count falls back
    // to the starting value.
    EXPECT_EQ(core()->namespaces().namespaceTable().count(), base);
    // The public namespaces are held by the core and survive.
    EXPECT_EQ(core()->namespaces().findInternedNamespace(core()->namespaces().getPublicNamespace(0)->uriAndKind(), 0), core()->namespaces().getPublicNamespace(0));
    EXPECT_TRUE(core()->namespaces().getPublicNamespace(54)->isPublic());
}

TEST_P(CoreNamespacesTest, VersionedNamespacesOnlyForVersionedUris)
{
    // The list is a run of zero-terminated strings closed by an empty one; the literal's own
    // terminator supplies that final zero.
    static const char kUris[] = "lib.a\0lib.b\0";
    core()->namespaces().addVersionedURIs(kUris);
    EXPECT_TRUE(core()->namespaces().isVersionedURI(str("")));
    EXPECT_TRUE(core()->namespaces().isVersionedURI(str("lib.b")));
    EXPECT_FALSE(core()->namespaces().isVersionedURI(str("lib.c")));

    Namespace* plain = core()->namespaces().internNamespace(core()->namespaces().newNamespace(str("lib.c"), NamespaceKind::Public, 0));
    // A URI that is not versioned gives back the same namespace for each index tried.
    for (int32_t v : { 0, 7, 54 })
        EXPECT_EQ(core()->namespaces().getVersionedNamespace(plain, v), plain);
    Namespace* internalA = core()->namespaces().newNamespace(str("lib.a"), NamespaceKind::Internal, 0);
    // A versioned URI is not enough: an Internal namespace is returned unchanged.
    EXPECT_EQ(core()->namespaces().getVersionedNamespace(internalA, 9), internalA);

    Namespace* a0 = core()->namespaces().internNamespace(core()->namespaces().newNamespace(str("lib.a"), NamespaceKind::Public, 0));
    // The result keeps the URI and kind of a0 and takes the version of index 9. It is interned, so
    // asking again below returns the same object.
    Namespace* a9 = core()->namespaces().getVersionedNamespace(a0, 9);
    EXPECT_NE(a9, a0);
    EXPECT_EQ(a9->uriAndKind(), a0->uriAndKind());
    EXPECT_EQ(a9->apiVersion(), apiVersionFor(0, 9));
    EXPECT_EQ(core()->namespaces().getVersionedNamespace(a0, 9), a9);
    EXPECT_EQ(core()->namespaces().getVersionedNamespace(core()->namespaces().getPublicNamespace(0), 5), core()->namespaces().getPublicNamespace(5));
}

QX_CORE_TEST_MODES(CoreNamespacesTest);

} // namespace
} // namespace qorex::test
