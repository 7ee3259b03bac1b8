/*
 * Answers property operations on a proxy by calling methods that script code can override. An
 * operation turns its name or index into an atom, and call1, call2 or callProperty lays it out
 * behind the receiver's slot. callProxyMethod then finds the method in the receiver's dispatch
 * table and invokes it. Results come back as atoms, which the delete, has and nextNameIndex
 * operations convert to their own types.
 */
#include "vm/core/proxy/ProxyObject.h"

#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/methodenv/ArgumentBlock.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/oxmcore/CoreHooks.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/proxy/ProxyClass.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/toplevel/XmlSupport.h"

namespace qorex {

namespace {
} // namespace

OxmObject* ProxyObject::createInstance(ClassClosure* cls)
{
    // The class's own instance table is used, so a subclass's instances carry the subclass's
    // methods, which callProxyMethod depends on.
    DispatchTable* iv = cls->ivtable();
    return new (OxmObject::allocate(cls->gc(), iv, sizeof(ProxyObject))) ProxyObject(iv, cls->prototype());
}

Atom ProxyObject::callProxyMethod(ProxyMethod method, int32_t argc, Atom* argv)
{
    // Proxy's class object is a ProxyClass: only it makes ProxyObjects.
    auto* proxyClass = static_cast<ProxyClass*>(toplevel()->getBuiltinClass(BuiltinClassId::Proxy));
    Binding b = proxyClass->binding(method);
    // The binding gives the dispatch index in Proxy's type, but the entry is read from the
    // receiver's own table, which is how an override is reached. An index outside that table
    // counts as not implemented, as does a missing binding.
    uint32_t dispatchId = bindingIndex(b);
    MethodEnv* env = b != kNoBinding && dispatchId < vtable()->methodCount() ? vtable()->methodEnv(dispatchId) : nullptr;
    if (!env)
        throwProxyMethodNotImplemented(toplevel(), method);
    // callProperty does not write this slot, so the receiver is filled in here for all callers.
    argv[0] = atom();
    return core()->hooks().invokeMethodEnv(env, argc, argv);
}

Atom ProxyObject::call1(ProxyMethod method, Atom a)
{
    Atom argv[2] = {atom(), a};
    return callProxyMethod(method, 1, argv);
}

Atom ProxyObject::call2(ProxyMethod method, Atom a, Atom b)
{
    Atom argv[3] = {atom(), a, b};
    return callProxyMethod(method, 2, argv);
}

Atom ProxyObject::qnameOf(const Multiname& name)
{
    XmlSupport* xml = toplevel()->xmlSupport();
    if (!xml)
        toplevel()->throwVerifyError(kCorruptData);
    return xml->newQName(name);
}

Atom ProxyObject::indexName(uint32_t index) { return core()->strings().internUint32(index)->toAtom(); }

// ---- By multiname. ----

Atom ProxyObject::getDescendants(const Multiname& name) { return call1(ProxyMethod::GetDescendants, qnameOf(name)); }

Atom ProxyObject::callProperty(const Multiname& name, int32_t argc, Atom* argv)
{
    Atom qname = qnameOf(name);
    ArgumentBlock block(gc(), argc + 1);
    Atom* args = block.argv();
    // argv[0] is the caller's receiver and is not copied. With argc 2 the layout becomes receiver,
    // QName, argv[1], argv[2], and the count passed on is 3, since counts leave out the receiver.
    args[1] = qname;
    for (int32_t i = 1; i <= argc; ++i)
        args[i + 1] = argv[i];
    return callProxyMethod(ProxyMethod::CallProperty, argc + 1, args);
}

Atom ProxyObject::getMultinameProperty(const Multiname& name) { return call1(ProxyMethod::GetProperty, qnameOf(name)); }

void ProxyObject::setMultinameProperty(const Multiname& name, Atom value)
{
    call2(ProxyMethod::SetProperty, qnameOf(name), value);
}

bool ProxyObject::deleteMultinameProperty(const Multiname& name)
{
    // A method that returns undefined or 0 therefore reports a successful delete.
    return call1(ProxyMethod::DeleteProperty, qnameOf(name)) != kFalseAtom;
}

bool ProxyObject::hasMultinameProperty(const Multiname& name)
{
    return call1(ProxyMethod::HasProperty, qnameOf(name)) != kFalseAtom;
}

// ---- By name and by index. ----

Atom ProxyObject::getAtomProperty(Atom name) { return call1(ProxyMethod::GetProperty, name); }
void ProxyObject::setAtomProperty(Atom name, Atom value) { call2(ProxyMethod::SetProperty, name, value); }
bool ProxyObject::deleteAtomProperty(Atom name) { return call1(ProxyMethod::DeleteProperty, name) != kFalseAtom; }
bool ProxyObject::hasAtomProperty(Atom name) { return call1(ProxyMethod::HasProperty, name) != kFalseAtom; }

Atom ProxyObject::getUintProperty(uint32_t index) { return call1(ProxyMethod::GetProperty, indexName(index)); }
void ProxyObject::setUintProperty(uint32_t index, Atom value)
{
    call2(ProxyMethod::SetProperty, indexName(index), value);
}
bool ProxyObject::delUintProperty(uint32_t index)
{
    return call1(ProxyMethod::DeleteProperty, indexName(index)) != kFalseAtom;
}
bool ProxyObject::hasUintProperty(uint32_t index)
{
    return call1(ProxyMethod::HasProperty, indexName(index)) != kFalseAtom;
}

// ---- Enumeration. ----

int32_t ProxyObject::nextNameIndex(int32_t index)
{
    return core()->atomToInt32(call1(ProxyMethod::NextNameIndex, core()->intToAtom(index)));
}

Atom ProxyObject::nextName(int32_t index) { return call1(ProxyMethod::NextName, core()->intToAtom(index)); }
Atom ProxyObject::nextValue(int32_t index) { return call1(ProxyMethod::NextValue, core()->intToAtom(index)); }

bool ProxyObject::isAttribute(Atom name)
{
    XmlSupport* xml = toplevel()->xmlSupport();
    // Without XML support the answer is false, whereas qnameOf throws.
    return xml && xml->isAttributeQName(name);
}

} // namespace qorex
