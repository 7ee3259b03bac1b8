// Domains: their chains, definitions found through them, which definition
// wins, caching, and API-version filtering.

#include "gc/roots/GCRoot.h"
#include "tests/gc/rc/RCTestSupport.h"
#include "tests/vm/support/DomainBlocks.h"
#include "vm/core/coreservices/CoreNamespaces.h"

namespace qorex::test {
namespace {

using Cache = Domain::Cache;

class DomainTest : public DomainTestBase { };

TEST_P(DomainTest, ChainListsItselfThenItsBases)
{
    Domain* root = Domain::create(core(), nullptr);
    Domain* child = Domain::create(core(), root);
    Domain* grandchild = Domain::create(core(), child);
    EXPECT_EQ(root->chainLength(), 1);
    EXPECT_EQ(root->base(), nullptr);
    ASSERT_EQ(grandchild->chainLength(), 3);
    EXPECT_EQ(grandchild->chainAt(0), grandchild);
    EXPECT_EQ(grandchild->chainAt(1), child);
    EXPECT_EQ(grandchild->chainAt(2), root);
    EXPECT_EQ(grandchild->base(), child);
}

TEST_P(DomainTest, ParsedDefinitionsAreSeenDownTheChainOnly)
{
    Domain* root = newRootDomain();
    Domain* child = Domain::create(core(), root);
    Domain* grandchild = Domain::create(core(), child);
    // Widget's base Object is found through the child's chain while parsing.
    PoolObject* pool = parseInto(child, makeDefinitionBlock("pkg", "Widget", "count").block);
    Traits* widget = ownType(pool, "pkg", "Widget");
    ASSERT_NE(widget, nullptr);

    for (Cache cache : {Cache::No, Cache::Yes}) {
        EXPECT_EQ(grandchild->findTraits(str("Widget"), package("pkg"), cache), widget);
        EXPECT_EQ(child->findTraits(str("Widget"), package("pkg"), cache), widget);
        EXPECT_EQ(root->findTraits(str("Widget"), package("pkg"), cache), nullptr);
        EXPECT_EQ(grandchild->findScript(str("count"), package("pkg"), cache), scriptInit(pool));
        EXPECT_EQ(root->findScript(str("count"), package("pkg"), cache), nullptr);
    }
    EXPECT_NE(grandchild->findTraits(str("Object"), package(""), Cache::Yes), nullptr);
    EXPECT_EQ(grandchild->findTraits(str("Widget"), package("other"), Cache::Yes), nullptr);
    EXPECT_EQ(grandchild->findTraits(str("Gadget"), package("pkg"), Cache::Yes), nullptr);
}

TEST_P(DomainTest, DefinitionNearerTheRootWins)
{
    Domain* root = newRootDomain();
    Domain* child = Domain::create(core(), root);
    // The child defines Widget first; the root defines its own afterwards.
    PoolObject* childPool = parseInto(child, makeDefinitionBlock("pkg", "Widget").block);
    PoolObject* rootPool = parseInto(root, makeDefinitionBlock("pkg", "Widget").block);
    Traits* childWidget = ownType(childPool, "pkg", "Widget");
    Traits* rootWidget = ownType(rootPool, "pkg", "Widget");
    ASSERT_NE(childWidget, rootWidget);

    EXPECT_EQ(child->findTraits(str("Widget"), package("pkg"), Cache::Yes), rootWidget);
    // Cached now in the child: the answer stays the root's.
    EXPECT_EQ(child->findTraits(str("Widget"), package("pkg"), Cache::No), rootWidget);

    // A block loaded below a domain that already has the name defines nothing more.
    Domain* sibling = Domain::create(core(), root);
    parseInto(sibling, makeDefinitionBlock("pkg", "Widget").block);
    Domain* below = Domain::create(core(), sibling);
    EXPECT_EQ(below->findTraits(str("Widget"), package("pkg"), Cache::Yes), rootWidget);
}

TEST_P(DomainTest, VersionedDefinitionsAreSeenFromTheirVersionOn)
{
    core()->namespaces().addVersionedURIs("vpkg\0");
    Domain* root = newRootDomain();
    Domain* child = Domain::create(core(), root);
    PoolObject* pool = parseInto(root, makeDefinitionBlock("pkg", "Widget").block);
    Traits* widget = ownType(pool, "pkg", "Widget");
    ASSERT_NE(widget, nullptr);
    root->defineTraits(str("Gauge"), package("vpkg", 3), widget);

    // Asking from above first must not let the cache answer for lower versions.
    EXPECT_EQ(child->findTraits(str("Gauge"), package("vpkg", 5), Cache::Yes), widget);
    EXPECT_EQ(child->findTraits(str("Gauge"), package("vpkg", 3), Cache::Yes), widget);
    EXPECT_EQ(child->findTraits(str("Gauge"), package("vpkg", 1), Cache::Yes), nullptr);
    EXPECT_EQ(root->findTraits(str("Gauge"), package("vpkg", 1), Cache::No), nullptr);
}

TEST_P(DomainTest, ScriptsByMultinameSkipAmbiguousAndByNameFindAnyNamespace)
{
    Domain* root = newRootDomain();
    Domain* child = Domain::create(core(), root);
    PoolObject* a = parseInto(root, makeDefinitionBlock("pa", "A", "shared").block);
    PoolObject* b = parseInto(child, makeDefinitionBlock("pb", "B", "shared").block);
    // By name, before anything is cached: the root's definition wins.
    EXPECT_EQ(child->findScriptByName(str("shared"), Cache::Yes), scriptInit(a));
    EXPECT_EQ(child->findScriptByName(str("absent"), Cache::Yes), nullptr);

    NamespaceSet* both = NamespaceSet::create(gc(), 2);
    both->setNamespace(gc(), 0, package("pa"));
    both->setNamespace(gc(), 1, package("pb"));
    NamespaceSet* onlyB = NamespaceSet::createSingle(gc(), package("pb"));
    // Each table holds one of the two, so neither answers ambiguous: the root's wins.
    EXPECT_EQ(child->findScript(Multiname(both, str("shared")), Cache::Yes), scriptInit(a));
    EXPECT_EQ(child->findScript(Multiname(onlyB, str("shared")), Cache::Yes), scriptInit(b));
    EXPECT_EQ(root->findScript(Multiname(onlyB, str("shared")), Cache::Yes), nullptr);

    // One table holding both under different namespaces is ambiguous and skipped.
    root->defineScript(str("twice"), package("pa"), scriptInit(a));
    root->defineScript(str("twice"), package("pb"), scriptInit(b));
    EXPECT_EQ(child->findScript(Multiname(both, str("twice")), Cache::Yes), nullptr);
    EXPECT_EQ(child->findScript(Multiname(onlyB, str("twice")), Cache::Yes), scriptInit(b));
}

// Counted objects stand in for class objects (which are counted script
// objects): the table only keys and holds identities.
TEST_P(DomainTest, ParameterizedTypesAreHeldWeakly)
{
    Domain* kept[2] = {Domain::create(core(), nullptr), nullptr};
    KKgc::GCRoot root(gc(), kept, sizeof kept);
    auto* argument = reinterpret_cast<ClassClosure*>(KKgc::test::newCounted(gc(), 1));
    void* held[2] = {argument, KKgc::test::newCounted(gc(), 2)};
    KKgc::GCRoot heldRoot(gc(), held, sizeof held);
    auto* type = static_cast<ClassClosure*>(held[1]);

    EXPECT_EQ(kept[0]->getParameterizedType(argument), nullptr);
    kept[0]->addParameterizedType(argument, type);
    kept[0]->addParameterizedType(nullptr, type);
    EXPECT_EQ(kept[0]->getParameterizedType(argument), type);
    EXPECT_EQ(kept[0]->getParameterizedType(nullptr), nullptr);

    held[1] = nullptr;
    type = nullptr;
    KKgc::test::clearStackBelow();
    gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    EXPECT_EQ(kept[0]->getParameterizedType(argument), nullptr);
}

QX_CORE_TEST_MODES(DomainTest);

} // namespace
} // namespace qorex::test
