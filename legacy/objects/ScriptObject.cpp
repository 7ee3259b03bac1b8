#include "legacy/objects/ScriptObject.h"

#include "legacy/objects/ValueConversions.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"

#include <charconv>
#include <cmath>

namespace legacy {

namespace {

// Prototype chains longer than this are taken as cycles and cut.
constexpr int kMaxProtoDepth = 256;
// An array element this far past the end is kept as a plain member, and a
// length this far past it is refused, so one store cannot ask gigabytes.
constexpr uint32_t kMaxDenseGap = 1 << 16;

} // namespace

ScriptObject::ScriptObject(ScriptHeap& heap, bool isArray)
    : m_heap(heap)
    , m_isArray(isArray)
{
}

ScriptObject::~ScriptObject()
{
    if (m_destructor)
        m_destructor(this, m_nativeData);
}

std::optional<uint32_t> ScriptObject::indexOfName(std::string_view name)
{
    if (name.empty() || (name.size() > 1 && name[0] == '0'))
        return std::nullopt;
    uint32_t index = 0;
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), index);
    if (error != std::errc() || end != name.data() + name.size() || index == UINT32_MAX)
        return std::nullopt;
    return index;
}

ScriptObject::Member* ScriptObject::findVariable(std::string_view name)
{
    for (Member& member : m_members)
        if (member.name == name)
            return &member;
    return nullptr;
}

const ScriptObject::Member* ScriptObject::findVariable(std::string_view name) const
{
    return const_cast<ScriptObject*>(this)->findVariable(name);
}

const ScriptObject::Member* ScriptObject::findVariableByName(std::string_view name) const
{
    int depth = 0;
    for (const ScriptObject* object = this; object && depth < kMaxProtoDepth; object = object->m_proto, ++depth)
        if (const Member* member = object->findVariable(name))
            return member;
    return nullptr;
}

const ScriptObject::NativeProperty* ScriptObject::findNativeProperty(std::string_view name) const
{
    int depth = 0;
    for (const ScriptObject* object = this; object && depth < kMaxProtoDepth; object = object->m_proto, ++depth)
        for (const NativeProperty& property : object->m_nativeProperties)
            if (property.name == name)
                return &property;
    return nullptr;
}

void ScriptObject::setMemberByName(std::string_view name, const ScriptAtom& value, uint32_t flags)
{
    if (m_isArray) {
        if (name == "length") {
            const double length = atomToNumberCoerced(value);
            if (length >= 0 && length < 4294967295.0 && length == std::trunc(length))
                setLength(uint32_t(length));
            return;
        }
        if (std::optional<uint32_t> index = indexOfName(name)) {
            setElement(*index, value);
            return;
        }
    }
    if (Member* member = findVariable(name)) {
        if (!(member->flags & kReadOnly))
            member->value = value;
        member->flags |= kChanged;
        member->flags &= ~kSent;
        return;
    }
    if (const NativeProperty* property = findNativeProperty(name)) {
        if (property->setterId != kNoSetter && property->handler) {
            ScriptAtom result;
            NativeCall call { m_heap, this, property->setterId, std::span<const ScriptAtom>(&value, 1), result };
            property->handler->call(call);
        }
        return;
    }
    m_members.push_back(Member { std::string(name), value, flags | kChanged });
}

void ScriptObject::setStringMemberByName(std::string_view name, std::string_view text)
{
    setMemberByName(name, m_heap.string(text));
}

bool ScriptObject::deleteVariable(std::string_view name)
{
    for (auto it = m_members.begin(); it != m_members.end(); ++it) {
        if (it->name != name)
            continue;
        if (it->flags & kDontDelete)
            return false;
        m_members.erase(it);
        return true;
    }
    return false;
}

ScriptAtom ScriptObject::getMember(std::string_view name)
{
    if (m_isArray) {
        if (name == "length")
            return m_heap.number(m_elements.size());
        if (std::optional<uint32_t> index = indexOfName(name))
            return getElement(*index);
    }
    int depth = 0;
    for (ScriptObject* object = this; object && depth < kMaxProtoDepth; object = object->m_proto, ++depth) {
        if (const Member* member = object->findVariable(name))
            return member->value;
        for (const NativeProperty& property : object->m_nativeProperties) {
            if (property.name != name)
                continue;
            ScriptAtom result;
            if (property.handler) {
                NativeCall call { m_heap, this, property.getterId, {}, result };
                property.handler->call(call);
            }
            return result;
        }
    }
    return ScriptAtom();
}

bool ScriptObject::hasMember(std::string_view name) const
{
    if (m_isArray && (name == "length" || (indexOfName(name) && *indexOfName(name) < m_elements.size())))
        return true;
    return findVariableByName(name) || findNativeProperty(name);
}

void ScriptObject::addNativePropertyByName(std::string_view name, NativeHandler* handler, int32_t getterId, int32_t setterId, uint32_t flags)
{
    for (NativeProperty& property : m_nativeProperties) {
        if (property.name == name) {
            property = NativeProperty { std::string(name), handler, getterId, setterId, flags };
            return;
        }
    }
    m_nativeProperties.push_back(NativeProperty { std::string(name), handler, getterId, setterId, flags });
}

uint32_t ScriptObject::getLength()
{
    if (m_isArray)
        return uint32_t(m_elements.size());
    const double length = atomToNumberCoerced(getMember("length"));
    return length > 0 && length < 4294967295.0 ? uint32_t(length) : 0;
}

ScriptAtom ScriptObject::getElement(uint32_t index)
{
    if (m_isArray && index < m_elements.size())
        return m_elements[index];
    const Member* member = findVariable(std::to_string(index));
    if (m_isArray)
        return member ? member->value : ScriptAtom();
    return getMember(std::to_string(index));
}

void ScriptObject::setElement(uint32_t index, const ScriptAtom& value)
{
    if (!m_isArray) {
        setMemberByName(std::to_string(index), value);
        return;
    }
    if (index >= m_elements.size() && index - m_elements.size() >= kMaxDenseGap) {
        const std::string name = std::to_string(index);
        if (Member* member = findVariable(name))
            member->value = value;
        else
            m_members.push_back(Member { name, value, kChanged });
        return;
    }
    if (index >= m_elements.size())
        m_elements.resize(size_t(index) + 1);
    m_elements[index] = value;
}

void ScriptObject::pushElement(const ScriptAtom& value)
{
    setElement(getLength(), value);
}

void ScriptObject::setLength(uint32_t length)
{
    if (length > m_elements.size() && length - m_elements.size() > kMaxDenseGap)
        return;
    m_elements.resize(length);
}

} // namespace legacy
