#include "legacy/objects/NativeCalls.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"

namespace legacy {

bool callFunction(ScriptObject* function, ScriptObject* thisObject, std::span<const ScriptAtom> args, ScriptAtom& result)
{
    result.setUndefined();
    if (!function || !function->isFunction() || !function->nativeMethod()->handler)
        return false;
    const ScriptObject::NativeMethod method = *function->nativeMethod();
    NativeCall call { function->heap(), thisObject, method.id, args, result };
    method.handler->call(call);
    return true;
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

} // namespace legacy
