/*
 * Completes multinames from operands on the stack and resolves type names to traits. For a
 * multiname, the name operand is taken from the top before the namespace operand below it, and the
 * returned stack pointer tells how many were used. Type resolution looks up the base type, then
 * recurses for the parameter before applying it.
 */
#include "vm/exec/runtimenames/RuntimeNames.h"

#include "vm/core/coreservices/CoreInterrupts.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/toplevel/XmlSupport.h"
#include "vm/core/traits/BuiltinType.h"
#include "vm/core/traits/BuiltinTypes.h"
#include "vm/exec/domainlookup/DomainManager.h"

namespace qorex {

namespace {

// Compares traits for identity, so an object of a derived class does not count.
bool isQNameObject(OxmCore* core, Atom value)
{
    return isObjectAtom(value) && atomPointer<OxmObject>(value)->traits() == builtinTraits(core, BuiltinType::QName);
}

} // namespace

Namespace* internRuntimeNamespace(MethodEnv* env, Atom value)
{
    if (!isNamespaceAtom(value))
        env->toplevel()->throwTypeError(kIllegalNamespace);
    return env->core()->namespaces().internNamespace(atomPointer<Namespace>(value));
}

Atom* initMultinameFromStack(MethodEnv* env, Multiname& name, Atom* sp)
{
    OxmCore* core = env->core();
    // The operands the instruction pushed, whatever the name turns out to be.
    bool runtimeNamespace = name.isRuntimeNamespace();
    if (name.isRuntimeName()) {
        Atom operand = *sp;
        if (isQNameObject(core, operand)) {
            XmlSupport* xml = env->toplevel()->xmlSupport();
            Multiname held;
            if (!xml || !xml->qnameMultiname(operand, &held))
                env->toplevel()->throwVerifyError(kCorruptData);
            // The assignment below replaces the whole name, so the attribute mark is read first
            // and put back afterwards.
            bool attribute = name.isAttribute();
            name = held;
            name.setAttribute(attribute);
            // A namespace operand is dropped unread here, because the QName brings its own;
            // leaving it would unbalance the stack.
            return sp - (runtimeNamespace ? 2 : 1);
        }
        name.setName(core->internAtomString(operand));
        name.setFlags(name.flags() & ~Multiname::kRuntimeName);
        --sp;
    }
    if (runtimeNamespace) {
        name.setNamespace(internRuntimeNamespace(env, *sp));
        // The set flag goes as well, as the name now has one namespace.
        name.setFlags(name.flags() & ~(Multiname::kRuntimeNamespace | Multiname::kNamespaceSet));
        --sp;
    }
    return sp;
}

Traits* resolveTypeName(const Multiname& name, PoolObject* pool, Toplevel* toplevel, OxmCore* core)
{
    DomainManager domains(core);
    Traits* base = domains.findTraitsInPoolByMultiname(pool, name);
    if (!base || base == DomainManager::ambiguousTraits() || !name.isTypeName())
        return base;
    // Nested applied types recurse.
    if (core->isStackOverflowing())
        core->interrupts().handleStackOverflow(toplevel);
    Traits* parameter = nullptr;
    if (uint32_t index = uint32_t(name.typeParameter())) {
        if (index >= pool->multinameCount())
            return nullptr;
        Multiname parameterName;
        pool->parseMultiname(index, parameterName);
        // For Vector.<Vector.<int>> the inner call resolves Vector.<int>, whose own parameter int
        // returns at the isTypeName test.
        parameter = resolveTypeName(parameterName, pool, toplevel, core);
        // An unresolved parameter must end the search here: a null passed on would look like index
        // 0, which leaves the parameter null.
        if (!parameter || parameter == DomainManager::ambiguousTraits())
            return parameter;
    }
    // Without a toplevel the checks stay quiet instead of raising.
    return pool->resolveParameterizedType(base, parameter, toplevel ? PoolChecks::Raise : PoolChecks::Quiet);
}

} // namespace qorex
