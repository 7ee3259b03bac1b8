// Construction, length, the mutating natives and the property operations of vectors.

#include "vm/builtins/vector/TypedVectorObject.h"

#include "gc/collector/GC.h"
#include "gc/collector/GCMemoryVisitor.h"
#include "vm/builtins/vector/TypedVectorClass.h"
#include "vm/builtins/vector/VectorIndexName.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/functions/FunctionObject.h"
#include "vm/core/names/CountedRelease.h"
#include "vm/core/strings/String.h"

#include <algorithm>
#include <new>

namespace qorex {

using KKgc::GC;

template<class Store>
TypedVectorObject<Store>* TypedVectorObject<Store>::create(GC* gc, DispatchTable* ivtable, OxmObject* prototype,
                                                           uint32_t length, bool fixed)
{
    auto* vector = new (OxmObject::allocate(gc, ivtable, sizeof(TypedVectorObject))) TypedVectorObject(ivtable, prototype);
    // A zero length skips setLength, so an empty vector asks for no element storage here.
    if (length)
        vector->setLength(length);
    // The flag goes on last because setLength refuses a fixed vector: create with length 4 and
    // fixed true must first make the four slots, then lock them.
    vector->setFixed(fixed);
    return vector;
}

template<class Store>
TypedVectorObject<Store>::TypedVectorObject(DispatchTable* ivtable, OxmObject* prototype)
    : OxmObject(ivtable, prototype)
    , m_elements(gc(), this)
{
    // The flags are declared before m_elements and so are already initialized while the list is
    // being built; a visit in that window finds m_isConstructed false and only sets
    // m_visitDeferred. The flag may turn true only here, once the list can be read.
    m_isConstructed = true;
    // A memory visit that arrived while the list was being made is made now.
    if (m_visitDeferred) {
        // The visitor is fetched again and tested, since the deferred visit stored nothing but the
        // fact that it happened.
        if (KKgc::GCMemoryVisitor* visitor = gc()->memoryVisitor()) {
            visitor->visitStorage(this, &m_elements, m_elements.blockSize());
            visitor->visitConstructed(this);
        }
    }
}

template<class Store>
TypedVectorObject<Store>::~TypedVectorObject()
{
    m_elements.destroy();
    // Gives up the count that setVectorClass took through the barrier.
    releaseCountedSlot(&m_vectorClass);
}

template<class Store>
bool TypedVectorObject<Store>::gcTrace(GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    // The class pointer is counted and also marked here, so it must be handled in both places if
    // the field changes.
    gc->markPointer(m_vectorClass);
    m_elements.gcTrace(gc);
    return false;
}

template<class Store>
uint64_t TypedVectorObject<Store>::bytesUsed() const
{
    // Until the constructor body runs, m_elements may not exist yet, so its block size must not be
    // read.
    if (!m_isConstructed)
        return 0;
    return sizeof(TypedVectorObject) + m_elements.blockSize();
}

template<class Store>
void TypedVectorObject<Store>::visitDynamicProperties(void (*visitor)(AtomHashtable*, void*), void* context)
{
    if (!m_isConstructed) {
        m_visitDeferred = true;
        return;
    }
    if (KKgc::GCMemoryVisitor* memory = gc()->memoryVisitor())
        memory->visitStorage(this, &m_elements, m_elements.blockSize());
    OxmObject::visitDynamicProperties(visitor, context);
}

template<class Store>
void TypedVectorObject<Store>::setVectorClass(Class* cls)
{
    // The slot is counted, so it has to be written through this barrier; a plain assignment would
    // upset the count that the destructor releases.
    GC::writeBarrierRC(gc(), this, &m_vectorClass, cls);
}

template<class Store>
Traits* TypedVectorObject<Store>::elementType() const
{
    return m_vectorClass ? m_vectorClass->elementType() : nullptr;
}

template<class Store>
typename TypedVectorObject<Store>::Element TypedVectorObject<Store>::toElement(Atom value) const
{
    // Only atom stores need the element type, which is looked up at run time through the class;
    // for a numeric store the conversion is fixed by Store itself.
    if constexpr (Store::kHoldsAtoms)
        return Store::fromAtom(core(), elementType(), value);
    else
        return Store::fromAtom(core(), value);
}

template<class Store>
TypedVectorObject<Store>* TypedVectorObject<Store>::newThisType()
{
    // Going through the class lets the result carry its class, and with it the element type. A
    // vector without a class is copied in table and delegate only, and starts empty and not fixed.
    if (m_vectorClass)
        return m_vectorClass->newVector();
    return create(gc(), vtable(), delegate());
}

template<class Store>
TypedVectorObject<Store>* TypedVectorObject<Store>::fromAtom(Atom value)
{
    if (!isObjectAtom(value))
        return nullptr;
    // The cast also fails for a vector of another store: an int vector given to the uint version
    // yields null.
    return dynamic_cast<TypedVectorObject*>(atomPointer<OxmObject>(value));
}

template<class Store>
bool TypedVectorObject<Store>::isOfType(Atom value, const DispatchTable* ivtable)
{
    if (!isObjectAtom(value))
        return false;
    OxmObject* object = atomPointer<OxmObject>(value);
    // An identical table settles the common case without a type lookup, and is the only way to
    // match when the table has no traits.
    if (object->vtable() == ivtable)
        return true;
    Traits* type = ivtable ? ivtable->traits() : nullptr;
    return type && object->core()->isType(value, type);
}

template<class Store>
void TypedVectorObject<Store>::appendAt(uint32_t index, Element value)
{
    // Reached from setAt once the in-range write has been refused. With length 3, index 3 appends
    // and index 5 throws; if the vector is fixed, index 3 throws too.
    uint32_t n = m_elements.length();
    if (index != n || m_fixed)
        throwVectorIndexError(core(), index, n);
    if (n >= KKgc::ListLimits::kMaxLength)
        throwVectorLengthError(core(), n + 1);
    m_elements.add(value);
}

template<class Store>
void TypedVectorObject<Store>::setAtSignedIndex(int32_t index, Element value)
{
    uint32_t n = m_elements.length();
    // Repeats the conditions of appendAt so that the error carries the signed index. The negative
    // test comes first, which makes the casts after it exact. With length 3, index -1 and index 4
    // throw, and index 3 throws only when fixed.
    if (index < 0 || (uint32_t(index) == n && m_fixed) || uint32_t(index) > n)
        throwVectorSignedIndexError(core(), index, n);
    setAt(uint32_t(index), value);
}

template<class Store>
void TypedVectorObject<Store>::refuseWhenFixed() const
{
    if (m_fixed)
        throwVectorFixedError(core());
}

template<class Store>
void TypedVectorObject<Store>::setLength(uint32_t length)
{
    refuseWhenFixed();
    // Checked here so that a script's request is an error, not the heap abort.
    if (length > KKgc::ListLimits::kMaxLength)
        throwVectorLengthError(core(), length);
    // Capacity is raised only when too small, to the requested length or the minimum, whichever is
    // larger; shortening the vector does not request a smaller block here.
    if (m_elements.capacity() < length)
        m_elements.setCapacity(std::max(length, KKgc::ListLimits::kMinCapacity));
    m_elements.setLength(length);
}

template<class Store>
template<class Reader>
void TypedVectorObject<Store>::insertValues(uint32_t point, uint32_t count, uint32_t deleteCount, Reader read)
{
    // The sum is made in 64 bits so that a large count cannot wrap past the limit test, and the
    // deletion is clamped to what exists. Length 10, count 4 and deleteCount 20 give 10 + 4 - 10 =
    // 4.
    uint64_t resulting = uint64_t(length()) + count - std::min(deleteCount, length());
    if (resulting > KKgc::ListLimits::kMaxLength)
        throwVectorLengthError(core(), uint32_t(std::min<uint64_t>(resulting, UINT32_MAX)));
    // The limit was tested before this point, so a request that is too long throws with the vector
    // unchanged. The null source opens slots without copying, and the loop fills them.
    m_elements.splice(point, count, deleteCount, nullptr);
    for (uint32_t i = 0; i < count; ++i)
        m_elements.set(point + i, toElement(read(i)));
}

template<class Store>
uint32_t TypedVectorObject<Store>::pushValues(int32_t argc, const Atom* argv)
{
    // spliceValues ignores the fixed flag, so the test has to be made here.
    refuseWhenFixed();
    spliceValues(length(), 0, argc, argv);
    return length();
}

template<class Store>
uint32_t TypedVectorObject<Store>::unshiftValues(int32_t argc, const Atom* argv)
{
    refuseWhenFixed();
    // One splice at 0 keeps the arguments in order: unshifting 1, 2 onto [3] gives [1, 2, 3],
    // where inserting them one by one at 0 would reverse them.
    spliceValues(0, 0, argc, argv);
    return length();
}

template<class Store>
uint32_t TypedVectorObject<Store>::push(ArrayObject* args)
{
    // Tested before the arguments are counted, so a fixed vector throws even when there is nothing
    // to add.
    refuseWhenFixed();
    uint32_t n = args ? args->getLength() : 0;
    insertValues(length(), n, 0, [args](uint32_t i) { return args->getUintProperty(i); });
    return length();
}

template<class Store>
uint32_t TypedVectorObject<Store>::unshift(ArrayObject* args)
{
    refuseWhenFixed();
    uint32_t n = args ? args->getLength() : 0;
    insertValues(0, n, 0, [args](uint32_t i) { return args->getUintProperty(i); });
    return length();
}

template<class Store>
typename TypedVectorObject<Store>::Element TypedVectorObject<Store>::pop()
{
    // The fixed test precedes the empty test: an empty fixed vector throws instead of giving the
    // empty value.
    refuseWhenFixed();
    if (length() == 0)
        return Store::emptyValue();
    return m_elements.removeLast();
}

template<class Store>
typename TypedVectorObject<Store>::Element TypedVectorObject<Store>::shift()
{
    refuseWhenFixed();
    if (length() == 0)
        return Store::emptyValue();
    return m_elements.removeAt(0);
}

template<class Store>
void TypedVectorObject<Store>::insertAt(int32_t index, Element element)
{
    // For atom stores Element is itself an atom and may still be of the wrong type; numbers arrive
    // already unboxed. Coercion comes before the fixed test, so a value that cannot be coerced is
    // reported first.
    if constexpr (Store::kHoldsAtoms)
        element = toElement(element);
    refuseWhenFixed();
    int64_t n = length();
    if (n >= KKgc::ListLimits::kMaxLength)
        throwVectorLengthError(core(), uint32_t(n + 1));
    // Worked in 64 bits so that index + n cannot overflow. With length 5, index -2 inserts at 3,
    // -9 at 0, and 8 at 5, the end.
    int64_t at = index < 0 ? std::max<int64_t>(0, index + n) : std::min<int64_t>(index, n);
    m_elements.insert(uint32_t(at), element);
}

template<class Store>
typename TypedVectorObject<Store>::Element TypedVectorObject<Store>::removeAt(typename Store::RemoveIndex index)
{
    refuseWhenFixed();
    int64_t n = length();
    // The cast gives signed and unsigned RemoveIndex types the same meaning: 4294967295 counts as
    // -1, the last element.
    int64_t signedIndex = int32_t(index);
    // Only negative indexes are clamped. With length 5, -1 gives 4, -9 gives 0, and 5 throws. On
    // an empty vector -1 becomes 0, which is not below the length, so it throws as well.
    int64_t at = signedIndex < 0 ? std::max<int64_t>(0, signedIndex + n) : signedIndex;
    if (at >= n)
        throwVectorIndexError(core(), uint32_t(at), uint32_t(n));
    return m_elements.removeAt(uint32_t(at));
}

template<class Store>
void TypedVectorObject<Store>::_spliceHelper(uint32_t insertPoint, uint32_t insertCount, uint32_t deleteCount, Atom args,
                                             uint32_t offset)
{
    // A vector of this type (the type test, so applied types inside Vector.<*> count).
    TypedVectorObject* source = fromAtom(args);
    // fromAtom proves only that the store matches. Atom vectors of different element types share
    // one store, so the type test is needed before elements are copied without conversion.
    if (source && isOfType(args, vtable())) {
        m_elements.spliceList(insertPoint, insertCount, deleteCount, source->m_elements, offset);
        return;
    }
    // A primitive inserts nothing and only deletes.
    if (!isObjectAtom(args)) {
        m_elements.splice(insertPoint, 0, deleteCount, nullptr);
        return;
    }
    // Any other object by its indexed properties.
    OxmObject* object = atomPointer<OxmObject>(args);
    // Reading is shifted by the offset: offset 2 with insertCount 3 takes properties 2, 3 and 4 of
    // the object.
    insertValues(insertPoint, insertCount, deleteCount,
                 [object, offset](uint32_t i) { return object->getUintProperty(offset + i); });
}

template<class Store>
void TypedVectorObject<Store>::spliceValues(uint32_t insertPoint, uint32_t deleteCount, int32_t argc, const Atom* argv)
{
    insertValues(insertPoint, uint32_t(argc), deleteCount, [argv](uint32_t i) { return argv[i]; });
}

template<class Store>
TypedVectorObject<Store>* TypedVectorObject<Store>::map(const VectorCallback* callback, Atom thisObject)
{
    // A vector of this type and length; the callback's results, converted, fill it.
    TypedVectorObject* r = newThisType();
    // The length is read once. Elements the callback appends are not visited; if it shortens this
    // vector, the next read past the end throws.
    uint32_t n = length();
    r->setLength(n);
    if (callback) {
        OxmCore* c = core();
        for (uint32_t i = 0; i < n; ++i) {
            Atom result = (*callback)(thisObject, getUintProperty(i), c->uintToAtom(i), atom());
            r->setUintProperty(i, result);
        }
    }
    return r;
}

template<class Store>
TypedVectorObject<Store>* TypedVectorObject<Store>::filter(const VectorCallback* callback, Atom thisObject)
{
    TypedVectorObject* r = newThisType();
    uint32_t n = length();
    if (callback) {
        OxmCore* c = core();
        for (uint32_t i = 0; i < n; ++i) {
            // The element is taken before the call, so a callback that overwrites the slot does
            // not change what is kept. Writing at r's own length appends: keeping 5 and 8 out of
            // [5, 2, 8] stores them at 0 and 1.
            Element element = getAt(i);
            if ((*callback)(thisObject, Store::toAtom(c, element), c->uintToAtom(i), atom()) == kTrueAtom)
                r->setAt(r->length(), element);
        }
    }
    return r;
}

namespace {

Atom callFunction(void* function, Atom thisObject, int32_t argc, Atom* argv)
{
    // The context must be exactly the FunctionObject pointer that _map or _filter stored, as a
    // cast back from void has no type check.
    return static_cast<FunctionObject*>(function)->callWith(thisObject, argc, argv);
}

} // namespace

template<class Store>
Atom TypedVectorObject<Store>::_map(FunctionObject* callback, Atom thisObject)
{
    // The pair lives on the stack, which is enough because map makes its calls before returning. A
    // null function is passed on as a null callback, not as a pair that would call through null.
    VectorCallback call{&callFunction, callback};
    return map(callback ? &call : nullptr, thisObject)->atom();
}

template<class Store>
Atom TypedVectorObject<Store>::_filter(FunctionObject* callback, Atom thisObject)
{
    VectorCallback call{&callFunction, callback};
    return filter(callback ? &call : nullptr, thisObject)->atom();
}

// ---- Property operations by name. ----

namespace {

// Compatibility flag 0x4: numeric names that are not indexes are range errors.
bool numericNamesAreRangeErrors(OxmCore* core)
{
    return core->currentCompatibilityFlags().has(0x4);
}

} // namespace

template<class Store>
Atom TypedVectorObject<Store>::getAtomProperty(Atom name)
{
    VectorName parsed = parseVectorIndexName(name);
    if (parsed.kind == VectorNameKind::Index)
        return getUintProperty(parsed.index);
    if (parsed.kind == VectorNameKind::NotAnIndex) {
        // Under the flag each NotAnIndex name throws the range error. Without it, a name that
        // looks negative goes on to the prototype chain and the others are reported as not found.
        if (numericNamesAreRangeErrors(core()))
            throwVectorNameError(core(), core()->atomToString(name), length());
        if (!isNegativeLookingName(name))
            throwPropertyNotFound(name);
    }
    Atom value = kUndefinedAtom;
    if (findInChain(this, normalizeKey(name), &value))
        return value;
    throwPropertyNotFound(name);
}

template<class Store>
void TypedVectorObject<Store>::setAtomProperty(Atom name, Atom value)
{
    VectorName parsed = parseVectorIndexName(name);
    if (parsed.kind == VectorNameKind::Index) {
        setUintProperty(parsed.index, value);
        return;
    }
    // No name creates a property here: one that is not an index always ends in an error, and the
    // flag only selects which.
    if (parsed.kind == VectorNameKind::NotAnIndex && numericNamesAreRangeErrors(core()))
        throwVectorNameError(core(), core()->atomToString(name), length());
    throwCannotCreate(name);
}

template<class Store>
bool TypedVectorObject<Store>::hasAtomProperty(Atom name)
{
    VectorName parsed = parseVectorIndexName(name);
    if (parsed.kind == VectorNameKind::Index)
        return parsed.index < length();
    // Follows the read's decisions, but answers false where getAtomProperty would throw.
    if (parsed.kind == VectorNameKind::NotAnIndex && (numericNamesAreRangeErrors(core()) || !isNegativeLookingName(name)))
        return false;
    return OxmObject::hasAtomProperty(name);
}

// ---- Enumeration: 1-based cursors, 0 ends. ----

template<class Store>
int32_t TypedVectorObject<Store>::nextNameIndex(int32_t index)
{
    // With length 3 the cursor runs 0, 1, 2, 3, 0. A negative cursor becomes a large unsigned
    // number and ends the walk.
    return uint32_t(index) < length() ? index + 1 : 0;
}

template<class Store>
Atom TypedVectorObject<Store>::nextName(int32_t index)
{
    // Cursor k stands for index k - 1. The upper test covers a vector shortened during
    // enumeration.
    if (index < 1 || uint32_t(index) > length())
        return kNullStringAtom;
    return core()->intToAtom(index - 1);
}

template<class Store>
Atom TypedVectorObject<Store>::nextValue(int32_t index)
{
    // Without this test a stale cursor would raise the range error of the indexed read.
    if (index < 1 || uint32_t(index) > length())
        return kUndefinedAtom;
    return getUintProperty(uint32_t(index - 1));
}

// The member bodies are in this source file, so each store needs an instantiation here to match
// its extern declaration in the header.
template class TypedVectorObject<IntVectorStore>;
template class TypedVectorObject<UIntVectorStore>;
template class TypedVectorObject<DoubleVectorStore>;
template class TypedVectorObject<ObjectVectorStore>;

} // namespace qorex
