/*
 * Turns a class id into a table row, the row into a handler, and a handler plus method index into
 * a callable function object. makeNativeFunction goes through rowOf and its cache, while bind,
 * serve and unbind search the table directly and swap the row's pointer. A function is given the
 * handler's address when it is made, so a later swap reaches functions made afterwards, not
 * earlier ones.
 */
#include "legacy/natives/NativeClassTable.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ScriptVariable.h"

namespace legacy {

namespace {

constexpr uint16_t kFixed = ScriptVariable::kDontEnum | ScriptVariable::kDontDelete;

} // namespace

// No row is ever null, so handlerOfRow can dereference without a check.
NativeClassTable::NativeClassTable() { m_handlers.fill(&m_noOperation); }

bool NativeClassTable::bind(uint32_t classId, NativeHandler& handler)
{
    const int32_t row = search(classId);
    if (row < 0)
        return false;
    m_handlers[size_t(row)] = &handler;
    return true;
}

bool NativeClassTable::serve(uint32_t classId, NativeHandler* handler)
{
    const int32_t row = search(classId);
    if (row < 0)
        return false;
    // One forwarder per id is kept and reused: functions already made of it follow the new target,
    // and with a null target they do nothing.
    std::unique_ptr<ForwardingNatives>& forward = m_served[classId];
    if (!forward)
        forward = std::make_unique<ForwardingNatives>();
    forward->setTarget(handler);
    // Bound again each time: an unbind or bind in between replaced it.
    m_handlers[size_t(row)] = forward.get();
    return true;
}

void NativeClassTable::unbind(uint32_t classId)
{
    const int32_t row = search(classId);
    if (row >= 0)
        m_handlers[size_t(row)] = &m_noOperation;
}

int32_t NativeClassTable::search(uint32_t classId)
{
    // The ids are not sorted (2401 stands before 600), so the scan is linear; id 251 is found at
    // row 24.
    for (size_t i = 0; i < kNativeClassIds.size(); ++i)
        if (kNativeClassIds[i] == classId)
            return int32_t(i);
    return -1;
}

int32_t NativeClassTable::rowOf(uint32_t classId)
{
    if (auto found = m_rowCache.find(classId); found != m_rowCache.end())
        return found->second;
    ++m_searches;
    const int32_t row = search(classId);
    // A miss is cached as -1 too. The ids are constant, so no entry can go stale, whatever is
    // bound later.
    m_rowCache.emplace(classId, row);
    return row;
}

void givePrototype(ScriptHeap& heap, ScriptObject* function)
{
    ScriptObject* proto = heap.makeObject();
    // The prototype's "constructor" is the function (the global Object's
    // only until then), its "__proto__" the Object prototype.
    proto->setMemberByName("constructor", ScriptAtom::object(function), kFixed);
    if (ScriptObject* objectClass = heap.global()->getMember("Object").objectValue())
        proto->setMemberByName("__proto__", objectClass->getMember("prototype"));
    function->setMemberByName("prototype", ScriptAtom::object(proto), kFixed);
}

bool makeNativeFunction(ScriptHeap& heap, NativeClassTable& table, uint32_t classId, uint32_t methodIndex,
    bool constructorForm, ScriptAtom& out)
{
    const int32_t row = table.rowOf(classId);
    if (row < 0)
        return false;
    // The new function is on the stack (and then in 'out') for the stores below.
    ScriptObject* function = heap.makeObject();
    out.setObject(function);
    ScriptObject* global = heap.global();
    if (constructorForm)
        givePrototype(heap, function);
    function->setNativeMethod(&table.handlerOfRow(row), int32_t(methodIndex));
    const ScriptAtom functionClass = global->getMember("Function");
    function->setMemberByName("constructor", functionClass);
    if (ScriptObject* functionObject = functionClass.objectValue())
        function->setMemberByName("__proto__", functionObject->getMember("prototype"), ScriptVariable::kHiddenBelow6);
    return true;
}

} // namespace legacy
