/*
 * Answers the debugger's requests about legacy content by appending variable records to a caller's
 * buffer, and applies its variable writes. A request names its target by id: 0 goes to the host as
 * a variable path, another id is resolved through the reports' object table. The value found is
 * written by writeVariable, and writeMembers or writeClipMembers then expand it when members are
 * asked for. Objects named in the answers get their ids from the same table, so the debugger can
 * use them in its next request. Nothing is kept here between requests.
 */
#include "services/debugger/player/LegacyRequests.h"

#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/PropertyRecord.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ScriptVariable.h"
#include "legacy/objects/ValueConversions.h"
#include "player/core/legacy/LegacyClassRegistry.h"
#include "services/debugger/player/LegacyReports.h"
#include "services/debugger/player/PlayerDebugger.h"

#include <string>
#include <vector>

namespace services::debugger {

namespace {

enum : uint16_t { kNumber = 0, kBoolean = 1, kString = 2, kObject = 3, kClip = 4, kNull = 5, kUndefined = 6 };
constexpr uint32_t kNoObject = 0xFFFFFFFF;
// One past the highest index writeClipMembers asks the host for, so the indexes run from 0 to 21.
constexpr int32_t kPropertyCount = 22;

std::string typeNameOf(const legacy::ScriptObject& object)
{
    // The clip test comes first because a clip is a script object too; the later tests would give
    // it a plain object's name.
    if (object.scriptThread())
        return "MovieClip";
    if (object.isFunction())
        return "Function";
    if (object.isArray())
        return "Array";
    return "Object";
}

// The object a value names: an object, or a clip reference's object while
// it lives.
legacy::ScriptObject* objectNamedBy(const legacy::ScriptAtom& value)
{
    // A clip reference can outlive its clip. The result is then null although the value is still a
    // clip, so callers must test the pointer separately from the type.
    if (value.isMovieClip()) {
        legacy::ScriptObjectHandle* handle = value.clipHandle();
        return handle ? handle->resolve() : nullptr;
    }
    return value.isObject() ? value.objectValue() : nullptr;
}

} // namespace

void LegacyRequests::writeVariable(legacy::ByteBuffer& out, uint32_t parent, std::string_view name, uint32_t flags,
                                   const legacy::ScriptAtom& given)
{
    const legacy::ScriptAtom value = given.value();
    legacy::ScriptObject* object = objectNamedBy(value);
    // Both forms of a clip count: a clip reference, even one whose object went, and a plain object
    // value whose object has a script thread. The clip test therefore stands before the object
    // test in the choice below.
    const bool clip = value.isMovieClip() || (object && object->scriptThread());
    const uint16_t type = value.isNumber() ? kNumber
        : value.isBoolean()                ? kBoolean
        : value.isString()                 ? kString
        : clip                             ? kClip
        : object                           ? kObject
        : value.isNull()                   ? kNull
                                           : kUndefined;
    out.writeU32LE(parent);
    out.writeCString(name);
    out.writeU16LE(type);
    out.writeU32LE(flags);
    switch (type) {
    case kNumber:
    case kString:
        out.writeCString(legacy::atomToCString(value, m_reports.heap().rules()));
        break;
    case kBoolean:
        out.writeU8(value.booleanValue() ? 1 : 0);
        break;
    case kObject:
        out.writeU32LE(m_reports.idOf(object));
        out.writeU32LE(object->kind());
        out.writeU16LE(object->isFunction() ? 1 : 0);
        out.writeU16LE(0);
        out.writeCString(typeNameOf(*object));
        break;
    case kClip:
        // A clip whose timeline went has nothing to name.
        if (!object || !object->scriptThread()) {
            out.writeU32LE(kNoObject);
            break;
        }
        out.writeU32LE(m_reports.idOf(object));
        out.writeU32LE(object->kind());
        out.writeU32LE(0);
        out.writeCString(typeNameOf(*object));
        break;
    default:
        break;
    }
}

// Works in two passes. The first copies the name and attributes of each filled slot; the second
// looks each member up again by name, so nothing in it depends on slot positions that a getter may
// have changed.
void LegacyRequests::writeMembers(legacy::ByteBuffer& out, uint32_t parent, legacy::ScriptObject& object, uint32_t flags)
{
    // The names and attributes first: a getter may store members and move
    // the slots.
    struct Member {
        const legacy::ScriptString* name;
        uint32_t attributes;
    };
    std::vector<Member> members;
    const legacy::ScriptVariable* slots = object.slots();
    for (uint32_t i = 0; i < object.slotCount(); ++i)
        if (!slots[i].isEmpty())
            members.push_back({ slots[i].name, slots[i].attributes });
    for (const Member& member : members) {
        const legacy::ScriptAtom name = legacy::ScriptAtom::interned(member.name);
        // The property record is looked up only for a member whose attributes say it has one; for
        // the others the null record makes the member a plain one.
        const legacy::PropertyRecord* record = (member.attributes & legacy::ScriptVariable::kHasPropertyRecord)
            ? object.findWatch(name)
            : nullptr;
        const bool accessor = record && (record->getter.isObject() || record->setter.isObject());
        if (accessor && !(flags & kEvaluate)) {
            const uint32_t marks = (record->getter.isObject() ? kHasGetter : 0) | (record->setter.isObject() ? kHasSetter : 0);
            // The function itself is shown in place of the value, so listing members without
            // kEvaluate runs no content code. With both a getter and a setter the getter is shown
            // and both marks are set: 0x80000 | 0x100000 = 0x180000.
            const legacy::ScriptAtom shown = record->getter.isObject() ? legacy::ScriptAtom(record->getter)
                                                                        : legacy::ScriptAtom(record->setter);
            writeVariable(out, parent, member.name->text, member.attributes | marks, shown);
            continue;
        }
        // The slot is searched for now and not remembered from the first pass, since a getter run
        // for an earlier member may have deleted this one. Such a member is still listed, with an
        // undefined value.
        legacy::ScriptVariable* slot = object.findVariable(name);
        const legacy::ScriptAtom value = accessor ? object.getMember(name) : slot ? slot->value : legacy::ScriptAtom();
        writeVariable(out, parent, member.name->text, member.attributes, value);
    }
}

void LegacyRequests::writeClipMembers(legacy::ByteBuffer& out, uint32_t parent, legacy::ScriptObject& clip, uint32_t flags)
{
    writeMembers(out, parent, clip, flags);
    for (const auto& [name, child] : m_host.legacyChildClips(clip))
        writeVariable(out, parent, name, 0, legacy::ScriptAtom::object(child));
    for (int32_t index = 0; index < kPropertyCount; ++index) {
        legacy::ScriptAtom property;
        // A property the host cannot read gives no record, so the debugger must go by the names
        // and not by position.
        if (m_host.clipProperty(clip, index, property))
            writeVariable(out, parent, std::string("_") + coreplayer::clipPropertyName(index), 0, property);
    }
    if (legacy::ScriptObject* parentClip = m_host.legacyParentClip(clip))
        writeVariable(out, parent, "_parent", 0, legacy::ScriptAtom::object(parentClip));
}

void LegacyRequests::value(legacy::ByteBuffer& out, uint32_t id, std::string_view name, uint32_t flags)
{
    legacy::ScriptAtom found;
    if (id == 0) {
        if (!m_host.legacyVariable(name, found))
            return;
    } else {
        legacy::ScriptObject* object = m_reports.objectOf(id);
        if (!object)
            return;
        if (name.empty()) {
            found = legacy::ScriptAtom::object(object);
        } else {
            legacy::ScriptVariable* slot = object->findVariable(name);
            if (flags & kEvaluate) {
                found = object->getMember(name);
                if (found.isUndefined() && slot)
                    found = slot->value;
            } else if (slot) {
                found = slot->value;
            } else {
                return;
            }
        }
    }
    // The value's own record and the records of its members carry the requested id as their
    // parent, also when the value found is another object with an id of its own.
    writeVariable(out, id, name, 0, found);
    if (!(flags & kMembers))
        return;
    legacy::ScriptObject* object = objectNamedBy(found.value());
    if (object && object->scriptThread())
        writeClipMembers(out, id, *object, flags);
    else if (object)
        writeMembers(out, id, *object, flags);
}

void LegacyRequests::frame(legacy::ByteBuffer& out, int32_t depth)
{
    // The depth arrives as an unsigned word, so 0xFFFFFFFF becomes -1 here. It gets the same
    // answer as a depth past the chain, without asking the host.
    legacy::ScriptObject* activation = depth >= 0 ? m_host.legacyActivation(depth) : nullptr;
    if (!activation) {
        out.writeU32LE(kNoObject);
        return;
    }
    out.writeU32LE(uint32_t(depth));
    out.writeU32LE(0);
    // Asking for the id puts the activation object in the object table, which lets the debugger
    // read or write its members by that id afterwards.
    const uint32_t id = m_reports.idOf(activation);
    writeVariable(out, id, "frame", 0, legacy::ScriptAtom::object(activation));
    writeMembers(out, id, *activation, 0);
}

void LegacyRequests::setVariable(uint32_t id, std::string_view name, std::string_view type, std::string_view text)
{
    const legacy::ScriptAtom value = m_reports.makeValue(type, text);
    if (id == 0) {
        m_host.setLegacyVariable(name, value);
        return;
    }
    if (legacy::ScriptObject* object = m_reports.objectOf(id))
        object->setMemberByName(name, value);
}

} // namespace services::debugger
