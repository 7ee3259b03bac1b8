#pragma once
// The class object of Proxy. Instances of Proxy and of its subclasses are
// ProxyObjects, which turn every property operation that has no binding
// into a call of a method in the proxy namespace. Made, the class records
// the bindings of the nine proxy methods in Proxy's instance type; a
// subclass's override at the same dispatch index runs in its place.

#include "vm/core/classes/ClassClosure.h"
#include "vm/core/proxy/ProxyObject.h"   // the instances: the generated factories name both
#include "vm/core/traits/Binding.h"

namespace qorex {

class Toplevel;

enum class ProxyMethod : uint8_t {
    GetProperty,
    SetProperty,
    HasProperty,
    DeleteProperty,
    CallProperty,
    GetDescendants,
    NextNameIndex,
    NextName,
    NextValue,
};
constexpr int32_t kProxyMethodCount = 9;

// The URI of the proxy namespace: the one the builtin library's Proxy
// declarations use (vm/builtins/decls/Utils.decl).
constexpr const char* kProxyNamespaceUri = "http://qorex.dev/2026/proxy";

// The method's name ("getProperty", ...).
const char* proxyMethodName(ProxyMethod method);
// What Proxy's own definition of each method does: IllegalOperationError
// 2088-2093 or 2105-2107, whose text names the method.
[[noreturn]] void throwProxyMethodNotImplemented(Toplevel* toplevel, ProxyMethod method);

class ProxyClass final : public ClassClosure {
public:
    // A vanilla prototype from 'objectClass' (none without); instances are ProxyObjects.
    static ProxyClass* create(DispatchTable* cvtable, ClassClosure* objectClass);
    ProxyClass(DispatchTable* cvtable, ClassClosure* objectClass);
    // The generated class factory's form: it makes the prototype afterwards.
    explicit ProxyClass(DispatchTable* cvtable) : ProxyClass(cvtable, nullptr) { }

    // kNoBinding when Proxy's type does not define the method.
    Binding binding(ProxyMethod method) const { return m_bindings[int32_t(method)]; }

private:
    Binding m_bindings[kProxyMethodCount] = {};
};

} // namespace qorex
