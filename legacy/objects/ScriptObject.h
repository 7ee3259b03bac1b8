#pragma once
// The legacy engine's object: a kind byte (0 for a plain object, a
// function, a prototype; 7 an Array, 8 a Date, 12 a camera, 13 a
// microphone, 44 a file reference, ...), native data with the routine that
// frees it, an object-flags byte, a clip-event mask, and its members in an
// array of slots (ScriptVariable), in creation order, optionally indexed by
// a MemberIndexTable; watch and getter/setter records in a property table.
//
// Slots: 'count' are in use (deleted ones included) of 'capacity' (at
// least 4). Creating a member in a full array first compacts it: the named
// slots move down in order (the array doubles when they fill 3/4 or more of
// it), so enumeration order stays creation order. The index table is made
// with a capacity of 8 or more, or by the ninth member. Returned slots are
// valid until the next member is created or deleted.
//
// Names compare by pointer when the heap's case-sensitive flag is set, else
// by case-insensitive identity. Every prototype walk visits at most 256
// prototypes: one that visits 256 without finding what it seeks stops and
// disables actions; member reads and the inherited-setter search also send
// debugger event 3 (ScriptHeap::prototypeLimitReached).
//
// An Array keeps its elements as members "0", "1", ... and a "length"
// member that stores keep in step (setVariable).
//
// An object is a counted collected object of its heap's collector
// (HeapCell), traced exactly: its member values, the last prototype stored
// and the words of its records; every store into them goes through the
// barrier (RCScriptAtom::set with the object as holder). Native data is
// not traced: a payload holds no counted reference, and names any legacy
// object it needs by handle or by a pointer the object's destructor clears.
// A payload that is itself a cell of the heap (an XML node) is the one
// exception: the object counts and traces it (setNativeCell).

#include "legacy/objects/HeapCell.h"
#include "legacy/objects/ScriptAtom.h"
#include "legacy/objects/ScriptVariable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>
#include <string_view>

namespace legacy {

class MemberIndexTable;
class NativeHandler;
class ScriptTimeline;
struct ScriptObjectHandle;
class PropertyTable;
class ScriptHeap;
struct PropertyRecord;

class ScriptObject : public HeapCell {
public:
    // Kind bytes.
    static constexpr uint8_t kPlainKind = 0;
    static constexpr uint8_t kNumberKind = 4;    // payload: the double
    static constexpr uint8_t kBooleanKind = 5;   // payload word: 0 or 1
    static constexpr uint8_t kStringKind = 6;    // payload: the ScriptString
    static constexpr uint8_t kArrayKind = 7;
    static constexpr uint8_t kDateKind = 8;
    static constexpr uint8_t kCameraKind = 12;
    static constexpr uint8_t kMicrophoneKind = 13;
    static constexpr uint8_t kScriptValueKind = 39;   // stands for a value of the script VM
    static constexpr uint8_t kSharedDataKind = 20; // a shared object's data (SharedData.h)
    static constexpr uint8_t kStyleSheetKind = 23;
    static constexpr uint8_t kFileReferenceKind = 44;

    // Member attributes (ScriptVariable).
    static constexpr uint16_t kDontEnum = ScriptVariable::kDontEnum;
    static constexpr uint16_t kDontDelete = ScriptVariable::kDontDelete;
    static constexpr uint16_t kReadOnly = ScriptVariable::kReadOnly;

    // Store options: write a ReadOnly member; skip the inherited-setter
    // search (also the attribute of members addProperty makes).
    static constexpr uint16_t kWriteReadOnly = 0x0040;
    static constexpr uint16_t kNoInheritedSetter = 0x0200;
    // DontEnum and DontDelete, for "length", "__proto__" and the like.
    static constexpr uint16_t kHidden = kDontEnum | kDontDelete;

    // Object flags: a member has a getter/setter record; the class's native
    // properties are installed (on a prototype); "__resolve" holds an object;
    // the locals object of a running activation.
    static constexpr uint32_t kHasAccessors = 1;
    static constexpr uint32_t kNativePropertiesInstalled = 2;
    static constexpr uint32_t kHasResolve = 4;
    static constexpr uint32_t kIsActivation = 8;

