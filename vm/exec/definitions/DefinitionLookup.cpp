/*
 * Finds the script that defines a name, starting from a method environment, and hands back that
 * script's initialized global object. The strict form wraps the plain one and turns its undefined
 * result into an error.
 */
#include "vm/exec/definitions/DefinitionLookup.h"

#include "vm/core/atoms/Atom.h"
#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodenv/ScriptEnv.h"
#include "vm/core/objects/ObjectErrors.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/exec/domainlookup/DomainManager.h"

namespace qorex {

namespace {
} // namespace

Atom findDefinition(DomainManager& manager, MethodEnv* env, const Multiname& name)
{
    BytecodeEnv* block = env->bytecodeEnv();
    ScriptEnv* script = nullptr;
    if (block->domainEnv())
        script = manager.findScriptEnvByMultiname(block->domainEnv(), name);
    // The block is asked only after its domain environment gave nothing, so a domain definition
    // wins over one in the block's own scripts.
    if (!script)
        script = manager.findScriptEnvByMultiname(block, name);
    return script ? script->initGlobal()->atom() : kUndefinedAtom;
}

Atom findDefinitionStrict(DomainManager& manager, MethodEnv* env, const Multiname& name)
{
    Atom global = findDefinition(manager, env, name);
    if (global == kUndefinedAtom)
        CoreErrors::of(env->core()).throwErrorV(BuiltinClassId::ReferenceError, kUndefinedVariable, multinameText(env->core(), name));
    return global;
}

} // namespace qorex
