/*
 * Connects Proxy's class object to the methods that stand in for property operations. The
 * constructor looks each method up by name in the instance type and stores its binding under the
 * method's ProxyMethod value; ProxyObject later reads that binding to dispatch a call. One table
 * gives both the names for the lookup and the error ids thrown when a method is not implemented.
 */
#include "vm/core/proxy/ProxyClass.h"

#include "gc/collector/GCPageHeader.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/proxy/ProxyObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"

namespace qorex {

namespace {

struct ProxyMethodInfo {
    const char* name;
    int32_t errorId;
};

// Indexed by ProxyMethod, so the rows must keep the enum's order. The error ids do not rise with
// it: callProperty's 2090 comes after 2092.
constexpr ProxyMethodInfo kProxyMethods[kProxyMethodCount] = {
    {"getProperty", 2088},    {"setProperty", 2089}, {"hasProperty", 2091},
    {"deleteProperty", 2092}, {"callProperty", 2090}, {"getDescendants", 2093},
    {"nextNameIndex", 2105},  {"nextName", 2106},     {"nextValue", 2107},
};

} // namespace

const char* proxyMethodName(ProxyMethod method) { return kProxyMethods[int32_t(method)].name; }

void throwProxyMethodNotImplemented(Toplevel* toplevel, ProxyMethod method)
{
    toplevel->throwIllegalOperationError(kProxyMethods[int32_t(method)].errorId);
}

ProxyClass* ProxyClass::create(DispatchTable* cvtable, ClassClosure* objectClass)
{
    void* memory = OxmObject::allocate(KKgc::pageHeaderOf(cvtable)->gc, cvtable, sizeof(ProxyClass));
    return new (memory) ProxyClass(cvtable, objectClass);
}

ProxyClass::ProxyClass(DispatchTable* cvtable, ClassClosure* objectClass)
    : ClassClosure(cvtable, &ProxyObject::createInstance)
{
    if (objectClass)
        createVanillaPrototype(objectClass);
    // The methods are found by name and kept when their namespace is the
    // proxy namespace, whatever API version the block gave it.
    OxmCore* c = core();
    String* proxyUri = CoreStrings::of(c).internStringLatin1(kProxyNamespaceUri);
    // Without instance traits nothing is looked up, and the entries stay at their zero-initialized
    // value.
    TraitsBindings* bindings = ivtable() && ivtable()->traits() ? ivtable()->traits()->getTraitsBindings() : nullptr;
    for (int32_t i = 0; bindings && i < kProxyMethodCount; ++i) {
        Namespace* ns = nullptr;
        Binding b = bindings->findBindingByName(CoreStrings::of(c).internStringLatin1(kProxyMethods[i].name), &ns);
        if (bindingKind(b) == BindingKind::Method && ns && String::equals(ns->uri(), proxyUri))
            m_bindings[i] = b;
    }
}

} // namespace qorex