    // A native property's setter id for a read-only property.
    static constexpr int32_t kNoSetter = 1000;
    // The most prototypes a walk visits.
    static constexpr int kMaxPrototypes = 256;
    // Slots an array may hold: 2^32 over a slot's size in a 32-bit build.
    static constexpr uint32_t kMaxSlots = uint32_t((uint64_t(1) << 32) / 12);

    using NativeDataDestructor = void (*)(ScriptObject* object, void* data);

    // A function object's native routine.
    struct NativeMethod {
        NativeHandler* handler = nullptr;
        int32_t id = 0;
    };

    // 'capacity' below 5 becomes 4; 8 or more makes the index table at once.
    ScriptObject(ScriptHeap& heap, uint8_t kind = kPlainKind, uint32_t capacity = 0);
    ~ScriptObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    bool isArray() const { return m_kind == kArrayKind; }
    // The timeline of a clip object; null for every other object.
    virtual ScriptTimeline* scriptThread() const { return nullptr; }
    // The object's handle, made on first use; it stops resolving when the
    // object goes.
    ScriptObjectHandle* getHandle();

    // ---- Kind and native data ----
    uint8_t kind() const { return m_kind; }
    void setKind(uint8_t kind) { m_kind = kind; }
    void* nativeData() const { return m_nativeData; }
    // Replacing the data does not run the destructor on the old one.
    void setNativeData(void* data) { m_nativeData = data; }
    // Runs with the object and its data when the object goes.
    void setNativeDataDestructor(NativeDataDestructor destructor) { m_destructor = destructor; }
    // Runs the destructor now (once); the heap does so for every object
    // before it destroys the objects left when it goes.
    void destroyNativeData();
    void setNative(uint8_t kind, void* data)
    {
        m_kind = kind;
        m_nativeData = data;
    }
    // A counted collected payload: the object holds a count on 'cell' (null
    // drops the one held), traces it, and gives it as its native data.
    void setNativeCell(uint8_t kind, HeapCell* cell);
    HeapCell* nativeCell() const { return m_nativeCell; }
    // The data when the kind is 'kind', else null.
    void* nativePayloadOf(uint8_t kind) const { return m_kind == kind ? m_nativeData : nullptr; }
    // The security context of the code that made the object (the heap's
    // current one then; null: made outside any), which the player's access
    // checks compare with the running code's.
    const void* securityContext() const { return m_securityContext; }
    void setSecurityContext(const void* context) { m_securityContext = context; }
    // The owner links of an object held by shared-object data (SharedData.h):
    // weak names of the data objects that hold it.
    std::span<ScriptObjectHandle* const> sharedOwners() const
    {
        return m_sharedOwners ? std::span<ScriptObjectHandle* const>(*m_sharedOwners) : std::span<ScriptObjectHandle* const>();
    }
    std::vector<ScriptObjectHandle*>& sharedOwnerLinks();
    // Still plain: kind 0, no native payload or destructor, no function.
    bool isPlainObject() const { return m_kind == kPlainKind && !m_nativeData && !m_destructor && !m_method; }

    // ---- Function objects ----
    void setNativeMethod(NativeHandler* handler, int32_t id) { m_method = NativeMethod { handler, id }; }
    const std::optional<NativeMethod>& nativeMethod() const { return m_method; }
    bool isFunction() const { return m_method.has_value(); }

    // ---- Flags, event mask, prototype ----
    uint32_t flags() const { return m_flags; }
    void setFlags(uint32_t flags) { m_flags = flags; }
    uint32_t eventMask() const { return m_eventMask; }
    // The player stores the combined mask of a clip object here each frame
    // after a store made it stale (ScriptHeap::clipEventMasksDirty).
    void setEventMask(uint32_t mask) { m_eventMask = mask; }
    // The handler bits of the object and of its prototypes; a chain reaching
    // kMaxPrototypes reports the limit (the heap disables actions) and ends.
    uint32_t combinedEventMask();
    // The "__proto__" member when it holds an object visible to the heap's
    // content version; else null.
    ScriptObject* getProto();
    const ScriptObject* getProto() const { return const_cast<ScriptObject*>(this)->getProto(); }
    // The object last stored under "__proto__" (no version test).
    ScriptObject* protoCache() const { return m_protoCache; }
    // Stores "__proto__" (DontEnum, DontDelete); null stores null.
    bool setProto(ScriptObject* proto);

