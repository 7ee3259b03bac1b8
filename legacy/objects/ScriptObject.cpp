#include "legacy/objects/ScriptObject.h"

#include "gc/collector/GC.h"

#include "legacy/objects/ClipMemberAnswers.h"
#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/MemberIndexTable.h"
#include "legacy/objects/MemberReports.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/PropertyRecord.h"
#include "legacy/objects/ScriptHeap.h"

namespace legacy {

namespace {

constexpr uint32_t kMinCapacity = 4;
// From this capacity on an object is made with its index table.
constexpr uint32_t kIndexedCapacity = 8;
// A store of the member after this many makes the index table.
constexpr uint32_t kUnindexedMembers = 8;

} // namespace

ScriptAtom ScriptVariable::nameAtom() const
{
    return name ? ScriptAtom::interned(name) : ScriptAtom();
}

ScriptObject::ScriptObject(ScriptHeap& heap, uint8_t kind, uint32_t capacity)
    : HeapCell(heap)
    , m_capacity(capacity < kMinCapacity + 1 ? kMinCapacity : std::min(capacity, kMaxSlots))
    , m_securityContext(heap.currentSecurityContext())
    , m_kind(kind)
{
    m_slots = std::make_unique<ScriptVariable[]>(m_capacity);
    if (m_capacity >= kIndexedCapacity && !heap.contentAborted())
        m_memberIndex = std::make_unique<MemberIndexTable>(MemberIndexTable::kInitialCapacity);
    ++heap.m_objectCount;
}

std::vector<ScriptObjectHandle*>& ScriptObject::sharedOwnerLinks()
{
    if (!m_sharedOwners)
        m_sharedOwners = std::make_unique<std::vector<ScriptObjectHandle*>>();
    return *m_sharedOwners;
}

void ScriptObject::destroyNativeData()
{
    if (NativeDataDestructor destructor = m_destructor) {
        m_destructor = nullptr;
        destructor(this, m_nativeData);
    }
}

ScriptObject::~ScriptObject()
{
    if (MemberReports* reports = heap().memberReports())
        reports->objectGone(*this);
    --heap().m_objectCount;
    destroyNativeData();
    if (m_handle)
        m_handle->object = nullptr;
    if (!releasesReferences())
        return;
    releaseUnlessDying(m_nativeCell);
    for (uint32_t i = 0; i < m_count; ++i)
        m_slots[i].value.release();
    if (m_properties)
        m_properties->releaseAll();
}

bool ScriptObject::gcTrace(KKgc::GC* gc, size_t)
{
    for (uint32_t i = 0; i < m_count; ++i)
        RCScriptAtom::trace(gc, m_slots[i].value);
    gc->markPointer(m_protoCache);
    gc->markPointer(m_nativeCell);
    forEachPropertyRecord([gc](const PropertyRecord& record) {
        RCScriptAtom::trace(gc, record.watchCallback);
        RCScriptAtom::trace(gc, record.watchUserData);
        RCScriptAtom::trace(gc, record.getter);
        RCScriptAtom::trace(gc, record.setter);
    });
    return false;
}

void ScriptObject::forEachPropertyRecord(const std::function<void(const PropertyRecord&)>& f) const
{
    if (m_properties)
        m_properties->forEach(f);
}

void ScriptObject::setNativeCell(uint8_t kind, HeapCell* cell)
{
    if (cell != m_nativeCell) {
        if (cell)
            cell->incRef();
        HeapCell* old = m_nativeCell;
        m_nativeCell = cell;
        barrier();
        // Last: the release may start a reap.
        if (old)
            old->decRef();
    }
    setNative(kind, cell);
}

ScriptObjectHandle* ScriptObject::getHandle()
{
    if (!m_handle)
        m_handle = heap().newHandle(this);
    return m_handle;
}

bool ScriptObject::caseSensitive() const
{
    return heap().caseSensitive();
}

int32_t ScriptObject::version() const
{
    return heap().contentVersion();
}

const ScriptString* ScriptObject::nameOf(const ScriptAtom& name) const
{
    const ScriptAtom value = name.value();
    return value.typeCode() == ScriptAtom::kNameType ? value.stringRep() : nullptr;
}

ScriptAtom ScriptObject::nameValue(std::string_view name) const
{
    ScriptAtom atom;
    atom.setName(heap(), name);
    return atom;
}

// ---- Lookup ----

int32_t ScriptObject::findSlot(const ScriptString* name, bool caseSensitive) const
{
    if (!name)
        return -1;
    if (m_lastFound < m_count && m_slots[m_lastFound].name == name)
        return int32_t(m_lastFound);
    if (m_memberIndex)
        return m_memberIndex->find(m_slots.get(), name, caseSensitive);
    for (uint32_t i = 0; i < m_count; ++i)
        if (sameName(m_slots[i].name, name, caseSensitive))
            return int32_t(i);
    return -1;
}

ScriptVariable* ScriptObject::findVariable(const ScriptAtom& name)
{
    const int32_t slot = findSlot(nameOf(name), caseSensitive());
    return slot < 0 ? nullptr : &m_slots[slot];
}

ScriptVariable* ScriptObject::findVariable(std::string_view name)
{
    return findVariable(nameValue(name));
}

ScriptVariable* ScriptObject::findVariableCached(const ScriptString* name)
{
    const int32_t slot = findSlot(name, true);
    if (slot < 0)
        return nullptr;
    m_lastFound = uint32_t(slot);
    return &m_slots[slot];
}

const ScriptVariable* ScriptObject::findVariableByName(std::string_view name) const
{
    const ScriptAtom atom = nameValue(name);
    const ScriptObject* object = this;
    for (int visited = 0; object; ++visited) {
        if (const ScriptVariable* slot = const_cast<ScriptObject*>(object)->findVariable(atom))
            return slot;
        if (visited == kMaxPrototypes) {
            heap().prototypeLimitReached(false);
            return nullptr;
        }
        object = object->getProto();
    }
    return nullptr;
}

uint32_t ScriptObject::combinedEventMask()
{
    uint32_t mask = 0;
    ScriptObject* object = this;
    for (int visited = 0; object; ++visited) {
        mask |= object->m_eventMask;
        if (visited == kMaxPrototypes) {
            heap().prototypeLimitReached(true);
            break;
        }
        object = object->getProto();
    }
    return mask;
}

ScriptObject* ScriptObject::getProto()
{
    ScriptVariable* slot = findVariable(nameValue("__proto__"));
    if (!slot || !slot->value.isObject() || !isVisibleToVersion(slot->attributes, version()))
        return nullptr;
    return slot->value.objectValue();
}

bool ScriptObject::setProto(ScriptObject* proto)
{
    ScriptAtom value = ScriptAtom::null();
    if (proto)
        value.setObject(proto);
    return setVariable(nameValue("__proto__"), value, kHidden);
}

PropertyRecord* ScriptObject::propertyRecord(const ScriptString* name) const
{
    return m_properties && name ? m_properties->find(name, caseSensitive()) : nullptr;
}

ScriptAtom ScriptObject::getMember(const ScriptAtom& name, bool useResolve)
{
    ScriptAtom value;
    lookupMember(name, value, useResolve);
    return value;
}

bool ScriptObject::lookupMember(const ScriptAtom& name, ScriptAtom& out, bool useResolve)
{
    out = ScriptAtom();
    const ScriptString* key = nameOf(name);
    if (!key)
        return false;
    const bool cs = caseSensitive();
    ScriptObject* resolver = nullptr;
    ScriptObject* object = this;
    for (int visited = 0; object; ++visited) {
        const int32_t found = object->findSlot(key, cs);
        if (found >= 0) {
            const ScriptVariable& slot = object->m_slots[found];
            const bool visible = cs ? isVisibleToCaseSensitiveLookup(slot.attributes, version())
                                    : isVisibleToLookup(slot.attributes, version());
            if (visible) {
                PropertyRecord* record = (slot.attributes & ScriptVariable::kHasPropertyRecord) ? object->propertyRecord(slot.name) : nullptr;
                if (record && record->mayRun() && record->getter.isObject()) {
                    // Case-sensitive lookups always count the depth.
                    PropertyRecordMark mark(*record, !cs && version() < 7);
                    const ScriptAtom getter = record->getter;
                    callFunction(getter.objectValue(), this, {}, out);
                    return true;
                }
                out = slot.value;
                return true;
            }
        }
        // A clip answers the names of the display tree after its own
        // slots: for version-4 code only under the case-sensitive rules,
        // which answer them in every version.
        ClipMemberAnswers* answers = heap().clipMemberAnswers();
        if (answers && object->scriptThread() && (cs || !isVersion4Code(version()))) {
            if (answers->clipMember(*object, key, out))
                return true;
        }
        if (useResolve && !resolver && (object->m_flags & kHasResolve))
            resolver = object;
        if (visited == kMaxPrototypes) {
            heap().prototypeLimitReached(true);
            return false;
        }
        object = cs ? object->m_protoCache : object->getProto();
    }
    if (!resolver)
        return false;
    const ScriptVariable* slot = resolver->findVariable(nameValue("__resolve"));
    if (!slot || !slot->value.isObject())
        return false;
    callFunction(slot->value.objectValue(), this, std::span<const ScriptAtom>(&name, 1), out);
    return true;
}

ScriptAtom ScriptObject::getMember(std::string_view name)
{
    return getMember(nameValue(name));
}

bool ScriptObject::hasMember(std::string_view name)
{
    return findVariableByName(name);
}

ScriptAtom ScriptObject::findNameOfValue(const ScriptAtom& value) const
{
    ScriptVariableIterator it(*this);
    while (const ScriptVariable* slot = it.next())
        if (slot->value.value() == value.value())
            return slot->nameAtom();
    return ScriptAtom();
}

// ---- Slot array ----

void ScriptObject::indexAllSlots()
{
    for (uint32_t i = 0; i < m_count; ++i)
        if (m_slots[i].name)
            m_memberIndex->add(m_slots.get(), int32_t(i), caseSensitive());
}

bool ScriptObject::compact()
{
    uint32_t named = 0;
    for (uint32_t i = 0; i < m_count; ++i)
        named += m_slots[i].name != nullptr;
    uint32_t capacity = m_capacity;
    if (uint64_t(named) * 4 >= uint64_t(m_capacity) * 3) {
        if (uint64_t(m_capacity) * 2 - 1 > kMaxSlots)
            return false;
        capacity = m_capacity * 2;
    }
    std::unique_ptr<ScriptVariable[]> target = capacity != m_capacity ? std::make_unique<ScriptVariable[]>(capacity) : nullptr;
    ScriptVariable* into = target ? target.get() : m_slots.get();
    bool moved = false;
    uint32_t next = 0;
    for (uint32_t i = 0; i < m_count; ++i) {
        if (!m_slots[i].name)
            continue;
        if (into != m_slots.get() || next != i) {
            into[next] = m_slots[i];
            m_slots[i].clear();
            moved = true;
        }
        ++next;
    }
    if (target) {
        m_slots = std::move(target);
        m_capacity = capacity;
    }
    m_lastFound = 0;
    m_count = next;
    if (moved && m_memberIndex) {
        m_memberIndex->clear();
        indexAllSlots();
    }
    return true;
}

ScriptVariable* ScriptObject::createSlot(const ScriptString* name, uint16_t attributes)
{
    if (m_count == m_capacity && !compact())
        return nullptr;
    const uint32_t at = m_count;
    ScriptVariable& slot = m_slots[at];
    slot.clear();
    slot.name = name;
    slot.attributes = attributes;
    if (m_memberIndex) {
        m_memberIndex->add(m_slots.get(), int32_t(at), caseSensitive());
    } else if (at >= kUnindexedMembers) {
        m_memberIndex = std::make_unique<MemberIndexTable>(MemberIndexTable::kInitialCapacity);
        ++m_count;
        indexAllSlots();
        --m_count;
    }
    ++m_count;
    if (propertyRecord(name))
        slot.attributes |= ScriptVariable::kHasPropertyRecord;
    return &slot;
}

// ---- Enumeration ----

ScriptVariableIterator::ScriptVariableIterator(const ScriptObject& object, bool backwards)
    : m_object(object)
    , m_array(object.m_slots.get())
    , m_position(backwards ? int64_t(object.m_capacity) - 1 : 0)
    , m_backwards(backwards)
{
}

const ScriptVariable* ScriptVariableIterator::next()
{
    while (m_object.m_slots.get() == m_array && m_position >= 0 && m_position < int64_t(m_object.m_capacity)) {
        const ScriptVariable* slot = &m_array[m_position];
        m_position += m_backwards ? -1 : 1;
        if (slot->name)
            return slot;
    }
    return nullptr;
}

} // namespace legacy
