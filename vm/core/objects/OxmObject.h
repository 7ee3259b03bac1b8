#pragma once
// The script object: every value of the language that is an object. Fixed
// properties live in slots laid out by its type (Traits); a dynamic type's
// instances also hold a table of dynamic properties keyed by atoms (an
// AtomHashtable at the type's table offset, made on first use with room
// for 2 entries and the don't-enumerate mark); a read that misses in the
// object continues along its delegate (prototype) chain.
//
// Keys are interned string atoms, except that a canonical array index
// below 2^28 ("7", never "07") is the integer atom of its value: the
// string 7 and the index 7 name one property.
//
// The virtual operations below are what property access by binding, the
// engine and natives fall back to when a name has no binding; subclasses
// (arrays, dictionaries, proxies, XML) override them. Every failure raises
// a script error and leaves the object unchanged.
//
// Counted fields (delegate, slots of atoms, strings, namespaces and
// objects) change only through the counting barriers.

#include "gc/collector/RCObject.h"
#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace qorex {

enum class SlotStorage : uint8_t;

class AtomHashtable;
class AtomHashtableBlock;
class HeapHashtable;
class ClassClosure;
class CodeContext;
class DispatchTable;
class MethodEnv;
class Multiname;
class OxmCore;
class String;
class Toplevel;
class Traits;
class ValuePrinter;

class OxmObject : public KKgc::RCObject {
public:
    // Allocation flags of every script object.
    static constexpr uint32_t kAllocFlags = KKgc::GC::kZero | KKgc::GC::kExactlyTraced;

    // Memory for an instance of 'vtable's type: at least 'nativeBytes',
    // and the type's total size (slots and dynamic table).
    static void* allocate(KKgc::GC* gc, const DispatchTable* vtable, size_t nativeBytes);
    // A plain object of the table's type.
    static OxmObject* create(KKgc::GC* gc, DispatchTable* vtable, OxmObject* delegate);

    OxmObject(DispatchTable* vtable, OxmObject* delegate);
    // A non-zero capacity makes a dynamic type's table at once.
    OxmObject(DispatchTable* vtable, OxmObject* delegate, uint32_t capacity);
    ~OxmObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    DispatchTable* vtable() const { return m_vtable; }
    Traits* traits() const;
    Toplevel* toplevel() const;
    OxmCore* core() const;
    KKgc::GC* gc() const;
    OxmObject* delegate() const { return m_delegate; }
    void setDelegate(OxmObject* delegate);
    Atom atom() const { return Atom(this) | AtomTag::kObject; }
    bool isDynamic() const;

    // ---- Slots (ObjectSlots.cpp); 'index' < the type's slot count. ----
    Atom getSlotAtom(uint32_t index);
    // Converts to the slot's storage kind: TypeError 1034 when impossible.
    void setSlotAtom(uint32_t index, Atom value);
    OxmObject* getSlotObject(uint32_t index);
    // The storage of a slot kept unboxed (int, uint, Boolean or Number), when
    // its storage kind is 'kind'; else null.
    void* unboxedSlotAddress(uint32_t index, SlotStorage kind);

    // ---- Dynamic properties (ObjectProperties.cpp). ----
    // Made on first use; null for a type without a table.
    AtomHashtable* dynamicPropertyTable();
    void initDynamicTable(uint32_t capacity);
    // The capacity that holds 'members' dynamic properties without growing
    // (a table grows when a new key brings it to 40 % of its words).
    static constexpr uint32_t dynamicTableRoomFor(uint32_t members) { return (5 * (members + 1) / 2 + 2) / 2; }
    // Whether instances of 't' can share their table's keys: a dynamic,
    // non-dictionary type whose table ends its layout.
    static bool canShareKeys(const Traits* t);
    // A plain object of such a type with its table sharing 'keys' (made by
    // AtomHashtable::makeSharedKeys for the type's table offset), keeping
    // 'distinct' values of its own after the table, all undefined until set
    // (AtomHashtable::initSharedValue).
    static OxmObject* createSharingKeys(KKgc::GC* gc, DispatchTable* vtable, OxmObject* delegate,
                                        AtomHashtableBlock* keys, uint32_t distinct);
    // A dictionary type's table object (Traits::isDictionary), a strong one
    // made on first use; null for other types.
    HeapHashtable* dictionaryTable();
    // Stores a dictionary type's table object through the write barrier.
    void setDictionaryTable(HeapHashtable* table);
    // ArgumentError 2012 naming the object's type.
    [[noreturn]] void throwCantInstantiateError();