    // Calls f(object) for every object this one refers to: member values
    // (a box looked through), the last prototype stored and the callbacks,
    // user data, getters and setters of its records. Clip references are
    // weak and are not followed.
    template<class F>
    void forEachReferencedObject(F&& f) const
    {
        auto follow = [&](const ScriptAtom& atom) {
            if (ScriptObject* object = atom.objectValue())
                f(object);
        };
        for (uint32_t i = 0; i < m_count; ++i)
            if (!m_slots[i].isEmpty())
                follow(m_slots[i].value);
        if (m_protoCache)
            f(m_protoCache);
        forEachPropertyRecord([&](const auto& record) {
            follow(record.watchCallback);
            follow(record.watchUserData);
            follow(record.getter);
            follow(record.setter);
        });
    }

    // ---- Slots ----
    uint32_t slotCount() const { return m_count; }
    uint32_t slotCapacity() const { return m_capacity; }
    const ScriptVariable* slots() const { return m_slots.get(); }
    const MemberIndexTable* memberIndex() const { return m_memberIndex.get(); }

    // ---- Lookup ----
    // The own member (the heap's case rule; a name value, looked through).
    ScriptVariable* findVariable(const ScriptAtom& name);
    ScriptVariable* findVariable(std::string_view name);
    const ScriptVariable* findVariable(std::string_view name) const { return const_cast<ScriptObject*>(this)->findVariable(name); }
    // Pointer comparison; remembers the slot found.
    ScriptVariable* findVariableCached(const ScriptString* name);
    // The member on the object or along its prototype chain, or null.
    const ScriptVariable* findVariableByName(std::string_view name) const;
    // The value read under 'name': the first visible member on the object
    // or its prototypes (a getter property runs its getter with this
    // object), where a clip object on the chain also answers the player's
    // names after its own slots (ClipMemberAnswers); undefined when none
    // has it. With 'useResolve', a missing
    // member is the result of the first "__resolve" function on the chain
    // called with the name.
    ScriptAtom getMember(const ScriptAtom& name, bool useResolve = false);
    // The same read telling whether a member (or "__resolve") answered.
    bool lookupMember(const ScriptAtom& name, ScriptAtom& out, bool useResolve = false);
    ScriptAtom getMember(std::string_view name);
    bool hasMember(std::string_view name);
    // The name of the first member (slot order) holding 'value'; undefined.
    ScriptAtom findNameOfValue(const ScriptAtom& value) const;

    // ---- Stores ----
    // The member store with the engine's special cases (Array lengths,
    // ReadOnly, inherited setters, watchers and setters, version bits,
    // "__proto__", "__resolve", handler names). Returns the slot written
    // (the prototype's for an inherited setter), null when nothing was.
    ScriptVariable* setVariable(const ScriptAtom& name, const ScriptAtom& value, uint16_t options = 0);
    ScriptVariable* setMemberByName(std::string_view name, const ScriptAtom& value, uint16_t options = 0);
    ScriptVariable* setStringMemberByName(std::string_view name, std::string_view text);
    ScriptVariable* setNumberMemberByName(std::string_view name, double number);
    ScriptVariable* setBooleanMemberByName(std::string_view name, bool value);
    // False for a missing or DontDelete member.
    bool deleteVariable(const ScriptAtom& name);
    bool deleteVariable(std::string_view name);

    // ---- Watchers and getter/setter properties ----
    // False unless 'name' is a non-empty name and 'callback' a function.
    bool watch(const ScriptAtom& name, const ScriptAtom& callback, const ScriptAtom& userData);
    // False for a getter/setter property or a name without a watcher.
    bool unwatch(const ScriptAtom& name);
    // False unless 'getter' is a function and 'setter' null, undefined or a
    // function. Makes the member when absent.
    bool addProperty(const ScriptAtom& name, const ScriptAtom& getter, const ScriptAtom& setter, uint16_t attributes = 0);
    PropertyRecord* findWatch(const ScriptAtom& name) const;
    // Drops the record's getter and setter, and the record when it has no
    // watcher left.
    void dropPropertyRecord(const ScriptAtom& name);

