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

struct NativeCall {
    ScriptHeap& heap;
    ScriptObject* thisObject;
    int32_t id;
    std::span<const ScriptAtom> args;
    ScriptAtom& result;

    // Argument i, undefined past the end.
    ScriptAtom arg(size_t i) const { return i < args.size() ? args[i] : ScriptAtom(); }
};

class NativeHandler {
public:
    virtual void call(NativeCall& call) = 0;

protected:
    ~NativeHandler() = default;
};

// Calls 'function' (a native function object) with 'thisObject'; false when
// it is not one. 'result' is undefined first.
bool callFunction(ScriptObject* function, ScriptObject* thisObject, std::span<const ScriptAtom> args, ScriptAtom& result);
// Calls the method named 'name' found on 'object' (or its prototypes) with
// 'object' as this; false when there is none that can be called.
bool callMethod(ScriptObject* object, std::string_view name, std::span<const ScriptAtom> args, ScriptAtom& result);
// A listener call: the method 'name' of 'object' when it has one, its
// result dropped. True when a method ran.
bool callListener(ScriptObject* object, std::string_view name, std::span<const ScriptAtom> args = {});
// Runs the heap's global function 'name' on 'thisObject' (how a class's
// constructor sets up an object a native made); false without one.
bool callGlobalFunctionByName(ScriptHeap& heap, std::string_view name, ScriptObject* thisObject,
    std::span<const ScriptAtom> args = {});

} // namespace legacy
