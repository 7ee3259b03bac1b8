#include "legacy/objects/ScriptAtom.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"

#include <cmath>

namespace legacy {

namespace {

uintptr_t tagged(const void* pointer, ScriptAtom::Tag tag)
{
    return reinterpret_cast<uintptr_t>(pointer) | tag;
}

} // namespace

ScriptAtom ScriptAtom::object(ScriptObject* object)
{
    ScriptAtom atom;
    atom.setObject(object);
    return atom;
}

void ScriptAtom::setInt(ScriptHeap& heap, int32_t value)
{
    if (value < kMinInteger || value > kMaxInteger) {
        m_word = tagged(heap.boxDouble(value), kDoubleTag);
        return;
    }
    m_word = uintptr_t(intptr_t(value) * 8);
}

void ScriptAtom::setNumber(ScriptHeap& heap, double value)
{
    if (value >= kMinInteger && value <= kMaxInteger && value == std::trunc(value) && !(value == 0 && std::signbit(value))) {
        setInt(heap, int32_t(value));
        return;
    }
    m_word = tagged(heap.boxDouble(value), kDoubleTag);
}

void ScriptAtom::setString(ScriptHeap& heap, std::string_view text)
{
    m_word = tagged(heap.newString(text), kStringTag);
}

void ScriptAtom::setName(ScriptHeap& heap, std::string_view name)
{
    m_word = tagged(heap.intern(name), kNameTag);
}

void ScriptAtom::setObject(ScriptObject* object)
{
    m_word = object ? tagged(object, kObjectTag) : kNullWord;
}

void ScriptAtom::setNewArray(ScriptHeap& heap)
{
    setObject(heap.makeArray());
}

void ScriptAtom::setNewObject(ScriptHeap& heap)
{
    setObject(heap.makeObject());
}

bool ScriptAtom::isUndefined() const
{
    return m_word == kUndefinedWord || tag() == kMovieClipTag || tag() == kBoxTag;
}

double ScriptAtom::numberValue() const
{
    if (tag() == kIntegerTag)
        return double(intptr_t(m_word) / 8);
    if (tag() == kDoubleTag)
        return *static_cast<const double*>(rawPointer());
    return 0;
}

std::string_view ScriptAtom::stringValue() const
{
    return isString() ? std::string_view(static_cast<const ScriptString*>(rawPointer())->text) : std::string_view();
}

ScriptObject* ScriptAtom::objectValue() const
{
    return isObject() ? static_cast<ScriptObject*>(rawPointer()) : nullptr;
}

void* ScriptAtom::rawPointer() const
{
    if (tag() == kIntegerTag || tag() == kConstantTag)
        return nullptr;
    return reinterpret_cast<void*>(m_word & ~uintptr_t(7));
}

} // namespace legacy
