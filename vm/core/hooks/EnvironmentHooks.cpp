#include "vm/core/hooks/EnvironmentHooks.h"

#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errorobjects/ErrorObject.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/frames/MethodFrame.h"
#include "vm/core/functions/MethodClosure.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/objects/ObjectErrors.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"

namespace qorex {

MethodInfo* EnvironmentHooks::methodOf(const MethodEnv* env) const { return env->method(); }

bool EnvironmentHooks::isBuiltinPool(const MethodEnv* env) const
{
    return env->method()->flags() & MethodInfo::kBuiltinMethod;
}

int32_t EnvironmentHooks::poolApiVersion(const MethodEnv* env) const { return env->method()->pool()->apiVersion(); }

CodeContext* EnvironmentHooks::codeContextOf(const MethodEnv* env) const { return env->bytecodeEnv()->codeContext(); }

Namespace* EnvironmentHooks::scopeDefaultXmlNamespace(const MethodEnv* env) const
{
    return env->scope()->defaultXmlNamespace();
}

Toplevel* EnvironmentHooks::toplevelOf(const MethodEnv* env) const { return env->toplevel(); }

int32_t EnvironmentHooks::apiVersionOf(const CodeContext*) const { return kMaxApiVersion; }

CompatibilityRecord EnvironmentHooks::compatibilityOf(const CodeContext*) const
{
    return m_core ? m_core->defaultCompatibility() : CompatibilityRecord{};
}

bool EnvironmentHooks::entryCatches(const CallStackEntry&, Exception*) const { return false; }

String* EnvironmentHooks::objectTypeName(Atom object) const { return typeNameOf(atomPointer<OxmObject>(object)); }

bool EnvironmentHooks::errorStackTrace(Atom value, StackTrace** trace) const
{
    auto* error = dynamic_cast<ErrorObject*>(atomPointer<OxmObject>(value));
    if (!error)
        return false;
    *trace = error->stackTrace();
    return true;
}

Atom EnvironmentHooks::invokeMethodEnv(MethodEnv* env, int32_t argc, Atom* argv) const
{
    // A dispatch table not yet resolved has no environment to run.
    if (!env)
        OxmCore::getActiveCore()->errors().throwErrorV(BuiltinClassId::VerifyError, kCorruptData);
    return env->invoke(argc, argv);
}

Atom EnvironmentHooks::newMethodClosure(MethodEnv* env, Atom receiver) const
{
    ClassClosure* cls = env->toplevel()->getBuiltinClass(BuiltinClassId::MethodClosure);
    return MethodClosure::create(cls, env, receiver)->atom();
}

ClassClosure* EnvironmentHooks::objectClassOf(const Toplevel* toplevel) const { return toplevel->objectClass(); }

Toplevel* EnvironmentHooks::currentToplevel() const
{
    Toplevel* toplevel = m_defaultToplevel;
    if (m_core) {
        for (MethodFrame* frame = m_core->currentMethodFrame(); frame; frame = frame->next) {
            if (MethodEnv* env = frame->env()) {
                toplevel = env->toplevel();
                break;
            }
        }
    }
    return toplevel && !toplevel->isRaisingError() ? toplevel : nullptr;
}

bool EnvironmentHooks::objectIsType(Atom object, const Traits* type) const
{
    Traits* traits = atomPointer<OxmObject>(object)->traits();
    return traits && traits->isSubtypeOf(type);
}

} // namespace qorex
