/*
 * Reports script objects and their members to the debugger through m_send and carries out its
 * lookups and watches. Objects are named by ids that idOf hands out on first use and keeps in two
 * maps, one for each direction, until forget drops both entries. Member reports pass through
 * reports, which applies the current connection, squelch and enumeration flags. The instance
 * registers itself with the heap, which must outlive it.
 */
#include "services/debugger/player/LegacyReports.h"

#include "base/text/strings/CStringUtils.h"
#include "base/text/strings/CaseTables.h"
#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/PropertyRecord.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ScriptVariable.h"
#include "legacy/objects/ValueConversions.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <unordered_set>

namespace services::debugger {

namespace {

// Message types and the value codes of a report.
constexpr uint32_t kObjectMade = 3;
constexpr uint32_t kObjectRemoved = 4;
constexpr uint32_t kClipRegistered = 13;
constexpr uint32_t kStringReport = 10;
constexpr uint32_t kDeleted = 11;
constexpr uint32_t kValueReport = 28;
// The largest index an id carries (index << 3 fills the word).
constexpr uint32_t kLastIndex = UINT32_MAX >> 3;
// These numbers go out as a field of each variable report, so renumbering them changes what the
// debugger receives.
enum : uint16_t { kNumber = 0, kBoolean = 1, kString = 2, kObject = 3, kClip = 4, kNull = 5, kUndefined = 6 };

} // namespace

LegacyReports::LegacyReports(legacy::ScriptHeap& heap, Send send, std::function<Flags()> flags)
    : m_heap(heap), m_send(std::move(send)), m_flags(std::move(flags))
{
    m_heap.setMemberReports(this);
}

LegacyReports::~LegacyReports()
{
    // Detached only while this instance is still the registered one, so a successor's registration
    // is kept.
    if (m_heap.memberReports() == this)
        m_heap.setMemberReports(nullptr);
}

// Asking is enough to assign an id, so callers that may end up sending nothing check the flags
// first where they want no entry made. Null gives 0.
uint32_t LegacyReports::idOf(legacy::ScriptObject* object)
{
    if (!object)
        return 0;
    if (const auto known = m_ids.find(object); known != m_ids.end())
        return known->second;
    // Past the last index the count starts again, skipping the ids in use.
    uint32_t id;
    do {
        // After index 536870911, whose shifted value is 4294967288, the count goes back to 1.
        // Index 5 gives 40 with kIdTag set in it. The loop passes over ids that long-lived objects
        // still hold.
        m_lastIndex = m_lastIndex >= kLastIndex ? 1 : m_lastIndex + 1;
        id = m_lastIndex << 3 | kIdTag;
    } while (m_objects.contains(id));
    m_objects.emplace(id, object);
    m_ids.emplace(object, id);
    return id;
}

legacy::ScriptObject* LegacyReports::objectOf(uint64_t id) const
{
    // Tested before the narrowing: 0x100000008 would otherwise be looked up as 8.
    const auto known = id <= UINT32_MAX ? m_objects.find(uint32_t(id)) : m_objects.end();
    return known != m_objects.end() ? known->second : nullptr;
}

std::vector<legacy::ScriptObject*> LegacyReports::tableObjects() const
{
    std::vector<std::pair<uint32_t, legacy::ScriptObject*>> entries(m_objects.begin(), m_objects.end());
    // Sorted by id, so the answer does not depend on the order in which the table is walked.
    std::sort(entries.begin(), entries.end());
    std::vector<legacy::ScriptObject*> objects;
    for (const auto& [id, object] : entries)
        objects.push_back(object);
    return objects;
}

// Drops both directions together and answers the former id, or 0 for an object that had none. Only
// the object's address is used, nothing is read from it.
uint32_t LegacyReports::forget(const legacy::ScriptObject& object)
{
    if (m_ids.empty())
        return 0;
    const auto known = m_ids.find(&object);
    if (known == m_ids.end())
        return 0;
    const uint32_t id = known->second;
    m_ids.erase(known);
    m_objects.erase(id);
    return id;
}

// Objects and clips become their id in decimal, which may assign a new one; a clip with no handle,
// or one that resolves to null, becomes "0".
std::string LegacyReports::valueText(const legacy::ScriptAtom& given)
{
    const legacy::ScriptAtom value = given.value();
    if (value.isObject())
        return std::to_string(idOf(value.objectValue()));
    if (value.isMovieClip()) {
        legacy::ScriptObjectHandle* handle = value.clipHandle();
        return std::to_string(idOf(handle ? handle->resolve() : nullptr));
    }
    return legacy::atomToCString(value, m_heap.rules());
}

legacy::ScriptAtom LegacyReports::makeValue(std::string_view type, std::string_view text)
{
    if (base::equalsNoCaseASCII(type, "string"))
        return m_heap.string(text);
    if (base::equalsNoCaseASCII(type, "number")) {
        if (text == "Infinity")
            return m_heap.number(std::numeric_limits<double>::infinity());
        if (text == "-Infinity")
            return m_heap.number(-std::numeric_limits<double>::infinity());
        // Starts as NaN, and the whole text has to parse to change that: "1e3" gives 1000, while
        // "12x" and empty text stay NaN.
        double number = std::numeric_limits<double>::quiet_NaN();
        const char* end = text.data() + text.size();
        if (!text.empty()) {
            const auto [at, error] = std::from_chars(text.data(), end, number);
            if (error != std::errc() || at != end)
                number = std::numeric_limits<double>::quiet_NaN();
        }
        return m_heap.number(number);
    }
    // Text other than "true", in whatever case, makes false.
    if (base::equalsNoCaseASCII(type, "boolean"))
        return legacy::ScriptAtom::boolean(base::equalsNoCaseASCII(text, "true"));
    if (base::equalsNoCaseASCII(type, "null"))
        return legacy::ScriptAtom::null();
    return legacy::ScriptAtom();
}

// The tests apply in turn: nothing goes out unconnected, squelch lets only kVersionName through,
// and a member marked kDontEnum needs enumerateOverride, kVersionName included.
bool LegacyReports::reports(std::string_view name, uint32_t flags) const
{
    const Flags f = m_flags();
    if (!f.connected)
        return false;
    if (f.squelch && name != kVersionName)
        return false;
    return !(flags & legacy::ScriptVariable::kDontEnum) || f.enumerateOverride;
}

// The fields go out as parent id, name, value code, attributes and value. Strings use message 10
// and the other kinds message 28; null and undefined end after the attributes, so their record has
// four fields instead of five.
void LegacyReports::sendVariable(uint32_t parent, std::string_view name, const legacy::ScriptAtom& given, uint32_t flags)
{
    if (!reports(name, flags))
        return;
    const legacy::ScriptAtom value = given.value();
    Record fields { Field::of(parent), Field::ofText(std::string(name)) };
    if (value.isString()) {
        fields.push_back(Field::of(kString));
        fields.push_back(Field::of(flags));
        fields.push_back(Field::ofText(value.toUTF8Dup()));
        m_send(kStringReport, std::move(fields));
        return;
    }
    if (value.isNumber()) {
        fields.insert(fields.end(), { Field::of(kNumber), Field::of(flags), Field::ofReal(value.numberValue()) });
    } else if (value.isBoolean()) {
        fields.insert(fields.end(), { Field::of(kBoolean), Field::of(flags), Field::of(value.booleanValue() ? 1 : 0) });
    } else if (value.isObject()) {
        fields.insert(fields.end(), { Field::of(kObject), Field::of(flags), Field::of(idOf(value.objectValue())) });
    } else if (value.isMovieClip()) {
        legacy::ScriptObjectHandle* handle = value.clipHandle();
        fields.insert(fields.end(), { Field::of(kClip), Field::of(flags), Field::of(idOf(handle ? handle->resolve() : nullptr)) });
    } else {
        fields.insert(fields.end(), { Field::of(value.isNull() ? kNull : kUndefined), Field::of(flags) });
    }
    m_send(kValueReport, std::move(fields));
}

void LegacyReports::reportMembers(legacy::ScriptObject& object)
{
    const uint32_t parent = idOf(&object);
    // A report sends, never stores: the slots stay where they are.
    const legacy::ScriptVariable* slots = object.slots();
    for (uint32_t i = 0; i < object.slotCount(); ++i)
        if (!slots[i].isEmpty())
            sendVariable(parent, slots[i].name->text, slots[i].value, slots[i].attributes);
}

// Works in two passes: the first collects the getters along the prototype chain, the second runs
// and reports them. The names of getters hidden from the content's version are returned instead of
// sent.
std::vector<std::string> LegacyReports::reportAccessors(legacy::ScriptObject& object)
{
    std::vector<std::string> skipped;
    const Flags f = m_flags();
    // getMember may run script that leads back here; m_walking makes such a nested call return an
    // empty list.
    if (!f.connected || f.squelch || m_walking)
        return skipped;
    m_walking = true;
    const int32_t version = m_heap.contentVersion();
    const uint32_t parent = idOf(&object);
    // The names first: a getter may store members and move the slots.
    struct Getter {
        const legacy::ScriptString* name;
        uint16_t attributes;
    };
    std::vector<Getter> getters;
    std::unordered_set<const legacy::ScriptObject*> seen;
    legacy::ScriptObject* holder = &object;
    // The seen set ends a prototype chain that loops back on itself, and kMaxPrototypes bounds a
    // long one.
    for (int walked = 0; holder && walked < legacy::ScriptObject::kMaxPrototypes && seen.insert(holder).second; ++walked) {
        const legacy::ScriptVariable* slots = holder->slots();
        for (uint32_t i = 0; i < holder->slotCount(); ++i) {
            const legacy::ScriptVariable& slot = slots[i];
            if (slot.isEmpty() || !(slot.attributes & legacy::ScriptVariable::kHasPropertyRecord))
                continue;
            const legacy::PropertyRecord* record = holder->findWatch(legacy::ScriptAtom::interned(slot.name));
            if (!record || !record->getter.isObject())
                continue;
            if (!legacy::isVisibleToVersion(slot.attributes, version)) {
                skipped.push_back(slot.name->text);
                continue;
            }
            getters.push_back({ slot.name, slot.attributes });
        }
        holder = holder->getProto();
    }
    for (const Getter& getter : getters)
        sendVariable(parent, getter.name->text, object.getMember(legacy::ScriptAtom::interned(getter.name)), getter.attributes);
    m_walking = false;
    return skipped;
}

void LegacyReports::memberStored(legacy::ScriptObject& object, const legacy::ScriptVariable& slot)
{
    // Asked here although sendVariable asks again: idOf runs before that call and would give an id
    // to an object whose store is not reported.
    if (slot.name && reports(slot.name->text, slot.attributes))
        sendVariable(idOf(&object), slot.name->text, slot.value, slot.attributes);
    // Separate from the report above: a watched write calls m_watchHit even when squelch or
    // kDontEnum keeps the value from being sent.
    if (!m_watched.empty() && (slot.annotation & kWatchWrite) && m_flags().connected && m_watchHit)
        m_watchHit();
}

// Folds ASCII letters when the heap ignores case, so "Score" and "score" share one key there.
// Entries and lookups in m_watched both have to go through it.
std::string LegacyReports::watchKey(std::string_view name) const
{
    std::string key(name);
    if (!m_heap.caseSensitive())
        for (char& c : key)
            c = char(base::toLowerASCII(uint8_t(c)));
    return key;
}

LegacyReports::WatchAnswer LegacyReports::setWatch(uint32_t id, std::string_view name, uint16_t flags, uint16_t tag)
{
    WatchAnswer answer;
    legacy::ScriptObject* object = objectOf(id);
    legacy::ScriptVariable* slot = object ? object->findVariable(name) : nullptr;
    if (!slot)
        return answer;
    // The former flags and tag are read before the annotation is overwritten. An unknown id or
    // member has already returned the default answer with nothing changed.
    answer = { true, uint16_t(slot->annotation & 0xFFFF), uint16_t(slot->annotation >> 16) };
    // The tag takes the high 16 bits and the flags the low 16: tag 3 with flags 2 is stored as
    // 0x00030002.
    slot->annotation = uint32_t(tag) << 16 | flags;
    if (flags)
        m_watched.insert(watchKey(name));
    else
        m_watched.erase(watchKey(name));
    return answer;
}

bool LegacyReports::watched(std::string_view name) const
{
    return m_watched.contains(watchKey(name));
}

// The nearest holder of the name decides: a slot on the object itself hides one further up the
// chain, even when its own annotation is 0. The result is the whole annotation, tag and flags
// together.
uint32_t LegacyReports::watchFor(legacy::ScriptObject& object, const legacy::ScriptString& name) const
{
    // Tested before the chain is walked, so a name without a watch costs at most one set lookup.
    if (m_watched.empty() || !m_watched.contains(watchKey(name.text)))
        return 0;
    // The object and its prototypes, each once, at most the engine's limit.
    std::unordered_set<const legacy::ScriptObject*> seen;
    legacy::ScriptObject* holder = &object;
    for (int walked = 0; holder && walked < legacy::ScriptObject::kMaxPrototypes && seen.insert(holder).second; ++walked) {
        if (const legacy::ScriptVariable* slot = holder->findVariable(name.text))
            return slot->annotation;
        holder = holder->getProto();
    }
    return 0;
}

// The member's attributes are not consulted, so the deletion of a kDontEnum member is sent too.
void LegacyReports::memberDeleted(legacy::ScriptObject& object, const legacy::ScriptString* name)
{
    if (name && reportsObjects())
        m_send(kDeleted, { Field::of(idOf(&object)), Field::ofText(name->text) });
}

bool LegacyReports::reportsObjects() const
{
    const Flags f = m_flags();
    return f.connected && !f.squelch;
}

// Announces the clip before its members, so their parent id has been introduced. Only the
// connection is checked here: the announcement goes out under squelch, while the members are
// filtered one by one.
void LegacyReports::clipPlaced(legacy::ScriptObject& clip, const std::string& path)
{
    if (!m_flags().connected)
        return;
    m_send(kClipRegistered, { Field::of(idOf(&clip)), Field::ofText(path) });
    reportMembers(clip);
}

// The order is the reverse of clipPlaced: the members go first and the registration closes the
// sequence.
void LegacyReports::globalRegistered(legacy::ScriptObject& global)
{
    if (!m_flags().connected)
        return;
    reportMembers(global);
    m_send(kClipRegistered, { Field::of(kGlobalId), Field::ofText("_global") });
}

void LegacyReports::sendRemoved(uint32_t id)
{
    if (reportsObjects())
        m_send(kObjectRemoved, { Field::of(id) });
}

void LegacyReports::objectRemoved(legacy::ScriptObject& object)
{
    // Sent before forget drops the entry; the other way round, idOf would assign a fresh id that
    // the debugger has never seen. An object without an id gets one just for this message.
    sendRemoved(idOf(&object));
    forget(object);
}

// Unlike objectRemoved, this stays silent for an object that had no id. The entry is dropped even
// while the heap is tearing down, so no stale pointer stays in the maps, but nothing is sent then.
void LegacyReports::objectGone(const legacy::ScriptObject& object)
{
    const uint32_t id = forget(object);
    if (id && !m_heap.isTearingDown())
        sendRemoved(id);
}

void LegacyReports::objectMade(legacy::ScriptObject& object)
{
    // The id is assigned only when the message goes out; an object made while reports are off gets
    // one when something first asks for it.
    if (reportsObjects())
        m_send(kObjectMade, { Field::of(idOf(&object)) });
}

} // namespace services::debugger
