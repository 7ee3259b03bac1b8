// Definitions found from a method environment through the domain chain,
// with the defining script's global object made and initialized once.

#include "gc/roots/GCRoot.h"
#include "tests/vm/support/CountingInitializer.h"
#include "tests/vm/support/DomainBlocks.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/domain/DomainEnv.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/methodenv/ScriptEnv.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/frames/MethodFrame.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/exec/aot/AotRuntime.h"
#include "vm/exec/definitions/DefinitionLookup.h"
#include "vm/exec/envops/EnvOps.h"
#include "vm/exec/helpers/ExecHelpers.h"
#include "vm/exec/dispatch/DispatchTableResolver.h"
#include "vm/exec/domainlookup/DomainManager.h"

namespace qorex::test {
namespace {

class DefinitionLookupTest : public DomainTestBase {
protected:
    // The environment of 'pool's script 0, on a resolved table of its script type.
    ScriptEnv* scriptEnvOf(PoolObject* pool, DomainEnv* domainEnv)
    {
        Traits* type = pool->getScriptTraits(0);
        DispatchTable* table = DispatchTable::create(gc(), type, nullptr, nullptr);
        ScopeChain* scope = ScopeChain::create(gc(), table, BytecodeEnv::create(pool, nullptr, domainEnv),
                                               ScopeTypeChain::create(gc(), type, nullptr, nullptr, 0), nullptr, nullptr);
        resolveDispatchTable(table, scope);
        CountingInitializer::installOn(scriptInit(pool));
        return ScriptEnv::create(gc(), scriptInit(pool), scope);
    }
    // A method environment of a block of 'domainEnv'.
    MethodEnv* methodEnvIn(PoolObject* pool, DomainEnv* domainEnv)
    {
        ScopeChain* scope = ScopeChain::create(gc(), nullptr, BytecodeEnv::create(pool, nullptr, domainEnv),
                                               ScopeTypeChain::create(gc(), nullptr, nullptr, nullptr, 0), nullptr, nullptr);
        return MethodEnv::create(gc(), pool->getMethodInfo(0), scope);
    }
    DomainManager m_manager { core() };
};

TEST_P(DefinitionLookupTest, NamesAreFoundThroughTheParentChainAndTheScriptRunsOnce)
{
    CountingInitializer::runs = 0;
    void* kept[4] = {};
    KKgc::GCRoot root(gc(), kept, sizeof kept);
    DomainEnv *rootEnv, *childEnv;
    newRootAndChildEnvs(kept, rootEnv, childEnv);
    PoolObject* defining = parseInto(rootEnv->domain(), makeDefinitionBlock("pkg", "Widget", "visible").block);
    PoolObject* using_ = parseInto(childEnv->domain(), makeDefinitionBlock("other", "Gadget").block);
    ScriptEnv* script = scriptEnvOf(defining, rootEnv);
    kept[2] = script;
    const NewScriptEnv made[] = {{scriptInit(defining), script}};
    m_manager.registerScriptEnvs(defining, rootEnv, made);
    MethodEnv* env = methodEnvIn(using_, childEnv);
    kept[3] = env;

    Multiname visible(package("pkg"), str("visible"), true);
    Atom global = findDefinition(m_manager, env, visible);
    ASSERT_TRUE(isObjectAtom(global));
    EXPECT_EQ(atomPointer<OxmObject>(global), script->global());
    EXPECT_EQ(atomPointer<OxmObject>(global)->traits(), defining->getScriptTraits(0));
    gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    EXPECT_EQ(findDefinitionStrict(m_manager, env, Multiname(package("pkg"), str("Widget"), true)), global);
    EXPECT_EQ(CountingInitializer::runs, 1);

    Multiname absent(package("pkg"), str("absent"), true);
    EXPECT_EQ(findDefinition(m_manager, env, absent), kUndefinedAtom);
    EXPECT_TRUE(raisesScriptError(core(), [&] { findDefinitionStrict(m_manager, env, absent); },
                                  BuiltinClassId::ReferenceError, 1065));
}

// The finddef cache slot of the block's multiname named 'name'.
void* const* cacheSlotNamed(BytecodeEnv* block, const char* name)
{
    PoolObject* pool = block->pool();
    for (uint32_t i = 1; i < pool->multinameCount(); ++i) {
        Multiname m;
        pool->parseMultiname(i, m);
        if (m.name() && utf8Of(m.name()) == name)
            return block->globalDefinitionSlots() + i;
    }
    return nullptr;
}

TEST_P(DefinitionLookupTest, FinddefRaisesForUndefinedAndAmbiguousNamesAndCachesHits)
{
    CountingInitializer::runs = 0;
    void* kept[5] = {};
    KKgc::GCRoot root(gc(), kept, sizeof kept);
    DomainEnv* rootEnv = DomainEnv::create(core(), newRootDomain(), nullptr);
    kept[0] = rootEnv;
    PoolObject* a = parseInto(rootEnv->domain(), makeDefinitionBlock("pkgA", "Widget").block);
    PoolObject* b = parseInto(rootEnv->domain(), makeDefinitionBlock("pkgB", "Widget").block);
    ScriptEnv* scriptA = scriptEnvOf(a, rootEnv);
    ScriptEnv* scriptB = scriptEnvOf(b, rootEnv);
    kept[1] = scriptA;
    kept[2] = scriptB;
    const NewScriptEnv madeA[] = {{scriptInit(a), scriptA}};
    const NewScriptEnv madeB[] = {{scriptInit(b), scriptB}};
    m_manager.registerScriptEnvs(a, rootEnv, madeA);
    m_manager.registerScriptEnvs(b, rootEnv, madeB);
    MethodEnv* env = methodEnvIn(a, rootEnv);
    kept[3] = env;

    Atom found = EnvOps::finddef(env, Multiname(package("pkgA"), str("Widget"), true));
    ASSERT_NE(scriptA->global(), nullptr);
    EXPECT_EQ(found, scriptA->global()->atom());
    NamespaceSet* both = NamespaceSet::create(gc(), 2);
    both->setNamespace(gc(), 0, package("pkgA"));
    both->setNamespace(gc(), 1, package("pkgB"));
    kept[4] = both;
    expectScriptError(core(), [&] { EnvOps::finddef(env, Multiname(both, str("Widget"))); }, BuiltinClassId::ReferenceError,
                      1008);
    expectScriptError(core(), [&] { EnvOps::finddef(env, Multiname(package("pkgA"), str("Gadget"), true)); },
                      BuiltinClassId::ReferenceError, 1065, {"pkgA::Gadget"});

    // Compiled code: the slot is resolved once, then read inline.
    MethodFrame frame;
    frame.enter(core(), env);
    void* const* slot = cacheSlotNamed(env->bytecodeEnv(), "Widget");
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(*slot, nullptr);
    int runs = CountingInitializer::runs;
    OxmObject* global = ExecHelpers::finddefCachedOrResolve(slot, &frame);
    EXPECT_EQ(global, scriptA->global());
    EXPECT_EQ(*slot, global);
    EXPECT_EQ(ExecHelpers::finddefCachedOrResolve(slot, &frame), global);
    EXPECT_EQ(CountingInitializer::runs, runs);
    frame.exit(core());
}

QX_CORE_TEST_MODES(DefinitionLookupTest);

} // namespace
} // namespace qorex::test
