#include "legacy/objects/NativeCalls.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"

namespace legacy {

namespace {

// Native routines running on this thread, one in another. Past the limit
// a call is refused, so that a value whose text conversion reaches itself
// (an array holding itself) ends; the player's own call limits are lower.
constexpr int32_t kMaxNativeDepth = 512;
thread_local int32_t t_nativeDepth = 0;

} // namespace

bool callNative(NativeCall& call)
{
    ScriptObject* function = call.callee;
    if (!function || !function->isFunction() || !function->nativeMethod()->handler)
        return false;
    if (t_nativeDepth >= kMaxNativeDepth)
        return false;
    const ScriptObject::NativeMethod method = *function->nativeMethod();
    call.id = method.id;
    // Counted down also when the routine throws (a VM error raised by a
    // native reached from VM code passes through here).
    struct Depth {
        Depth() { ++t_nativeDepth; }
        ~Depth() { --t_nativeDepth; }
    } depth;
    method.handler->call(call);
    return true;
}

bool callFunction(ScriptObject* function, ScriptObject* thisObject, std::span<const ScriptAtom> args, ScriptAtom& result,
    ScriptTimeline* movie)
{
    result.setUndefined();
    if (!function)
        return false;
    NativeCall call { function->heap(), thisObject, 0, args, result };
    call.callee = function;
    call.movie = movie;
    return callNative(call);
}

bool callMethod(ScriptObject* object, std::string_view name, std::span<const ScriptAtom> args, ScriptAtom& result,
    ScriptTimeline* movie)
{
    result.setUndefined();
    if (!object)
        return false;
    return callFunction(object->getMember(name).objectValue(), object, args, result, movie);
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

ScriptObject* constructWith(ScriptObject* function, ScriptObject* object, std::span<const ScriptAtom> args, ScriptTimeline* movie)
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
    call.movie = movie;
    if (!callNative(call))
        return nullptr;
    return call.thisObject;
}

} // namespace legacy
