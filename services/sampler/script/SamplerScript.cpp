#include "services/sampler/script/SamplerScript.h"

#include "player/core/security/SecurityContext.h"
#include "player/vm/caller/CallerContext.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "services/sampler/script/MemberNameIterator.h"
#include "services/sampler/script/SampleIterator.h"
#include "vm/builtins/xml/QNameObject.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/domain/DomainEnv.h"
#include "vm/core/functions/MethodClosure.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodenv/ScriptEnv.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/exec/domainlookup/DomainManager.h"
#include "vm/exec/loading/BuiltinRuntime.h"
#include "vm/exec/sampler/ProfilerSampler.h"

#include <vector>

namespace qorex {

namespace {

coreplayer::PlayerToplevel* toplevelOf(OxmObject* global)
{
    return static_cast<coreplayer::PlayerToplevel*>(global->toplevel());
}

ProfilerSampler* samplerOf(OxmObject* global) { return dynamic_cast<ProfilerSampler*>(global->core()->sampler()); }

// The sampler when the running code may use it: in the localTrusted,
// runtime or application sandbox.
ProfilerSampler* permittedSampler(OxmObject* global)
{
    ProfilerSampler* sampler = samplerOf(global);
    if (!sampler)
        return nullptr;
    coreplayer::SecurityContext* context = coreplayer::callerSecurityContext(toplevelOf(global));
    if (!context)
        return nullptr;
    switch (context->getSandboxType()) {
    case coreplayer::SandboxType::LocalTrusted:
    case coreplayer::SandboxType::Runtime:
    case coreplayer::SandboxType::Application:
        return sampler;
    default:
        return nullptr;
    }
}

double callsOf(MethodEnv* env) { return env ? double(env->invocationCount()) : 0; }

double callsOfFunction(Atom value)
{
    auto* function = isObjectAtom(value) && !isNullOrUndefinedAtom(value) ? dynamic_cast<FunctionObject*>(atomPointer<OxmObject>(value)) : nullptr;
    return function ? callsOf(function->callEnv()) : -1;
}

// The global object of the script of the running code's domain that
// defines 'name', its script run first when it has not run yet; 'global'
// (the library's) when no script there defines it or no code runs.
OxmObject* definingGlobal(OxmObject* global, const Multiname& name)
{
    coreplayer::PlayerToplevel* top = toplevelOf(global);
    CodeContext* context = global->core()->findCodeContext();
    DomainEnv* domain = context ? coreplayer::PlayerCodeContext::from(context)->domainEnv() : nullptr;
    ScriptEnv* script = domain ? top->playerCore()->builtins()->domains().findScriptEnvByMultiname(domain, name) : nullptr;
    return script ? script->initGlobal() : global;
}

} // namespace

void SamplerScript::startSampling(OxmObject* global)
{
    if (ProfilerSampler* sampler = permittedSampler(global))
        sampler->startSampling();
}

void SamplerScript::stopSampling(OxmObject* global)
{
    if (ProfilerSampler* sampler = permittedSampler(global))
        sampler->stopSampling();
}

void SamplerScript::pauseSampling(OxmObject* global)
{
    if (ProfilerSampler* sampler = permittedSampler(global))
        sampler->pauseSampling();
}

void SamplerScript::clearSamples(OxmObject* global)
{
    if (ProfilerSampler* sampler = permittedSampler(global))
        sampler->clearSamples();
}

void SamplerScript::sampleInternalAllocs(OxmObject* global, bool on)
{
    if (ProfilerSampler* sampler = permittedSampler(global))
        sampler->setSampleInternalAllocs(on);
}

double SamplerScript::getSampleCount(OxmObject* global)
{
    ProfilerSampler* sampler = samplerOf(global);
    return sampler ? double(sampler->sampleCount()) : -1;
}

double SamplerScript::getSize(OxmObject* global, Atom value)
{
    return samplerOf(global) ? sizeOf(value) : 0;
}

double SamplerScript::sizeOf(Atom value)
{
    if (isDoubleAtom(value))
        return double(sizeof(double));
    if (isObjectAtom(value))
        return double(atomPointer<OxmObject>(value)->bytesUsed());
    if (isStringAtom(value))
        return double(atomPointer<String>(value)->bytesUsed());
    if (isNamespaceAtom(value))
        return double(atomPointer<Namespace>(value)->bytesUsed());
    return double(sizeof(Atom));
}

Atom SamplerScript::_getSamples(OxmObject* global, ClassClosure* cf)
{
    ProfilerSampler* sampler = samplerOf(global);
    uint32_t count = 0;
    if (!sampler || !cf || !sampler->isEnabled() || (sampler->samples(&count), count == 0))
        return kUndefinedAtom;
    return SampleIteratorObject::create(sampler, cf)->atom();
}

Atom SamplerScript::getMemberNames(OxmObject* global, Atom o, bool instanceNames)
{
    if (!samplerOf(global) || !isObjectAtom(o) || isNullOrUndefinedAtom(o))
        return kUndefinedAtom;
    OxmObject* object = atomPointer<OxmObject>(o);
    Traits* traits = object->traits();
    if (auto* cls = dynamic_cast<ClassClosure*>(object); cls && instanceNames && cls->ivtable() && cls->ivtable()->traits())
        traits = cls->ivtable()->traits();
    return MemberNameIteratorObject::create(global->toplevel(), traits)->atom();
}

bool SamplerScript::isGetterSetter(OxmObject* global, Atom obj, OxmObject* qname)
{
    if (!samplerOf(global))
        return false;
    Toplevel* top = global->toplevel();
    if (!isObjectAtom(obj) || isNullOrUndefinedAtom(obj))
        top->throwArgumentError(kInvalidArgument, global->core()->strings().internConstantString("object"));
    auto* name = dynamic_cast<QNameObject*>(qname);
    if (!name)
        top->throwArgumentError(kInvalidArgument);
    Traits* traits = atomPointer<OxmObject>(obj)->traits();
    TraitsBindings* bindings = traits ? traits->getTraitsBindings() : nullptr;
    const Multiname& wanted = name->name();
    if (!bindings || !wanted.name() || !wanted.singleNamespace())
        return false;
    return isAccessorBinding(bindings->findBinding(wanted.name(), wanted.singleNamespace()));
}

double SamplerScript::_getInvocationCount(OxmObject* global, Atom obj, OxmObject* qname, uint32_t type)
{
    if (!samplerOf(global))
        return -1;
    auto* name = dynamic_cast<QNameObject*>(qname);
    const bool hasObject = isObjectAtom(obj) && !isNullOrUndefinedAtom(obj);
    if (!name)
        return hasObject ? callsOfFunction(obj) : -1;
    const Multiname& wanted = name->name();
    if (!wanted.name() || !wanted.singleNamespace())
        return -1;
    OxmObject* target = hasObject ? atomPointer<OxmObject>(obj) : definingGlobal(global, wanted);
    Traits* traits = target->traits();
    TraitsBindings* bindings = traits ? traits->getTraitsBindings() : nullptr;
    if (!bindings)
        return -1;
    Traits* declarer = nullptr;
    const Binding b = bindings->findBindingAndDeclarer(wanted, &declarer);
    DispatchTable* table = target->vtable();
    switch (bindingKind(b)) {
    case BindingKind::None:
        // A function in a dynamic property.
        return target->traits() && target->isDynamic() ? callsOfFunction(target->getAtomProperty(wanted.name()->toAtom())) : -1;
    case BindingKind::Method:
        return callsOf(table->methodEnv(bindingIndex(b)));
    case BindingKind::Var:
    case BindingKind::Const:
        if (declarer != traits)
            return -1;
        return callsOfFunction(global->toplevel()->getProperty(target->atom(), wanted, table));
    case BindingKind::Get:
    case BindingKind::Set:
    case BindingKind::GetSet:
        if (type == 2 && hasSetter(b))
            return callsOf(table->methodEnv(bindingIndex(b) + 1));
        if (type == 1 && hasGetter(b))
            return callsOf(table->methodEnv(bindingIndex(b)));
        return -1;
    }
    return -1;
}

Atom SamplerScript::getSavedThis(OxmObject* global, OxmObject* f)
{
    auto* closure = dynamic_cast<MethodClosure*>(f);
    return samplerOf(global) && closure ? closure->receiverAtom() : kUndefinedAtom;
}

OxmObject* SamplerScript::getLexicalScopes(OxmObject* global, OxmObject* f)
{
    auto* function = dynamic_cast<FunctionObject*>(f);
    MethodEnv* env = function ? function->callEnv() : nullptr;
    ScopeChain* scope = env ? env->scope() : nullptr;
    if (!samplerOf(global) || !scope || scope->size() == 0)
        return nullptr;
    std::vector<Atom> scopes;
    for (int32_t i = scope->size() - 1; i >= 0; --i)
        scopes.push_back(scope->getScope(i));
    // The scopes stay held by the function while the array is made.
    return global->toplevel()->newArray(scopes.data(), uint32_t(scopes.size()));
}

void SamplerScript::_setSamplerCallback(OxmObject* global, OxmObject* f)
{
    if (ProfilerSampler* sampler = permittedSampler(global))
        sampler->setCallback(f);
}

String* SamplerScript::getMasterString(OxmObject* global, String* text)
{
    if (!text || !permittedSampler(global))
        return nullptr;
    return text->getMaster();
}

} // namespace qorex
