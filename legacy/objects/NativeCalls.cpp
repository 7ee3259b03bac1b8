#include "legacy/objects/NativeCalls.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"

namespace legacy {

bool callNative(NativeCall& call)
{
    ScriptObject* function = call.callee;
    if (!function || !function->isFunction() || !function->nativeMethod()->handler)
        return false;
    const ScriptObject::NativeMethod method = *function->nativeMethod();
    call.id = method.id;
    method.handler->call(call);
    return true;
}

bool callFunction(ScriptObject* function, ScriptObject* thisObject, std::span<const ScriptAtom> args, ScriptAtom& result)
{
    result.setUndefined();
    if (!function)
        return false;
    NativeCall call { function->heap(), thisObject, 0, args, result };
    call.callee = function;
    return callNative(call);
}

bool callMethod(ScriptObject* object, std::string_view name, std::span<const ScriptAtom> args, ScriptAtom& result)
{
    result.setUndefined();
    if (!object)
        return false;
    return callFunction(object->getMember(name).objectValue(), object, args, result);
}

bool callListener(ScriptObject* object, std::string_view name, std::span<const ScriptAtom> args)
{
    ScriptAtom ignored;
    return callMethod(object, name, args, ignored);
}

bool callGlobalFunctionByName(ScriptHeap& heap, std::string_view name, ScriptObject* thisObject, std::span<const ScriptAtom> args)
{
    ScriptAtom ignored;
    return callFunction(heap.global()->getMember(name).objectValue(), thisObject, args, ignored);
}

ScriptObject* constructGlobalByName(ScriptHeap& heap, std::string_view name, ScriptObject* object, std::span<const ScriptAtom> args)
{
    return constructWith(heap.global()->getMember(name).objectValue(), object, args);
}

ScriptObject* constructWith(ScriptObject* function, ScriptObject* object, std::span<const ScriptAtom> args)
{
    if (!function || !object)
        return nullptr;
    ScriptHeap& heap = function->heap();
    if (ScriptObject* proto = function->getMember("prototype").objectValue())
        object->setProto(proto);
    ScriptAtom ignored;
    NativeCall call { heap, object, 0, args, ignored };
    call.isConstruct = true;
    call.callee = function;
    if (!callNative(call))
        return nullptr;
    return call.thisObject;
}

} // namespace legacy
