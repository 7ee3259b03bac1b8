#pragma once
// Verifying methods of assembled blocks outside a full runtime: the small
// builtin library with its type codes, blocks parsed into one domain, every
// script type (and class type) given the scope its methods close over, and
// a verification of one method through the execution manager's entry.

#include "tests/vm/support/MiniRuntime.h"
#include "tools/tvx/Assembler.h"
#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/traits/Traits.h"
#include "vm/exec/verifier/CodeWriter.h"
#include "vm/exec/verifier/Verifier.h"
#include "vm/exec/verifier/VerifyMethod.h"

#include <string>
#include <string_view>

namespace qorex::test {

struct LoadedBlock {
    PoolObject* pool = nullptr;
    BytecodeEnv* env = nullptr;
};

class VerifierHarness {
public:
    // Blocks parse at the newest API version, which sees the builtin library's names.
    VerifierHarness(OxmCore* core, Domain* domain) : m_core(core), m_runtime(core, domain, true)
    {
        m_runtime.setApiVersion(kMaxApiVersion);
    }

    MiniRuntime& runtime() { return m_runtime; }
    Toplevel* toplevel() const { return m_runtime.toplevel(); }

    // Parses the block (raising its parse errors). With 'scopes', every
    // script type closes over the empty chain and every class and instance
    // type over [last script, class].
    LoadedBlock load(const tvx::Block& block, bool scopes = true)
    {
        LoadedBlock loaded;
        loaded.pool = m_runtime.parse(tvx::writeBlock(block));
        loaded.env = BytecodeEnv::create(loaded.pool, nullptr, nullptr);
        if (!scopes)
            return loaded;
        KKgc::GC* gc = m_core->gc();
        Traits* lastScript = nullptr;
        for (uint32_t i = 0; i < loaded.pool->scriptCount(); ++i) {
            Traits* script = loaded.pool->getScriptTraits(i);
            script->resolveSignatures(PoolChecks::Raise);
            script->setDeclaredScope(ScopeTypeChain::create(gc, script, nullptr, nullptr, 0));
            lastScript = script;
        }
        for (uint32_t i = 0; i < loaded.pool->classCount(); ++i) {
            Traits* ctraits = loaded.pool->getClassTraits(i);
            Traits* itraits = ctraits->instanceTraits();
            ctraits->resolveSignatures(PoolChecks::Raise);
            itraits->resolveSignatures(PoolChecks::Raise);
            ScopeTypeChain* classScope = ScopeTypeChain::create(gc, ctraits, nullptr, &lastScript, lastScript ? 1 : 0);
            ctraits->setDeclaredScope(classScope);
            itraits->setDeclaredScope(ScopeTypeChain::create(gc, itraits, classScope, &ctraits, 1));
        }
        return loaded;
    }

    // Assembles a whole block; an assembly error is returned in 'error'.
    LoadedBlock loadAssembly(std::string_view source, std::string* error = nullptr, bool scopes = true)
    {
        tvx::AssemblyResult assembled = tvx::assemble(source);
        if (!assembled.ok()) {
            if (error)
                *error = assembled.error;
            return {};
        }
        return load(assembled.block, scopes);
    }

    // Verifies method 'methodId' as the first call would (raising its errors).
    void verify(const LoadedBlock& block, uint32_t methodId)
    {
        MethodInfo* method = block.pool->getMethodInfo(methodId);
        method->resolveSignature(PoolChecks::Raise);
        verifyMethod(method, method->getSignature(), m_runtime.toplevel(), block.env, false, nullptr);
    }

    // The same, reporting to 'writer' (the verifier's own entry).
    void verifyWith(const LoadedBlock& block, uint32_t methodId, CodeWriter* writer)
    {
        MethodInfo* method = block.pool->getMethodInfo(methodId);
        method->resolveSignature(PoolChecks::Raise);
        Verifier verifier(method, method->getSignature(), m_runtime.toplevel(), block.env, false);
        verifier.verify(writer);
    }

private:
    OxmCore* m_core;
    MiniRuntime m_runtime;
};

} // namespace qorex::test
