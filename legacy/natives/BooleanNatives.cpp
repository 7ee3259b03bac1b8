/*
 * Makes, reads and prints Boolean objects, whose value lives in the native payload word: the
 * constructor writes it, and valueOf and toString read it back. Called without 'new', the
 * constructor just converts its argument.
 */
#include "legacy/natives/CoreNatives.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"

#include <cstdint>

namespace legacy {

namespace {

enum : int32_t { kValueOf = 0, kToString = 1, kConstructor = 2 };

} // namespace

void BooleanNatives::call(NativeCall& call)
{
    ScriptHeap& heap = call.heap;
    ScriptObject* self = call.thisObject;
    if (call.id == kConstructor) {
        // With no argument the result is left untouched, whereas a construct call takes a missing
        // argument as false.
        if (!call.isConstruct) {
            if (!call.args.empty())
                call.result.setBoolean(atomToBoolean(call.args[0], heap.rules()));
            return;
        }
        if (!self || !self->isPlainObject())
            return;
        const bool value = !call.args.empty() && atomToBoolean(call.args[0], heap.rules());
        // The payload word is the value itself: no destructor.
        self->setNative(ScriptObject::kBooleanKind, reinterpret_cast<void*>(uintptr_t(value)));
        heap.objectConstructed(*self);
        return;
    }
    // The kind has to be checked first: a stored false is a null payload, which alone looks like
    // no payload at all.
    if (!self || self->kind() != ScriptObject::kBooleanKind)
        return;
    const bool value = self->nativeData() != nullptr;
    if (call.id == kValueOf)
        call.result.setBoolean(value);
    else if (call.id == kToString)
        call.result = heap.string(value ? "true" : "false");
}

} // namespace legacy
