// Lookups of types and scripts through blocks and domains: which names can
// name a type, ambiguity across namespaces, and where scripts under private
// and public namespaces are seen.

#include "gc/roots/GCRoot.h"
#include "tests/vm/support/DomainBlocks.h"
#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/domain/DomainEnv.h"
#include "vm/exec/domainlookup/DomainManager.h"

namespace qorex::test {
namespace {

class DomainManagerTest : public DomainTestBase {
protected:
    DomainManager m_manager { core() };
};

TEST_P(DomainManagerTest, OnlyCompileTimeQualifiedNamesNameTypes)
{
    Domain* root = newRootDomain();
    PoolObject* pool = parseInto(root, makeDefinitionBlock("pkg", "Widget").block);
    Traits* widget = ownType(pool, "pkg", "Widget");
    ASSERT_NE(widget, nullptr);
    NamespaceSet* empty = NamespaceSet::create(gc(), 1);
    NamespaceSet* withPkg = NamespaceSet::createSingle(gc(), package("pkg"));

    auto named = [&](int32_t flags) {
        Multiname m(package("pkg"), str("Widget"), true);
        m.setFlags(m.flags() | flags);
        return m;
    };
    Multiname nameless(package("pkg"), nullptr, true);
    Multiname emptySet(empty, str("Widget"));
    emptySet.setNamespaceSet(nullptr);
    struct Case {
        const char* what;
        Multiname name;
        Traits* expected;
    };
    const Case cases[] = {
        {"qualified", named(0), widget},
        {"through a set", Multiname(withPkg, str("Widget")), widget},
        {"attribute", named(Multiname::kAttribute), nullptr},
        {"run-time name", named(Multiname::kRuntimeName), nullptr},
        {"run-time namespace", named(Multiname::kRuntimeNamespace), nullptr},
        {"no name", nameless, nullptr},
        {"no namespace", emptySet, nullptr},
        {"other package", Multiname(package("other"), str("Widget"), true), nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_manager.findTraitsInPoolByMultiname(pool, c.name), c.expected) << c.what;
}

TEST_P(DomainManagerTest, TwoTypesThroughOneSetAreAmbiguous)
{
    Domain* root = newRootDomain();
    Domain* child = Domain::create(core(), root);
    PoolObject* a = parseInto(root, makeDefinitionBlock("pa", "Widget").block);
    PoolObject* b = parseInto(child, makeDefinitionBlock("pb", "Widget").block);
    NamespaceSet* both = NamespaceSet::create(gc(), 2);
    both->setNamespace(gc(), 0, package("pa"));
    both->setNamespace(gc(), 1, package("pb"));
    NamespaceSet* twiceA = NamespaceSet::create(gc(), 2);
    twiceA->setNamespace(gc(), 0, package("pa"));
    twiceA->setNamespace(gc(), 1, package("pa", 2));

    EXPECT_EQ(m_manager.findTraitsInPoolByMultiname(b, Multiname(both, str("Widget"))), DomainManager::ambiguousTraits());
    // The same type through two namespaces is not ambiguous.
    EXPECT_EQ(m_manager.findTraitsInPoolByMultiname(b, Multiname(twiceA, str("Widget"))), ownType(a, "pa", "Widget"));
    // From the root block only one of them exists.
    EXPECT_EQ(m_manager.findTraitsInPoolByMultiname(a, Multiname(both, str("Widget"))), ownType(a, "pa", "Widget"));
}

TEST_P(DomainManagerTest, DomainDefinitionWinsOverTheBlocksOwn)
{
    Domain* root = newRootDomain();
    Domain* child = Domain::create(core(), root);
    PoolObject* childPool = parseInto(child, makeDefinitionBlock("pkg", "Widget").block);
    PoolObject* rootPool = parseInto(root, makeDefinitionBlock("pkg", "Widget").block);
    Traits* own = ownType(childPool, "pkg", "Widget");
    Traits* rootWidget = ownType(rootPool, "pkg", "Widget");
    Multiname widget(package("pkg"), str("Widget"), true);

    EXPECT_EQ(m_manager.findTraitsInPoolOwn(childPool, widget), own);
    EXPECT_EQ(m_manager.findTraitsInPool(childPool, str("Widget"), package("pkg"), LookupCache::No), rootWidget);
    EXPECT_EQ(m_manager.findTraitsInPoolCached(childPool, str("Widget"), package("pkg")), rootWidget);
    EXPECT_EQ(m_manager.findTraitsInDomain(child, str("Widget"), package("pkg"), LookupCache::Yes), rootWidget);

    // A type kept to a block is found through it and through no other block.
    m_manager.addNamedTraitsToPool(childPool, str("Local"), package("pkg"), own);
    EXPECT_EQ(m_manager.findTraitsInPoolCached(childPool, str("Local"), package("pkg")), own);
    EXPECT_EQ(m_manager.findTraitsInPoolCached(rootPool, str("Local"), package("pkg")), nullptr);
    // A type registered for the domain goes to the block's domain unless its chain has the name.
    m_manager.addNamedTraits(childPool, str("Widget"), package("pkg"), own);
    EXPECT_EQ(m_manager.findTraitsInDomain(child, str("Widget"), package("pkg"), LookupCache::No), rootWidget);
    m_manager.addNamedTraits(childPool, str("Shared"), package("pkg"), own);
    EXPECT_EQ(m_manager.findTraitsInDomain(child, str("Shared"), package("pkg"), LookupCache::No), own);
    EXPECT_EQ(m_manager.findTraitsInDomain(root, str("Shared"), package("pkg"), LookupCache::No), nullptr);
}

// A name the root withholds stays with the block that defines it there (its
// type and its defining script), so a block of a domain below defines it
// for that domain and everything below; other names of the same package
// reach the root as usual.
TEST_P(DomainManagerTest, AWithheldNameStaysInItsBlockAndABlockBelowDefinesIt)
{
    static constexpr WithheldName kWithheld[] = {{"pkg", "Widget"}};
    Domain* root = newRootDomain();
    root->withhold(kWithheld);
    Domain* child = Domain::create(core(), root);
    PoolObject* rootPool = parseInto(root, makeDefinitionBlock("pkg", "Widget").block);
    PoolObject* otherRoot = parseInto(root, makeDefinitionBlock("pkg", "Gadget").block);
    PoolObject* childPool = parseInto(child, makeDefinitionBlock("pkg", "Widget").block);
    Traits* rootWidget = ownType(rootPool, "pkg", "Widget");
    Traits* childWidget = ownType(childPool, "pkg", "Widget");
    ASSERT_NE(rootWidget, nullptr);
    ASSERT_NE(childWidget, nullptr);
    ASSERT_NE(rootWidget, childWidget);

    for (LookupCache cache : {LookupCache::No, LookupCache::Yes}) {
        SCOPED_TRACE(cache == LookupCache::Yes ? "cached" : "not cached");
        EXPECT_EQ(m_manager.findTraitsInDomain(root, str("Widget"), package("pkg"), cache), nullptr);
        EXPECT_EQ(m_manager.findTraitsInDomain(child, str("Widget"), package("pkg"), cache), childWidget);
        EXPECT_EQ(m_manager.findTraitsInPool(rootPool, str("Widget"), package("pkg"), cache), rootWidget);
        EXPECT_EQ(m_manager.findTraitsInPool(childPool, str("Widget"), package("pkg"), cache), childWidget);
        EXPECT_EQ(m_manager.findTraitsInPool(otherRoot, str("Widget"), package("pkg"), cache), nullptr);
        EXPECT_EQ(m_manager.findScriptInDomain(root, str("Widget"), package("pkg"), cache), nullptr);
        EXPECT_EQ(m_manager.findScriptInDomain(child, str("Widget"), package("pkg"), cache), scriptInit(childPool));
        EXPECT_EQ(m_manager.findScriptInPool(rootPool, str("Widget"), package("pkg"), cache), scriptInit(rootPool));
        // The package's other names are not withheld.
        EXPECT_EQ(m_manager.findTraitsInDomain(child, str("Gadget"), package("pkg"), cache), ownType(otherRoot, "pkg", "Gadget"));
    }
}

TEST_P(DomainManagerTest, PrivateScriptsStayInTheirBlockPublicOnesReachTheDomainAndBelow)
{
    Domain* root = newRootDomain();
    Domain* domain = Domain::create(core(), root);
    Domain* below = Domain::create(core(), domain);
    DefinitionBlock defining = makeDefinitionBlock("pkg", "Widget", "visible", "hidden");
    PoolObject* pool = parseInto(domain, defining.block);
    PoolObject* sameDomain = parseInto(domain, makeDefinitionBlock("pkg", "Other").block);
    PoolObject* childDomain = parseInto(below, makeDefinitionBlock("pkg", "Third").block);
    PoolObject* rootPool = parseInto(root, makeDefinitionBlock("pkg", "Fourth").block);
    MethodInfo* init = scriptInit(pool);
    Namespace* hiddenNs = pool->getNamespace(defining.privateNs);
    ASSERT_TRUE(hiddenNs->isPrivate());

    for (LookupCache cache : {LookupCache::No, LookupCache::Yes}) {
        EXPECT_EQ(m_manager.findScriptInPool(pool, str("hidden"), hiddenNs, cache), init);
        EXPECT_EQ(m_manager.findScriptInPool(sameDomain, str("hidden"), hiddenNs, cache), nullptr);
        EXPECT_EQ(m_manager.findScriptInDomain(domain, str("hidden"), hiddenNs, cache), nullptr);
        for (PoolObject* through : {pool, sameDomain, childDomain})
            EXPECT_EQ(m_manager.findScriptInPool(through, str("visible"), package("pkg"), cache), init);
        EXPECT_EQ(m_manager.findScriptInPool(rootPool, str("visible"), package("pkg"), cache), nullptr);
    }

    Multiname hidden(hiddenNs, str("hidden"), true);
    EXPECT_EQ(m_manager.findScriptInPoolByMultiname(pool, hidden), init);
    EXPECT_EQ(m_manager.findScriptInPoolByMultiname(sameDomain, hidden), nullptr);
    EXPECT_EQ(m_manager.findScriptInDomainByMultiname(below, Multiname(package("pkg"), str("visible"), true)), init);
    EXPECT_EQ(m_manager.findScriptInPoolByName(pool, str("hidden")), init);
    EXPECT_EQ(m_manager.findScriptInPoolByName(childDomain, str("visible")), init);
    EXPECT_EQ(m_manager.findScriptInPoolByName(rootPool, str("visible")), nullptr);
    EXPECT_EQ(m_manager.findScriptInDomainByName(below, str("visible")), init);
    EXPECT_EQ(m_manager.findScriptInDomainByName(root, str("visible")), nullptr);

    // A second registration of a name already found changes nothing.
    m_manager.addNamedScript(sameDomain, str("visible"), package("pkg"), scriptInit(sameDomain));
    EXPECT_EQ(m_manager.findScriptInDomain(domain, str("visible"), package("pkg"), LookupCache::No), init);
}

// Finalized collected objects stand in for script environments: the map
// keys and holds identities.
TEST_P(DomainManagerTest, ScriptEnvironmentsAreFoundThroughTheEnvironmentOfTheirDomain)
{
    void* kept[4] = {};
    KKgc::GCRoot root(gc(), kept, sizeof kept);
    DomainEnv *rootEnv, *childEnv;
    newRootAndChildEnvs(kept, rootEnv, childEnv);
    auto* envA = reinterpret_cast<ScriptEnv*>(KKgc::test::newNode(gc(), 1));
    auto* envB = reinterpret_cast<ScriptEnv*>(KKgc::test::newNode(gc(), 2));
    kept[2] = envA;
    kept[3] = envB;
    DefinitionBlock defining = makeDefinitionBlock("pkg", "Widget", "visible", "hidden");
    PoolObject* a = parseInto(rootEnv->domain(), defining.block);
    PoolObject* b = parseInto(childEnv->domain(), makeDefinitionBlock("pkg", "Other", "other").block);

    // Only environments of scripts that define names are entered.
    const NewScriptEnv made[] = {{scriptInit(a), envA}, {a->getMethodInfo(0), envB}};
    m_manager.registerScriptEnvs(a, rootEnv, made);
    EXPECT_EQ(m_manager.findScriptEnv(rootEnv, scriptInit(a)), envA);
    EXPECT_EQ(m_manager.findScriptEnv(rootEnv, a->getMethodInfo(0)), nullptr);

    // The child takes the entry from the environment of the script's domain and keeps it.
    EXPECT_EQ(childEnv->scriptEnv(scriptInit(a)), nullptr);
    EXPECT_EQ(m_manager.findScriptEnv(childEnv, scriptInit(a)), envA);
    EXPECT_EQ(childEnv->scriptEnv(scriptInit(a)), envA);
    EXPECT_EQ(m_manager.findScriptEnv(childEnv, scriptInit(b)), nullptr);

    EXPECT_EQ(m_manager.findScriptEnvByMultiname(childEnv, Multiname(package("pkg"), str("visible"), true)), envA);
    EXPECT_EQ(m_manager.findScriptEnvByMultiname(childEnv, Multiname(package("pkg"), str("absent"), true)), nullptr);
    BytecodeEnv* blockEnv = BytecodeEnv::create(a, nullptr, rootEnv);
    Multiname hidden(a->getNamespace(defining.privateNs), str("hidden"), true);
    EXPECT_EQ(m_manager.findScriptEnvByMultiname(blockEnv, hidden), envA);
    EXPECT_EQ(m_manager.findScriptEnvByName(blockEnv, str("hidden")), envA);
    EXPECT_EQ(m_manager.findScriptEnvByName(blockEnv, str("other")), nullptr);
}

QX_CORE_TEST_MODES(DomainManagerTest);

} // namespace
} // namespace qorex::test