    // ---- Virtual operations, in table order after the destructors and gcTrace. ----
    virtual Atom toAtom() const { return atom(); }
    virtual uint64_t bytesUsed() const;
    virtual void visitDynamicProperties(void (*visitor)(AtomHashtable* table, void* context), void* context);
    virtual Atom getDescendants(const Multiname& name);
    // argv[0] is set to this object; argv has argc + 1 entries.
    virtual Atom callProperty(const Multiname& name, int32_t argc, Atom* argv);
    virtual Atom getAtomProperty(Atom name);
    virtual void setAtomProperty(Atom name, Atom value);
    virtual bool deleteAtomProperty(Atom name);
    virtual bool hasAtomProperty(Atom name);
    virtual bool getAtomPropertyIsEnumerable(Atom name);
    virtual void setAtomPropertyIsEnumerable(Atom name, bool enumerable);
    virtual Atom getMultinameProperty(const Multiname& name);
    virtual void setMultinameProperty(const Multiname& name, Atom value);
    virtual bool deleteMultinameProperty(const Multiname& name);
    virtual bool hasMultinameProperty(const Multiname& name);
    virtual Atom getUintProperty(uint32_t index);
    virtual void setUintProperty(uint32_t index, Atom value);
    virtual bool delUintProperty(uint32_t index);
    virtual bool hasUintProperty(uint32_t index);
    virtual Atom defaultValue();
    virtual Atom defaultValueStringHint();
    // argv[0] is the receiver; argv has argc + 1 entries.
    virtual Atom call(int32_t argc, Atom* argv);
    virtual Atom construct(int32_t argc, Atom* argv);
    virtual Atom nextName(int32_t index);
    virtual Atom nextValue(int32_t index);
    virtual int32_t nextNameIndex(int32_t index);
    virtual Atom applyTypeArgs(int32_t argc, Atom* argv);
    virtual OxmObject* isMethodClosure() { return nullptr; }
    virtual String* toString();
    virtual CodeContext* getFunctionCodeContext() const { return nullptr; }
    virtual OxmObject* asArrayObject() { return nullptr; }
    virtual uint32_t getLengthProperty();
    virtual void setLengthProperty(uint32_t length);
    virtual ClassClosure* asClassClosure() { return nullptr; }
    virtual void debugFormat(ValuePrinter& printer) const;
    virtual MethodEnv* getFunctionCallEnv() const { return nullptr; }
    // The normalised key in this object's own table only.
    virtual bool getOwnDynamicProperty(Atom key, Atom* value);

    // The key of a name: an integer atom for a canonical index string below 2^28.
    static Atom normalizeKey(Atom name);
    // A multiname that reaches the dynamic table: not an attribute, not a
    // run-time name, a non-null name, and the public namespace (or a set
    // holding one).
    static bool isPublicSimpleName(const Multiname& name);

protected:
    // ReferenceError 1069 / 1056 naming 'name' (public) and the type.
    [[noreturn]] void throwPropertyNotFound(Atom name);
    [[noreturn]] void throwCannotCreate(Atom name);
    [[noreturn]] void throwMultinameError(int32_t id, const Multiname& name);
    // The delegate chain from 'start' for 'key'; undefined when absent.
    bool findInChain(OxmObject* start, Atom key, Atom* value);

private:
    AtomHashtable* tableIfMade() const;
    // The table slot of a dictionary type holding its table object, else null.
    HeapHashtable** dictionaryTableSlot() const;

    DispatchTable* m_vtable = nullptr;
    OxmObject* m_delegate = nullptr;   // counted
};

} // namespace qorex
