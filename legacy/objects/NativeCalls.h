#pragma once
// Native routines of the legacy engine and the calls that reach them.
//
// A native handler serves a family of methods and properties by id: one
// call carries the object the method runs on, the id, the arguments and a
// result slot (undefined until the routine stores a value). Function
// objects made with ScriptHeap::makeNativeFunction and native properties
// (ScriptObject::addNativePropertyByName) both end in a handler.
//
// There is no interpreter: a member holding anything but a native function
// cannot be called, and callMethod reports it as not called.

#include "legacy/objects/ScriptAtom.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace legacy {

class ScriptHeap;
class ScriptObject;
class ScriptTimeline;

struct NativeCall {
    ScriptHeap& heap;
    ScriptObject* thisObject;
    int32_t id;
    std::span<const ScriptAtom> args;
    ScriptAtom& result;
    // Set for a call by `new`: 'thisObject' is the new object and, after
    // the call, the value of the `new` expression (a constructor may
    // replace it, or clear it when it cannot make its native state).
    bool isConstruct = false;
    // The function object called (null for a native property's accessor).
    ScriptObject* callee = nullptr;
    // The timeline in whose context the call runs, as the caller gives it;
    // null for a call from no movie (some rules then differ: String's split).
    ScriptTimeline* movie = nullptr;
    // What a script-VM object that runs the call through its peer hands
    // the class (opaque here; a class documents what it expects).
    void* bridged = nullptr;

    // Argument i, undefined past the end.
    ScriptAtom arg(size_t i) const { return i < args.size() ? args[i] : ScriptAtom(); }
};

class NativeHandler {
public:
    virtual void call(NativeCall& call) = 0;

protected:
    ~NativeHandler() = default;
};

// Runs the native routine of 'call.callee' with the call as it is; false
// (and nothing run) when the callee is not a native function.
bool callNative(NativeCall& call);
// Calls 'function' (a native function object) with 'thisObject'; false when
// it is not one. 'result' is undefined first.
// 'movie' is the call's timeline (NativeCall::movie).
bool callFunction(ScriptObject* function, ScriptObject* thisObject, std::span<const ScriptAtom> args, ScriptAtom& result,
    ScriptTimeline* movie = nullptr);
// Calls the method named 'name' found on 'object' (or its prototypes) with
// 'object' as this; false when there is none that can be called.
bool callMethod(ScriptObject* object, std::string_view name, std::span<const ScriptAtom> args, ScriptAtom& result,
    ScriptTimeline* movie = nullptr);
// A listener call: the method 'name' of 'object' when it has one, its
// result dropped. True when a method ran.
bool callListener(ScriptObject* object, std::string_view name, std::span<const ScriptAtom> args = {});
// Runs the heap's global function 'name' on 'thisObject' (how a class's
// constructor sets up an object a native made); false without one.
bool callGlobalFunctionByName(ScriptHeap& heap, std::string_view name, ScriptObject* thisObject,
    std::span<const ScriptAtom> args = {});
// Constructs the heap's global class 'name' on the new plain 'object': its
// prototype becomes the function's "prototype", then the function runs as
// a `new` call. The object the construction answers (null when the
// constructor refused it); null as well without such a function.
ScriptObject* constructGlobalByName(ScriptHeap& heap, std::string_view name, ScriptObject* object,
    std::span<const ScriptAtom> args = {});
// The same with the function given.
ScriptObject* constructWith(ScriptObject* function, ScriptObject* object, std::span<const ScriptAtom> args = {},
    ScriptTimeline* movie = nullptr);

} // namespace legacy
