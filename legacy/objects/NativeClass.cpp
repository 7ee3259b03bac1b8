/*
 * Publishes a native class to scripts and ties its functions to the lifetimes of both the heap and
 * the handler. Construction makes the constructor and the prototype, attaches to the heap and
 * links the two under the class's name; the add calls then hang more functions on them. These come
 * from function(), which records them so that the destructor can cut them off from the handler.
 * The add calls use the heap unchecked, so they belong before heapGone().
 */
#include "legacy/objects/NativeClass.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"

namespace legacy {

// function() already runs in this initializer list: it reads m_heap and m_handler and appends to
// m_functions, so those three must stay declared ahead of m_constructor.
NativeClass::NativeClass(ScriptHeap& heap, NativeHandler& handler, std::string_view name, int32_t constructorId)
    : m_heap(&heap)
    , m_handler(handler)
    , m_name(name)
    , m_constructor(function(constructorId))
    , m_prototype(heap.makeObject())
{
    heap.attachClass(this);
    m_constructor->setMemberByName("prototype", ScriptAtom::object(m_prototype), ScriptObject::kDontEnum);
    heap.global()->setMemberByName(name, ScriptAtom::object(m_constructor), ScriptObject::kDontEnum);
}

NativeClass::~NativeClass()
{
    if (!m_heap)
        return;
    m_heap->detachClass(this);
    // Script code may still hold these functions. With a null handler, callNative() returns false
    // instead of reaching a handler that may be gone; the id is kept.
    for (ScriptObject* made : m_functions)
        made->setNativeMethod(nullptr, made->nativeMethod()->id);
}

void NativeClass::construct(ScriptObject* object, void* nativeData, uint8_t kind)
{
    object->setNativeData(nativeData);
    // The result is ignored: the object keeps its native data and gets its kind even when no
    // callable function is found under the name.
    if (m_heap)
        callGlobalFunctionByName(*m_heap, m_name, object);
    object->setKind(kind);
}

void NativeClass::heapGone()
{
    m_heap = nullptr;
    m_functions.clear();
    m_constructor = m_prototype = nullptr;
}

ScriptObject* NativeClass::function(int32_t id)
{
    ScriptObject* made = m_heap->makeNativeFunction(&m_handler, id);
    m_functions.push_back(made);
    return made;
}

void NativeClass::addMethods(std::span<const Member> methods)
{
    for (const Member& method : methods)
        m_prototype->setMemberByName(method.name, ScriptAtom::object(function(method.id)), ScriptObject::kDontEnum);
}

void NativeClass::addStaticMethod(const Member& method)
{
    m_constructor->setMemberByName(method.name, ScriptAtom::object(function(method.id)), ScriptObject::kDontEnum);
}

void NativeClass::addStaticProperty(const Member& property)
{
    addReadOnlyProperty(m_constructor, property);
}

bool NativeClass::addPrototypeProperties(ScriptObject* proto, std::span<const Member> properties, uint32_t doneFlag)
{
    if (!proto || (proto->flags() & doneFlag))
        return false;
    proto->setFlags(proto->flags() | doneFlag);
    for (const Member& property : properties)
        addReadOnlyProperty(proto, property);
    return true;
}

void NativeClass::addReadOnlyProperty(ScriptObject* object, const Member& property)
{
    ScriptAtom name;
    name.setName(*m_heap, property.name);
    object->addProperty(name, ScriptAtom::object(function(property.id)), ScriptAtom::null(), ScriptObject::kDontEnum);
}

} // namespace legacy