    // ---- Native properties ----
    // A getter/setter property whose getter and setter are native function
    // objects of 'handler' (no setter for kNoSetter).
    void addNativePropertyByName(std::string_view name, NativeHandler* handler, int32_t getterId,
        int32_t setterId = kNoSetter, uint16_t attributes = 0);
    // On the object's prototype, once (kNativePropertiesInstalled): each
    // name gets getter id i and setter id i + 1, i from 'firstId' by 2.
    bool addNativeProperties(std::span<const char* const> names, NativeHandler* handler, int32_t firstId);

    // ---- Length and elements ----
    // "length" by the ToInt32 rule; 0 when absent (negative lengths as 0).
    uint32_t getLength();
    // Sets "length" to n (made, DontEnum and DontDelete, when 'create');
    // an Array shrunk loses its index members from n on.
    void setLength(int64_t n, bool create);
    // The member named i when i is below the length; undefined otherwise.
    ScriptAtom getElement(uint32_t index);
    // Deletes member i first, so the element moves to the end of the order.
    void setElement(uint32_t index, const ScriptAtom& value);
    void pushElement(const ScriptAtom& value, uint16_t options = 0);
    // The last element (undefined for none), removed.
    ScriptAtom popElement();
    // Stores element 'from' (undefined when absent) as element 'to', which
    // goes to the end of the slot order.
    void moveElement(uint32_t from, uint32_t to);
    // Moves every element 'count' places up (the first 'count' become
    // undefined) or, for a negative count, down over the first ones; an
    // Array's length follows.
    void shiftElements(int32_t count);

private:
    friend class ScriptVariableIterator;

    // Calls f(record) for every live watch and getter/setter record.
    void forEachPropertyRecord(const std::function<void(const PropertyRecord&)>& f) const;

    bool caseSensitive() const;
    int32_t version() const;
    const ScriptString* nameOf(const ScriptAtom& name) const;
    ScriptAtom nameValue(std::string_view name) const;
    int32_t findSlot(const ScriptString* name, bool caseSensitive) const;
    ScriptVariable* createSlot(const ScriptString* name, uint16_t attributes);
    bool compact();
    void indexAllSlots();
    void applyArrayLength(const ScriptString* name, const ScriptAtom& value);
    void applySpecialName(const ScriptString* name, const ScriptAtom& value);
    ScriptVariable* findInheritedSetter(const ScriptString* name, PropertyRecord*& record);
    ScriptAtom inheritedValue(const ScriptString* name);
    void callWatcher(PropertyRecord& record, const ScriptVariable& slot, ScriptAtom& value, bool slotIsNew);
    PropertyRecord* propertyRecord(const ScriptString* name) const;
    void deleteIndexesFrom(int64_t n);
    // The barrier store into one of this object's words.
    void store(RCScriptAtom& word, const ScriptAtom& value) { word.set(this, value); }

    std::unique_ptr<ScriptVariable[]> m_slots;
    uint32_t m_capacity;
    uint32_t m_count = 0;
    uint32_t m_lastFound = 0;
    std::unique_ptr<MemberIndexTable> m_memberIndex;
    std::unique_ptr<PropertyTable> m_properties;
    ScriptObject* m_protoCache = nullptr;
    ScriptObjectHandle* m_handle = nullptr;
    std::optional<NativeMethod> m_method;
    void* m_nativeData = nullptr;
    HeapCell* m_nativeCell = nullptr;
    NativeDataDestructor m_destructor = nullptr;
    const void* m_securityContext;
    std::unique_ptr<std::vector<ScriptObjectHandle*>> m_sharedOwners;
    uint32_t m_flags = 0;
    uint32_t m_eventMask = 0;
    uint8_t m_kind;
};

// Walks an object's slots in slot order (or backwards); ends, giving null,
// at the end or as soon as the object's slot array is replaced.
class ScriptVariableIterator {
public:
    explicit ScriptVariableIterator(const ScriptObject& object, bool backwards = false);
    const ScriptVariable* next();

private:
    const ScriptObject& m_object;
    const ScriptVariable* m_array;
    int64_t m_position;
    bool m_backwards;
};

} // namespace legacy
