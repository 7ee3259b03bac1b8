#include "legacy/objects/DateObject.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"

namespace legacy {

ScriptObject* makeDateObject(ScriptHeap& heap, double milliseconds)
{
    ScriptObject* date = heap.makeObject();
    if (ScriptObject* cls = heap.global()->getMember("Date").objectValue())
        date->setProto(cls->getMember("prototype").objectValue());
    date->setNative(ScriptObject::kDateKind, new double(milliseconds));
    date->setNativeDataDestructor([](ScriptObject*, void* data) { delete static_cast<double*>(data); });
    return date;
}

std::optional<double> dateTimeOf(const ScriptObject* object)
{
    const void* time = object ? object->nativePayloadOf(ScriptObject::kDateKind) : nullptr;
    if (!time)
        return std::nullopt;
    return *static_cast<const double*>(time);
}

} // namespace legacy
