// Member stores, deletion, watchers and getter/setter properties.

#include "base/text/numbertext/NumberReading.h"
#include "legacy/objects/ClipEventNames.h"
#include "legacy/objects/ClipMemberAnswers.h"
#include "legacy/objects/MemberIndexTable.h"
#include "legacy/objects/MemberReports.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/PropertyRecord.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"

namespace legacy {

namespace {

bool isFunctionValue(const ScriptAtom& value)
{
    const ScriptObject* object = value.objectValue();
    return object && object->isFunction();
}

// substr clamps to the text's length, so a text shorter than the prefix compares unequal instead
// of being read past its end.
bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// The version bits a store clears from its target unless the options carry
// them.
uint16_t versionBitsToClear(int32_t version)
{
    // The tests accumulate: version 7 gives the hidden-in-7, 8 and 9 bits (0x7000), version 5 adds
    // 0x0080 and 0x0400 for 0x7480, and version 10 or above gives 0.
    uint16_t bits = 0;
    if (version <= 5)
        bits |= ScriptVariable::kHiddenBelow6 | ScriptVariable::kHiddenIn6;
    if (version <= 7)
        bits |= ScriptVariable::kHiddenIn7;
    if (version <= 8)
        bits |= ScriptVariable::kHiddenIn8;
    if (version <= 9)
        bits |= ScriptVariable::kHiddenIn9;
    return bits;
}

} // namespace

// Called by setVariable before it looks up the member. An index name can only lengthen the Array,
// while the name "length" sets the length outright, so it can shrink the Array as well.
void ScriptObject::applyArrayLength(const ScriptString* name, const ScriptAtom& value)
{
    if (name->hasInteger) {
        // Storing at index 7 of an Array of length 3 makes the length 8. The sum is done in 64
        // bits, so the largest int32 index plus one does not overflow.
        if (int64_t(name->integer) >= int64_t(getLength()))
            setLength(int64_t(name->integer) + 1, true);
        return;
    }
    if (sameName(name, heap().intern("length"), caseSensitive())) {
        setLength(atomToInt(value, ConversionRules::forVersion(version())), false);
        return;
    }
    // Up to version 6, a name without an integer of its own still lengthens the Array if
    // parseIntRadix can read one from its text in base 10.
    int32_t leading = 0;
    if (version() <= 6 && base::parseIntRadix(name->text.c_str(), leading, 10, false) && int64_t(leading) >= int64_t(getLength()))
        setLength(int64_t(leading) + 1, true);
}

// Starts at the prototype, so an own accessor is not found here. The result points into the slots
// of the prototype that owns the accessor, not into this object's, and 'record' is written only on
// success. The kHasAccessors flag spares the slot search on prototypes that never had a property
// added.
ScriptVariable* ScriptObject::findInheritedSetter(const ScriptString* name, PropertyRecord*& record)
{
    const bool cs = caseSensitive();
    ScriptObject* proto = getProto();
    for (int visited = 1; proto; ++visited) {
        if (proto->m_flags & kHasAccessors) {
            const int32_t found = proto->findSlot(name, cs);
            PropertyRecord* own = found >= 0 ? proto->propertyRecord(proto->m_slots[found].name) : nullptr;
            // A record may exist for a watch alone. Only one with a getter counts as an accessor,
            // and up to version 7 one hidden in version 7 is passed over.
            if (own && !own->getter.isUndefined()
                && !(version() <= 7 && (proto->m_slots[found].attributes & ScriptVariable::kHiddenIn7))) {
                record = own;
                return &proto->m_slots[found];
            }
        }
        // Tested after the object was examined, so kMaxPrototypes prototypes are tried before
        // giving up. This also ends a chain that loops back on itself.
        if (visited == kMaxPrototypes) {
            heap().prototypeLimitReached(true);
            return nullptr;
        }
        proto = proto->getProto();
    }
    return nullptr;
}

// Gives the raw value in the nearest prototype slot with that name, without calling a getter, or
// undefined when no prototype has one.
ScriptAtom ScriptObject::inheritedValue(const ScriptString* name)
{
    const bool cs = caseSensitive();
    ScriptObject* proto = getProto();
    for (int visited = 1; proto; ++visited) {
        const int32_t found = proto->findSlot(name, cs);
        if (found >= 0)
            return proto->m_slots[found].value;
        if (visited == kMaxPrototypes) {
            heap().prototypeLimitReached(false);
            break;
        }
        proto = proto->getProto();
    }
    return ScriptAtom();
}

// Runs the watch callback with the name, the old value, the new value and the user data. 'value'
// is both input and output: what the callback returns is what the setter and the slot receive
// afterwards.
void ScriptObject::callWatcher(PropertyRecord& record, const ScriptVariable& slot, ScriptAtom& value, bool slotIsNew)
{
    if (!record.mayRun() || !record.watchCallback.isObject())
        return;
    ScriptAtom old = slot.value;
    // A slot made by this very store has no old value of its own, so the watcher is shown the one
    // it shadows: with 5 on the prototype, the first own store reports 5 as old.
    if (slotIsNew && old.isUndefined())
        old = inheritedValue(slot.name);
    const ScriptAtom args[] = { slot.nameAtom(), old, value, record.watchUserData };
    const ScriptAtom callback = record.watchCallback;
    PropertyRecordMark mark(record, version() < 7);
    ScriptAtom result;
    callFunction(callback.objectValue(), this, args, result);
    value = result;
}

// Keeps the cached prototype, the resolve flag and the clip event mask in step with members just
// stored. setVariable passes the slot's own name, so the spelling kept in the slot decides, not
// the one used for the store.
void ScriptObject::applySpecialName(const ScriptString* name, const ScriptAtom& value)
{
    const std::string_view text = name->text;
    if (text == "__proto__") {
        m_protoCache = value.objectValue();
        return;
    }
    if (text == "__resolve") {
        if (value.isObject())
            m_flags |= kHasResolve;
        return;
    }
    if (startsWith(text, "on")) {
        // Names that merely begin with "on" give a negative index and leave the mask alone. An
        // index of 3 sets bit 0x8.
        const int32_t index = clipEventIndexForName(text);
        if (index >= 0) {
            m_eventMask |= 1u << index;
            heap().setClipEventMasksDirty(true);
        }
    }
}

// The order of steps matters: script may run in the middle, as a watcher or setter, and only
// afterwards is the value written. Returns the slot that took the store, which is a prototype's
// slot when an inherited setter handled it, or null when the store was refused or the slot has
// gone. The pointer does not survive a move of the slot array.
ScriptVariable* ScriptObject::setVariable(const ScriptAtom& nameAtom, const ScriptAtom& given, uint16_t options)
{
    if (!nameAtom.isNonEmptyName())
        return nullptr;
    const ScriptString* name = nameOf(nameAtom);
    const bool cs = caseSensitive();
    const int32_t v = version();
    ScriptAtom value = given.value();
    // 1-2: an Array's length follows its index members.
    if (isArray())
        applyArrayLength(name, value);
    // 3-4: the own member.
    ScriptVariable* slot = cs ? findVariableCached(name) : findVariable(nameAtom);
    if (slot && (slot->attributes & kReadOnly) && !(options & kWriteReadOnly))
        return nullptr;
    // 5: an inherited setter.
    PropertyRecord* inheritedRecord = nullptr;
    bool inherited = false;
    bool created = false;
    // Any own member hides an inherited setter. kNoInheritedSetter skips the search, which is how
    // addProperty gets a slot on this object itself.
    if (!slot && !(options & kNoInheritedSetter)) {
        slot = findInheritedSetter(name, inheritedRecord);
        inherited = slot;
    }
    // 6: a new member.
    if (!slot) {
        // A new member of a watched name takes the watch of the member the
        // lookup finds.
        const MemberReports* reports = heap().memberReports();
        const uint32_t watch = reports ? reports->watchFor(*this, *name) : 0;
        // kWriteReadOnly steers this call alone, so it is masked out of the bits the new slot
        // keeps.
        slot = createSlot(name, uint16_t(options & ~kWriteReadOnly));
        if (!slot)
            return nullptr;
        created = true;
        slot->annotation = watch;
    }
    // 8: the watcher and the setter.
    if (slot->attributes & ScriptVariable::kHasPropertyRecord) {
        PropertyRecord* record = inherited ? inheritedRecord : propertyRecord(slot->name);
        // The attribute bit promises a record. A bit without one means the slot and the property
        // table disagree, and the content is stopped.
        if (!record) {
            heap().setContentAborted();
            return nullptr;
        }
        // Remembered so that the code after the callbacks can tell whether 'slot' still points at
        // the same member.
        const ScriptVariable* array = m_slots.get();
        const ScriptString* slotName = slot->name;
        // For an inherited setter the watch still comes from this object's own table, although
        // this object has no slot of that name. The watcher then gets a temporary slot with an
        // undefined value as the old one.
        if (PropertyRecord* watcher = inherited ? propertyRecord(name) : record) {
            const ScriptVariable current = inherited ? ScriptVariable { RCScriptAtom(), 0, name, 0 } : *slot;
            callWatcher(*watcher, current, value, created);
            // The watcher may have changed the records.
            record = inherited ? nullptr : propertyRecord(name);
            // The accessor is looked up afresh after the watcher, and the store ends if the
            // watcher took it away.
            if (inherited && !findInheritedSetter(name, record))
                return nullptr;
        }
        // A property added with a null or undefined setter fails the isObject test, so nothing is
        // called for it.
        if (record && record->mayRun() && record->setter.isObject()) {
            const ScriptAtom setter = record->setter;
            PropertyRecordMark mark(*record, v < 7);
            ScriptAtom ignored;
            callFunction(setter.objectValue(), this, std::span<const ScriptAtom>(&value, 1), ignored);
        }
        // The callbacks may have moved or removed the member.
        if (inherited)
            slot = findInheritedSetter(name, record);
        else if (m_slots.get() != array || slot->name != slotName)
            slot = cs ? findVariableCached(name) : findVariable(nameAtom);
        // A callback that removed the member ends the store before anything is written.
        if (!slot)
            return nullptr;
    }
    // 9: the version bits the store's content may not keep.
    slot->attributes &= uint16_t(~(versionBitsToClear(v) & ~options));
    // 10-11: the value and the names with a meaning.
    if (!inherited) {
        // An own accessor's slot takes the value too, after its setter has run. With an inherited
        // setter this block is skipped, so the prototype's slot is not overwritten.
        store(slot->value, value);
        slot->attributes &= uint16_t(~ScriptVariable::kRemovedByStore);
        applySpecialName(slot->name, value);
        // The text fields bound to a clip's member follow; they may store
        // members themselves, so the slot is found again.
        if (ClipMemberAnswers* answers = heap().clipMemberAnswers(); answers && scriptThread()) {
            // The name is read before the call because 'slot' may no longer be valid after it. The
            // later search is case-sensitive since this is the exact name the slot held.
            const ScriptString* stored = slot->name;
            answers->clipMemberStored(*this, stored);
            const int32_t at = findSlot(stored, true);
            slot = at < 0 ? nullptr : &m_slots[at];
        }
    }
    if (MemberReports* reports = heap().memberReports(); reports && slot)
        reports->memberStored(*this, *slot);
    return slot;
}

// The string, number and boolean helpers below all come through here into setVariable, so Array
// lengths, watchers and setters apply to them as well.
ScriptVariable* ScriptObject::setMemberByName(std::string_view name, const ScriptAtom& value, uint16_t options)
{
    return setVariable(nameValue(name), value, options);
}

ScriptVariable* ScriptObject::setStringMemberByName(std::string_view name, std::string_view text)
{
    return setMemberByName(name, heap().string(text));
}

ScriptVariable* ScriptObject::setNumberMemberByName(std::string_view name, double number)
{
    return setMemberByName(name, heap().number(number));
}

ScriptVariable* ScriptObject::setBooleanMemberByName(std::string_view name, bool value)
{
    return setMemberByName(name, ScriptAtom::boolean(value));
}

// Returns false for a missing member or one marked kDontDelete. Otherwise it undoes what
// applySpecialName set up for the name.
bool ScriptObject::deleteVariable(const ScriptAtom& nameAtom)
{
    ScriptVariable* slot = findVariable(nameAtom);
    if (!slot || (slot->attributes & kDontDelete))
        return false;
    const ScriptString* name = slot->name;
    // Done while the slot still carries its name, which clear() resets.
    if (m_memberIndex)
        m_memberIndex->remove(m_slots.get(), name, caseSensitive());
    // Kept because the "__resolve" test below needs the value after the slot has been emptied.
    const ScriptAtom old = slot->value;
    // clear() does not touch reference counts, so the value has to be released first.
    slot->value.release();
    slot->clear();
    if (startsWith(name->text, "on")) {
        const int32_t index = clipEventIndexForName(name->text);
        if (index >= 0)
            m_eventMask &= ~(1u << index);
    }
    if (name->text == "__resolve" && old.isObject())
        m_flags &= ~kHasResolve;
    if (name->text == "__proto__")
        m_protoCache = nullptr;
    if (ClipMemberAnswers* answers = heap().clipMemberAnswers(); answers && scriptThread())
        answers->clipMemberDeleted(*this, name);
    // Only the accessors are sure to go: a record that also has a watcher stays in the table, so a
    // watch outlives the deletion of its member.
    dropPropertyRecord(ScriptAtom::interned(name));
    if (MemberReports* reports = heap().memberReports())
        reports->memberDeleted(*this, name);
    return true;
}

bool ScriptObject::deleteVariable(std::string_view name)
{
    return deleteVariable(nameValue(name));
}

// ---- Watchers and properties ----

PropertyRecord* ScriptObject::findWatch(const ScriptAtom& name) const
{
    // Watches and accessors share one record per name, so the result may hold accessors and no
    // watch.
    return propertyRecord(nameOf(name));
}

// The name need not exist as a member yet. Watching the same name again replaces the callback and
// user data in the record already there.
bool ScriptObject::watch(const ScriptAtom& nameAtom, const ScriptAtom& callback, const ScriptAtom& userData)
{
    if (!nameAtom.isNonEmptyName() || !isFunctionValue(callback))
        return false;
    if (!m_properties)
        m_properties = std::make_unique<PropertyTable>();
    PropertyRecord* record = m_properties->findOrMake(nameOf(nameAtom), caseSensitive());
    if (!record)
        return false;
    store(record->watchCallback, callback.value());
    store(record->watchUserData, userData.value());
    // This bit is what sends setVariable to the record. Without it the watcher would not be
    // called.
    if (ScriptVariable* slot = findVariable(nameAtom))
        slot->attributes |= ScriptVariable::kHasPropertyRecord;
    return true;
}

bool ScriptObject::unwatch(const ScriptAtom& nameAtom)
{
    if (!nameAtom.isNonEmptyName())
        return false;
    const ScriptString* name = nameOf(nameAtom);
    PropertyRecord* record = propertyRecord(name);
    // The record also holds the accessors, so removing it for a name with a getter would destroy
    // the property. Such a watch is refused removal.
    if (!record || !record->getter.isUndefined())
        return false;
    // The bit must go along with the record, or the next store would find the bit, miss the record
    // and abort the content.
    if (ScriptVariable* slot = findVariable(nameAtom))
        slot->attributes &= uint16_t(~ScriptVariable::kHasPropertyRecord);
    m_properties->remove(name, caseSensitive());
    return true;
}

// The getter must be a function; the setter may be a function, null or undefined. An existing
// member keeps its value and its attribute bits, and the new bits are added to them.
bool ScriptObject::addProperty(const ScriptAtom& nameAtom, const ScriptAtom& getter, const ScriptAtom& setter, uint16_t attributes)
{
    const ScriptAtom setterValue = setter.value();
    if (!nameAtom.isNonEmptyName() || !isFunctionValue(getter)
        || !(setterValue.isNull() || setterValue.isUndefined() || isFunctionValue(setterValue)))
        return false;
    ScriptVariable* slot = findVariable(nameAtom);
    // A missing member is created holding undefined. Without kNoInheritedSetter, a prototype's
    // setter of the same name would run and its slot would be returned.
    if (!slot)
        slot = setVariable(nameAtom, ScriptAtom(), kNoInheritedSetter);
    if (!slot)
        return false;
    slot->attributes |= uint16_t(attributes | ScriptVariable::kHasPropertyRecord);
    if (!m_properties)
        m_properties = std::make_unique<PropertyTable>();
    PropertyRecord* record = m_properties->findOrMake(slot->name, caseSensitive());
    if (!record)
        return false;
    store(record->getter, getter.value());
    store(record->setter, setterValue);
    // findInheritedSetter skips objects without this flag, so objects inheriting from this one
    // would not see the setter.
    m_flags |= kHasAccessors;
    return true;
}

// Removes the accessors, and the record with them unless a watcher still needs it.
void ScriptObject::dropPropertyRecord(const ScriptAtom& nameAtom)
{
    const ScriptString* name = nameOf(nameAtom);
    PropertyRecord* record = propertyRecord(name);
    if (!record)
        return;
    record->clearAccessors(this);
    if (record->hasWatcher())
        return;
    if (ScriptVariable* slot = findVariable(nameAtom))
        slot->attributes &= uint16_t(~ScriptVariable::kHasPropertyRecord);
    m_properties->remove(name, caseSensitive());
}

// ---- Native properties ----

void ScriptObject::addNativePropertyByName(std::string_view name, NativeHandler* handler, int32_t getterId,
    int32_t setterId, uint16_t attributes)
{
    const ScriptAtom getter = ScriptAtom::object(heap().makeNativeFunction(handler, getterId));
    // addProperty accepts null as "no setter". Getter and setter share one handler, which tells
    // them apart by id.
    const ScriptAtom setter = setterId == kNoSetter ? ScriptAtom::null() : ScriptAtom::object(heap().makeNativeFunction(handler, setterId));
    addProperty(nameValue(name), getter, setter, attributes);
}

// Installs on the prototype, not on this object. The flag makes it happen once per prototype, so
// later calls through other instances return false.
bool ScriptObject::addNativeProperties(std::span<const char* const> names, NativeHandler* handler, int32_t firstId)
{
    ScriptObject* proto = getProto();
    if (!proto || (proto->m_flags & kNativePropertiesInstalled))
        return false;
    int32_t id = firstId;
    // Each name takes two consecutive ids, getter then setter: from firstId 100 the first name
    // gets 100 and 101, the second 102 and 103.
    for (const char* name : names) {
        proto->addNativePropertyByName(name, handler, id, id + 1);
        id += 2;
    }
    proto->m_flags |= kNativePropertiesInstalled;
    return true;
}

} // namespace legacy
