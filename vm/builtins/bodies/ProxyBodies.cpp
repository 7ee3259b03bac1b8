// The compiled defaults of Proxy: each proxy-namespace method raises the
// IllegalOperationError that names it until a subclass overrides it.

#include "scriptblocks/builtin/classes/Proxy.h"

#include "vm/core/proxy/ProxyClass.h"

namespace qorex::scriptblocks::builtin {

namespace {
// Turns a call that reaches one of Proxy's default methods into a thrown error. Each method passes
// its own ProxyMethod value here, and this helper hands it, with the toplevel of the calling
// environment, to throwProxyMethodNotImplemented. Receivers and arguments stay unnamed because
// none of them is read. The helper is [[noreturn]], which lets bodies that promise an Atom, bool
// or String* end without a return statement.
[[noreturn]] void notImplemented(script::Env env, ProxyMethod method)
{
    throwProxyMethodNotImplemented(env.toplevel(), method);
}
} // namespace

// Unlike the methods below it does not throw, so running this initializer on an instance raises no
// error.
void ProxyBodies::instanceInit(script::Env, ProxyObject*) { }

Atom ProxyBodies::getProperty(script::Env env, ProxyObject*, Atom) { notImplemented(env, ProxyMethod::GetProperty); }

void ProxyBodies::setProperty(script::Env env, ProxyObject*, Atom, Atom)
{
    notImplemented(env, ProxyMethod::SetProperty);
}

Atom ProxyBodies::callProperty(script::Env env, ProxyObject*, Atom, ArrayObject*)
{
    notImplemented(env, ProxyMethod::CallProperty);
}

bool ProxyBodies::hasProperty(script::Env env, ProxyObject*, Atom) { notImplemented(env, ProxyMethod::HasProperty); }

bool ProxyBodies::deleteProperty(script::Env env, ProxyObject*, Atom)
{
    notImplemented(env, ProxyMethod::DeleteProperty);
}

Atom ProxyBodies::getDescendants(script::Env env, ProxyObject*, Atom)
{
    notImplemented(env, ProxyMethod::GetDescendants);
}

int32_t ProxyBodies::nextNameIndex(script::Env env, ProxyObject*, int32_t)
{
    notImplemented(env, ProxyMethod::NextNameIndex);
}

String* ProxyBodies::nextName(script::Env env, ProxyObject*, int32_t) { notImplemented(env, ProxyMethod::NextName); }

Atom ProxyBodies::nextValue(script::Env env, ProxyObject*, int32_t) { notImplemented(env, ProxyMethod::NextValue); }

} // namespace qorex::scriptblocks::builtin
