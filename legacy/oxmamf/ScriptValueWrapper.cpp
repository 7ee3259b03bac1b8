/*
 * Boxes one VM atom in a small heap cell that hangs on a plain legacy object as its native
 * payload, and reads it back by asking for the payload of that same kind.
 */
#include "legacy/oxmamf/ScriptValueWrapper.h"

#include "gc/roots/GCRoot.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"

namespace legacy {

namespace {

// The value, as a range root over its own word.
struct HeldValue {
    // The root is given the address of 'value', so a HeldValue must stay where it was constructed.
    // It is therefore made with new and reached by pointer until the wrapper's data destructor
    // deletes it.
    HeldValue(KKgc::GC* gc, qorex::Atom atom) : value(atom), root(gc, &value, sizeof(value)) { }
    qorex::Atom value;
    KKgc::GCRoot root;
};

void releaseHeldValue(ScriptObject*, void* data) { delete static_cast<HeldValue*>(data); }

} // namespace

ScriptObject* makeScriptValueWrapper(ScriptHeap& heap, KKgc::GC* vmCollector, qorex::Atom value)
{
    ScriptObject* wrapper = heap.makeObject();
    wrapper->setNative(ScriptObject::kScriptValueKind, new HeldValue(vmCollector, value));
    wrapper->setNativeDataDestructor(releaseHeldValue);
    return wrapper;
}

bool wrappedScriptValue(const ScriptObject* object, qorex::Atom& out)
{
    const auto* held = object ? static_cast<const HeldValue*>(object->nativePayloadOf(ScriptObject::kScriptValueKind)) : nullptr;
    if (!held)
        return false;
    out = held->value;
    return true;
}

bool wrappedScriptValue(const ScriptAtom& value, qorex::Atom& out) { return wrappedScriptValue(value.objectValue(), out); }

} // namespace legacy
