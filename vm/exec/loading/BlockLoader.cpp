/*
 * Turns bytecode into a parsed pool, then gives each script a dispatch table, a scope chain and an
 * environment, and registers the lot with the domain manager. handleActionBlock is the whole path:
 * it parses, refuses a pool without scripts, wraps the pool in a BytecodeEnv and hands that to
 * prepareActionPool, which builds through makeScriptEnvs and initScript. Library start-up joins
 * lower down, calling initScript for its entry script first and passing the result to
 * makeScriptEnvs. A null toplevel is accepted while none exists yet.
 */
#include "vm/exec/loading/BlockLoader.h"

#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/debugger/Debugger.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/domain/Domain.h"
#include "vm/core/domain/DomainEnv.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/hooks/ExecutionHooks.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/methodenv/ScriptEnv.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/NativeInitializer.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/tvx/BytecodeParser.h"
#include "vm/exec/dispatch/DispatchTableResolver.h"
#include "vm/exec/domainlookup/DomainManager.h"

#include <vector>

namespace qorex {

namespace {
}

PoolObject* BlockLoader::parseActionBlock(std::span<const uint8_t> block, Toplevel* toplevel, Domain* domain,
                                          const NativeInitializer* natives, int32_t apiVersion)
{
    PoolObject* pool = BytecodeParser::parse(m_core, block.data(), block.size(), toplevel, domain, natives, apiVersion);
    // Reached only once parsing has returned, so a block whose parse throws is not reported.
    if (Debugger* debugger = m_core->debugger())
        debugger->processPool(pool, int32_t(block.size()));
    return pool;
}

ScriptEnv* BlockLoader::handleActionBlock(std::span<const uint8_t> block, Toplevel* toplevel, DomainEnv* domainEnv,
                                          CodeContext* codeContext, int32_t apiVersion)
{
    // A zero version word marks a compiled block's reference form, which the
    // parser resolves through its descriptor; other blocks have no natives.
    bool referenceForm = block.size() >= 4 && !(block[0] | block[1] | block[2] | block[3]);
    // A block starting 0, 0, 0, 0 is parsed with null, one starting 16, 0, 46, 0 with this empty
    // table. Fewer than four bytes count as an ordinary block, the size test keeping the reads in
    // bounds.
    NativeInitializer plain(m_core, nullptr, nullptr, 0, 0);
    PoolObject* pool =
        parseActionBlock(block, toplevel, domainEnv->domain(), referenceForm ? nullptr : &plain, apiVersion);
    // makeScriptEnvs relies on this check: with a count of 0 its unsigned count - 1 would wrap to
    // 4294967295 and be used as a script index.
    if (pool->scriptCount() == 0) {
        if (toplevel)
            toplevel->throwVerifyError(kNoEntryPoint);
        m_core->errors().throwErrorV(BuiltinClassId::VerifyError, kNoEntryPoint);
    }
    return prepareActionPool(toplevel, BytecodeEnv::create(pool, codeContext, domainEnv));
}

ScriptEnv* BlockLoader::prepareActionPool(Toplevel* toplevel, BytecodeEnv* codeEnv)
{
    ScriptEnv* entry = makeScriptEnvs(toplevel, codeEnv);
    // Told after registration. BuiltinRuntime calls makeScriptEnvs directly so that it can run its
    // initializers before giving this notice itself.
    if (ExecutionHooks* hooks = m_core->executionHooks())
        hooks->notifyPoolPrepared(toplevel, codeEnv);
    return entry;
}

ScriptEnv* BlockLoader::makeScriptEnvs(Toplevel* toplevel, BytecodeEnv* codeEnv, ScriptEnv* entry)
{
    PoolObject* pool = codeEnv->pool();
    uint32_t count = pool->scriptCount();
    // Held on the stack, which the collector scans conservatively.
    std::vector<NewScriptEnv> made;
    made.reserve(count);
    auto add = [&](uint32_t index) {
        Traits* script = pool->getScriptTraits(index);
        made.push_back({script->initializer(), initScript(toplevel, codeEnv, script)});
    };
    // The entry script goes in first because front() is the return value; three scripts are listed
    // as 2, 0, 1. An environment passed in stands for the last script, which is then not made
    // again.
    if (entry)
        made.push_back({entry->method(), entry});
    else
        add(count - 1);
    for (uint32_t i = 0; i + 1 < count; ++i)
        add(i);
    m_domains.registerScriptEnvs(pool, codeEnv->domainEnv(), made);
    return made.front().env;
}

ScriptEnv* BlockLoader::initScript(Toplevel* toplevel, BytecodeEnv* codeEnv, Traits* script, DispatchTable* objectTable)
{
    KKgc::GC* gc = m_core->gc();
    ClassClosure* objectClass = toplevel ? toplevel->objectClass() : nullptr;
    // While Object's class is still being built the toplevel has none to offer, so that caller
    // passes the table itself.
    if (!objectTable && objectClass)
        objectTable = objectClass->ivtable();
    DispatchTable* table = m_core->newDispatchTable(script, objectTable, toplevel);
    ScopeTypeChain* types = ScopeTypeChain::create(gc, script, nullptr, nullptr, 0);
    ScopeChain* scope = ScopeChain::create(gc, table, codeEnv, types, nullptr, m_core->namespaces().getPublicNamespace(0));
    MethodInfo* init = script->initializer();
    ScriptEnv* env = ScriptEnv::create(gc, init, scope);
    int32_t id = init->methodId();
    // The sign is tested before the cast, as -1 would become a huge index. With 5 methods, ids 0
    // to 4 can be recorded, and a slot already filled keeps its environment.
    if (id >= 0 && uint32_t(id) < codeEnv->methodCount() && !codeEnv->methodEnv(uint32_t(id)))
        codeEnv->setMethodEnv(uint32_t(id), env);
    // The script environment is the table's init environment, so resolving
    // makes none of its own for the initializer.
    table->setInit(env);
    resolveDispatchTable(table, scope);
    m_core->prepareInitMethod(toplevel, init);
    return env;
}

} // namespace qorex
