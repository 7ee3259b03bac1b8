// The class alias registry of object serialization and the table of
// script wrappers of native objects.
//
// Aliases: an interned name maps to a table of registrations, each keyed by
// a domain environment or by the Toplevel itself and holding its class
// weakly; the alias-by-type table maps an instance type to its name.

#include "vm/core/toplevel/Toplevel.h"

#include "gc/collector/GC.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/domain/DomainEnv.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/heaptable/HeapHashtable.h"
#include "vm/core/heaptable/WeakAtoms.h"
#include "vm/core/heaptable/WeakKeyHashtable.h"
#include "vm/core/heaptable/WeakValueHashtable.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"

namespace qorex {

namespace {

// A collected object as a key or value that is traced but never counted.
Atom identityAtom(const void* p) { return reinterpret_cast<uintptr_t>(p) | AtomTag::kDouble; }
template<class T> T* fromIdentityAtom(Atom a) { return reinterpret_cast<T*>(a & ~uintptr_t(7)); }
// Native objects are not collected: their addresses (below 2^61, any
// alignment) are plain integer keys.
Atom addressKey(const void* p) { return (reinterpret_cast<uintptr_t>(p) << 3) | AtomTag::kInteger; }

Traits* instanceTypeOf(ClassClosure* cls) { return cls && cls->ivtable() ? cls->ivtable()->traits() : nullptr; }

Atom stringAtom(String* s) { return Atom(s) | AtomTag::kString; }

ClassClosure* liveClass(HeapHashtable* registrations, Atom key)
{
    Atom stored = registrations->get(key);
    if (stored == kUndefinedAtom)
        return nullptr;
    Atom cls = WeakAtoms::fromStored(stored);
    return isObjectAtom(cls) ? atomPointer<OxmObject>(cls)->asClassClosure() : nullptr;
}

} // namespace

void Toplevel::makeAliasTables()
{
    KKgc::GC* g = gc();
    KKgc::GC::writeBarrier(g, this, &m_aliasesByType, HeapHashtable::create(g));
    KKgc::GC::writeBarrier(g, this, &m_aliases, HeapHashtable::create(g));
    KKgc::GC::writeBarrier(g, this, &m_nativeWrappers, WeakValueHashtable::create(g));
}

String* Toplevel::checkedAliasName(String* aliasName)
{
    if (!aliasName)
        throwNullArgumentError("aliasName");
    String* name = CoreStrings::of(core()).internString(aliasName);
    if (name->length() == 0)
        throwArgumentError(kEmptyString, CoreStrings::of(core()).newStringLatin1("aliasName"));
    return name;
}

void Toplevel::registerClassAlias(String* aliasName, ClassClosure* cls)
{
    if (!cls)
        throwNullArgumentError("classObject");
    String* name = checkedAliasName(aliasName);
    // A class the running code's domain registered under the name gives it up.
    Atom previous = lookupAlias(name, true);
    if (Traits* type = isObjectAtom(previous) ? instanceTypeOf(atomPointer<OxmObject>(previous)->asClassClosure()) : nullptr)
        m_aliasesByType->remove(identityAtom(type));
    HeapHashtable* registrations = registrationsOf(name, true);
    Atom stored = WeakAtoms::toStored(gc(), cls->atom());
    // Registered for the running code's domain, the type's reverse entry, and this Toplevel's.
    if (DomainEnv* env = currentDomainEnv())
        registrations->add(identityAtom(env), stored);
    if (Traits* type = instanceTypeOf(cls))
        m_aliasesByType->add(identityAtom(type), stringAtom(name));
    registrations->add(identityAtom(this), stored);
}

HeapHashtable* Toplevel::registrationsOf(String* name, bool make)
{
    Atom found = m_aliases->get(stringAtom(name));
    if (found != kUndefinedAtom)
        return fromIdentityAtom<HeapHashtable>(found);
    if (!make)
        return nullptr;
    HeapHashtable* registrations = WeakKeyHashtable::create(gc());
    m_aliases->add(stringAtom(name), identityAtom(registrations));
    return registrations;
}

Atom Toplevel::lookupAlias(String* name, bool exact)
{
    HeapHashtable* registrations = registrationsOf(CoreStrings::of(core()).internString(name), false);
    if (!registrations)
        return kUndefinedAtom;
    if (DomainEnv* env = currentDomainEnv()) {
        int32_t count = exact ? 1 : env->chainLength();
        for (int32_t i = 0; i < count; ++i) {
            if (ClassClosure* cls = liveClass(registrations, identityAtom(env->chainAt(i))))
                return cls->atom();
        }
    }
    if (!exact) {
        if (ClassClosure* cls = liveClass(registrations, identityAtom(this)))
            return cls->atom();
    }
    return kUndefinedAtom;
}

ClassClosure* Toplevel::getClassByAlias(String* aliasName)
{
    String* name = checkedAliasName(aliasName);
    Atom found = lookupAlias(name, false);
    if (!isObjectAtom(found))
        throwReferenceError(kClassNotFound, Multiname(CoreNamespaces::of(core()).getPublicNamespace(0), name));
    return atomPointer<ClassClosure>(found);
}

ClassClosure* Toplevel::classForAlias(String* name)
{
    Atom found = name ? lookupAlias(name, false) : kUndefinedAtom;
    return isObjectAtom(found) ? atomPointer<ClassClosure>(found) : getBuiltinClass(BuiltinClassId::Object);
}

String* Toplevel::getAliasFromTraits(Traits* type)
{
    Atom name = type ? m_aliasesByType->get(identityAtom(type)) : kUndefinedAtom;
    return isStringAtom(name) ? atomPointer<String>(name) : CoreStrings::of(core()).emptyString();
}

void Toplevel::registerNativeWrapper(const void* native, OxmObject* wrapper)
{
    if (!findNativeWrapper(native))
        m_nativeWrappers->add(addressKey(native), wrapper->atom());
}

OxmObject* Toplevel::findNativeWrapper(const void* native)
{
    Atom wrapper = m_nativeWrappers->get(addressKey(native));
    return isObjectAtom(wrapper) ? atomPointer<OxmObject>(wrapper) : nullptr;
}

} // namespace qorex
