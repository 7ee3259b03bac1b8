#pragma once
// Makes a parsed block runnable: its environment in a domain environment,
// one script environment per script (the entry script, the last one, first)
// and the scripts' exported definitions entered through the domain manager.
// The caller runs the entry script (ScriptEnv::initGlobal).

#include <cstddef>
#include <cstdint>
#include <span>

namespace qorex {

class BytecodeEnv;
class CodeContext;
class Domain;
class DispatchTable;
class DomainEnv;
class DomainManager;
class NativeInitializer;
class OxmCore;
class PoolObject;
class ScriptEnv;
class Toplevel;
class Traits;

class BlockLoader {
public:
    BlockLoader(OxmCore* core, DomainManager& domains) : m_core(core), m_domains(domains) { }

    // Parses the block into 'domain' and tells an attached debugger of the
    // new pool; malformed bytes raise VerifyError.
    PoolObject* parseActionBlock(std::span<const uint8_t> block, Toplevel* toplevel, Domain* domain,
                                 const NativeInitializer* natives, int32_t apiVersion);
    // Parses the block into the environment's domain and prepares it; a block
    // without scripts raises VerifyError 1047 before any environment is made.
    ScriptEnv* handleActionBlock(std::span<const uint8_t> block, Toplevel* toplevel, DomainEnv* domainEnv,
                                 CodeContext* codeContext, int32_t apiVersion);
    // The entry script's environment; the others are made after it, in
    // order; then the execution manager is told that the pool is prepared
    // (which runs the verify-all pass when that mode is on).
    ScriptEnv* prepareActionPool(Toplevel* toplevel, BytecodeEnv* codeEnv);
    // prepareActionPool without telling the execution manager, given the
    // entry script's environment when it is made already.
    ScriptEnv* makeScriptEnvs(Toplevel* toplevel, BytecodeEnv* codeEnv, ScriptEnv* entry = nullptr);
    // The environment of script type 'script', recorded in its method slot
    // of 'codeEnv' when that slot is empty. Its dispatch table extends
    // 'objectTable', by default the Object instance table of 'toplevel'.
    ScriptEnv* initScript(Toplevel* toplevel, BytecodeEnv* codeEnv, Traits* script, DispatchTable* objectTable = nullptr);

private:
    OxmCore* m_core;
    DomainManager& m_domains;
};

} // namespace qorex
