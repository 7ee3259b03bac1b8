/*
 * Stores a Date's time as a double on the C++ heap, owned by the object as its native payload.
 * Reads and writes reach it through a lookup by kind, which is how other objects are turned away.
 */
#include "legacy/objects/DateObject.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"

namespace legacy {

ScriptObject* makeDateObject(ScriptHeap& heap, double milliseconds)
{
    ScriptObject* date = heap.makeObject();
    // Looked up on each call, so a Date that content has replaced lends its prototype to dates
    // made afterwards.
    if (ScriptObject* cls = heap.global()->getMember("Date").objectValue())
        date->setProto(cls->getMember("prototype").objectValue());
    makeIntoDate(date, milliseconds);
    return date;
}

bool makeIntoDate(ScriptObject* object, double milliseconds)
{
    if (!object)
        return false;
    // Tried first so that an existing Date keeps its payload and no second one is allocated.
    if (setDateTime(object, milliseconds))
        return true;
    if (!object->isPlainObject())
        return false;
    object->setNative(ScriptObject::kDateKind, new double(milliseconds));
    object->setNativeDataDestructor([](ScriptObject*, void* data) { delete static_cast<double*>(data); });
    return true;
}

std::optional<double> dateTimeOf(const ScriptObject* object)
{
    const void* time = object ? object->nativePayloadOf(ScriptObject::kDateKind) : nullptr;
    // An invalid date still returns a value, NaN; an empty result means the object is no Date.
    if (!time)
        return std::nullopt;
    return *static_cast<const double*>(time);
}

bool setDateTime(ScriptObject* object, double milliseconds)
{
    void* time = object ? object->nativePayloadOf(ScriptObject::kDateKind) : nullptr;
    if (!time)
        return false;
    *static_cast<double*>(time) = milliseconds;
    return true;
}

} // namespace legacy
